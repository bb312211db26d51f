// A script API transcribed as a table of rows, and the walk that checks a host against it: each
// row at its path with its parameter signature and constness, and nothing registered beyond the
// rows. Every failing row is named.
#pragma once

#include "binding/Tether.h"

#include <lua.hpp>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace oxel::lua {
class CLua;
}

namespace oxel::test {

enum class ApiKind
{
    Class,        // Text: the Lua path of its base class, or empty
    Constructor,  // Path: the class
    Method,
    Function,
    Constant,     // Value: its number; NaN for an object
    Property,
    Operator,     // Path: the class, then "." and the metamethod ("__add")
};

struct ApiRow
{
    const char* Path;
    ApiKind Kind;
    bool Const;
    tether::impl::Signature Sig;
    const char* Text;   // the C++ result for calls, the base for classes
    double Value;
};

template <class... A>
ApiRow Ctor(const char* _class)
{
    return {_class, ApiKind::Constructor, false, tether::impl::ArgPack<A...>::Sig, "", 0};
}

// Const: callable on a read-only object.
enum ApiConst : bool
{
    NonConst = false,
    Const = true,
};

template <class... A>
ApiRow Method(const char* _path, ApiConst _const, const char* _result)
{
    return {_path, ApiKind::Method, _const, tether::impl::ArgPack<A...>::Sig, _result, 0};
}

template <class... A>
ApiRow Function(const char* _path, const char* _result)
{
    return {_path, ApiKind::Function, false, tether::impl::ArgPack<A...>::Sig, _result, 0};
}

template <class... A>
ApiRow Operator(const char* _path, const char* _result)
{
    return {_path, ApiKind::Operator, true, tether::impl::ArgPack<A...>::Sig, _result, 0};
}

inline ApiRow Class(const char* _path, const char* _base = "")
{
    return {_path, ApiKind::Class, false, tether::impl::ArgPack<>::Sig, _base, 0};
}

inline ApiRow Constant(const char* _path, double _value)
{
    return {_path, ApiKind::Constant, false, tether::impl::ArgPack<>::Sig, "", _value};
}

inline ApiRow ObjectConstant(const char* _path)
{
    return {_path, ApiKind::Constant, false, tether::impl::ArgPack<>::Sig, "", std::nan("")};
}

inline ApiRow Property(const char* _path)
{
    return {_path, ApiKind::Property, false, tether::impl::ArgPack<>::Sig, "", 0};
}

// Checks the host against the rows of one unit, whose items all lie below _unit ("oxel.core").
// Returns one line per failing row and per item registered without a row.
std::vector<std::string> CheckApi(tether::CHost& _host, const char* _unit, const ApiRow* _rows, size_t _count);

template <size_t N>
std::vector<std::string> CheckApi(tether::CHost& _host, const char* _unit, const ApiRow (&_rows)[N])
{
    return CheckApi(_host, _unit, _rows, N);
}

// The Lua pass: for each method, function and constructor row, sample arguments of exactly its
// parameter types are put on the stack (1 for numbers, true for flags, "a" for one character,
// "ab" for chars, nil for a pointer to a registered class, and for a class by reference or value the object that
// _samples gives as a Lua expression by the class's Lua path) and scored as the binding scores a
// call: the row must be the one form it picks, the cheapest of the forms of that name and
// constness with no tie. Rows whose class has no sample, and those listed in _ties (forms that
// tie by design for a plain Lua string), are left out. One line per failing row.
std::vector<std::string> CheckPicks(tether::CHost& _host, const ApiRow* _rows, size_t _count,
                                    const std::map<std::string, std::string>& _samples,
                                    const std::set<std::string>& _ties = {});

template <size_t N>
std::vector<std::string> CheckPicks(tether::CHost& _host, const ApiRow (&_rows)[N],
                                    const std::map<std::string, std::string>& _samples,
                                    const std::set<std::string>& _ties = {})
{
    return CheckPicks(_host, _rows, N, _samples, _ties);
}

// The text of the global "result" after the host runs "result = nil " and the chunk ("<nil>" when
// it holds nothing), or "<error>" when the chunk failed.
std::string EvaluateResult(oxel::lua::CLua& _lua, const std::string& _chunk);

// One line per failure, for a test's message.
inline std::string JoinLines(const std::vector<std::string>& _lines)
{
    std::string text;
    for (const std::string& line : _lines)
        text += line + "\n";
    return text;
}

}  // namespace oxel::test
