// The animation table of the misc unit, "oxel.misc.anim": clips, their objects of every kind,
// the objects' states and key states, and paths.
#include "framework/lua/RegisterAnim.h"

#include "binding/Tether.h"
#include "framework/core/Settings.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Renderer.h"
#include "framework/lua/CheckedCall.h"
#include "framework/lua/Iterators.h"
#include "framework/lua/RawCall.h"
#include "framework/lua/RegisterMisc.h"
#include "framework/misc/XmlWriter.h"
#include "framework/misc/animation/Clip.h"
#include "framework/misc/animation/ClipViewObject.h"
#include "framework/misc/animation/ImageObject.h"
#include "framework/misc/animation/ParticleObject.h"
#include "framework/misc/animation/PathObject.h"
#include "framework/misc/animation/TextObject.h"

#include <cstdint>
#include <string>
#include <utility>

namespace oxel::misc {

namespace {

using tether::impl::CustomClass;
using tether::impl::GenericClass;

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
    // Making a std::string from a null pointer is undefined behaviour, so the null is replaced
    // before CreateImageObject, SetImage and CreateParticleObject pass the id on.
    return _text ? std::string(_text) : std::string();
}

// ---- CClip ----

const CClipObject* FindClipObject(const CClip& _clip, const char* _id)
{
    // The const result makes the object found here read-only for the script.
    return _clip.FindObject(_id);
}

// Scripts see four forms of Load under one name: by id or by settings element, each with or
// without the reset flag. Each form has a free function of its own, so that every registration has
// one exact signature.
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
    // Without the flag the clip is reset: Load(element) makes the same call as Load(element,
    // true).
    _clip.Load(_element, true);
}

void LoadClip(CClip& _clip, const std::string& _id)
{
    // The default is the same as for an element, so Load(id) and Load(id, true) do the same.
    _clip.Load(_id, true);
}

// Builds the CClip class and, apart from it, a table of the same name for the statics. Both are
// merged under a declarator without a name, so that DeclareAnimation can put them into "anim" in
// one step.
tether::impl::Declarator* DeclareClip()
{
    auto* clip = new CustomClass<CClip>("CClip");
    // Both flip constants come from CClipObjectState and are registered again on CClipObject, so a
    // script may take them from either class and gets the same numbers.
    clip->Constant("FlipHorizontal", static_cast<int>(CClipObjectState::FlipHorizontal))
        ->Constant("FlipVertical", static_cast<int>(CClipObjectState::FlipVertical))
        ->Constructor<>()
        ->Constructor<const CClip&>()
        ->Method("Update", &CClip::Update);
    // AddChecked is a free function that takes the class pointer, so the chain of calls stops here
    // and starts again from clip.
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
    // ReloadClips and GetClipsInfo work without a clip, so they go into the table named "CClip"
    // and not among the methods of the class.
    tether::impl::Declarator* statics = tether::Declare("CClip")
                                            ->AddFunction(tether::Function("ReloadClips", &ReloadClips))
                                            ->AddFunction(tether::Function("GetClipsInfo", &GetClipsInfo));
    return tether::Declare("")->AddClass(clip)->Merge(statics);
}

// ---- CClipObject ----

bool InsertKeyState(CClipObject& _object, int32_t _time, bool _interpolate, CClipObjectState& _state, bool _update)
{
    // The wrapper fixes the types that scripts deal with: the time is a signed 32-bit number, the
    // state is a writable record and the answer is a bool.
    return _object.InsertKeyState(_time, _interpolate, _state, _update);
}

int32_t GetObjectTime(const CClipObject& _object)
{
    // The cast gives scripts a signed 32-bit time whatever type GetTime itself returns;
    // InsertKeyState and GetSound take their key times in that type too.
    return static_cast<int32_t>(_object.GetTime());
}

int32_t GetAnimationState(const CClipObject& _object)
{
    // The state leaves as a plain number, which a script can compare with the AnimationState
    // constants of the class. The next two getters do the same for the type and the direction.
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

// GetKeyStates depends on whether the object is const. With a function for each case, both can be
// registered under one script name: a writable object gives a KeyStateIteratorT, whose elements
// can be changed, and a const one gives a ConstKeyStateIteratorT.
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
    // The check needs the host, which is why Save is a raw method. When the parent is refused,
    // Save is not called and nothing is written to it; the script gets no result in either case.
    if (IsWritableByScript(_host, _parent))
        _object.Save(_parent);
    return 0;
}

// A path object that the script made and still owns goes to the object, which keeps it as long
// as it lives: the script's collector would otherwise delete it under the object. A path that
// keeps the object (the object itself, or a path that holds it) is refused: each would delete
// the other.
int SetObjectPath(tether::CHost& _host, lua_State* _state, CClipObject& _object, CPathObject* _path)
{
    // Only a record of the path object itself hands it over: one the path was converted from
    // (a CPath) keeps its own object, and the converted path goes with the call.
    tether::impl::CustomLuaVariable* record = _path ? tether::impl::GetRecord(_state, 1) : nullptr;
    // All four conditions are needed for a handover: argument 1 has a record, the record owns its
    // object, the object is still there, and its class is CPathObject or reaches it by
    // inheritance. A nil path has no record and so ends in SetPath with null, as does, with its
    // pointer, a path that the script does not own.
    if (record && record->IsOwned() && record->GetObject() &&
        tether::impl::GenericClass::ReachesByInheritance(*record->GetClass(), &typeid(CPathObject)))
    {
        // Tested before any ownership changes, so a refusal leaves the script's record as it was
        // and the object with the path it had. For example, once A has adopted B through
        // A:SetPath(B), the call B:SetPath(A) ends here, because A already keeps B.
        if (_path->KeepsThroughOwnPaths(&_object))
        {
            _host.ReportError("SetPath: the path keeps this object, which cannot keep it in turn");
            // The 0 counts results and is no failure code: an accepted path returns the same, so a
            // script learns of a refusal from the host's report alone.
            return 0;
        }
        // The record gives up ownership before the object adopts the path, so there is never a
        // moment with two owners that would both delete it.
        record->SetOwnedAndShown(false);
        _object.AdoptPath(_path);
    }
    else
        _object.SetPath(_path);
    return 0;
}

// The helper only answers lookups; loading never changes it.
// A sound's name is an entry of the object's map, which UnsetSound and Load drop while the
// object lives: the record watches the entry, and keeps the object as a part of it would. A key
// time without a sound gives the one shared empty text: the script gets its own instead.
int PushSound(const tether::impl::Results& _out, CClipObject& _object, int32_t _key_time)
{
    // The lookup returns a reference, either to the entry in the object's map or to the shared
    // empty text. The test for an empty text tells the two apart, so an entry that was stored
    // empty is also treated as a miss.
    const std::string& sound = std::as_const(_object).GetSound(_key_time);
    if (sound.empty())
        return lua::PushOwnInstead<std::string>(_out);
    // The true marks the record as read-only, so the const_cast only suits the pointer type and
    // does not let the script write into the map. The watch must be asked for with the same key
    // time as the lookup, or the record would follow another entry.
    const int pushed = tether::impl::PushWatched(_out, &typeid(std::string), const_cast<std::string*>(&sound), true,
                                                 _object.WatchSound(_key_time));
    // Only a pushed record can be tied to its source, hence the test for 1, and a Source of 0
    // means that there is none to keep. Keeping the source stops the object from being collected
    // while the script still holds the name.
    if (pushed == 1 && _out.Source != 0)
        tether::impl::KeepSource(_out.State, _out.Source);
    return pushed;
}

void LoadObject(CClipObject& _object, const core::CSettingsGroup& _element, const CClipObject::LoadPathHelper& _paths)
{
    // Load takes the helper as a writable reference while scripts pass it as const. The cast joins
    // the two and relies on loading to leave the helper unchanged.
    _object.Load(_element, const_cast<CClipObject::LoadPathHelper&>(_paths));
}

// The play-once type's name as scripts know it: the byte 0xF1 stands where a "c" would be.
const char* const PlayOnceName = "AnimationTypeOn\xF1"
                                 "e";

// Builds the base class of the object kinds, with a nested table for its key states, path helper
// and iterators. Plain members are bound with Method, free functions that settle a type or an
// overload with GlobalMethod, and bodies that need the host or the argument's record with AddRaw.
tether::impl::Declarator* DeclareClipObject()
{
    using O = CClipObject;
    auto* object = new CustomClass<O>("CClipObject");
    // PlayOnceName is written as two literals because a hex escape takes in every hex digit after
    // it, and "e" is one. In a single literal the escape would read as \xF1e, which does not fit
    // in a char.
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
        ->Method("UnsetSound", &O::UnsetSound);
    // Checked describes what a hit gives, a record that watches the map entry. On a miss
    // PushOwnInstead pushes with the Owner kind, whatever is declared here.
    lua::AddRaw<O, &PushSound, int32_t>(object, "GetSound", true, tether::impl::ResultKind::Checked);
    // Registered as const, so a read-only object can be saved too; it is the parent element that
    // is written to.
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
    // SetPath is raw because it must look at the argument's record to learn whether the script
    // owns the path, and the pointer alone does not tell. The false keeps it off read-only
    // objects.
    lua::AddRaw<O, &SetObjectPath, CPathObject*>(object, "SetPath", false);

    // No constructor is declared for KeyState: a script adds one with InsertKeyState, giving a
    // CClipObjectState, and reaches those that exist through the object or its iterators.
    auto* key = new CustomClass<KeyState>("KeyState");
    key->Property("Time", &KeyState::Time)
        ->Property("Interpolate", &KeyState::Interpolate)
        ->Property("State", &KeyState::State);
    // The helper is declared without methods or a constructor. The class is there so that a script
    // can hand a helper it was given on to Load.
    auto* helper = new CustomClass<O::LoadPathHelper>("LoadPathHelper");
    // DeclareIterator refuses at compile time an iterator whose elements are const, so the const
    // iterator has to go through DeclareConstIterator.
    tether::impl::Declarator* nested =
        tether::Declare("CClipObject")
            ->AddClass(key)
            ->AddClass(helper)
            ->AddClass(DeclareIterator<O::KeyStateIteratorT>("KeyStateIteratorT"))
            ->AddClass(DeclareConstIterator<O::ConstKeyStateIteratorT>("ConstKeyStateIteratorT"));
    return tether::Declare("")->AddClass(object)->Merge(nested);
}

// Returns the bare class, as this type has no statics or nested classes to merge. DeclareAnimation
// therefore adds it with AddClass.
GenericClass* DeclareClipObjectState()
{
    auto* state = new CustomClass<CClipObjectState>("CClipObjectState");
    // The properties are bound straight to the fields, so a write changes just this state; compare
    // Point, whose Pos goes through functions.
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
    // With CClipObject named as the base, only what is special to a view is declared here. A view
    // can be made empty or straight from a text.
    view->Base<CClipObject>()
        ->Constructor<>()
        ->Constructor<const std::string&>()
        ->Method("SetClip", &CClipViewObject::SetClip)
        ->Method("GetClipId", &CClipViewObject::GetClipId);
    // GetClassType is a matter of the type and needs no object, so it goes into the table
    // "CClipViewObject". The other object kinds do the same with theirs.
    return tether::Declare("")->AddClass(view)->Merge(tether::Declare("CClipViewObject")->AddFunction(
        tether::Function("GetClassType", &CClipViewObject::GetClassType)));
}

// A font or back image is only shown; the text object never changes it.
void SetFont(CTextObject& _text, const graphics::CFont* _font)
{
    // Taking the font as const lets a script pass a read-only record as well, while the setter
    // itself wants a writable pointer. SetBackImage does the same for its image.
    _text.SetFont(const_cast<graphics::CFont*>(_font));
}

void SetFontById(CTextObject& _text, const std::wstring& _id)
{
    // A font's id is a wide text and a back image's id a narrow one; the parameter type picks the
    // SetFont overload that is called.
    _text.SetFont(_id);
}

const graphics::CFont* GetFont(const CTextObject& _text)
{
    // The const result hands the font back read-only, even when the script had set it from a
    // writable record.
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
    // The image goes out as const, like the font, although the call is made on a writable text
    // object.
    return _text.GetBackImage();
}

// The scale comes by value.
void ScaleLocation(Location& _location, FloatVector _scale, uint32_t _flags)
{
    // Nothing is returned: the location is a writable reference, so the script finds the outcome
    // in the very record it passed.
    CTextObject::Scale(_location, _scale, _flags);
}

// Scripts' insets start at zero; the text object's own default margin is the class's business.
void* CreateZeroInsets(lua_State*, tether::CHost&, int)
{
    // Without the written zeros the class's own defaults could show through, so all four sides are
    // given.
    return new CTextObject::Insets{0.0f, 0.0f, 0.0f, 0.0f};
}

// Makes insets from four numbers that start at stack index _first, in the order left, top, right,
// bottom. Insets(1, 2, 3, 4) thus has a Top of 2 and a Bottom of 4.
void* CreateInsets(lua_State* _state, tether::CHost& _host, int _first)
{
    tether::impl::SlotsFor<float, float, float, float> slots;
    // The arguments are fetched and checked before anything is allocated, so a refused one leaves
    // no half-made object behind, and null stands for no object. The other Create functions with
    // arguments follow the same order.
    if (!slots.Fetch(_host, _state, _first))
        return nullptr;
    return slots.Apply([](float _left, float _top, float _right, float _bottom) -> void* {
        return new CTextObject::Insets{_left, _top, _right, _bottom};
    });
}

// Builds the text object's class, in which SetFont and SetBackImage each come in two forms, one
// taking the thing itself and one its id. Insets and the statics go into the nested table
// "CTextObject".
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
    // Constructor<>() would use the C++ default constructor and bring its default margin along, so
    // the empty form is described by hand and runs CreateZeroInsets.
    insets->AddConstructor(new tether::impl::ConstructorDescriptor(&typeid(T::Insets), tether::impl::ArgPack<>::Sig,
                                                                   &CreateZeroInsets, nullptr, false));
    insets->AddConstructor(new tether::impl::ConstructorDescriptor(
        &typeid(T::Insets), tether::impl::ArgPack<float, float, float, float>::Sig, &CreateInsets, nullptr, false));
    // A copy takes the four values as they are, so the ordinary copy constructor serves here.
    insets->Constructor<const T::Insets&>()
        ->Property("Left", &T::Insets::Left)
        ->Property("Top", &T::Insets::Top)
        ->Property("Right", &T::Insets::Right)
        ->Property("Bottom", &T::Insets::Bottom);
    // Scale works on a location and not on a text object, so it is a function of the table, next
    // to GetClassType.
    tether::impl::Declarator* nested = tether::Declare("CTextObject")
                                           ->AddClass(insets)
                                           ->AddFunction(tether::Function("GetClassType", &T::GetClassType))
                                           ->AddFunction(tether::Function("Scale", &ScaleLocation));
    return tether::Declare("")->AddClass(text)->Merge(nested);
}

// The id is fetched as const char* and not as std::string, so that a nil can get through to
// TextOf. A nil id then makes the same object as an empty one.
void* CreateImageObject(lua_State* _state, tether::CHost& _host, int _first)
{
    tether::impl::SlotsFor<const char*> slots;
    if (!slots.Fetch(_host, _state, _first))
        return nullptr;
    return slots.Apply([](const char* _id) -> void* { return new CImageObject(TextOf(_id)); });
}

void SetImage(CImageObject& _object, const char* _id)
{
    // Follows the same rule as the constructor: a nil id sets the empty one.
    _object.SetImage(TextOf(_id));
}

tether::impl::Declarator* DeclareImageObject()
{
    auto* image = new CustomClass<CImageObject>("CImageObject");
    image->Base<CClipObject>()->Constructor<>();
    // The form with an id is described by hand so that it runs CreateImageObject; an ordinary
    // Constructor<const char*>() would hand a null on to the class.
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
    // TextOf runs inside the lambda, after the fetch has succeeded, and turns a null id into the
    // empty text before the object is made.
    return slots.Apply([](const char* _id) -> void* { return new CParticleObject(TextOf(_id)); });
}

void SetParticle(CParticleObject& _object, const char* _id)
{
    // Both branches are const char*, so a null is replaced before the object sees it and no TextOf
    // is needed.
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

// Makes a path object from a script's CPath. The path is assigned into the path data that the new
// object already has, so no pointer to the script's record is kept here.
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
    // Returned by reference, so a script that changes the path it gets here edits the object's own
    // path and need not set it back.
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
    // Scripts hold the points of a path as read-only, since GetPoint and AddAbsPoint give them out
    // that way, while the path wants a writable pointer to the point it shall replace. The first
    // point says where, the second what.
    _path.SetPoint(const_cast<Point*>(&_target), _value);
}

// The point as a reference into the path, or nothing (with a report) when the path made none.
int PushPoint(const tether::impl::Results& _out, const Point* _point, const char* _operation)
{
    // Tested before the pointer is followed. _operation only serves to name the script method in
    // the report, and the script then gets no result.
    if (!_point)
    {
        _out.Host.ReportError("CPath: error - '%s' made no point.\n", _operation);
        return 0;
    }
    // The record refers to the point in the path and is no copy, so a script can pass it on to
    // SetPoint as the target.
    return tether::impl::PushResult<const Point&>(_out, *_point);
}

// Adds a point from a position and two control vectors. It is raw so that a null from the path can
// be reported through the host; InsertPoint is built the same way.
int AddAbsPoint(const tether::impl::Results& _out, CPath& _path, const FloatVector& _pos,
                const FloatVector& _control0, const FloatVector& _control1)
{
    return PushPoint(_out, _path.AddAbsPoint(_pos, _control0, _control1), "AddAbsPoint");
}

const Point* AddLocalPoint(CPath& _path, const Point& _point)
{
    // The pointer goes to the binding as the path returned it, without the report that PushPoint
    // makes for a null.
    return _path.AddLocalPoint(_point);
}

int InsertPoint(const tether::impl::Results& _out, CPath& _path, float _coef)
{
    return PushPoint(_out, _path.InsertPoint(_coef), "InsertPoint");
}

void DeletePoint(CPath& _path, const Point* _point)
{
    // Takes the point as const, so that the read-only records given out by GetPoint are accepted;
    // the removal itself is the path's work.
    _path.DeletePoint(const_cast<Point*>(_point));
}

// Finding a point changes nothing; the compiled lookup only lacks the const.
const Point* GetPointByPos(const CPath& _path, const FloatVector& _pos, FloatVector& _nearest)
{
    // _nearest is a writable reference: the script passes a vector of its own, and the lookup can
    // answer in it besides returning the point.
    return const_cast<CPath&>(_path).GetPointByPos(_pos, _nearest);
}

Location GetPathLocation(const CPath& _path)
{
    // Returned by value, so a script changes a copy and has to give it to SetLocation for the path
    // to follow.
    return _path.GetLocation();
}

const Point* GetPoint(const CPath& _path, int32_t _index)
{
    // The cast reaches the writable lookup, but the result is const again. A script therefore
    // reads the point here and changes it through SetPoint.
    return const_cast<CPath&>(_path).GetPoint(_index);
}

// Indices 0 and 1 name the control points; any other reads a zero vector kept for the whole run,
// one per form (a script's change through the writable one stays in it).
FloatVector& ControlPoint(Point& _point, uint32_t _index)
{
    // Static because a reference to it is returned, which must outlive the call.
    static FloatVector outside(0.0f, 0.0f);
    // Called for its effect on _point, hence the unused result: the point must have its path's
    // present values before a reference into it is given out for writing.
    CPath::Current(_point);
    return _index < 2 ? _point.ControlPoints[_index] : outside;
}

const FloatVector& ConstControlPoint(const Point& _point, uint32_t _index)
{
    static const FloatVector outside(0.0f, 0.0f);
    // The reference is taken from what Current returns, so a read-only point shows its path's
    // present control points as well. This function's own vector is const and stays (0, 0) even
    // after a script wrote to the one in ControlPoint.
    return _index < 2 ? CPath::Current(_point).ControlPoints[_index] : outside;
}

// A path point as its path has it now (see CPath::Current), so that a point read and written
// back unchanged changes nothing.
FloatVector GetPointPos(const Point& _point)
{
    // Returned by value: changing the vector a script got from Pos leaves the point alone, and
    // only an assignment to Pos reaches SetPointPos.
    return CPath::Current(_point).Pos;
}

void SetPointPos(Point& _point, const FloatVector& _pos)
{
    // Must come before the assignment. It brings the rest of the point up to date, and run
    // afterwards it could put the path's old position over the new one.
    CPath::Current(_point);
    _point.Pos = _pos;
}

// Copies the point as its path has it now. A plain copy constructor would take the values stored
// in the script's point, which the path may have left behind.
void* CopyPoint(lua_State* _state, tether::CHost& _host, int _first)
{
    tether::impl::SlotsFor<const Point&> slots;
    if (!slots.Fetch(_host, _state, _first))
        return nullptr;
    return slots.Apply([](const Point& _point) -> void* { return new Point(CPath::Current(_point)); });
}

// Makes a point that belongs to no path, from its position and its control vectors in order: the
// second argument becomes ControlPoints[0] and the third ControlPoints[1].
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

// Builds the path class with its points, segments and iterators. Wrappers stand in where a call
// needs a cast, a report through the host or a different return type; the remaining methods are
// bound directly.
tether::impl::Declarator* DeclarePath()
{
    auto* path = new CustomClass<CPath>("CPath");
    path->Constructor<>()->Constructor<const CPath&>();
    AddChecked<CPath, &CPath::Draw>(path, "Draw", true);
    path->Method("SetClosed", &CPath::SetClosed)
        ->Method("IsClosed", &CPath::IsClosed)
        ->GlobalMethod("SetPoint", &SetPoint);
    // Checked, because PushPoint gives a record of a point inside the path, and that point can be
    // gone before the script drops its record. The false keeps the method off read-only paths.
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
    // Point has no empty constructor: a script makes one from another point or from three vectors.
    // The copying form is described by hand so that CopyPoint can ask for the present values
    // first.
    point->AddConstructor(new tether::impl::ConstructorDescriptor(
        &typeid(Point), tether::impl::ArgPack<const Point&>::Sig, &CopyPoint, nullptr, false));
    point->AddConstructor(new tether::impl::ConstructorDescriptor(
        &typeid(Point), tether::impl::ArgPack<const FloatVector&, const FloatVector&, const FloatVector&>::Sig,
        &CreatePoint, nullptr, false));
    // Pos is a pair of functions and not a bound field, so that every read and write goes through
    // CPath::Current. ControlPoints is registered twice, for writable and for read-only points.
    point->Property("Pos", &GetPointPos, &SetPointPos)
        ->GlobalMethod("ControlPoints", &ControlPoint)
        ->GlobalMethod("ControlPoints", &ConstControlPoint);
    // Segment is declared without members: the class is there so that the segments a path or its
    // iterator gives out have a type in Lua.
    auto* segment = new CustomClass<Segment>("Segment");
    // Both iterators are read-only, so walking a path gives no way to write to its points; changes
    // go through the path's own methods, such as SetPoint.
    tether::impl::Declarator* nested =
        tether::Declare("CPath")
            ->AddClass(point)
            ->AddClass(segment)
            ->AddClass(DeclareConstIterator<CPath::ConstPointIteratorT>("ConstPointIteratorT"))
            ->AddClass(DeclareConstIterator<CPath::ConstSegmentIteratorT>("ConstSegmentIteratorT"));
    return tether::Declare("")->AddClass(path)->Merge(nested);
}

}  // namespace anim_api

}  // namespace

// Every class with its own table of statics and nested classes, bases before the kinds derived
// from them.
tether::impl::Declarator* DeclareAnimation()
{
    using namespace anim_api;
    // The merged parts carry no name of their own, so their classes and tables land directly in
    // "anim", as in anim.CClip. CClipObject has to stay ahead of the view, text, image, particle
    // and path objects, which name it as their base.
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

}  // namespace oxel::misc
