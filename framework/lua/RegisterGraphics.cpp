// The graphics unit of the framework's script API: "oxel.graphics" with the renderer, colours,
// fonts, surfaces, textures, images, particle systems and Flash movies.
#include "framework/lua/RegisterGraphics.h"

#include "binding/Dispatch.h"
#include "binding/Tether.h"
#include "framework/core/LogClient.h"
#include "framework/core/Settings.h"
#include "framework/core/TimeManager.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Flash.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/ParticleSystem.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/Texture.h"
#include "framework/lua/CheckedCall.h"
#include "framework/lua/RawCall.h"
#include "framework/lua/ScriptShare.h"
#include "framework/misc/Matrix.h"
#include "framework/misc/Poly.h"
#include "framework/misc/Rect.h"
#include "framework/misc/Vector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace oxel::graphics {

namespace {

using tether::impl::CustomClass;
using tether::impl::GenericClass;
using FloatRect = misc::Rect<float>;
using IntRect = misc::Rect<int>;
using FloatMatrix = misc::Matrix<float>;
using FloatVector = misc::Vector<float>;
using lua::AddChecked;

// ---- Color ----

int32_t ClampChannel(int64_t _value)
{
    // The range is applied while the value is still 64 bits wide, so the cast to 32 bits cannot
    // lose anything: 300 gives 255, -40 gives 0 and 128 stays 128.
    return static_cast<int32_t>(std::clamp<int64_t>(_value, 0, 255));
}

// Channels may hold any number a script stored; sums are taken wide so that none overflows.
Color AddColors(const Color& _left, const Color& _right)
{
    // Alpha is added like the other channels. Red 200 plus red 100 is 300 and saturates to 255,
    // and the sum of two opaque colours stays at alpha 255.
    Color sum;
    sum.Red = ClampChannel(int64_t(_left.Red) + _right.Red);
    sum.Green = ClampChannel(int64_t(_left.Green) + _right.Green);
    sum.Blue = ClampChannel(int64_t(_left.Blue) + _right.Blue);
    sum.Alpha = ClampChannel(int64_t(_left.Alpha) + _right.Alpha);
    return sum;
}

// Alpha is subtracted too, so taking one opaque colour from another leaves alpha 255 - 255 = 0. A
// channel that would go below zero stops there: 50 - 80 gives 0.
Color SubtractColors(const Color& _left, const Color& _right)
{
    Color difference;
    difference.Red = ClampChannel(int64_t(_left.Red) - _right.Red);
    difference.Green = ClampChannel(int64_t(_left.Green) - _right.Green);
    difference.Blue = ClampChannel(int64_t(_left.Blue) - _right.Blue);
    difference.Alpha = ClampChannel(int64_t(_left.Alpha) - _right.Alpha);
    return difference;
}

// Truncated toward zero; clamped before the conversion, so that a huge or undefined product
// (a factor of 1e30 or NaN) gives 255 or 0 rather than an undefined conversion.
int32_t ScaleChannel(int32_t _channel, float _factor)
{
    // The product is formed in double, where every int32_t channel is exact; a float would already
    // round channels above 2^24.
    const double product = double(_channel) * double(_factor);
    // The test is written as a negation because every comparison with NaN is false. So 0 times
    // infinity, which is NaN, returns 0 here together with zero and negative products, and the
    // cast below never sees it.
    if (!(product > 0.0))
        return 0;
    // The upper bound is tested before the cast. 99 * 0.5 = 49.5 becomes 49, while 200 * 2.0 = 400
    // becomes 255.
    return product >= 255.0 ? 255 : static_cast<int32_t>(product);
}

// Alpha is scaled along with the colour, so halving an opaque white gives 127 in all four
// channels, not a darker colour that is still opaque.
Color ScaleColor(const Color& _color, float _factor)
{
    Color scaled;
    scaled.Alpha = ScaleChannel(_color.Alpha, _factor);
    scaled.Red = ScaleChannel(_color.Red, _factor);
    scaled.Green = ScaleChannel(_color.Green, _factor);
    scaled.Blue = ScaleChannel(_color.Blue, _factor);
    return scaled;
}

// Equality is decided on the packed 32-bit values, not channel by channel: two colours whose
// stored numbers differ still compare equal if they pack to the same value.
bool SamePackedColor(const Color& _left, const Color& _right)
{
    return _left.ToARGB() == _right.ToARGB();
}

GenericClass* DeclareColor()
{
    // Multiplication is declared twice under the same operator, once for colour by colour and once
    // for colour by number. The script's right-hand operand decides between them, so the two
    // parameter types must stay distinct.
    auto* color = new CustomClass<Color>("Color");
    color->Constructor<>()
        ->Constructor<uint32_t>()
        ->Constructor<int32_t, int32_t, int32_t>()
        ->Constructor<int32_t, int32_t, int32_t, int32_t>()
        ->Constructor<const Color&>()
        ->Operator(tether::impl::OperatorMul, static_cast<Color (Color::*)(const Color&) const>(&Color::operator*));
    // The free functions above serve as operators with the left operand as their first parameter.
    // That order matters for subtraction, and it makes scaling "colour * number".
    lua::AddOperator<Color>(color, tether::impl::OperatorMul, &ScaleColor);
    lua::AddOperator<Color>(color, tether::impl::OperatorSub, &SubtractColors);
    lua::AddOperator<Color>(color, tether::impl::OperatorAdd, &AddColors);
    color->Property("Red", &Color::Red)
        ->Property("Green", &Color::Green)
        ->Property("Blue", &Color::Blue)
        ->Property("Alpha", &Color::Alpha)
        ->Method("Clamp", &Color::Clamp);
    lua::AddOperator<Color>(color, tether::impl::OperatorEq, &SamePackedColor);
    return color;
}

// ---- CFont ----

const CAnimatedTexture* FontTexture(const CFont& _font)
{
    return _font.Texture;
}

// A negative width is raised to 0 before it becomes unsigned; otherwise a width of -1 would reach
// the script as 4294967295.
uint32_t StringWidth(const CFont& _font, const std::wstring& _text)
{
    return static_cast<uint32_t>(std::max(_font.GetStringWidth(_text), 0));
}

GenericClass* DeclareFont()
{
    auto* font = new CustomClass<CFont>("CFont");
    // GetStringWidth goes through the wrapper above, not the font's own method, so that scripts
    // get the width that is never negative.
    font->GlobalMethod("GetStringWidth", &StringWidth)
        ->Property("PixHeight", &CFont::PixHeight)
        ->Property("SpaceWidth", &CFont::SpaceWidth)
        ->Property("LineSpacing", &CFont::LineSpacing)
        ->Property("Texture", &FontTexture);
    return font;
}

// ---- CRenderer ----

// Scripts see the display modes as a list.
using ResolutionList = std::list<CRenderer::Resolution>;

// The script's argument is bound as a reference and its address passed on, so the renderer is
// given a surface object and not an optional pointer.
bool CreateSurface(CRenderer& _renderer, CSurface& _surface, bool _wait)
{
    return _renderer.CreateSurface(&_surface, _wait);
}

// The source is const for scripts, so a read-only surface can be copied from. The cast is there
// because the renderer's function takes its source as a non-const pointer.
bool CreateSurfaceCopySized(CRenderer& _renderer, const CSurface& _source, CSurface& _target, int32_t _width,
                            int32_t _height)
{
    return _renderer.CreateSurfaceCopy(const_cast<CSurface*>(&_source), &_target, _width, _height);
}

// The form without a size leaves the target's dimensions to the renderer. Both forms are
// registered as "CreateSurfaceCopy" and are told apart by their arguments.
bool CreateSurfaceCopy(CRenderer& _renderer, const CSurface& _source, CSurface& _target)
{
    return _renderer.CreateSurfaceCopy(const_cast<CSurface*>(&_source), &_target);
}

// The unused number after the alignments comes as a float.
void RenderString(CRenderer& _renderer, const CFont* _font, const std::wstring& _text, float _x, float _y,
                  int32_t _horizontal, int32_t _vertical, float, const Color& _color, const Color& _second)
{
    // The script's unnamed number is dropped and a literal 0 takes its place, so its value has no
    // effect on the drawing.
    _renderer.RenderString(_font, _text, _x, _y, _horizontal, _vertical, 0, _color, _second);
}

// This function and RenderTextureInto have names of their own because AddChecked takes the
// function as a template argument, which must name one function and not an overload set. Scripts
// see both as "RenderTexture".
void RenderTextureAt(CRenderer& _renderer, const CTexture* _texture, float _x, float _y, const Color& _color)
{
    _renderer.RenderTexture(_texture, _x, _y, _color);
}

void RenderTextureInto(CRenderer& _renderer, const CTexture* _texture, const FloatRect& _target,
                       const IntRect& _source, const Color& _color)
{
    _renderer.RenderTexture(_texture, _target, _source, _color);
}

// Scripts pass the mode as a plain number, namely the BlendNormal or BlendAdditive constant that
// the class declares.
void SetBlendMode(CRenderer& _renderer, int32_t _mode)
{
    _renderer.SetBlendMode(static_cast<BlendModes>(_mode));
}

// Scenes that scripts began, by renderer: a script ends only a scene it began, since ending the
// frame's own scene would release the renderer's lock twice.
std::map<const CRenderer*, int>& ScriptScenes()
{
    // The map is created on first use and is one for the whole process, so hosts that share a
    // renderer also share its count. An entry exists while its count is above zero: BeginScene
    // creates it and the last matching EndScene erases it.
    static std::map<const CRenderer*, int> scenes;
    return scenes;
}

bool BeginScene(CRenderer& _renderer)
{
    // A scene is counted only after the renderer has begun it. If a failed begin were counted, a
    // later EndScene would pass its check and end a scene that the script does not own.
    if (!_renderer.BeginScene())
        return false;
    // The subscript creates a missing entry with the count 0, so a first successful begin leaves
    // it at 1.
    ++ScriptScenes()[&_renderer];
    return true;
}

// Two begins followed by three ends run like this: the count goes 2, 1, 0, the entry is erased at
// 0, and the third end finds none, reports the error and returns false without touching the
// renderer.
int EndScene(tether::CHost& _host, lua_State* _state, CRenderer& _renderer)
{
    const auto open = ScriptScenes().find(&_renderer);
    if (open == ScriptScenes().end() || open->second == 0)
    {
        _host.ReportError("CRenderer.EndScene: error - no scene that a script began is open.\n");
        // A boolean is pushed on this path as well, so the script gets one result whether or not
        // the call was allowed. The returned 1 is the number of Lua results.
        lua_pushboolean(_state, 0);
        return 1;
    }
    // The count drops before the renderer ends the scene and whatever that call returns, so a
    // false from the renderer does not leave the scene open in the books.
    if (--open->second == 0)
        ScriptScenes().erase(open);
    lua_pushboolean(_state, _renderer.EndScene() ? 1 : 0);
    return 1;
}

int GetAvailableResolutions(tether::CHost& _host, lua_State*, CRenderer& _renderer, ResolutionList& _list)
{
    // The renderer fills a vector while scripts hold a list, hence the intermediate copy. What the
    // list held before is replaced, even when no modes are found.
    std::vector<CRenderer::Resolution> modes;
    _renderer.GetAvailableResolutions(modes);
    _list.assign(modes.begin(), modes.end());
    // The old elements are gone after assign, so the host must be told before a script can use a
    // record or iterator it still has for them.
    _host.NoteContainerChanged(&_list);
    return 0;
}

GenericClass* DeclareRenderer()
{
    using R = CRenderer;
    auto* renderer = new CustomClass<R>("CRenderer");
    renderer->Constant("BlendNormal", static_cast<int>(BlendNormal))
        ->Constant("BlendAdditive", static_cast<int>(BlendAdditive))
        ->Method("InitWindow", &R::InitWindow)
        ->Method("UpdateWindowInfo", &R::UpdateWindowInfo)
        ->Method("InitDDraw", &R::InitDDraw)
        ->Method("ReleaseDDraw", &R::ReleaseDDraw)
        ->Method("SetSourceResolution", &R::SetSourceResolution)
        ->Method("GetSourceResolution", &R::GetSourceResolution)
        ->GlobalMethod("CreateSurface", &CreateSurface)
        ->GlobalMethod("CreateSurfaceCopy", &CreateSurfaceCopySized)
        ->GlobalMethod("CreateSurfaceCopy", &CreateSurfaceCopy);
    // Drawing is const for scripts, as a read-only renderer still draws.
    AddChecked<R, &R::RenderLine>(renderer, "RenderLine", true);
    AddChecked<R, &R::RenderFilledPoly4>(renderer, "RenderFilledPoly4", true);
    AddChecked<R, &RenderString>(renderer, "RenderString", true);
    AddChecked<R, &RenderTextureAt>(renderer, "RenderTexture", true);
    AddChecked<R, &RenderTextureInto>(renderer, "RenderTexture", true);
    AddChecked<R, &R::RenderTextureBox>(renderer, "RenderTextureBox", true);
    // BeginScene and EndScene must both stay bound to the wrappers. Binding either one directly to
    // the renderer's method would put the count in ScriptScenes out of step with the open scenes.
    renderer->GlobalMethod("BeginScene", &BeginScene);
    lua::AddRaw<R, &EndScene>(renderer, "EndScene", false);
    renderer->GlobalMethod("SetBlendMode", &SetBlendMode)
        ->Method("SetColor", &R::SetColor)
        ->Method("GetColor", &R::GetColor)
        ->Method("ApplyMatrix", &R::ApplyMatrix)
        ->Method("GetMatrix", &R::GetMatrix)
        ->Method("SetClipPoly", &R::SetClipPoly)
        ->Method("PushState", &R::PushState)
        ->Method("PopState", &R::PopState)
        ->Method("GetWidth", &R::GetWidth)
        ->Method("GetHeight", &R::GetHeight)
        ->Method("Is32BPP", &R::Is32BPP)
        ->Method("IsFullscreen", &R::IsFullscreen)
        ->Method("GetActiveRect", &R::GetActiveRect)
        ->Method("GetScale", &R::GetScale);
    // The method counts as const because it changes its argument, the script's list, and not the
    // renderer.
    lua::AddRaw<R, &GetAvailableResolutions, ResolutionList&>(renderer, "GetAvailableResolutions", true);
    return renderer;
}

// ---- CRenderer.ResolutionsT: a list of display modes ----

// The container binding gives the list its iterator classes, their place in its table and
// "max_size". The rest is the list's own: it has no indexing, keeps its elements' records
// across changes that leave those elements in place, and has the operations of a list.
using Mode = CRenderer::Resolution;
using ListBinding = tether::impl::ContainerBinding<ResolutionList>;
using tether::impl::ReportOutsideContainer;
using tether::impl::SlotsFor;

using ListIterator = ListBinding::Iterator;
using ListConstIterator = ListBinding::ConstIterator;
using ListReverseIterator = ListBinding::ReverseIterator;
using ListConstReverseIterator = ListBinding::ConstReverseIterator;

// Width decides first, then height, then Bpp32: 800x600 comes before 1024x768, and 1024x600 before
// 1024x768. This is a strict order, which both sort and merge in Merge require.
bool ModeLess(const Mode& _left, const Mode& _right)
{
    return std::tie(_left.Width, _left.Height, _left.Bpp32) < std::tie(_right.Width, _right.Height, _right.Bpp32);
}

// All three fields count. It agrees with ModeLess: two modes are the same exactly when neither is
// less than the other, so a field added to one function belongs in the other too.
bool SameMode(const Mode& _left, const Mode& _right)
{
    return _left.Width == _right.Width && _left.Height == _right.Height && _left.Bpp32 == _right.Bpp32;
}

// The positions of a list are counted from its front, so any change moves them; a record of an
// element stays on it until the element leaves the list.
void Changed(tether::CHost& _host, const ResolutionList& _list)
{
    // A list that the host does not track has no state, and then there is nothing to count.
    if (tether::impl::ContainerState* state = _host.Tracked(&_list))
        ++state->Changes;
}

// The list's elements were replaced: their records go too.
void Replaced(tether::CHost& _host, const ResolutionList& _list)
{
    _host.NoteContainerChanged(&_list);
}

// Call this before the element is destroyed: the state finds the record by the element's address,
// and the reference must still be valid. It does not count a change, so the caller calls Changed
// once it is done.
void Removing(tether::CHost& _host, const ResolutionList& _list, const Mode& _element)
{
    if (tether::impl::ContainerState* state = _host.Tracked(&_list))
        state->Removed(&_element);
}

int AssignCount(tether::CHost& _host, lua_State*, ResolutionList& _list, unsigned _count, const Mode& _value)
{
    // The size is checked before anything happens, so a refused count leaves the list as it was. A
    // count of 0 passes through to assign and empties the list.
    if (!tether::impl::AffordableSize(_host, _count, "assign"))
        return 0;
    _list.assign(_count, _value);
    Replaced(_host, _list);
    return 0;
}

// A range of this list itself is copied before the list changes.
template <class Holder>
int AssignRange(tether::CHost& _host, lua_State*, ResolutionList& _list, const Holder& _first, const Holder& _last)
{
    // Two conditions are handed over separately: both iterators are still current, and they belong
    // to the same container with the first not past the last. If either fails, the list is left
    // unchanged.
    if (!tether::impl::IteratorsUsable(_host, _first.IsCurrent() && _last.IsCurrent(),
                                       _first.GetContainer() == _last.GetContainer() &&
                                           _first.GetPosition() <= _last.GetPosition(),
                                       "assign"))
        return 0;
    // Equal iterators are a valid, empty range: the vector is then empty and the list is cleared.
    const std::vector<Mode> values(_first.Get(), _last.Get());
    _list.assign(values.begin(), values.end());
    Replaced(_host, _list);
    return 0;
}

// The first or last element; the read-only form gives it read-only, as its list was given.
template <bool Back, bool Const>
int EndElement(const tether::impl::Results& _out, ResolutionList& _list)
{
    // Taking the front or back of an empty std::list is undefined, so this case is reported before
    // any reference is formed.
    if (_list.empty())
        return ReportOutsideContainer(_out.Host, Back ? "back" : "front");
    // The element itself, so that scripts write through it: it reads nil once it left the list,
    // its value was replaced, or the list went.
    Mode& element = Back ? _list.back() : _list.front();
    // The watch is set on the element's own address, which is the address Removing later passes
    // on. That works because a std::list never moves its elements when others are inserted or
    // removed.
    return tether::impl::PushWatched(_out, &typeid(Mode), &element, Const,
                                     _out.Host.TrackContainer(&_list, _out.State, _out.Source)->Watch(&element),
                                     tether::impl::Watches::TokenAndList);
}

// Both insert forms share this check. The iterator must be current and come from this very list,
// since std::list::insert is undefined for an iterator of another one.
bool InsertPosition(tether::CHost& _host, const ResolutionList& _list, const ListIterator& _at)
{
    return tether::impl::IteratorsUsable(_host, _at.IsCurrent(), _at.GetContainer() == &_list, "insert");
}

int InsertCount(tether::CHost& _host, lua_State*, ResolutionList& _list, const ListIterator& _at, unsigned _count,
                const Mode& _value)
{
    // The position is tested first, and the size only for a good position. The size that must be
    // affordable is the resulting one: 10 elements plus 5 new ones are checked as 15.
    if (!InsertPosition(_host, _list, _at) || !tether::impl::AffordableSize(_host, _list.size() + _count, "insert"))
        return 0;
    _list.insert(_at.Get(), _count, _value);
    Changed(_host, _list);
    return 0;
}

int InsertOne(const tether::impl::Results& _out, ResolutionList& _list, const ListIterator& _at, const Mode& _value)
{
    if (!InsertPosition(_out.Host, _list, _at))
        return 0;
    // The position is read before the insertion, while _at still describes the list. The new
    // element takes over that place: inserting at position 2 puts it at 2 and moves the old
    // element to 3, so the same number serves for the result.
    const std::ptrdiff_t position = _at.GetPosition();
    _list.insert(_at.Get(), _value);
    Changed(_out.Host, _list);
    // The returned iterator is built after Changed, so that it belongs to the list's new state and
    // not to the one before the insertion.
    return tether::impl::PushResult<ListIterator>(_out, ListIterator(_out, &_list, position));
}

int Merge(tether::CHost& _host, lua_State*, ResolutionList& _list, ResolutionList& _other)
{
    // Merging a list with itself does nothing, and by returning here it also skips the sorting, so
    // the list keeps its order.
    if (&_other == &_list)
        return 0;
    _list.sort(&ModeLess);      // merging needs both in order; display modes come unsorted
    _other.sort(&ModeLess);
    // The merge relinks the other list's elements into this one and leaves the other empty;
    // duplicates are kept. With 1024x768 and 640x480 here and 800x600 there, the result is
    // 640x480, 800x600, 1024x768.
    _list.merge(_other, &ModeLess);
    // This list only gained elements and changed its order, so its records may stay. The other
    // list lost all of its elements, so its records are dropped.
    Changed(_host, _list);
    Replaced(_host, _other);
    return 0;
}

template <bool Back>
int Pop(tether::CHost& _host, lua_State*, ResolutionList& _list)
{
    if (_list.empty())
        return ReportOutsideContainer(_host, Back ? "pop_back" : "pop_front");
    // The record has to be released before the pop, because afterwards there is no element left to
    // refer to.
    Removing(_host, _list, Back ? _list.back() : _list.front());
    if (Back)
        _list.pop_back();
    else
        _list.pop_front();
    Changed(_host, _list);
    return 0;
}

// Adding at either end destroys nothing, so no record is released; only the positions change, and
// those are handled by Changed.
template <bool Back>
int Push(tether::CHost& _host, lua_State*, ResolutionList& _list, const Mode& _value)
{
    if (Back)
        _list.push_back(_value);
    else
        _list.push_front(_value);
    Changed(_host, _list);
    return 0;
}

int Remove(tether::CHost& _host, lua_State*, ResolutionList& _list, const Mode& _value)
{
    const Mode value = _value;      // may be an element of the list itself
    // The predicate does two jobs: it selects the equal modes and releases the record of each one
    // while the element still exists. remove_if runs it once per element, so no record is released
    // twice.
    _list.remove_if([&](const Mode& _mode) {
        const bool same = SameMode(_mode, value);
        if (same)
            Removing(_host, _list, _mode);
        return same;
    });
    // The change is counted even when nothing matched.
    Changed(_host, _list);
    return 0;
}

int Reverse(tether::CHost& _host, lua_State*, ResolutionList& _list)
{
    // Reversing relinks the elements without moving them in memory: records of elements stay
    // valid, while positions no longer mean the same elements.
    _list.reverse();
    Changed(_host, _list);
    return 0;
}

// The elements past _count leave the list.
void Shrink(tether::CHost& _host, ResolutionList& _list, size_t _count)
{
    // Elements leave one by one from the back because each needs its record released first, which
    // a plain resize would skip. Going from 5 to 3 removes the fifth and then the fourth; when the
    // list is to grow, the loop does not run. The callers count the change.
    while (_list.size() > _count)
    {
        Removing(_host, _list, _list.back());
        _list.pop_back();
    }
}

int ResizeWith(tether::CHost& _host, lua_State*, ResolutionList& _list, unsigned _count, const Mode& _value)
{
    if (!tether::impl::AffordableSize(_host, _count, "resize"))
        return 0;
    // At most one of the two steps has work to do: Shrink when the list is too long, resize when
    // it is too short. So _value is never copied after elements were removed, even if it refers to
    // one of them.
    Shrink(_host, _list, _count);
    _list.resize(_count, _value);
    Changed(_host, _list);
    return 0;
}

int Resize(tether::CHost& _host, lua_State*, ResolutionList& _list, unsigned _count)
{
    if (!tether::impl::AffordableSize(_host, _count, "resize"))
        return 0;
    Shrink(_host, _list, _count);
    // After Shrink this call can only add elements, and those are value-initialised modes.
    _list.resize(_count);
    Changed(_host, _list);
    return 0;
}

tether::impl::Declarator* DeclareResolutions()
{
    using L = ResolutionList;
    using lua::AddRaw;
    auto* list = new CustomClass<L>("ResolutionsT");
    list->Constructor<>()->Constructor<const L&>(nullptr, true);
    AddRaw<L, &AssignCount, unsigned, const Mode&>(list, "assign", false);
    // There is one registration for each of the four iterator classes. Both ends of a range share
    // one template type, so a range cannot mix, say, a forward with a reverse iterator.
    AddRaw<L, &AssignRange<ListIterator>, const ListIterator&, const ListIterator&>(list, "assign", false);
    AddRaw<L, &AssignRange<ListConstIterator>, const ListConstIterator&, const ListConstIterator&>(list, "assign",
                                                                                                   false);
    AddRaw<L, &AssignRange<ListReverseIterator>, const ListReverseIterator&, const ListReverseIterator&>(
        list, "assign", false);
    AddRaw<L, &AssignRange<ListConstReverseIterator>, const ListConstReverseIterator&,
           const ListConstReverseIterator&>(list, "assign", false);
    // Each end is registered twice. The template's second argument and the const flag must agree,
    // so that a read-only list hands out a read-only element.
    AddRaw<L, &EndElement<true, false>>(list, "back", false, tether::impl::ResultKind::Checked);
    AddRaw<L, &EndElement<true, true>>(list, "back", true, tether::impl::ResultKind::Checked);
    AddRaw<L, &EndElement<false, false>>(list, "front", false, tether::impl::ResultKind::Checked);
    AddRaw<L, &EndElement<false, true>>(list, "front", true, tether::impl::ResultKind::Checked);
    AddRaw<L, &InsertCount, const ListIterator&, unsigned, const Mode&>(list, "insert", false);
    AddRaw<L, &InsertOne, const ListIterator&, const Mode&>(list, "insert", false, tether::impl::ResultKind::Borrowed);
    // This one is built by hand because its function comes from the container binding and takes no
    // script arguments.
    list->AddMethod(
        new tether::impl::RawMethod("max_size", true, tether::impl::ArgPack<>::Sig, &ListBinding::MaxSize));
    AddRaw<L, &Merge, L&>(list, "merge", false);
    AddRaw<L, &Pop<true>>(list, "pop_back", false);
    AddRaw<L, &Pop<false>>(list, "pop_front", false);
    AddRaw<L, &Push<true>, const Mode&>(list, "push_back", false);
    AddRaw<L, &Push<false>, const Mode&>(list, "push_front", false);
    AddRaw<L, &Remove, const Mode&>(list, "remove", false);
    AddRaw<L, &Reverse>(list, "reverse", false);
    AddRaw<L, &ResizeWith, unsigned, const Mode&>(list, "resize", false);
    AddRaw<L, &Resize, unsigned>(list, "resize", false);
    return ListBinding::Declare("ResolutionsT", list);
}

tether::impl::Declarator* DeclareRendererTypes()
{
    auto* resolution = new CustomClass<Mode>("Resolution");
    resolution->Constructor<>()
        ->Property("Width", &Mode::Width)
        ->Property("Height", &Mode::Height)
        ->Property("Bpp32", &Mode::Bpp32);
    // Both types go under the name "CRenderer", the same name DeclareRenderer gives its class, so
    // scripts reach them through that class.
    return tether::Declare("CRenderer")->AddClass(resolution)->Merge(DeclareResolutions());
}

// ---- Surfaces, textures, animated textures ----

GenericClass* DeclareSurface()
{
    auto* surface = new CustomClass<CSurface>("CSurface");
    surface->Constant("PF_R5G6B5", static_cast<int>(PF_R5G6B5))
        ->Constant("PF_A1R5G5B5", static_cast<int>(PF_A1R5G5B5))
        ->Constant("PF_A4R4G4B4", static_cast<int>(PF_A4R4G4B4))
        ->Constant("PF_A8R8G8B8", static_cast<int>(PF_A8R8G8B8))
        ->Constant("PF_X8R8G8B8", static_cast<int>(PF_X8R8G8B8))
        ->Method("IsValid", &CSurface::IsValid)
        ->Method("GetWidth", &CSurface::GetWidth)
        ->Method("GetHeight", &CSurface::GetHeight);
    return surface;
}

// The ARGB value of the pixel in the texture's CPU buffer; 0 without a buffer or outside every piece.
uint32_t Pixel(const CTexture& _texture, int32_t _x, int32_t _y)
{
    // A transparent black pixel also reads as 0, so scripts cannot use this value to find out
    // whether there is a buffer; RectSurfaceIsBuffer answers that for a piece.
    const uint32_t* pixel = _texture.GetPixelPtr(_x, _y);
    return pixel ? *pixel : 0u;
}

// Whether the piece has its CPU buffer; false past the last piece.
bool RectSurfaceIsBuffer(const CTexture& _texture, uint32_t _piece)
{
    // Pieces are numbered from 0, so with 4 pieces the last valid number is 3. The check comes
    // before the surface is asked for.
    if (_piece >= _texture.GetPieceCount())
        return false;
    const CSurface* surface = _texture.GetSurface(_piece);
    return surface != nullptr && surface->GetBuffer() != nullptr;
}

GenericClass* DeclareTexture()
{
    auto* texture = new CustomClass<CTexture>("CTexture");
    texture->Constructor<>();
    // The buffers belong to the surfaces, so a read-only texture makes and drops them too.
    AddChecked<CTexture, &CTexture::CreateBuffer>(texture, "CreateBuffer", true);
    AddChecked<CTexture, &CTexture::LoadBuffer>(texture, "LoadBuffer", true);
    AddChecked<CTexture, &CTexture::DropBuffer>(texture, "DropBuffer", true);
    texture->GlobalMethod("Pixel", &Pixel)
        ->GlobalMethod("RectSurfaceIsBuffer", &RectSurfaceIsBuffer)
        ->Method("CommitBits", &CTexture::CommitBits)
        ->Method("GetRect", &CTexture::GetRect);
    return texture;
}

// A frame is the texture's until its frames are replaced (CreateTextureCopy into it, a rebuild),
// while the texture lives on: the record watches the frames.
int PushFrameTexture(const tether::impl::Results& _out, CAnimatedTexture& _texture, float _time)
{
    // No frame for the given time is an ordinary result, not an error: the script receives nil.
    CTexture* frame = _texture.GetTexture(_time);
    if (!frame)
    {
        lua_pushnil(_out.State);
        return 1;
    }
    // The frame is passed as read-only, in the same argument that EndElement uses for Const.
    return tether::impl::PushWatched(_out, &typeid(CTexture), frame, true, _texture.WatchFrames());
}

int32_t EnumFrames(const CAnimatedTexture& _texture)
{
    return static_cast<int32_t>(_texture.m_Frames.size());
}

// A texture a script makes is shared, as the resource manager's are: images, text objects, the
// cursor and widgets that show it hold their own shares beside its record's.
void* CreateAnimatedTexture(lua_State* _state, tether::CHost&, int)
{
    return lua::ShareWithRecord(_state, std::make_shared<CAnimatedTexture>());
}

GenericClass* DeclareAnimatedTexture()
{
    using T = CAnimatedTexture;
    // The finaliser must match CreateAnimatedTexture: the record holds a share of the texture, so
    // at its end that share is given up and the texture lives on while others hold it.
    auto* texture = new CustomClass<T>("CAnimatedTexture", &lua::FinaliseShared<T>);
    texture->AddConstructor(new tether::impl::ConstructorDescriptor(&typeid(T), tether::impl::ArgPack<>::Sig,
                                                                    &CreateAnimatedTexture, nullptr, false));
    lua::AddRaw<T, &PushFrameTexture, float>(texture, "GetTexture", true, tether::impl::ResultKind::Checked);
    texture->Method("GetFrameTime", &T::GetFrameTime)
        ->Method("GetWidth", &T::GetWidth)
        ->Method("GetHeight", &T::GetHeight)
        ->Method("IsAnimated", &T::IsAnimated)
        ->Property("AnimTime", &T::m_TotalTime)
        ->GlobalMethod("EnumFrames", &EnumFrames);
    return texture;
}

// ---- Particle systems, Flash, images ----

void SetParticleFlags(CParticleSystem& _system, int32_t _flags)
{
    // Flags are unsigned inside and signed for scripts. The bits survive both directions:
    // 0x80000000 reads as -2147483648 in GetParticleFlags and returns here as 0x80000000.
    _system.SetFlags(static_cast<uint32_t>(_flags));
}

int32_t GetParticleFlags(const CParticleSystem& _system)
{
    return static_cast<int32_t>(_system.GetFlags());
}

void SetEmiterSize(CParticleSystem& _system, const FloatVector& _size)
{
    _system.SetEmiterSize(_size);
}

void SetParticleLocation(CParticleSystem& _system, float _x, float _y)
{
    _system.SetLocation(_x, _y);
}

void UpdateParticles(CParticleSystem& _system)
{
    _system.Update();
}

GenericClass* DeclareParticleSystem()
{
    using P = CParticleSystem;
    auto* system = new CustomClass<P>("CParticleSystem");
    // A nil timer is a system without one, which stands still.
    system->Constructor<core::CTimer*>()
        ->Constructor<const P&>()
        ->Constant("IsStopEmit", static_cast<int>(P::FlagStopEmit))
        ->Constant("IsContinuous", static_cast<int>(P::FlagContinuous))
        ->Method("Load", &P::Load)
        ->Method("Reset", &P::Reset)
        ->GlobalMethod("Update", &UpdateParticles);
    AddChecked<P, &P::Render>(system, "Render", true);
    system->Method("GetLifeParticlesCount", &P::GetLifeParticlesCount)
        ->Method("DropOldPos", &P::DropOldPos);
    AddChecked<P, &P::IsDead>(system, "IsDead", false);
    system->GlobalMethod("GetFlags", &GetParticleFlags)
        ->GlobalMethod("SetFlags", &SetParticleFlags)
        ->Method("GetEmission", &P::GetEmission)
        ->Method("SetEmission", &P::SetEmission)
        ->Method("GetEmiterSize", &P::GetEmiterSize)
        ->Method("SetTimer", &P::SetTimer)
        ->GlobalMethod("SetEmiterSize", &SetEmiterSize)
        ->GlobalMethod("SetLocation", &SetParticleLocation);
    return system;
}

GenericClass* DeclareFlash()
{
    // Without a Flash control both do nothing.
    auto* flash = new CustomClass<CFlash>("CFlash");
    flash->Method("Play", &CFlash::Play)->Method("Stop", &CFlash::Stop);
    return flash;
}

void* CreateImageFromTexture(lua_State* _state, tether::CHost& _host, int _first)
{
    // Arguments are read from stack index _first. If they cannot be fetched, null is returned
    // before any image is created, so there is nothing to clean up.
    SlotsFor<const CAnimatedTexture*> slots;
    if (!slots.Fetch(_host, _state, _first))
        return nullptr;
    // The lambda states void* as its result because the constructor hands the new object back
    // untyped; the descriptor in DeclareImage supplies the type that goes with it.
    return slots.Apply([](const CAnimatedTexture* _texture) -> void* {
        return new CImage(const_cast<CAnimatedTexture*>(_texture));
    });
}

// Images never change the textures they show; the compiled interface only lacks the const.
void SetImageTexture(CImage& _image, const CAnimatedTexture* _texture, bool _keep_size)
{
    _image.SetTexture(const_cast<CAnimatedTexture*>(_texture), _keep_size);
}

// The second form of "SetTexture" names the texture by id instead of passing it. Scripts choose
// the form by the type of the first argument.
void SetImageTextureById(CImage& _image, const std::wstring& _id, bool _keep_size)
{
    _image.SetTexture(_id, _keep_size);
}

// The texture is handed out as const, matching SetImageTexture, which also accepts read-only
// textures.
const CAnimatedTexture* GetImageTexture(const CImage& _image)
{
    return _image.GetTexture();
}

// The four drawing wrappers pick one overload each by name, since AddChecked needs a single
// function; scripts see them as two forms of "Draw" and two of "DrawTransformed". The image is
// const in all of them, so a read-only image can be drawn.
void DrawImage(const CImage& _image, CRenderer* _renderer)
{
    _image.Draw(_renderer);
}

void DrawImageInto(const CImage& _image, CRenderer* _renderer, const FloatRect& _rect)
{
    _image.Draw(_renderer, _rect);
}

void DrawImageTransformed(const CImage& _image, CRenderer* _renderer, const FloatMatrix& _matrix)
{
    _image.DrawTransformed(_renderer, _matrix);
}

void DrawImageTransformedInto(const CImage& _image, CRenderer* _renderer, const FloatRect& _rect,
                              const FloatMatrix& _matrix)
{
    _image.DrawTransformed(_renderer, _rect, _matrix);
}

// The conversion keeps the bits, as with the particle flags, so a value read with GetFlags can be
// changed and set again.
void SetImageFlags(CImage& _image, int32_t _flags)
{
    _image.SetFlags(static_cast<uint32_t>(_flags));
}

int32_t GetImageFlags(const CImage& _image)
{
    return static_cast<int32_t>(_image.GetFlags());
}

GenericClass* DeclareImage()
{
    using I = CImage;
    auto* image = new CustomClass<I>("CImage");
    image->Constant("FlagBoxImage", static_cast<int>(I::FlagBoxImage))
        ->Constant("FlagIntDest", static_cast<int>(I::FlagIntDest))
        ->Constructor<const std::wstring&>();
    // The texture constructor is added as its own descriptor because the script's texture is const
    // and CImage's constructor needs the cast made in CreateImageFromTexture.
    image->AddConstructor(new tether::impl::ConstructorDescriptor(
        &typeid(I), tether::impl::ArgPack<const CAnimatedTexture*>::Sig, &CreateImageFromTexture, nullptr, false));
    image->Method("Load", &I::Load)
        ->Method("Init", &I::Init)
        ->GlobalMethod("SetTexture", &SetImageTexture)
        ->GlobalMethod("SetTexture", &SetImageTextureById)
        ->GlobalMethod("GetTexture", &GetImageTexture)
        ->Method("GetTextureSize", &I::GetTextureSize);
    AddChecked<I, &DrawImage>(image, "Draw", true);
    AddChecked<I, &DrawImageInto>(image, "Draw", true);
    AddChecked<I, &DrawImageTransformed>(image, "DrawTransformed", true);
    AddChecked<I, &DrawImageTransformedInto>(image, "DrawTransformed", true);
    image->Method("SetRect", &I::SetRect)
        ->Method("GetRect", &I::GetRect)
        ->Method("SetSourceRect", &I::SetSourceRect)
        ->Method("GetSourceRect", &I::GetSourceRect)
        ->Method("SetTransformationMatrix", &I::SetTransformationMatrix)
        ->Method("GetTransformationMatrix", &I::GetTransformationMatrix)
        ->Method("SetScale", &I::SetScale)
        ->Method("GetScale", &I::GetScale)
        ->Method("SetColor", &I::SetColor)
        ->Method("GetColor", &I::GetColor)
        ->GlobalMethod("SetFlags", &SetImageFlags)
        ->GlobalMethod("GetFlags", &GetImageFlags)
        ->Method("IsAnimated", &I::IsAnimated)
        ->Method("GetFrameCount", &I::GetFrameCount)
        ->Method("PauseAnimation", &I::PauseAnimation)
        ->Method("SetAnimationK", &I::SetAnimationK)
        ->Method("GetAnimationK", &I::GetAnimationK)
        ->Method("SetFrame", &I::SetFrame)
        ->Method("SetTime", &I::SetTime)
        ->Method("GetTime", &I::GetTime);
    return image;
}

bool LoadParticleLibrary(core::CSettings& _settings, bool _single_file_first)
{
    return LoadParticles(_settings, _single_file_first);
}

tether::impl::Declarator* DeclareGraphics()
{
    using tether::Function;
    // The classes are gathered into one tree first, and no host is involved yet. The types nested
    // in CRenderer are merged right after the class itself.
    return tether::Declare("graphics")
        ->AddFunction(Function("GetLog", &lua::GetLog))
        ->AddFunction(lua::CheckedFunction<&RenderRect>("RenderRect"))
        ->AddClass(DeclareColor())
        ->AddClass(DeclareFont())
        ->AddClass(DeclareRenderer())
        ->Merge(DeclareRendererTypes())
        ->AddClass(DeclareSurface())
        ->AddClass(DeclareTexture())
        ->AddClass(DeclareAnimatedTexture())
        ->AddClass(DeclareParticleSystem())
        ->AddClass(DeclareFlash())
        ->AddClass(DeclareImage())
        ->AddFunction(Function("LoadParticles", &LoadParticleLibrary));
}

}  // namespace

void RegisterLuaApi(tether::CHost& _host)
{
    // The graphics tree is merged below "oxel", the root that the core unit also uses. The
    // declarations are created anew on every call, so each host gets its own set.
    _host.Insert(tether::Declare("oxel")->Merge(DeclareGraphics()));
}

}  // namespace oxel::graphics
