// What the sweep leaves out, each with its reason.
#include "tools/api_sweep/Sweep.h"

#include <iterator>

namespace oxel::sweep {

const Listed NeverCalled[] = {
    // Ends the process, or runs a loop of its own until a person answers.
    {"oxel.core.CApplication.Shutdown", "ends the program's run"},
    {"oxel.gui.CBaseWindow.DoModal", "runs a modal loop until the window ends it"},
    {"oxel.gui.CBaseWindow.EndModal", "ends a modal loop, which the sweep never starts"},
    {"oxel.misc.MessageBox", "a modal message box"},
    {"oxel.misc.MessageBoxW", "a modal message box"},
    {"oxel.misc.ShowColorDialog", "a modal colour dialog"},
    {"oxel.core.CApplication.ChangeScreenMode", "changes the display mode of the program's window"},
    // Network and mail.
    {"oxel.gui.CBaseHTTPClient.Get", "network"},
    {"oxel.gui.CBaseHTTPClient.Post", "network"},
    {"oxel.gui.CSMTPClient.Send", "mail"},
    // Files: every relative path goes into the sweep's own folder, which this would leave.
    {"oxel.misc.SetCurrentDirectory", "moves the process out of the sweep's own folder"},
    // What a script author does not do.
    {"__cast_unsafe", "reinterprets a record as any class (the sweep calls no debug library either)"},
};
const size_t NeverCalledCount = std::size(NeverCalled);

const Listed NotMade[] = {
    {"oxel.graphics.CRenderer", "needs the program's window and drawing device; the sweep's world has neither"},
};
const size_t NotMadeCount = std::size(NotMade);

const Listed SlowByDesign[] = {
    {"oxel.core.CApplication.Load", "loads every resource group of the program"},
    {"oxel.core.CResourceManager.LoadResources", "loads a resource group"},
};
const size_t SlowByDesignCount = std::size(SlowByDesign);

const Listed NotPlainReads[] = {
    {"std.rand", "draws the next random number"},
};
const size_t NotPlainReadsCount = std::size(NotPlainReads);

const Listed FalseIsAnAnswer[] = {
    {"-", "-"},
};
const size_t FalseIsAnAnswerCount = std::size(FalseIsAnAnswer);

const Listed KnownLeaks[] = {
    {"-", "-"},
};
const size_t KnownLeaksCount = std::size(KnownLeaks);

}  // namespace oxel::sweep
