// The misc unit of the framework's script API: "std" first, then the global text functions,
// then "oxel.misc" with the utilities, the string table, the file watcher and the value types.
#include "framework/lua/RegisterMisc.h"

#include "binding/Tether.h"
#include "framework/core/Settings.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Renderer.h"
#include "framework/misc/Color.h"
#include "framework/lua/CheckedCall.h"
#include "framework/lua/Iterators.h"
#include "framework/lua/RawCall.h"
#include "framework/lua/RegisterValueTypes.h"
#include "framework/misc/ColorDialog.h"
#include "framework/misc/FileWatcher.h"
#include "framework/misc/Format.h"
#include "framework/misc/RefCountedObj.h"
#include "framework/misc/StringConversions.h"
#include "framework/misc/StringTable.h"
#include "framework/misc/animation/Clip.h"
#include "framework/misc/animation/ClipViewObject.h"
#include "framework/misc/animation/ImageObject.h"
#include "framework/misc/animation/ParticleObject.h"
#include "framework/misc/animation/PathObject.h"
#include "framework/misc/animation/TextObject.h"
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
using tether::impl::GenericClass;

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

// A string is the table's until its next load, which the record watches; so is the text for a
// missing number (compiled callers share one text that the next miss replaces).
int PushTableString(const tether::impl::Results& _out, CStringTable& _table, int32_t _id)
{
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
        if (tether::CHost* host = tether::CHost::FromState(_state))
            host->ContainerGone(record->GetObject());
        tether::impl::Finalise<CXmlWriter>(_state);
    }
    return 0;
}

// A raw length past the end of the chars stops there; a negative one at their end.
void WriteRaw(CXmlWriter& _writer, const char* _data, int _length)
{
    const size_t length = _data ? std::strlen(_data) : 0;
    const size_t count = _length < 0 || static_cast<size_t>(_length) > length ? length : static_cast<size_t>(_length);
    _writer.Write(_data ? _data : "", static_cast<int32_t>(count));
}

void WriteWide(CXmlWriter& _writer, const wchar_t* _text)
{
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
    CScriptXmlElement(tether::CHost& _host, CXmlWriter& _writer, const char* _name)
        : ElementName{_name ? _name : ""}, CXmlElement(&_writer, Name.c_str()),
          m_Writer(_host.TrackContainer(&_writer))
    {
        Live().insert(this);
    }

    CScriptXmlElement(tether::CHost& _host, CScriptXmlElement& _parent, const char* _name)
        : ElementName{_name ? _name : ""}, CXmlElement(&_parent, Name.c_str()), m_Writer(_parent.m_Writer),
          m_Parent(_host.TrackContainer(static_cast<CXmlElement*>(&_parent)))
    {
        Live().insert(this);
    }

    ~CScriptXmlElement()
    {
        Live().erase(this);
        if (!CanWrite())
            Detach();
    }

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
        return static_cast<CXmlElement*>(new CScriptXmlElement(_host, _writer, _name));
    });
}

void* CreateChildElement(lua_State* _state, tether::CHost& _host, int _first)
{
    tether::impl::SlotsFor<CXmlElement&, const char*> slots;
    if (!slots.Fetch(_host, _state, _first))
        return nullptr;
    return slots.Apply([&](CXmlElement& _parent, const char* _name) -> void* {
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
        record->SetObject(nullptr);
        record->SetOwned(false);
        if (tether::CHost* host = tether::CHost::FromState(_state))
            host->ContainerGone(element);
        if (CScriptXmlElement* script = ScriptElement(*element))
            delete script;
    }
    return 0;
}

bool Writable(tether::CHost& _host, CXmlElement& _element)
{
    CScriptXmlElement* script = ScriptElement(_element);
    if (!script || script->CanWrite())
        return true;
    _host.ReportError("CXmlElement: error - the element's writer or parent is gone.\n");
    return false;
}

int FlushElement(tether::CHost& _host, lua_State*, CXmlElement& _element)
{
    if (Writable(_host, _element))
        _element.Flush();
    return 0;
}

int AddAttribute(tether::CHost& _host, lua_State*, CXmlElement& _element, const char* _name, const char* _value)
{
    if (Writable(_host, _element))
        _element.Attr(_name ? _name : "", _value ? _value : "");
    return 0;
}

void DeclareUtilities(tether::impl::Declarator& _misc)
{
    auto* writer = new CustomClass<CXmlWriter>("CXmlWriter", &FinaliseWriter);
    writer->Constructor<>()
        ->Constructor<bool>()
        ->Constructor<bool, bool>()
        ->GlobalMethod("SaveToFile", &SaveXml)
        ->GlobalMethod("Write", &WriteRaw)
        ->GlobalMethod("Write", &WriteWide);
    auto* element = new CustomClass<CXmlElement>("CXmlElement", &FinaliseElement);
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

// ---- The animation unit: "oxel.misc.anim" ----

namespace anim_api {

using namespace anim;
using FloatVector = misc::Vector<float>;
using FloatRect = misc::Rect<float>;
using KeyState = CClipObject::KeyState;
using Point = CPath::Point;
using Segment = CPath::Segment;
using lua::AddChecked;

// Texts from scripts may be nil; they stand for the empty text.
std::string TextOf(const char* _text)
{
    return _text ? std::string(_text) : std::string();
}

// ---- CClip ----

const CClipObject* FindClipObject(const CClip& _clip, const char* _id)
{
    return _clip.FindObject(_id);
}

void LoadClipById(CClip& _clip, const std::string& _id, bool _reset)
{
    _clip.Load(_id, _reset);
}

void LoadClipByElement(CClip& _clip, const core::CSettingsGroup& _element, bool _reset)
{
    _clip.Load(_element, _reset);
}

void LoadClipElement(CClip& _clip, const core::CSettingsGroup& _element)
{
    _clip.Load(_element, true);
}

void LoadClip(CClip& _clip, const std::string& _id)
{
    _clip.Load(_id, true);
}

tether::impl::Declarator* DeclareClip()
{
    auto* clip = new CustomClass<CClip>("CClip");
    clip->Constant("FlipHorizontal", static_cast<int>(CClipObjectState::FlipHorizontal))
        ->Constant("FlipVertical", static_cast<int>(CClipObjectState::FlipVertical))
        ->Constructor<>()
        ->Constructor<const CClip&>()
        ->Method("Update", &CClip::Update);
    AddChecked<CClip, &CClip::Draw>(clip, "Draw", true);
    clip->Method("GetViewSize", &CClip::GetViewSize)
        ->Method("SetPos", &CClip::SetPos)
        ->Method("GetPos", &CClip::GetPos)
        ->Method("SetSize", &CClip::SetSize)
        ->Method("GetSize", &CClip::GetSize)
        ->Method("SetAngle", &CClip::SetAngle)
        ->Method("GetAngle", &CClip::GetAngle)
        ->Method("SetColor", &CClip::SetColor)
        ->Method("GetColor", &CClip::GetColor)
        ->Method("Play", &CClip::Play)
        ->Method("Stop", &CClip::Stop)
        ->Method("SetTime", &CClip::SetTime)
        ->Method("MoveTime", &CClip::MoveTime)
        ->GlobalMethod("FindObject", &FindClipObject)
        ->GlobalMethod("Load", &LoadClipById)
        ->GlobalMethod("Load", &LoadClipByElement)
        ->GlobalMethod("Load", &LoadClipElement)
        ->GlobalMethod("Load", &LoadClip);
    tether::impl::Declarator* statics = tether::Declare("CClip")
                                            ->AddFunction(tether::Function("ReloadClips", &ReloadClips))
                                            ->AddFunction(tether::Function("GetClipsInfo", &GetClipsInfo));
    return tether::Declare("")->AddClass(clip)->Merge(statics);
}

// ---- CClipObject ----

bool InsertKeyState(CClipObject& _object, int32_t _time, bool _interpolate, CClipObjectState& _state, bool _update)
{
    return _object.InsertKeyState(_time, _interpolate, _state, _update);
}

int32_t GetObjectTime(const CClipObject& _object)
{
    return static_cast<int32_t>(_object.GetTime());
}

int32_t GetAnimationState(const CClipObject& _object)
{
    return _object.GetAnimationState();
}

int32_t GetAnimationType(const CClipObject& _object)
{
    return _object.GetAnimationType();
}

int32_t GetAnimationDirection(const CClipObject& _object)
{
    return _object.GetAnimationDirection();
}

CClipObject::KeyStateIteratorT GetKeyStates(CClipObject& _object)
{
    return _object.GetKeyStates();
}

CClipObject::ConstKeyStateIteratorT GetConstKeyStates(const CClipObject& _object)
{
    return _object.GetKeyStates();
}

// An element whose writer a script deleted takes nothing.
int SaveObject(tether::CHost& _host, lua_State*, CClipObject& _object, CXmlElement& _parent)
{
    if (Writable(_host, _parent))
        _object.Save(_parent);
    return 0;
}

// A path object that the script made and still owns goes to the object, which keeps it as long
// as it lives: the script's collector would otherwise delete it under the object.
int SetObjectPath(tether::CHost&, lua_State* _state, CClipObject& _object, CPathObject* _path)
{
    tether::impl::CustomLuaVariable* record = _path ? tether::impl::GetRecord(_state, 1) : nullptr;
    if (record && record->IsOwned() && record->GetObject())
    {
        record->SetOwned(false);
        _object.AdoptPath(_path);
    }
    else
        _object.SetPath(_path);
    return 0;
}

// The helper only answers lookups; loading never changes it.
void LoadObject(CClipObject& _object, const core::CSettingsGroup& _element, const CClipObject::LoadPathHelper& _paths)
{
    _object.Load(_element, const_cast<CClipObject::LoadPathHelper&>(_paths));
}

// The play-once type's name as scripts know it: the byte 0xF1 stands where a "c" would be.
const char* const PlayOnceName = "AnimationTypeOn\xF1"
                                 "e";

tether::impl::Declarator* DeclareClipObject()
{
    using O = CClipObject;
    auto* object = new CustomClass<O>("CClipObject");
    object->Constant("AnimationStatePlaying", static_cast<int>(O::AnimationStatePlaying))
        ->Constant("AnimationStatePaused", static_cast<int>(O::AnimationStatePaused))
        ->Constant("AnimationStateStopped", static_cast<int>(O::AnimationStateStopped))
        ->Constant(PlayOnceName, static_cast<int>(O::AnimationTypeOnce))
        ->Constant("AnimationTypeLoop", static_cast<int>(O::AnimationTypeLoop))
        ->Constant("AnimationTypePingPong", static_cast<int>(O::AnimationTypePingPong))
        ->Constant("AnimationDirectionForward", static_cast<int>(O::AnimationDirectionForward))
        ->Constant("AnimationDirectionBackward", static_cast<int>(O::AnimationDirectionBackward))
        ->Constant("FlipHorizontal", static_cast<int>(CClipObjectState::FlipHorizontal))
        ->Constant("FlipVertical", static_cast<int>(CClipObjectState::FlipVertical))
        ->Method("Play", &O::Play)
        ->Method("Pause", &O::Pause)
        ->Method("Stop", &O::Stop)
        ->GlobalMethod("GetAnimationState", &GetAnimationState)
        ->Method("SetAnimationType", &O::SetAnimationType)
        ->GlobalMethod("GetAnimationType", &GetAnimationType)
        ->Method("SetAnimationDirection", &O::SetAnimationDirection)
        ->GlobalMethod("GetAnimationDirection", &GetAnimationDirection)
        ->Method("SetTime", &O::SetTime)
        ->GlobalMethod("GetTime", &GetObjectTime)
        ->Method("GetPeriodTime", &O::GetPeriodTime)
        ->GlobalMethod("InsertKeyState", &InsertKeyState)
        ->Method("DeleteKeyState", &O::DeleteKeyState)
        ->Method("EnumKeyStates", &O::EnumKeyStates)
        ->Method("ClearKeyStates", &O::ClearKeyStates)
        ->Method("FindKeyState", &O::FindKeyState)
        ->GlobalMethod("GetKeyStates", &GetKeyStates)
        ->GlobalMethod("GetKeyStates", &GetConstKeyStates)
        ->Method("UpdateState", &O::UpdateState)
        ->Method("SetSound", &O::SetSound)
        ->Method("UnsetSound", &O::UnsetSound)
        ->Method("GetSound", &O::GetSound);
    lua::AddRaw<O, &SaveObject, CXmlElement&>(object, "Save", true);
    object->Method("Reload", &O::Reload)->GlobalMethod("Load", &LoadObject);
    AddChecked<O, &O::Draw>(object, "Draw", true);
    object->Method("Update", &O::Update)
        ->Method("SetId", &O::SetId)
        ->Method("GetId", &O::GetId)
        ->Method("SetPos", &O::SetPos)
        ->Method("GetPos", &O::GetPos)
        ->Method("GetPoly", &O::GetPoly)
        ->Method("SetPoly", &O::SetPoly)
        ->Method("ResetPoly", &O::ResetPoly)
        ->Method("SetAngle", &O::SetAngle)
        ->Method("GetAngle", &O::GetAngle)
        ->Method("SetColor", &O::SetColor)
        ->Method("GetColor", &O::GetColor)
        ->Method("SetAdditiveBlend", &O::SetAdditiveBlend)
        ->Method("IsAdditiveBlend", &O::IsAdditiveBlend)
        ->Method("GetFlipFlags", &O::GetFlipFlags)
        ->Method("AddFlipFlags", &O::AddFlipFlags)
        ->Method("RemFlipFlags", &O::RemFlipFlags)
        ->Method("SetFlipFlags", &O::SetFlipFlags)
        ->Method("GetCustomFlags", &O::GetCustomFlags)
        ->Method("AddCustomFlags", &O::AddCustomFlags)
        ->Method("RemCustomFlags", &O::RemCustomFlags)
        ->Method("SetCustomFlags", &O::SetCustomFlags)
        ->Method("GetLocation", &O::GetLocation)
        ->Method("IsContains", &O::IsContains)
        ->Method("SnapToPath", &O::SnapToPath)
        ->Method("IsSnapToPath", &O::IsSnapToPath)
        ->Method("GetPath", &O::GetPath)
        ->Method("SetUserFlags", &O::SetUserFlags)
        ->Method("GetUserFlags", &O::GetUserFlags)
        ->Method("SetVisible", &O::SetVisible)
        ->Method("IsVisible", &O::IsVisible)
        ->Method("GetType", &O::GetType)
        ->Method("GetState", &O::GetState)
        ->Method("GetResourceId", &O::GetResourceId)
        ->Method("DisableSounds", &O::DisableSounds);
    lua::AddRaw<O, &SetObjectPath, CPathObject*>(object, "SetPath", false);

    auto* key = new CustomClass<KeyState>("KeyState");
    key->Property("Time", &KeyState::Time)
        ->Property("Interpolate", &KeyState::Interpolate)
        ->Property("State", &KeyState::State);
    auto* helper = new CustomClass<O::LoadPathHelper>("LoadPathHelper");
    tether::impl::Declarator* nested =
        tether::Declare("CClipObject")
            ->AddClass(key)
            ->AddClass(helper)
            ->AddClass(DeclareIterator<O::KeyStateIteratorT>("KeyStateIteratorT"))
            ->AddClass(DeclareConstIterator<O::ConstKeyStateIteratorT>("ConstKeyStateIteratorT"));
    return tether::Declare("")->AddClass(object)->Merge(nested);
}

GenericClass* DeclareClipObjectState()
{
    auto* state = new CustomClass<CClipObjectState>("CClipObjectState");
    state->Constructor<>()
        ->Property("Pos", &CClipObjectState::Pos)
        ->Property("Coef", &CClipObjectState::Coef)
        ->Property("Poly", &CClipObjectState::Poly)
        ->Property("Angle", &CClipObjectState::Angle)
        ->Property("Color", &CClipObjectState::Color)
        ->Property("FlipFlags", &CClipObjectState::FlipFlags)
        ->Property("CustomFlags", &CClipObjectState::CustomFlags);
    return state;
}

// ---- The object kinds ----

tether::impl::Declarator* DeclareClipViewObject()
{
    auto* view = new CustomClass<CClipViewObject>("CClipViewObject");
    view->Base<CClipObject>()
        ->Constructor<>()
        ->Constructor<const std::string&>()
        ->Method("SetClip", &CClipViewObject::SetClip)
        ->Method("GetClipId", &CClipViewObject::GetClipId);
    return tether::Declare("")->AddClass(view)->Merge(tether::Declare("CClipViewObject")->AddFunction(
        tether::Function("GetClassType", &CClipViewObject::GetClassType)));
}

// A font or back image is only shown; the text object never changes it.
void SetFont(CTextObject& _text, const graphics::CFont* _font)
{
    _text.SetFont(const_cast<graphics::CFont*>(_font));
}

void SetFontById(CTextObject& _text, const std::wstring& _id)
{
    _text.SetFont(_id);
}

const graphics::CFont* GetFont(const CTextObject& _text)
{
    return _text.GetFont();
}

void SetBackImage(CTextObject& _text, const graphics::CAnimatedTexture* _image)
{
    _text.SetBackImage(const_cast<graphics::CAnimatedTexture*>(_image));
}

void SetBackImageById(CTextObject& _text, const std::string& _id)
{
    _text.SetBackImage(_id);
}

const graphics::CAnimatedTexture* GetBackImage(CTextObject& _text)
{
    return _text.GetBackImage();
}

// The scale comes by value.
void ScaleLocation(Location& _location, FloatVector _scale, uint32_t _flags)
{
    CTextObject::Scale(_location, _scale, _flags);
}

// Scripts' insets start at zero; the text object's own default margin is the class's business.
void* CreateZeroInsets(lua_State*, tether::CHost&, int)
{
    return new CTextObject::Insets{0.0f, 0.0f, 0.0f, 0.0f};
}

void* CreateInsets(lua_State* _state, tether::CHost& _host, int _first)
{
    tether::impl::SlotsFor<float, float, float, float> slots;
    if (!slots.Fetch(_host, _state, _first))
        return nullptr;
    return slots.Apply([](float _left, float _top, float _right, float _bottom) -> void* {
        return new CTextObject::Insets{_left, _top, _right, _bottom};
    });
}

tether::impl::Declarator* DeclareTextObject()
{
    using T = CTextObject;
    auto* text = new CustomClass<T>("CTextObject");
    text->Base<CClipObject>()
        ->Constructor<>()
        ->Constant("TextFlagJustificationLeft", static_cast<int>(T::TextFlagJustificationLeft))
        ->Constant("TextFlagJustificationHCenter", static_cast<int>(T::TextFlagJustificationHCenter))
        ->Constant("TextFlagJustificationRight", static_cast<int>(T::TextFlagJustificationRight))
        ->Constant("TextFlagJustificationTop", static_cast<int>(T::TextFlagJustificationTop))
        ->Constant("TextFlagJustificationVCenter", static_cast<int>(T::TextFlagJustificationVCenter))
        ->Constant("TextFlagJustificationBottom", static_cast<int>(T::TextFlagJustificationBottom))
        ->Constant("TextFlagAnchorLeft", static_cast<int>(T::TextFlagAnchorLeft))
        ->Constant("TextFlagAnchorHCenter", static_cast<int>(T::TextFlagAnchorHCenter))
        ->Constant("TextFlagAnchorRight", static_cast<int>(T::TextFlagAnchorRight))
        ->Constant("TextFlagAnchorTop", static_cast<int>(T::TextFlagAnchorTop))
        ->Constant("TextFlagAnchorVCenter", static_cast<int>(T::TextFlagAnchorVCenter))
        ->Constant("TextFlagAnchorBottom", static_cast<int>(T::TextFlagAnchorBottom))
        ->Constant("TextFlagWordBreak", static_cast<int>(T::TextFlagWordBreak))
        ->Method("SetText", &T::SetText)
        ->Method("GetText", &T::GetText)
        ->Method("GetInitialText", &T::GetInitialText)
        ->GlobalMethod("SetFont", &SetFont)
        ->GlobalMethod("SetFont", &SetFontById)
        ->GlobalMethod("GetFont", &GetFont)
        ->Method("GetFontId", &T::GetFontId)
        ->GlobalMethod("SetBackImage", &SetBackImage)
        ->GlobalMethod("SetBackImage", &SetBackImageById)
        ->GlobalMethod("GetBackImage", &GetBackImage)
        ->Method("GetBackImageId", &T::GetBackImageId)
        ->Method("SetBackColor", &T::SetBackColor)
        ->Method("GetBackColor", &T::GetBackColor)
        ->Method("SetBoundRect", &T::SetBoundRect)
        ->Method("GetBoundRect", &T::GetBoundRect)
        ->Method("SetInsets", &T::SetInsets)
        ->Method("GetInsets", &T::GetInsets)
        ->Method("SetTextFlags", &T::SetTextFlags)
        ->Method("GetTextFlags", &T::GetTextFlags)
        ->Method("AddTextFlags", &T::AddTextFlags)
        ->Method("RemTextFlags", &T::RemTextFlags)
        ->Method("UpdateSize", &T::UpdateSize);

    auto* insets = new CustomClass<T::Insets>("Insets");
    insets->AddConstructor(new tether::impl::ConstructorDescriptor(&typeid(T::Insets), tether::impl::ArgPack<>::Sig,
                                                                   &CreateZeroInsets, nullptr, false));
    insets->AddConstructor(new tether::impl::ConstructorDescriptor(
        &typeid(T::Insets), tether::impl::ArgPack<float, float, float, float>::Sig, &CreateInsets, nullptr, false));
    insets->Constructor<const T::Insets&>()
        ->Property("Left", &T::Insets::Left)
        ->Property("Top", &T::Insets::Top)
        ->Property("Right", &T::Insets::Right)
        ->Property("Bottom", &T::Insets::Bottom);
    tether::impl::Declarator* nested = tether::Declare("CTextObject")
                                           ->AddClass(insets)
                                           ->AddFunction(tether::Function("GetClassType", &T::GetClassType))
                                           ->AddFunction(tether::Function("Scale", &ScaleLocation));
    return tether::Declare("")->AddClass(text)->Merge(nested);
}

void* CreateImageObject(lua_State* _state, tether::CHost& _host, int _first)
{
    tether::impl::SlotsFor<const char*> slots;
    if (!slots.Fetch(_host, _state, _first))
        return nullptr;
    return slots.Apply([](const char* _id) -> void* { return new CImageObject(TextOf(_id)); });
}

void SetImage(CImageObject& _object, const char* _id)
{
    _object.SetImage(TextOf(_id));
}

tether::impl::Declarator* DeclareImageObject()
{
    auto* image = new CustomClass<CImageObject>("CImageObject");
    image->Base<CClipObject>()->Constructor<>();
    image->AddConstructor(new tether::impl::ConstructorDescriptor(
        &typeid(CImageObject), tether::impl::ArgPack<const char*>::Sig, &CreateImageObject, nullptr, false));
    image->GlobalMethod("SetImage", &SetImage)->Method("GetImageId", &CImageObject::GetImageId);
    return tether::Declare("")->AddClass(image)->Merge(tether::Declare("CImageObject")->AddFunction(
        tether::Function("GetClassType", &CImageObject::GetClassType)));
}

void* CreateParticleObject(lua_State* _state, tether::CHost& _host, int _first)
{
    tether::impl::SlotsFor<const char*> slots;
    if (!slots.Fetch(_host, _state, _first))
        return nullptr;
    return slots.Apply([](const char* _id) -> void* { return new CParticleObject(TextOf(_id)); });
}

void SetParticle(CParticleObject& _object, const char* _id)
{
    _object.SetParticle(_id ? _id : "");
}

tether::impl::Declarator* DeclareParticleObject()
{
    using P = CParticleObject;
    auto* particle = new CustomClass<P>("CParticleObject");
    particle->Base<CClipObject>()->Constructor<>();
    particle->AddConstructor(new tether::impl::ConstructorDescriptor(
        &typeid(P), tether::impl::ArgPack<const char*>::Sig, &CreateParticleObject, nullptr, false));
    particle->Constant("CustomFlagStart", static_cast<int>(P::CustomFlagStart))
        ->Constant("CustomFlagRestart", static_cast<int>(P::CustomFlagRestart))
        ->Constant("CustomFlagStop", static_cast<int>(P::CustomFlagStop))
        ->GlobalMethod("SetParticle", &SetParticle)
        ->Method("GetParticleId", &P::GetParticleId)
        ->Method("SetFixEmitter", &P::SetFixEmitter)
        ->Method("IsFixEmitter", &P::IsFixEmitter)
        ->Method("SetAdvanceTime", &P::SetAdvanceTime)
        ->Method("GetAdvanceTime", &P::GetAdvanceTime)
        ->Method("SetScaleParticles", &P::SetScaleParticles)
        ->Method("IsScaleParticles", &P::IsScaleParticles);
    return tether::Declare("")->AddClass(particle)->Merge(
        tether::Declare("CParticleObject")->AddFunction(tether::Function("GetClassType", &P::GetClassType)));
}

void* CreatePathObject(lua_State* _state, tether::CHost& _host, int _first)
{
    tether::impl::SlotsFor<const CPath&> slots;
    if (!slots.Fetch(_host, _state, _first))
        return nullptr;
    return slots.Apply([](const CPath& _path) -> void* {
        auto* object = new CPathObject();
        object->GetPathData() = _path;
        return object;
    });
}

CPath& GetPathData(CPathObject& _object)
{
    return _object.GetPathData();
}

tether::impl::Declarator* DeclarePathObject()
{
    auto* path = new CustomClass<CPathObject>("CPathObject");
    path->Base<CClipObject>()->Constructor<>();
    path->AddConstructor(new tether::impl::ConstructorDescriptor(
        &typeid(CPathObject), tether::impl::ArgPack<const CPath&>::Sig, &CreatePathObject, nullptr, false));
    path->GlobalMethod("GetPathData", &GetPathData)
        ->Method("SetClosed", &CPathObject::SetClosed)
        ->Method("IsClosed", &CPathObject::IsClosed);
    return tether::Declare("")->AddClass(path)->Merge(tether::Declare("CPathObject")->AddFunction(
        tether::Function("GetClassType", &CPathObject::GetClassType)));
}

// ---- CPath ----

// A point of this path only; another path's point, or a copy, is refused by the path itself.
void SetPoint(CPath& _path, const Point& _target, const Point& _value)
{
    _path.SetPoint(const_cast<Point*>(&_target), _value);
}

// The point as a reference into the path, or nothing (with a report) when the path made none.
int PushPoint(const tether::impl::Results& _out, const Point* _point, const char* _operation)
{
    if (!_point)
    {
        _out.Host.ReportError("CPath: error - '%s' made no point.\n", _operation);
        return 0;
    }
    return tether::impl::PushResult<const Point&>(_out, *_point);
}

int AddAbsPoint(const tether::impl::Results& _out, CPath& _path, const FloatVector& _pos,
                const FloatVector& _control0, const FloatVector& _control1)
{
    return PushPoint(_out, _path.AddAbsPoint(_pos, _control0, _control1), "AddAbsPoint");
}

const Point* AddLocalPoint(CPath& _path, const Point& _point)
{
    return _path.AddLocalPoint(_point);
}

int InsertPoint(const tether::impl::Results& _out, CPath& _path, float _coef)
{
    return PushPoint(_out, _path.InsertPoint(_coef), "InsertPoint");
}

void DeletePoint(CPath& _path, const Point* _point)
{
    _path.DeletePoint(const_cast<Point*>(_point));
}

// Finding a point changes nothing; the compiled lookup only lacks the const.
const Point* GetPointByPos(const CPath& _path, const FloatVector& _pos, FloatVector& _nearest)
{
    return const_cast<CPath&>(_path).GetPointByPos(_pos, _nearest);
}

Location GetPathLocation(const CPath& _path)
{
    return _path.GetLocation();
}

const Point* GetPoint(const CPath& _path, int32_t _index)
{
    return const_cast<CPath&>(_path).GetPoint(_index);
}

// Indices 0 and 1 name the control points; any other reads a zero vector kept for the whole run,
// one per form (a script's change through the writable one stays in it).
FloatVector& ControlPoint(Point& _point, uint32_t _index)
{
    static FloatVector outside(0.0f, 0.0f);
    CPath::Current(_point);
    return _index < 2 ? _point.ControlPoints[_index] : outside;
}

const FloatVector& ConstControlPoint(const Point& _point, uint32_t _index)
{
    static const FloatVector outside(0.0f, 0.0f);
    return _index < 2 ? CPath::Current(_point).ControlPoints[_index] : outside;
}

// A path point as its path has it now (see CPath::Current), so that a point read and written
// back unchanged changes nothing.
FloatVector GetPointPos(const Point& _point)
{
    return CPath::Current(_point).Pos;
}

void SetPointPos(Point& _point, const FloatVector& _pos)
{
    CPath::Current(_point);
    _point.Pos = _pos;
}

void* CopyPoint(lua_State* _state, tether::CHost& _host, int _first)
{
    tether::impl::SlotsFor<const Point&> slots;
    if (!slots.Fetch(_host, _state, _first))
        return nullptr;
    return slots.Apply([](const Point& _point) -> void* { return new Point(CPath::Current(_point)); });
}

void* CreatePoint(lua_State* _state, tether::CHost& _host, int _first)
{
    tether::impl::SlotsFor<const FloatVector&, const FloatVector&, const FloatVector&> slots;
    if (!slots.Fetch(_host, _state, _first))
        return nullptr;
    return slots.Apply([](const FloatVector& _pos, const FloatVector& _control0, const FloatVector& _control1) -> void* {
        auto* point = new Point();
        point->Pos = _pos;
        point->ControlPoints[0] = _control0;
        point->ControlPoints[1] = _control1;
        return point;
    });
}

tether::impl::Declarator* DeclarePath()
{
    auto* path = new CustomClass<CPath>("CPath");
    path->Constructor<>()->Constructor<const CPath&>();
    AddChecked<CPath, &CPath::Draw>(path, "Draw", true);
    path->Method("SetClosed", &CPath::SetClosed)
        ->Method("IsClosed", &CPath::IsClosed)
        ->GlobalMethod("SetPoint", &SetPoint);
    lua::AddRaw<CPath, &AddAbsPoint, const FloatVector&, const FloatVector&, const FloatVector&>(path, "AddAbsPoint",
                                                                                                 false, tether::impl::ResultKind::Checked);
    path->GlobalMethod("AddLocalPoint", &AddLocalPoint);
    lua::AddRaw<CPath, &InsertPoint, float>(path, "InsertPoint", false, tether::impl::ResultKind::Checked);
    path->GlobalMethod("DeletePoint", &DeletePoint)
        ->Method("GetPosByCoef", &CPath::GetPosByCoef)
        ->Method("GetCoefByPos", &CPath::GetCoefByPos)
        ->Method("GetSegmentByCoef", &CPath::GetSegmentByCoef)
        ->Method("GetSegmentByPos", &CPath::GetSegmentByPos)
        ->GlobalMethod("GetPointByPos", &GetPointByPos)
        ->Method("SetLocation", &CPath::SetLocation)
        ->GlobalMethod("GetLocation", &GetPathLocation)
        ->Method("GetBoundRect", &CPath::GetBoundRect)
        ->Method("EnumPoints", &CPath::EnumPoints)
        ->Method("GetPointNum", &CPath::GetPointNum)
        ->GlobalMethod("GetPoint", &GetPoint)
        ->Method("GetPoints", &CPath::GetPoints)
        ->Method("EnumSegments", &CPath::EnumSegments)
        ->Method("GetSegmentNum", &CPath::GetSegmentNum)
        ->Method("GetSegment", &CPath::GetSegment)
        ->Method("GetSegments", &CPath::GetSegments);

    auto* point = new CustomClass<Point>("Point");
    point->AddConstructor(new tether::impl::ConstructorDescriptor(
        &typeid(Point), tether::impl::ArgPack<const Point&>::Sig, &CopyPoint, nullptr, false));
    point->AddConstructor(new tether::impl::ConstructorDescriptor(
        &typeid(Point), tether::impl::ArgPack<const FloatVector&, const FloatVector&, const FloatVector&>::Sig,
        &CreatePoint, nullptr, false));
    point->Property("Pos", &GetPointPos, &SetPointPos)
        ->GlobalMethod("ControlPoints", &ControlPoint)
        ->GlobalMethod("ControlPoints", &ConstControlPoint);
    auto* segment = new CustomClass<Segment>("Segment");
    tether::impl::Declarator* nested =
        tether::Declare("CPath")
            ->AddClass(point)
            ->AddClass(segment)
            ->AddClass(DeclareConstIterator<CPath::ConstPointIteratorT>("ConstPointIteratorT"))
            ->AddClass(DeclareConstIterator<CPath::ConstSegmentIteratorT>("ConstSegmentIteratorT"));
    return tether::Declare("")->AddClass(path)->Merge(nested);
}

}  // namespace anim_api

// The animation unit's place in "oxel.misc": every class with its own table of statics and
// nested classes, bases before the kinds derived from them.
tether::impl::Declarator* DeclareAnimation()
{
    using namespace anim_api;
    return tether::Declare("anim")
        ->Merge(DeclareClip())
        ->Merge(DeclareClipObject())
        ->AddClass(DeclareClipObjectState())
        ->Merge(DeclareClipViewObject())
        ->Merge(DeclareTextObject())
        ->Merge(DeclareImageObject())
        ->Merge(DeclareParticleObject())
        ->Merge(DeclarePathObject())
        ->Merge(DeclarePath());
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
