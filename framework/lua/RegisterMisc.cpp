// The misc unit of the framework's script API: "std" first, then the global text functions,
// then "oxel.misc" with the utilities, the string table, the file watcher and the value types.
#include "framework/lua/RegisterMisc.h"

#include "binding/Tether.h"
#include "framework/misc/Color.h"
#include "framework/lua/RegisterValueTypes.h"
#include "framework/misc/ColorDialog.h"
#include "framework/misc/FileWatcher.h"
#include "framework/misc/Format.h"
#include "framework/misc/RefCountedObj.h"
#include "framework/misc/StringConversions.h"
#include "framework/misc/StringTable.h"
#include "framework/misc/SystemUtilities.h"
#include "platform/win32/Folders.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Text.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace oxel::misc {

namespace {

using tether::impl::CustomClass;

std::wstring WideCopy(const std::wstring& _text)
{
    return _text;
}

std::wstring WideFromNarrow(const std::string& _text)
{
    return Utf8ToWide(_text);
}

std::wstring WideFromChars(const char* _text)
{
    return _text ? Utf8ToWide(_text) : std::wstring();
}

std::string NarrowCopy(const std::string& _text)
{
    return _text;
}

std::string NarrowFromWide(const std::wstring& _text)
{
    return ToNarrow(_text);
}

// Scripts' formats take exactly the values of the chosen form; see FormatWideTyped.
constexpr size_t FormatLimit = 65535;

FormatArgument Text(const std::wstring& _text)
{
    return {FormatArgument::Text, 0, _text.c_str()};
}

FormatArgument Number(int _number)
{
    return {FormatArgument::Integer, _number, nullptr};
}

template <class... A>
std::wstring Format(const std::wstring& _format, const A&... _arguments)
{
    const FormatArgument arguments[] = {_arguments...};
    return FormatWideTyped(_format.c_str(), arguments, sizeof...(A), FormatLimit);
}

std::wstring FormatText(const std::wstring& _format, const std::wstring& _a)
{
    return Format(_format, Text(_a));
}

std::wstring FormatNumber(const std::wstring& _format, int _a)
{
    return Format(_format, Number(_a));
}

std::wstring FormatTexts(const std::wstring& _format, const std::wstring& _a, const std::wstring& _b)
{
    return Format(_format, Text(_a), Text(_b));
}

std::wstring FormatNumbers(const std::wstring& _format, int _a, int _b)
{
    return Format(_format, Number(_a), Number(_b));
}

std::wstring FormatTextNumber(const std::wstring& _format, const std::wstring& _a, int _b)
{
    return Format(_format, Text(_a), Number(_b));
}

std::wstring FormatNumberText(const std::wstring& _format, int _a, const std::wstring& _b)
{
    return Format(_format, Number(_a), Text(_b));
}

tether::impl::Declarator* DeclareGlobals()
{
    using tether::Function;
    return tether::Declare("")
        ->AddFunction(Function("FormatString", &FormatText))
        ->AddFunction(Function("FormatString", &FormatNumber))
        ->AddFunction(Function("FormatString", &FormatTexts))
        ->AddFunction(Function("FormatString", &FormatNumbers))
        ->AddFunction(Function("FormatString", &FormatTextNumber))
        ->AddFunction(Function("FormatString", &FormatNumberText))
        ->AddFunction(Function("T_", &NarrowCopy))
        ->AddFunction(Function("T_", &NarrowFromWide))
        ->AddFunction(Function("_T", &WideCopy))
        ->AddFunction(Function("_T", &WideFromNarrow))
        ->AddFunction(Function("_T", &WideFromChars));
}

void ShowMessageW(const std::wstring& _text, uint32_t _type)
{
    ::MessageBoxW(nullptr, _text.c_str(), L"Message", _type);
}

void ShowMessage(const char* _text, const char* _caption, uint32_t _type)
{
    ::MessageBoxW(nullptr, WideFromChars(_text).c_str(), WideFromChars(_caption).c_str(), _type);
}

// The system answers with the size it needs when the folder does not fit; that gives empty.
std::wstring GetCurrentDirectory()
{
    wchar_t buffer[260] = {};
    const uint32_t length = ::GetCurrentDirectoryW(260, buffer);
    return length > 0 && length < 260 ? std::wstring(buffer, length) : std::wstring();
}

void SetCurrentDirectory(const wchar_t* _path)
{
    if (_path)
        ::SetCurrentDirectoryW(_path);
}

int32_t CalcCrc(const std::wstring& _path)
{
    return static_cast<int32_t>(CalcFileCRC(_path));
}

// A size past the end of the chars stops there.
bool WriteBytes(const std::wstring& _path, const char* _data, uint32_t _size, bool _append)
{
    const size_t length = _data ? std::strlen(_data) : 0;
    return WriteFile(_path, _data ? _data : "", _size > length ? static_cast<uint32_t>(length) : _size, _append);
}

bool WriteText(const std::wstring& _path, const std::wstring& _text, bool _append, bool _unicode)
{
    return WriteFile(_path, _text, _append, _unicode);
}

int BitwiseXor(int _a, int _b)
{
    return _a ^ _b;
}

int BitwiseAnd(int _a, int _b)
{
    return _a & _b;
}

int BitwiseOr(int _a, int _b)
{
    return _a | _b;
}

// Our wide text holds code points; the order is that of the UTF-16 code units.
bool StringCompare(const std::wstring& _a, const std::wstring& _b)
{
    const std::u16string a = platform::ToUtf16(_a);
    const std::u16string b = platform::ToUtf16(_b);
    return a <= b;
}

void CheckChanges(CStringTable& _table)
{
    _table.CheckChanges();
}

void DeclareUtilities(tether::impl::Declarator& _misc)
{
    using tether::Function;
    auto* proxy = new CustomClass<ProxySettings>("ProxySettings");
    proxy->Constructor<>()
        ->Property("Enable", &ProxySettings::Enable)
        ->Property("Host", &ProxySettings::Host)
        ->Property("Port", &ProxySettings::Port);

    auto* ref_counted = new CustomClass<CRefCountedObj>("CRefCountedObj");

    auto* local_string = new CustomClass<CLocalString>("CLocalString");
    local_string->Constructor<>()
        ->Constructor<const std::wstring&>()
        ->Constructor<const CLocalString&>()
        ->Method("c_str", &CLocalString::c_str);

    auto* table = new CustomClass<CStringTable>("CStringTable");
    table->Constructor<>()
        ->Method("SetFileName", &CStringTable::SetFileName)
        ->GlobalMethod("CheckChanges", &CheckChanges)
        ->Method("GetString", &CStringTable::GetString)
        ->Method("FormatByStringsID", &CStringTable::FormatByStringsID);

    // GetChangedFiles gives a list of texts, a type no unit declares: scripts get the binding's
    // report for it.
    auto* watcher = new CustomClass<CFileWatcher>("CFileWatcher");
    watcher->Constructor<bool, uint32_t>()
        ->Method("WatchFile", &CFileWatcher::WatchFile)
        ->Method("ClearWatches", &CFileWatcher::ClearWatches)
        ->Method("IsFilesChanged", &CFileWatcher::IsFilesChanged)
        ->Method("GetChangedFiles", static_cast<std::vector<std::wstring> (CFileWatcher::*)() const>(
                                        &CFileWatcher::GetChangedFiles))
        ->Method("ResetChanges", &CFileWatcher::ResetChanges);

    _misc.AddFunction(Function("MessageBoxW", &ShowMessageW))
        ->AddFunction(Function("MessageBox", &ShowMessage))
        ->AddFunction(Function("GetProxySettings", &GetProxySettings))
        ->AddFunction(Function("ShowColorDialog", &ShowColorDialog))
        ->AddFunction(Function("GetCurrentDirectory", &GetCurrentDirectory))
        ->AddFunction(Function("SetCurrentDirectory", &SetCurrentDirectory))
        ->AddFunction(Function("Uncompress", &Uncompress))
        ->AddFunction(Function("Compress", &Compress))
        ->AddFunction(Function("SetNamedFullAccess", &SetNamedFullAccess))
        ->AddFunction(Function("CalcFileCRC", &CalcCrc))
        ->AddFunction(Function("CheckExistPath", &CheckExistPath))
        ->AddFunction(Function("AppendPath", &AppendPath))
        ->AddFunction(Function("ShDeleteFile", &ShDeleteFile))
        ->AddFunction(Function("WriteFile", &WriteBytes))
        ->AddFunction(Function("WriteFile", &WriteText))
        ->AddFunction(Function("BitwiseXor", &BitwiseXor))
        ->AddFunction(Function("BitwiseAnd", &BitwiseAnd))
        ->AddFunction(Function("BitwiseOr", &BitwiseOr))
        ->AddFunction(Function("StringCompare", &StringCompare))
        ->AddClass(ref_counted)
        ->AddClass(local_string)
        ->AddClass(table)
        ->Merge(tether::Declare("g_StringTable")->AddFunction(Function("Instance", &CStringTable::Instance)))
        ->AddClass(watcher)
        ->AddClass(proxy);
}

// The animation unit's place in "oxel.misc".
tether::impl::Declarator* DeclareAnimation()
{
    return tether::Declare("anim");
}

tether::impl::Declarator* DeclareMisc()
{
    tether::impl::Declarator* misc = tether::Declare("misc");
    DeclareUtilities(*misc);
    DeclareValueTypes(*misc);
    return misc->Merge(DeclareAnimation());
}

}  // namespace

void RegisterLuaApi(tether::CHost& _host)
{
    RegisterStdLuaApi(_host);
    _host.Insert(DeclareGlobals());
    _host.Insert(tether::Declare("oxel")->Merge(DeclareMisc()));
}

}  // namespace oxel::misc
