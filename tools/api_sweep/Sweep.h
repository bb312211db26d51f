// The sweep over the whole script API: its Lua half and the tables of what it leaves out.
#pragma once

#include <cstddef>

namespace oxel::sweep {

// A path of the script API ("oxel.core.CSettingsGroup.AddChild"; "Class.*" for every call of a
// class) with the reason it is in its table.
struct Listed
{
    const char* Path;
    const char* Reason;
};

// Never called: what ends the process or runs a modal loop, network and mail, files outside the
// sweep's own folder, and what a script author does not do.
extern const Listed NeverCalled[];
extern const size_t NeverCalledCount;
// Classes the sweep cannot make on its own: no constructor, factory or kept result hands it one.
extern const Listed NotMade[];
extern const size_t NotMadeCount;
// Calls slow by design: each may take ExtraS seconds past the per-call limit.
struct Slow
{
    const char* Path;
    double ExtraS;
    const char* Reason;
};
extern const Slow SlowByDesign[];
extern const size_t SlowByDesignCount;
// Getters that are not plain reads, left out when a refusal is checked.
extern const Listed NotPlainReads[];
extern const size_t NotPlainReadsCount;
// Writing calls whose false is an answer, not a refusal.
extern const Listed FalseIsAnAnswer[];
extern const size_t FalseIsAnAnswerCount;

// The calls by which a script hands an object it made to another: the shapes build chains and
// webs with them. Make: a new object of the adopted class; Adopt: P takes C.
struct Adoption
{
    const char* Path;
    const char* Make;
    const char* Adopt;
};
extern const Adoption Adoptions[];
extern const size_t AdoptionsCount;

// What the first pass makes at its start, by the call that hands each out, for the classes that
// only a particular value reaches: Path, the call; Make, the Lua that makes it; Reason.
struct HandOut
{
    const char* Path;
    const char* Make;
    const char* Reason;
};
extern const HandOut HandOuts[];
extern const size_t HandOutsCount;

extern const char* const HarnessScript;
extern const char* const GeneratorScript;

}  // namespace oxel::sweep
