// Scoring, extraction and description of the parameters of bound calls.
#include "binding/Signature.h"

#include "binding/CustomLuaVariable.h"
#include "binding/GenericClass.h"
#include "binding/Host.h"
#include "binding/Records.h"
#include "binding/Scoring.h"

#include <lua.hpp>

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>

namespace tether::impl {

namespace {

// Decodes one UTF-8 sequence; a bad byte reads as U+FFFD and moves one byte on.
wchar_t DecodeOne(const unsigned char*& _text, const unsigned char* _end)
{
    // The caller must make sure that _text is before _end, as the lead byte is read with no check.
    // It is consumed at once, so the early returns below have moved on exactly one byte.
    const unsigned char lead = *_text++;
    if (lead < 0x80)
        return lead;
    // The lead byte gives the count of continuation bytes and the top bits of the code. For C3 A9,
    // C3 leaves code 3 with one byte to follow, and A9 adds its low six bits: (3 << 6) | 0x29 =
    // 0xE9.
    int extra = 0;
    uint32_t code = 0;
    if ((lead & 0xE0) == 0xC0) { extra = 1; code = lead & 0x1F; }
    else if ((lead & 0xF0) == 0xE0) { extra = 2; code = lead & 0x0F; }
    else if ((lead & 0xF8) == 0xF0) { extra = 3; code = lead & 0x07; }
    else return 0xFFFD;
    // A sequence cut off by the end of the text spends just its lead byte; what remains is decoded
    // on its own by the next calls.
    if (_end - _text < extra)
        return 0xFFFD;
    for (int i = 0; i < extra; ++i)
    {
        // _text moves only after the whole sequence has passed, so a good character behind a
        // broken lead is kept: C3 41 reads as U+FFFD, then "A".
        if ((_text[i] & 0xC0) != 0x80)
            return 0xFFFD;
        code = (code << 6) | (_text[i] & 0x3F);
    }
    _text += extra;
    return static_cast<wchar_t>(code);
}

// The number of characters of a UTF-8 text, stopping once it passes _limit.
size_t CountCharacters(const char* _text, size_t _length, size_t _limit)
{
    const unsigned char* text = reinterpret_cast<const unsigned char*>(_text);
    const unsigned char* end = text + _length;
    size_t count = 0;
    // The test lets the count reach _limit + 1, which is enough to tell "too many" without
    // decoding a long string. With a limit of 1, "abc" stops at 2.
    while (text < end && count <= _limit)
    {
        DecodeOne(text, end);
        ++count;
    }
    return count;
}

}  // namespace

// Converts the full length, embedded zeros included; the wide ConvertText stops at the first zero
// instead. The loop ends because DecodeOne consumes at least one byte per call.
std::wstring WidenText(const char* _text, size_t _length)
{
    std::wstring result;
    const unsigned char* text = reinterpret_cast<const unsigned char*>(_text);
    const unsigned char* end = text + _length;
    while (text < end)
        result.push_back(DecodeOne(text, end));
    return result;
}

// Cuts the text at its first zero byte, as C code reading a char* would see it. strnlen stays
// within _length, so no terminator is needed.
void ConvertText(const char* _chars, size_t _length, std::string& _text)
{
    _text.assign(_chars, ::strnlen(_chars, _length));
}

void ConvertText(const char* _chars, size_t _length, std::wstring& _text)
{
    _text.clear();
    const unsigned char* text = reinterpret_cast<const unsigned char*>(_chars);
    const unsigned char* end = text + _length;
    while (text < end)
    {
        // The zero test is made on the decoded character, so the text ends where a C reader of the
        // wide string would stop.
        const wchar_t character = DecodeOne(text, end);
        if (character == L'\0')
            break;
        _text.push_back(character);
    }
}

// Encodes each wide character as one to four UTF-8 bytes. Zeros inside _length are encoded like
// any other character.
std::string NarrowText(const wchar_t* _text, size_t _length)
{
    std::string result;
    for (size_t i = 0; i < _length; ++i)
    {
        uint32_t code = static_cast<uint32_t>(_text[i]);
        // Surrogates and values past the Unicode range have no valid UTF-8 form and become U+FFFD.
        // A negative wchar_t turns into a huge unsigned value in the cast above and is caught here
        // as well.
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            code = 0xFFFD;
        if (code < 0x80)
            result.push_back(static_cast<char>(code));
        else if (code < 0x800)
        {
            result.push_back(static_cast<char>(0xC0 | (code >> 6)));
            result.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
        else if (code < 0x10000)
        {
            // The top four bits go into the lead byte and two groups of six follow: U+20AC gives
            // E2 82 AC.
            result.push_back(static_cast<char>(0xE0 | (code >> 12)));
            result.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
        else
        {
            result.push_back(static_cast<char>(0xF0 | (code >> 18)));
            result.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return result;
}

namespace {
// Short name that keeps the cost table's columns readable. In that table a boolean fits a number
// parameter at cost 2 and a number fits a bool at 2, but a string fits neither, even one like "5"
// that Lua itself would convert.
constexpr int32_t No = CostImpossible;
}  // namespace

// Columns: none, nil, boolean, light userdata, number, string, table, function, userdata, thread.
const int32_t ScalarCosts[5][10] = {
    {No, No, 2, No, 1, No, No, No, No, No},   // integer
    {No, No, 2, No, 1, No, No, No, No, No},   // unsigned
    {No, No, 2, No, 1, No, No, No, No, No},   // float
    {No, No, 2, No, 1, No, No, No, No, No},   // double
    {No, No, 1, No, 2, No, No, No, No, No},   // bool
};

// The kinds that look further than the type.
int32_t OtherScalarCost(lua_State* _state, const ParamInfo& _param, int _index, int _type)
{
    // _type must be the Lua type of the slot at _index; the string reads below rely on it.
    switch (_param.Kind)
    {
    case ParamKind::ParamString:
        // Nil is accepted as a string argument. Numbers are not, although Lua's own string
        // functions would take them.
        return _type == LUA_TSTRING || _type == LUA_TNIL ? CostExact : CostImpossible;
    case ParamKind::ParamWString:
        // Costs a conversion where the narrow kind is exact, so overloads taking char* and
        // wchar_t* do not tie on the same string.
        return _type == LUA_TSTRING || _type == LUA_TNIL ? CostConversion : CostImpossible;
    case ParamKind::ParamChar:
        // The length is in bytes, so a non-ASCII character in UTF-8 does not fit a char, though it
        // can fit a wchar_t.
        return _type == LUA_TSTRING && lua_objlen(_state, _index) == 1 ? CostExact : CostImpossible;
    case ParamKind::ParamWChar:
        if (_type != LUA_TSTRING)
            return CostImpossible;
        else
        {
            // Counts characters, not bytes: an empty string gives 0 and "ab" gives 2, both
            // refused, while the two bytes C3 A9 count as 1 and fit.
            size_t length = 0;
            const char* text = lua_tolstring(_state, _index, &length);
            return CountCharacters(text, length, 1) == 1 ? CostExact : CostImpossible;
        }
    default:
        return CostImpossible;
    }
}

namespace {

// Kept out of line so the string building does not weigh on ClassCost, which runs during overload
// scoring. Returning the cost lets the caller report and refuse in one statement.
[[gnu::noinline]] int32_t ReportUnknownParamClass(CHost& _host, const ParamInfo& _param)
{
    _host.ReportError("ParameterMatcherForClasses::MatchParam: panic - can't find generic class for '%s'.",
                      RuntimeTypeName(_param.Type).c_str());
    return CostImpossible;
}

}  // namespace

// Tries the record's own class first, then nil, then building a temporary. An exact or derived
// match returns before any class lookup in the host.
int32_t ClassCost(CHost& _host, lua_State* _state, const ParamInfo& _param, int _index, int _type,
                  bool _allow_implicit)
{
    if (_type == LUA_TUSERDATA)
    {
        if (CustomLuaVariable* record = GetRecord(_state, _index))
        {
            // A record whose object went, or whose finaliser ran, converts as nil does.
            if (record->IsFinalised() || !IsUsable(_host, *record))
                return _param.Pointer ? CostConversion : CostImpossible;
            // A const record offered to a parameter that does not accept const is not refused
            // outright: it falls through, as an unrelated class does, and may still serve as the
            // source of an implicit construction.
            if (_param.AcceptsConst || !record->IsConst())
            {
                const GenericClass* owner = record->GetClass();
                if (owner->GetType() == _param.Type)
                    return CostExact;
                if (owner->IsDerivedFrom(_param.Type))
                    return CostConversion;
            }
        }
    }
    // A parameter of a class that is not registered takes nothing, not even nil.
    GenericClass* target = _host.FindClassByType(_param.Type);
    if (!target)
        return ReportUnknownParamClass(_host, _param);
    // Comes after the registration check, so nil does not make a call with an unknown parameter
    // class look callable. References and values cannot take nil this way.
    if (_param.Pointer && _type == LUA_TNIL)
        return CostConversion;
    if (!_allow_implicit)
        return CostImpossible;
    // Only asks whether a construction would work; nothing is built while candidates are scored.
    // ExtractParam makes the object once the call has been chosen.
    return target->CanConstructFrom(_host, _state, _index) ? CostImplicit : CostImpossible;
}

int32_t ParameterMatcherForClasses::MatchParam(CHost& _host, lua_State* _state, const ParamInfo& _param,
                                               int _index, bool _allow_implicit)
{
    return ClassCost(_host, _state, _param, _index, lua_type(_state, _index), _allow_implicit);
}

int32_t MatchSignature(CHost& _host, lua_State* _state, const Signature& _signature, int _first, int _count,
                       bool _allow_implicit, CallArguments& _arguments)
{
    return MatchArguments(_host, _state, _signature, _first, _count, _allow_implicit, _arguments);
}

// Reads the arguments for this one signature. To score several candidates, share one CallArguments
// through the other overload: it caches the top and the types, so the stack slots must not change
// while it is in use.
int32_t MatchSignature(CHost& _host, lua_State* _state, const Signature& _signature, int _first, int _count,
                       bool _allow_implicit)
{
    CallArguments arguments(_state);
    return MatchSignature(_host, _state, _signature, _first, _count, _allow_implicit, arguments);
}

namespace {

// Returns false so callers can write "condition || report" and pass the result straight on.
bool ReportUnconvertable(CHost& _host)
{
    _host.ReportError("ParameterMatcher::ExtractParam: panic - Tether internal error: trying to extract an "
                      "unconvertable parameter!");
    return false;
}

}  // namespace

// Scores the value as a call would, with implicit construction allowed, but extracts nothing. The
// report is made just on failure, since || stops at a fitting cost.
bool CanAssignFrom(CHost& _host, lua_State* _state, const ParamInfo& _param, int _index)
{
    const int type = lua_type(_state, _index);
    const int32_t cost = _param.Kind == ParamKind::ParamClass ? ClassCost(_host, _state, _param, _index, type, true)
                                                              : ScalarCost(_state, _param, _index, type);
    return cost < CostImpossible || ReportUnconvertable(_host);
}

// Turns the argument into a pointer to the parameter's class. True with a null _object is a valid
// result for pointer parameters, so callers must test the return value and not the pointer.
bool ParameterMatcher::ExtractParam(CHost& _host, lua_State* _state, const ParamInfo& _param, int _index,
                                    void*& _object)
{
    _object = nullptr;
    // Scored afresh with implicit construction allowed, because the cost decides which path below
    // produces the object.
    const int32_t cost = ParameterMatcherForClasses::MatchParam(_host, _state, _param, _index, true);
    if (cost == CostImplicit)
    {
        GenericClass* target = _host.FindClassByType(_param.Type);
        if (!target)
        {
            _host.ReportError("ParameterMatcher::ExtractParam: panic - can't find generic class for '%s'.",
                              RuntimeTypeName(_param.Type).c_str());
            return false;
        }
        void* object = target->ConstructObjectFrom(_host, _state, _index);
        if (!object)
            return false;
        // The host takes the holder of the new object, and Lua gets no record of it. _object is
        // therefore good only for as long as the host keeps its temporaries.
        _host.PushTemporary(target->MakeHolder(_host, object));
        _object = object;
        return true;
    }
    if (cost >= CostImpossible)
        return ReportUnconvertable(_host);
    // Nil got past the cost check only because the parameter is a pointer; _object is already
    // null.
    if (_param.Pointer && lua_isnil(_state, _index))
        return true;
    const CustomLuaVariable* record = GetRecord(_state, _index);
    if (!record)
    {
        _host.ReportError("ParameterMatcher::ExtractParam: panic - CPP object is not a userdata!\n");
        return false;
    }
    // The record may belong to a derived class, whose base can lie at a different address, so the
    // stored pointer must not be handed over without this step.
    _object = record->GetClass()->UpCastPointer(_param.Type, record->GetObject());
    // A reference or a value cannot be made from a null object.
    return _object || _param.Pointer || ReportUnconvertable(_host);
}

// Takes the first byte. An empty string gives zero because Lua ends its strings with one, and a
// value that is no string or number gives zero too.
char ToChar(lua_State* _state, int _index)
{
    const char* text = lua_tostring(_state, _index);
    return text ? text[0] : '\0';
}

wchar_t ToWChar(lua_State* _state, int _index)
{
    size_t length = 0;
    const char* text = lua_tolstring(_state, _index, &length);
    // The length test is required: DecodeOne reads a byte before it looks at the end.
    if (!text || length == 0)
        return L'\0';
    // Decodes the first character only; scoring has normally made sure there is just one.
    const unsigned char* begin = reinterpret_cast<const unsigned char*>(text);
    return DecodeOne(begin, begin + length);
}

std::wstring ToWString(lua_State* _state, int _index)
{
    size_t length = 0;
    const char* text = lua_tolstring(_state, _index, &length);
    // Nil scores as a valid wide string and arrives here as an empty one.
    return text ? WidenText(text, length) : std::wstring();
}

void PushWChar(lua_State* _state, wchar_t _value)
{
    // Goes through NarrowText, so a value that is not a valid character reaches Lua as U+FFFD and
    // not as broken UTF-8.
    const std::string text = NarrowText(&_value, 1);
    lua_pushlstring(_state, text.data(), text.size());
}

void PushChar(lua_State* _state, char _value)
{
    // Pushed by length, so a zero char becomes a string of one byte. Bytes from 0x80 up go out
    // raw, without UTF-8 encoding.
    lua_pushlstring(_state, &_value, 1);
}

std::string RuntimeTypeName(TypeId _type)
{
    if (!_type)
        return "unknown type";
    int status = 0;
    // With null buffers the demangler allocates the result with malloc, so it must be released
    // with free, and only after the text is copied into name. On failure the mangled name is used
    // and free gets null, which is allowed.
    char* demangled = abi::__cxa_demangle(_type->name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : _type->name();
    std::free(demangled);
    return name;
}

// Builds the parameter's type for error messages, such as "const Foo*" or "int". The switch has no
// default, so a new kind needs a case here or its name stays empty.
std::string DescribeParam(CHost& _host, const ParamInfo& _param)
{
    std::string text;
    switch (_param.Kind)
    {
    case ParamKind::ParamInteger: text = "int"; break;
    case ParamKind::ParamUnsigned: text = "unsigned"; break;
    case ParamKind::ParamFloat: text = "float"; break;
    case ParamKind::ParamDouble: text = "double"; break;
    case ParamKind::ParamBool: text = "bool"; break;
    case ParamKind::ParamChar: text = "char"; break;
    case ParamKind::ParamWChar: text = "wchar_t"; break;
    case ParamKind::ParamString: text = "char*"; break;
    case ParamKind::ParamWString: text = "wchar_t*"; break;
    case ParamKind::ParamClass:
        // Constness is written for classes alone; the flags below add "*" and "&" to whatever kind
        // was named.
        if (_param.DeclaredConst)
            text = "const ";
        if (const GenericClass* owner = _host.FindClassByType(_param.Type))
            text += owner->GetFullName().c_str();
        else
            text += "unknown type";
        break;
    }
    if (_param.Pointer)
        text += "*";
    if (_param.Reference)
        text += "&";
    return text;
}

// Joins the descriptions with commas, as in "int, const Foo&"; a signature without parameters
// gives an empty string.
std::string DescribeParams(CHost& _host, const Signature& _signature)
{
    std::string text;
    for (int i = 0; i < _signature.Arity; ++i)
    {
        if (i > 0)
            text += ", ";
        text += DescribeParam(_host, _signature.Params[i]);
    }
    return text;
}

std::string DescribeValue(lua_State* _state, int _index)
{
    std::string text = "* ";
    switch (lua_type(_state, _index))
    {
    case LUA_TNIL: text += "lua type: nil"; break;
    case LUA_TBOOLEAN: text += "boolean"; break;
    case LUA_TLIGHTUSERDATA: text += "raw pointer"; break;
    case LUA_TNUMBER: text += "number"; break;
    case LUA_TSTRING: text += "string"; break;
    case LUA_TTABLE: text += "table"; break;
    case LUA_TUSERDATA:
        // The record's object is not checked or touched here, so describing a record that is gone
        // adds no second report to the message being built.
        if (const CustomLuaVariable* record = GetRecord(_state, _index))
        {
            text += "custom class: ";
            if (record->IsConst())
                text += "const ";
            text += record->GetClass()->GetFullName().c_str();
            break;
        }
        text += "unknown";
        break;
    // Catches functions, threads and slots past the top.
    default: text += "unknown"; break;
    }
    return text;
}

std::string DescribeArguments(lua_State* _state, int _start)
{
    const int top = lua_gettop(_state);
    // A start below 1 counts back from the top: with three arguments, -1 becomes 3 + -1 + 1 = 3,
    // the last one, and 0 becomes 4, which gives "None".
    if (_start < 1)
        _start = top + _start + 1;
    if (_start > top)
        return "None\n";
    std::string text;
    for (int i = _start; i <= top; ++i)
        text += DescribeValue(_state, i) + "\n";
    return text;
}

// Returns string literals, which the caller must not free. Unset leaves the switch to share the
// final return with values outside the enumeration.
const char* ResultKindName(ResultKind _kind)
{
    switch (_kind)
    {
    case ResultKind::NoRecord:
        return "no record";
    case ResultKind::Owner:
        return "owner";
    case ResultKind::Borrowed:
        return "borrowed";
    case ResultKind::Checked:
        return "checked handle";
    case ResultKind::Unset:
        break;
    }
    return "unset";
}

}  // namespace tether::impl
