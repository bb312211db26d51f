// The misc unit of the framework's script API: "std" first, then the global text functions,
// then "oxel.misc" with the utilities, the string table, the file watcher, the value types and
// the animation table.
#include "framework/lua/RegisterMisc.h"

#include "binding/Tether.h"
#include "framework/misc/Color.h"
#include "framework/lua/RawCall.h"
#include "framework/lua/RegisterAnim.h"
#include "framework/lua/RegisterValueTypes.h"
#include "framework/misc/ColorDialog.h"
#include "framework/misc/FileWatcher.h"
#include "framework/misc/Format.h"
#include "framework/misc/RefCountedObj.h"
#include "framework/misc/StringConversions.h"
#include "framework/misc/StringTable.h"
#include "framework/misc/SystemUtilities.h"
#include "framework/misc/XmlWriter.h"
#include "platform/win32/Folders.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Text.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <string>
#include <vector>

namespace oxel::misc {

namespace {

using tether::impl::CustomClass;

// An identity conversion that lets scripts put _T around text that is already wide; DeclareGlobals
// lists it next to the two narrow forms.
std::wstring WideCopy(const std::wstring& _text)
{
    return _text;
}

std::wstring WideFromNarrow(const std::string& _text)
{
    return Utf8ToWide(_text);
}

// This form can be handed a null pointer, which the std::string form cannot, and turns it into
// empty text. ShowMessage relies on that for its text and its caption.
std::wstring WideFromChars(const char* _text)
{
    return _text ? Utf8ToWide(_text) : std::wstring();
}

std::string NarrowCopy(const std::string& _text)
{
    return _text;
}

// The counterpart of WideFromNarrow for T_; wide text goes through ToNarrow, while NarrowCopy
// passes narrow text on unchanged.
std::string NarrowFromWide(const std::wstring& _text)
{
    return ToNarrow(_text);
}

// Scripts' formats take exactly the values of the chosen form; see FormatWideTyped.
constexpr size_t FormatLimit = 65535;

// Each FormatString form fixes the number and the types of its values, so the format is checked
// against real types rather than loose arguments. The six forms share one script name and differ
// just in their signatures: one or two values, each a text or an int.
std::wstring FormatText(const std::wstring& _format, const std::wstring& _a)
{
    return FormatWideValues(_format, FormatLimit, _a);
}

std::wstring FormatNumber(const std::wstring& _format, int _a)
{
    return FormatWideValues(_format, FormatLimit, _a);
}

std::wstring FormatTexts(const std::wstring& _format, const std::wstring& _a, const std::wstring& _b)
{
    return FormatWideValues(_format, FormatLimit, _a, _b);
}

std::wstring FormatNumbers(const std::wstring& _format, int _a, int _b)
{
    return FormatWideValues(_format, FormatLimit, _a, _b);
}

// The order of the types matters: a text followed by a number comes here, while a number followed
// by a text goes to FormatNumberText.
std::wstring FormatTextNumber(const std::wstring& _format, const std::wstring& _a, int _b)
{
    return FormatWideValues(_format, FormatLimit, _a, _b);
}

std::wstring FormatNumberText(const std::wstring& _format, int _a, const std::wstring& _b)
{
    return FormatWideValues(_format, FormatLimit, _a, _b);
}

tether::impl::Declarator* DeclareGlobals()
{
    using tether::Function;
    // Functions added under one name form an overload set, so a new form needs a signature that
    // differs from those already listed. The empty name puts these functions at the top level
    // instead of in a table of their own.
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

// The box has no owner window and a fixed caption. _type is handed on as the system's flag bits,
// and the pressed button is not given back to the script.
void ShowMessageW(const std::wstring& _text, uint32_t _type)
{
    ::MessageBoxW(nullptr, _text.c_str(), L"Message", _type);
}

// Nil text or a nil caption shows as empty. The converted strings are temporaries that live until
// the whole call ends, so their c_str pointers stay valid while the box is open.
void ShowMessage(const char* _text, const char* _caption, uint32_t _type)
{
    ::MessageBoxW(nullptr, WideFromChars(_text).c_str(), WideFromChars(_caption).c_str(), _type);
}

// The system answers with the size it needs when the folder does not fit; that gives empty.
std::wstring GetCurrentDirectory()
{
    wchar_t buffer[260] = {};
    // On success the length leaves out the terminator, but when the folder does not fit the answer
    // includes it. A folder of 259 characters gives 259 and is returned; one of 260 gives 261 and
    // falls to the empty result, as does a failure, which gives 0.
    const uint32_t length = ::GetCurrentDirectoryW(260, buffer);
    return length > 0 && length < 260 ? std::wstring(buffer, length) : std::wstring();
}

void SetCurrentDirectory(const wchar_t* _path)
{
    // A nil path leaves the current folder as it is; the script gets no result in either case.
    if (_path)
        ::SetCurrentDirectoryW(_path);
}

// The checksum reaches scripts as a signed number, so a value of 2147483648 or more comes out
// negative: 4294967295 becomes -1. Scripts that compare it with a stored value need the same
// signed form.
int32_t CalcCrc(const std::wstring& _path)
{
    return static_cast<int32_t>(CalcFileCRC(_path));
}

// A size past the end of the chars stops there.
bool WriteBytes(const std::wstring& _path, const char* _data, uint32_t _size, bool _append)
{
    // The chars end at their first zero, so data after an embedded zero is not written. For "abc",
    // a size of 2 writes 2 bytes and a size of 10 writes 3; nil data has length 0 and writes
    // nothing, whatever the size.
    const size_t length = _data ? std::strlen(_data) : 0;
    return WriteFile(_path, _data ? _data : "", _size > length ? static_cast<uint32_t>(length) : _size, _append);
}

bool WriteText(const std::wstring& _path, const std::wstring& _text, bool _append, bool _unicode)
{
    return WriteFile(_path, _text, _append, _unicode);
}

// The three bit functions work on 32-bit signed ints: for 6 and 3, xor gives 5, and gives 2, and
// or gives 7.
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
    // Comparing code units changes the order for characters beyond the 16-bit range: U+10000
    // becomes D800 DC00 and so comes before U+FFFD, although its code point is larger. Equal texts
    // give true as well.
    const std::u16string a = platform::ToUtf16(_a);
    const std::u16string b = platform::ToUtf16(_b);
    return a <= b;
}

// A wrapper without a result, so scripts get nothing back from the check.
void CheckChanges(CStringTable& _table)
{
    _table.CheckChanges();
}

// A string is the table's until its next load, which the record watches; so is the text for a
// missing number (compiled callers share one text that the next miss replaces).
int PushTableString(const tether::impl::Results& _out, CStringTable& _table, int32_t _id)
{
    // This must stay a reference: the record pushed below points at the table's own text, and a
    // local copy would be gone as soon as the function returns.
    const std::wstring& text = _table.KeptString(_id);
    return tether::impl::PushWatched(_out, &typeid(std::wstring), const_cast<std::wstring*>(&text), true,
                                     _table.WatchString(_id));
}

// Lua's deletion of a writer it owns tells the elements made on it.
int FinaliseWriter(lua_State* _state)
{
    tether::impl::CustomLuaVariable* record = tether::impl::GetRecord(_state, 1);
    if (record && record->IsOwned() && record->GetObject())
    {
        // The host is told before the writer is destroyed. This marks the shared state that
        // CScriptXmlElement holds as ended, so elements that outlive the writer see it in CanWrite
        // and leave the dead object alone.
        if (tether::CHost* host = tether::impl::HostOfRecord(_state, *record))
            host->ContainerGone(record->GetObject());
        tether::impl::Finalise<CXmlWriter>(_state);
    }
    return 0;
}

// A raw length past the end of the chars stops there; a negative one at their end.
void WriteRaw(CXmlWriter& _writer, const char* _data, int _length)
{
    // For the four characters "<a/>", a length of 2 writes 2, while 9 or -1 writes all 4. Nil data
    // counts as length 0.
    const size_t length = _data ? std::strlen(_data) : 0;
    const size_t count = _length < 0 || static_cast<size_t>(_length) > length ? length : static_cast<size_t>(_length);
    _writer.Write(_data ? _data : "", static_cast<int32_t>(count));
}

void WriteWide(CXmlWriter& _writer, const wchar_t* _text)
{
    // Building a std::wstring selects the wide overload of Write; nil becomes empty text.
    _writer.Write(std::wstring(_text ? _text : L""));
}

void SaveXml(const CXmlWriter& _writer, const std::wstring& _path)
{
    _writer.SaveToFile(_path);
}

// The first member, so that the name lives before the element that points at it.
struct ElementName
{
    std::string Name;
};

// An element made by a script: it keeps its own copy of the name and writes nothing once the
// writer it writes into, or its parent, was deleted by Lua.
class CScriptXmlElement : private ElementName, public CXmlElement
{
public:
    // The bases are built in the order they are listed, so Name is already filled when its c_str
    // goes to CXmlElement, and it is destroyed after that base. Swapping the bases would leave the
    // element pointing at a string that does not exist yet.
    CScriptXmlElement(tether::CHost& _host, CXmlWriter& _writer, const char* _name)
        : ElementName{_name ? _name : ""}, CXmlElement(&_writer, Name.c_str()),
          m_Writer(_host.TrackContainer(&_writer))
    {
        Live().insert(this);
    }

    // The child shares its parent's writer state, so deleting the writer reaches elements at any
    // depth. It also tracks the parent by its CXmlElement address, the same address that
    // FinaliseElement reports when Lua deletes the parent.
    CScriptXmlElement(tether::CHost& _host, CScriptXmlElement& _parent, const char* _name)
        : ElementName{_name ? _name : ""}, CXmlElement(&_parent, Name.c_str()), m_Writer(_parent.m_Writer),
          m_Parent(_host.TrackContainer(static_cast<CXmlElement*>(&_parent)))
    {
        Live().insert(this);
    }

    ~CScriptXmlElement()
    {
        // Leaving the live set first keeps ScriptElement from casting to a dying object. Detach
        // has to run here, before the CXmlElement base destructor, because that base may still
        // refer to a writer or parent that is gone.
        Live().erase(this);
        if (!CanWrite())
            Detach();
    }

    // False once the writer's state has ended, or the parent's where there is one. An element
    // without a writer state cannot write at all, while a root needs no parent.
    bool CanWrite() const { return m_Writer && !m_Writer->IsEnded() && (!m_Parent || !m_Parent->IsEnded()); }

    // Elements that scripts made; others come from compiled code, which keeps them alive.
    static std::unordered_set<const CXmlElement*>& Live()
    {
        static std::unordered_set<const CXmlElement*> live;
        return live;
    }

private:
    std::shared_ptr<tether::impl::ContainerState> m_Writer;
    std::shared_ptr<tether::impl::ContainerState> m_Parent;   // empty for a root
};

// The downcast is valid just for objects made as CScriptXmlElement, and membership in the live set
// proves that. The lookup uses the address alone and does not read the element; the result is null
// for elements of compiled code.
CScriptXmlElement* ScriptElement(CXmlElement& _element)
{
    return CScriptXmlElement::Live().count(&_element) ? static_cast<CScriptXmlElement*>(&_element) : nullptr;
}

void* CreateRootElement(lua_State* _state, tether::CHost& _host, int _first)
{
    tether::impl::SlotsFor<CXmlWriter&, const char*> slots;
    if (!slots.Fetch(_host, _state, _first))
        return nullptr;
    return slots.Apply([&](CXmlWriter& _writer, const char* _name) -> void* {
        // The cast to CXmlElement must come before the conversion to void*. ElementName is the
        // first base, so the two addresses can differ, and the binding later reads the pointer
        // back as a CXmlElement.
        return static_cast<CXmlElement*>(new CScriptXmlElement(_host, _writer, _name));
    });
}

void* CreateChildElement(lua_State* _state, tether::CHost& _host, int _first)
{
    tether::impl::SlotsFor<CXmlElement&, const char*> slots;
    if (!slots.Fetch(_host, _state, _first))
        return nullptr;
    return slots.Apply([&](CXmlElement& _parent, const char* _name) -> void* {
        // A parent from compiled code is refused even though scripts may write attributes into it:
        // it carries no tracked writer state for the child to share. Null tells the binding that
        // nothing was made.
        CScriptXmlElement* parent = ScriptElement(_parent);
        if (!parent || !parent->CanWrite())
        {
            _host.ReportError("CXmlElement: error - the parent element is not one a script made and can write.\n");
            return nullptr;
        }
        return static_cast<CXmlElement*>(new CScriptXmlElement(_host, *parent, _name));
    });
}

// Lua's deletion of an element tells its children.
int FinaliseElement(lua_State* _state)
{
    tether::impl::CustomLuaVariable* record = tether::impl::GetRecord(_state, 1);
    if (record && record->IsOwned() && record->GetObject())
    {
        auto* element = static_cast<CXmlElement*>(record->GetObject());
        // The record lets go of the object before anything is deleted, so it no longer leads to
        // the element. ContainerGone then ends the state that the children track, and the delete
        // comes last. It goes through CScriptXmlElement, so that the name and the tracked states
        // are released too.
        record->SetObject(nullptr);
        record->SetOwnedAndShown(false);
        if (tether::CHost* host = tether::impl::HostOfRecord(_state, *record))
            host->ContainerGone(element);
        if (CScriptXmlElement* script = ScriptElement(*element))
            delete script;
    }
    return 0;
}

int FlushElement(tether::CHost& _host, lua_State*, CXmlElement& _element)
{
    // Once the writer or the parent is gone the call is reported and skipped; otherwise the
    // element would write through a dangling pointer. AddAttribute keeps the same rule.
    if (IsWritableByScript(_host, _element))
        _element.Flush();
    return 0;
}

int AddAttribute(tether::CHost& _host, lua_State*, CXmlElement& _element, const char* _name, const char* _value)
{
    if (IsWritableByScript(_host, _element))
        _element.Attr(_name ? _name : "", _value ? _value : "");
    return 0;
}

void DeclareUtilities(tether::impl::Declarator& _misc)
{
    // Both XML classes get their own finalisers, because deleting a writer or an element must
    // first tell the elements that depend on it.
    auto* writer = new CustomClass<CXmlWriter>("CXmlWriter", &FinaliseWriter);
    writer->Constructor<>()
        ->Constructor<bool>()
        ->Constructor<bool, bool>()
        ->GlobalMethod("SaveToFile", &SaveXml)
        ->GlobalMethod("Write", &WriteRaw)
        ->GlobalMethod("Write", &WriteWide);
    auto* element = new CustomClass<CXmlElement>("CXmlElement", &FinaliseElement);
    // The two constructors are told apart by their first argument: an element gives a child, a
    // writer gives a root. They are built by hand because CScriptXmlElement also needs the host,
    // which a plain Constructor form does not pass.
    element->AddConstructor(new tether::impl::ConstructorDescriptor(
        &typeid(CXmlElement), tether::impl::ArgPack<CXmlElement&, const char*>::Sig, &CreateChildElement, nullptr,
        false));
    element->AddConstructor(new tether::impl::ConstructorDescriptor(
        &typeid(CXmlElement), tether::impl::ArgPack<CXmlWriter&, const char*>::Sig, &CreateRootElement, nullptr,
        false));
    lua::AddRaw<CXmlElement, &FlushElement>(element, "Flush", false);
    lua::AddRaw<CXmlElement, &AddAttribute, const char*, const char*>(element, "Attr", false);

    using tether::Function;
    auto* proxy = new CustomClass<ProxySettings>("ProxySettings");
    proxy->Constructor<>()
        ->Property("Enable", &ProxySettings::Enable)
        ->Property("Host", &ProxySettings::Host)
        ->Property("Port", &ProxySettings::Port);

    // Declared without constructors or methods, which gives scripts the type but no way to make
    // one from this declaration.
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
        ->Method("FormatByStringsID", &CStringTable::FormatByStringsID);
    // GetString is added as a raw body because it pushes its own watched record, tied to the
    // table's next load, in place of a plain returned value.
    lua::AddRaw<CStringTable, &PushTableString, int32_t>(table, "GetString", true, tether::impl::ResultKind::Checked);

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

    // Functions that share a name, such as the two WriteFile forms, are told apart by their
    // arguments. The string table's accessor sits in a nested table, so scripts reach it as
    // oxel.misc.g_StringTable.Instance.
    _misc.AddClass(element)
        ->AddClass(writer)
        ->AddFunction(Function("MessageBoxW", &ShowMessageW))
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


tether::impl::Declarator* DeclareMisc()
{
    // The utilities and the value types are added straight to this table, while the animation part
    // comes as a declarator of its own and is merged in last.
    tether::impl::Declarator* misc = tether::Declare("misc");
    DeclareUtilities(*misc);
    DeclareValueTypes(*misc);
    return misc->Merge(DeclareAnimation());
}

}  // namespace

bool IsWritableByScript(tether::CHost& _host, CXmlElement& _element)
{
    CScriptXmlElement* script = ScriptElement(_element);
    // An element missing from the live set belongs to compiled code and passes without a check, so
    // a caller must not hand in an element that has already been destroyed.
    if (!script || script->CanWrite())
        return true;
    _host.ReportError("CXmlElement: error - the element's writer or parent is gone.\n");
    return false;
}

void RegisterLuaApi(tether::CHost& _host)
{
    RegisterStdLuaApi(_host);
    // The global functions and the "oxel" tree are two separate insertions, since the globals have
    // no enclosing table.
    _host.Insert(DeclareGlobals());
    _host.Insert(tether::Declare("oxel")->Merge(DeclareMisc()));
}

}  // namespace oxel::misc
