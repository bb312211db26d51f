// The rows of "oxel.misc.anim", transcribed from its script interface.
#include "tests/framework/lua/AnimationRows.h"

#include "framework/core/Settings.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Renderer.h"
#include "framework/misc/Location.h"
#include "framework/misc/Poly.h"
#include "framework/misc/Rect.h"
#include "framework/misc/Vector.h"
#include "framework/misc/XmlWriter.h"
#include "framework/misc/animation/Clip.h"
#include "framework/misc/animation/ClipViewObject.h"
#include "framework/misc/animation/ImageObject.h"
#include "framework/misc/animation/ParticleObject.h"
#include "framework/misc/animation/PathObject.h"
#include "framework/misc/animation/TextObject.h"

#include <list>
#include <string>
#include <utility>

namespace oxel::test {

namespace {

using namespace misc::anim;
using FV = misc::Vector<float>;
using FR = misc::Rect<float>;
using Poly4 = misc::Poly<4>;
using misc::Location;
using graphics::CRenderer;
using graphics::Color;
using std::string;
using std::wstring;
using KeyState = CClipObject::KeyState;
using Point = CPath::Point;
using Segment = CPath::Segment;

// Keeps the paths the rows point at.
const char* At(const std::string& _path)
{
    // The list is static and is never cleared, so the pointers handed out stay valid until the
    // program ends, whatever happens to the rows. A list also leaves its strings in place as it
    // grows. A vector would move them when it reallocates, and a short string that keeps its
    // characters inside the object would then leave its row with a dangling pointer. Nothing looks
    // for an equal path first, so each call adds an entry, and nothing guards the list against use
    // from two threads at once.
    static std::list<std::string> paths;
    // The new element is returned by emplace_back, so the pointer is to the stored string and not
    // to a temporary. At("CClip.Update") gives "oxel.misc.anim.CClip.Update"; callers leave the
    // prefix out, and the base names passed as the second argument of Class have to spell it in
    // full.
    return paths.emplace_back("oxel.misc.anim." + _path).c_str();
}

}  // namespace

// Builds the expected interface in two steps: the written table first, then the constants that
// derived classes repeat. CheckApi takes the rows as the complete truth in both directions. A row
// with no registration is reported as not registered, and a registration or table field with no
// row is reported as extra, so a change to the script interface needs the matching change here.
// The order of rows does not matter to it, because it collects all classes before it matches
// members, but each class needs exactly one Class row.
std::vector<ApiRow> AnimationRows()
{
    // Each overload has a row of its own: CClip.Load has four, and CClipObject.GetKeyStates has
    // two that differ only in constness. A constructor row carries the path of its class. In the
    // constant with \xF1 the literal is split before the e, since e is a hexadecimal digit and
    // would be read as part of the escape. The text flags are single bits from 1 to 4096. The six
    // anchor flags are the six justification flags times 64, for example 2 for
    // JustificationHCenter and 128 for AnchorHCenter.
    std::vector<ApiRow> rows = {
        Class(At("CClip")),
        Constant(At("CClip.FlipHorizontal"), 1),
        Constant(At("CClip.FlipVertical"), 2),
        Ctor<>(At("CClip")),
        Ctor<const CClip&>(At("CClip")),
        Method<>(At("CClip.Update"), NonConst, "void"),
        Method<CRenderer*>(At("CClip.Draw"), Const, "void"),
        Method<>(At("CClip.GetViewSize"), Const, "FloatVector"),
        Method<const FV&>(At("CClip.SetPos"), NonConst, "void"),
        Method<>(At("CClip.GetPos"), Const, "FloatVector"),
        Method<const FV&>(At("CClip.SetSize"), NonConst, "void"),
        Method<>(At("CClip.GetSize"), Const, "const FloatVector&"),
        Method<float>(At("CClip.SetAngle"), NonConst, "void"),
        Method<>(At("CClip.GetAngle"), Const, "float"),
        Method<const Color&>(At("CClip.SetColor"), NonConst, "void"),
        Method<>(At("CClip.GetColor"), Const, "const Color&"),
        Method<>(At("CClip.Play"), NonConst, "void"),
        Method<>(At("CClip.Stop"), NonConst, "void"),
        Method<int>(At("CClip.SetTime"), NonConst, "void"),
        Method<int>(At("CClip.MoveTime"), NonConst, "void"),
        Method<const char*>(At("CClip.FindObject"), Const, "const CClipObject*"),
        Method<const string&, bool>(At("CClip.Load"), NonConst, "void"),
        Method<const core::CSettingsGroup&, bool>(At("CClip.Load"), NonConst, "void"),
        Method<const core::CSettingsGroup&>(At("CClip.Load"), NonConst, "void"),
        Method<const string&>(At("CClip.Load"), NonConst, "void"),
        Function<>(At("CClip.ReloadClips"), "void"),
        Function<>(At("CClip.GetClipsInfo"), "const CSettings&"),

        Class(At("CClipObject")),
        Constant(At("CClipObject.AnimationStatePlaying"), 0),
        Constant(At("CClipObject.AnimationStatePaused"), 1),
        Constant(At("CClipObject.AnimationStateStopped"), 2),
        Constant(At("CClipObject.AnimationTypeOn\xF1"
                    "e"),
                 0),
        Constant(At("CClipObject.AnimationTypeLoop"), 1),
        Constant(At("CClipObject.AnimationTypePingPong"), 2),
        Constant(At("CClipObject.AnimationDirectionForward"), 0),
        Constant(At("CClipObject.AnimationDirectionBackward"), 1),
        Constant(At("CClipObject.FlipHorizontal"), 1),
        Constant(At("CClipObject.FlipVertical"), 2),
        Method<>(At("CClipObject.Play"), NonConst, "void"),
        Method<>(At("CClipObject.Pause"), NonConst, "void"),
        Method<>(At("CClipObject.Stop"), NonConst, "void"),
        Method<>(At("CClipObject.GetAnimationState"), Const, "int"),
        Method<int>(At("CClipObject.SetAnimationType"), NonConst, "void"),
        Method<>(At("CClipObject.GetAnimationType"), Const, "int"),
        Method<int>(At("CClipObject.SetAnimationDirection"), NonConst, "void"),
        Method<>(At("CClipObject.GetAnimationDirection"), Const, "int"),
        Method<int, bool>(At("CClipObject.SetTime"), NonConst, "void"),
        Method<>(At("CClipObject.GetTime"), Const, "int"),
        Method<>(At("CClipObject.GetPeriodTime"), Const, "int"),
        Method<int, bool, CClipObjectState&, bool>(At("CClipObject.InsertKeyState"), NonConst, "bool"),
        Method<KeyState*, bool>(At("CClipObject.DeleteKeyState"), NonConst, "bool"),
        Method<>(At("CClipObject.EnumKeyStates"), Const, "unsigned"),
        Method<>(At("CClipObject.ClearKeyStates"), NonConst, "void"),
        Method<int>(At("CClipObject.FindKeyState"), NonConst, "KeyState*"),
        Method<>(At("CClipObject.GetKeyStates"), NonConst, "KeyStateIteratorT"),
        Method<>(At("CClipObject.GetKeyStates"), Const, "ConstKeyStateIteratorT"),
        Method<>(At("CClipObject.UpdateState"), NonConst, "void"),
        Method<int, const string&>(At("CClipObject.SetSound"), NonConst, "void"),
        Method<int>(At("CClipObject.UnsetSound"), NonConst, "void"),
        Method<int>(At("CClipObject.GetSound"), Const, "const string&"),
        Method<misc::CXmlElement&>(At("CClipObject.Save"), Const, "void"),
        Method<>(At("CClipObject.Reload"), NonConst, "void"),
        Method<const core::CSettingsGroup&, const CClipObject::LoadPathHelper&>(At("CClipObject.Load"), NonConst,
                                                                                "void"),
        Method<CRenderer*>(At("CClipObject.Draw"), Const, "void"),
        Method<>(At("CClipObject.Update"), NonConst, "void"),
        Method<const string&>(At("CClipObject.SetId"), NonConst, "void"),
        Method<>(At("CClipObject.GetId"), Const, "const string&"),
        Method<const FV&>(At("CClipObject.SetPos"), NonConst, "void"),
        Method<>(At("CClipObject.GetPos"), Const, "FloatVector"),
        Method<>(At("CClipObject.GetPoly"), Const, "Poly4"),
        Method<const Poly4&>(At("CClipObject.SetPoly"), NonConst, "void"),
        Method<>(At("CClipObject.ResetPoly"), NonConst, "void"),
        Method<float>(At("CClipObject.SetAngle"), NonConst, "void"),
        Method<>(At("CClipObject.GetAngle"), Const, "float"),
        Method<const Color&>(At("CClipObject.SetColor"), NonConst, "void"),
        Method<>(At("CClipObject.GetColor"), Const, "Color"),
        Method<bool>(At("CClipObject.SetAdditiveBlend"), NonConst, "void"),
        Method<>(At("CClipObject.IsAdditiveBlend"), Const, "bool"),
        Method<>(At("CClipObject.GetFlipFlags"), Const, "int"),
        Method<int>(At("CClipObject.AddFlipFlags"), NonConst, "void"),
        Method<int>(At("CClipObject.RemFlipFlags"), NonConst, "void"),
        Method<int>(At("CClipObject.SetFlipFlags"), NonConst, "void"),
        Method<>(At("CClipObject.GetCustomFlags"), Const, "int"),
        Method<int>(At("CClipObject.AddCustomFlags"), NonConst, "void"),
        Method<int>(At("CClipObject.RemCustomFlags"), NonConst, "void"),
        Method<int>(At("CClipObject.SetCustomFlags"), NonConst, "void"),
        Method<>(At("CClipObject.GetLocation"), Const, "Location"),
        Method<const FV&>(At("CClipObject.IsContains"), Const, "bool"),
        Method<bool>(At("CClipObject.SnapToPath"), NonConst, "void"),
        Method<>(At("CClipObject.IsSnapToPath"), Const, "bool"),
        Method<CPathObject*>(At("CClipObject.SetPath"), NonConst, "void"),
        Method<>(At("CClipObject.GetPath"), Const, "CPathObject*"),
        Method<int>(At("CClipObject.SetUserFlags"), NonConst, "void"),
        Method<>(At("CClipObject.GetUserFlags"), Const, "int"),
        Method<bool>(At("CClipObject.SetVisible"), NonConst, "void"),
        Method<>(At("CClipObject.IsVisible"), Const, "bool"),
        Method<>(At("CClipObject.GetType"), Const, "const char*"),
        Method<>(At("CClipObject.GetState"), Const, "CClipObjectState"),
        Method<>(At("CClipObject.GetResourceId"), Const, "string"),
        Method<bool>(At("CClipObject.DisableSounds"), NonConst, "void"),
        Class(At("CClipObject.KeyState")),
        Property(At("CClipObject.KeyState.Time")),
        Property(At("CClipObject.KeyState.Interpolate")),
        Property(At("CClipObject.KeyState.State")),
        Class(At("CClipObject.LoadPathHelper")),
        Class(At("CClipObject.KeyStateIteratorT")),
        Method<>(At("CClipObject.KeyStateIteratorT.Get"), Const, "const KeyState&"),
        Method<>(At("CClipObject.KeyStateIteratorT.Get"), NonConst, "KeyState&"),
        Method<>(At("CClipObject.KeyStateIteratorT.Next"), NonConst, "void"),
        Method<>(At("CClipObject.KeyStateIteratorT.IsEnd"), Const, "bool"),
        Class(At("CClipObject.ConstKeyStateIteratorT")),
        Method<>(At("CClipObject.ConstKeyStateIteratorT.Next"), NonConst, "void"),
        Method<>(At("CClipObject.ConstKeyStateIteratorT.Get"), Const, "const KeyState&"),
        Method<>(At("CClipObject.ConstKeyStateIteratorT.IsEnd"), Const, "bool"),

        Class(At("CClipObjectState")),
        Ctor<>(At("CClipObjectState")),
        Property(At("CClipObjectState.Pos")),
        Property(At("CClipObjectState.Coef")),
        Property(At("CClipObjectState.Poly")),
        Property(At("CClipObjectState.Angle")),
        Property(At("CClipObjectState.Color")),
        Property(At("CClipObjectState.FlipFlags")),
        Property(At("CClipObjectState.CustomFlags")),

        Class(At("CClipViewObject"), "oxel.misc.anim.CClipObject"),
        Ctor<>(At("CClipViewObject")),
        Ctor<const string&>(At("CClipViewObject")),
        Method<const string&>(At("CClipViewObject.SetClip"), NonConst, "void"),
        Method<>(At("CClipViewObject.GetClipId"), Const, "const string&"),
        Function<>(At("CClipViewObject.GetClassType"), "const char*"),

        Class(At("CTextObject"), "oxel.misc.anim.CClipObject"),
        Ctor<>(At("CTextObject")),
        Constant(At("CTextObject.TextFlagJustificationLeft"), 1),
        Constant(At("CTextObject.TextFlagJustificationHCenter"), 2),
        Constant(At("CTextObject.TextFlagJustificationRight"), 4),
        Constant(At("CTextObject.TextFlagJustificationTop"), 8),
        Constant(At("CTextObject.TextFlagJustificationVCenter"), 16),
        Constant(At("CTextObject.TextFlagJustificationBottom"), 32),
        Constant(At("CTextObject.TextFlagAnchorLeft"), 64),
        Constant(At("CTextObject.TextFlagAnchorHCenter"), 128),
        Constant(At("CTextObject.TextFlagAnchorRight"), 256),
        Constant(At("CTextObject.TextFlagAnchorTop"), 512),
        Constant(At("CTextObject.TextFlagAnchorVCenter"), 1024),
        Constant(At("CTextObject.TextFlagAnchorBottom"), 2048),
        Constant(At("CTextObject.TextFlagWordBreak"), 4096),
        Method<const wstring&>(At("CTextObject.SetText"), NonConst, "void"),
        Method<>(At("CTextObject.GetText"), Const, "const wstring&"),
        Method<>(At("CTextObject.GetInitialText"), Const, "const wstring&"),
        Method<const graphics::CFont*>(At("CTextObject.SetFont"), NonConst, "void"),
        Method<const wstring&>(At("CTextObject.SetFont"), NonConst, "void"),
        Method<>(At("CTextObject.GetFont"), Const, "const CFont*"),
        Method<>(At("CTextObject.GetFontId"), Const, "const wstring&"),
        Method<const graphics::CAnimatedTexture*>(At("CTextObject.SetBackImage"), NonConst, "void"),
        Method<const string&>(At("CTextObject.SetBackImage"), NonConst, "void"),
        Method<>(At("CTextObject.GetBackImage"), NonConst, "const CAnimatedTexture*"),
        Method<>(At("CTextObject.GetBackImageId"), Const, "const string&"),
        Method<const Color&>(At("CTextObject.SetBackColor"), NonConst, "void"),
        Method<>(At("CTextObject.GetBackColor"), Const, "Color"),
        Method<const FR&, bool>(At("CTextObject.SetBoundRect"), NonConst, "void"),
        Method<>(At("CTextObject.GetBoundRect"), Const, "FloatRect"),
        Method<const CTextObject::Insets&>(At("CTextObject.SetInsets"), NonConst, "void"),
        Method<>(At("CTextObject.GetInsets"), Const, "const Insets&"),
        Method<unsigned>(At("CTextObject.SetTextFlags"), NonConst, "void"),
        Method<>(At("CTextObject.GetTextFlags"), Const, "unsigned"),
        Method<unsigned>(At("CTextObject.AddTextFlags"), NonConst, "void"),
        Method<unsigned>(At("CTextObject.RemTextFlags"), NonConst, "void"),
        Method<>(At("CTextObject.UpdateSize"), NonConst, "void"),
        Function<>(At("CTextObject.GetClassType"), "const char*"),
        Function<Location&, FV, unsigned>(At("CTextObject.Scale"), "void"),
        Class(At("CTextObject.Insets")),
        Ctor<>(At("CTextObject.Insets")),
        Ctor<float, float, float, float>(At("CTextObject.Insets")),
        Ctor<const CTextObject::Insets&>(At("CTextObject.Insets")),
        Property(At("CTextObject.Insets.Left")),
        Property(At("CTextObject.Insets.Top")),
        Property(At("CTextObject.Insets.Right")),
        Property(At("CTextObject.Insets.Bottom")),

        Class(At("CImageObject"), "oxel.misc.anim.CClipObject"),
        Ctor<>(At("CImageObject")),
        Ctor<const char*>(At("CImageObject")),
        Method<const char*>(At("CImageObject.SetImage"), NonConst, "void"),
        Method<>(At("CImageObject.GetImageId"), Const, "const string&"),
        Function<>(At("CImageObject.GetClassType"), "const char*"),

        Class(At("CParticleObject"), "oxel.misc.anim.CClipObject"),
        Ctor<>(At("CParticleObject")),
        Ctor<const char*>(At("CParticleObject")),
        Constant(At("CParticleObject.CustomFlagStart"), 1),
        Constant(At("CParticleObject.CustomFlagRestart"), 2),
        Constant(At("CParticleObject.CustomFlagStop"), 4),
        Method<const char*>(At("CParticleObject.SetParticle"), NonConst, "void"),
        Method<>(At("CParticleObject.GetParticleId"), Const, "const string&"),
        Method<bool>(At("CParticleObject.SetFixEmitter"), NonConst, "void"),
        Method<>(At("CParticleObject.IsFixEmitter"), Const, "bool"),
        Method<int>(At("CParticleObject.SetAdvanceTime"), NonConst, "void"),
        Method<>(At("CParticleObject.GetAdvanceTime"), Const, "int"),
        Method<bool>(At("CParticleObject.SetScaleParticles"), NonConst, "void"),
        Method<>(At("CParticleObject.IsScaleParticles"), Const, "bool"),
        Function<>(At("CParticleObject.GetClassType"), "const char*"),

        Class(At("CPathObject"), "oxel.misc.anim.CClipObject"),
        Ctor<>(At("CPathObject")),
        Ctor<const CPath&>(At("CPathObject")),
        Method<>(At("CPathObject.GetPathData"), NonConst, "CPath&"),
        Method<bool>(At("CPathObject.SetClosed"), NonConst, "void"),
        Method<>(At("CPathObject.IsClosed"), Const, "bool"),
        Function<>(At("CPathObject.GetClassType"), "const char*"),

        Class(At("CPath")),
        Ctor<>(At("CPath")),
        Ctor<const CPath&>(At("CPath")),
        Method<CRenderer*, const Color&>(At("CPath.Draw"), Const, "void"),
        Method<bool>(At("CPath.SetClosed"), NonConst, "void"),
        Method<>(At("CPath.IsClosed"), Const, "bool"),
        Method<const Point&, const Point&>(At("CPath.SetPoint"), NonConst, "void"),
        Method<const FV&, const FV&, const FV&>(At("CPath.AddAbsPoint"), NonConst, "const Point&"),
        Method<const Point&>(At("CPath.AddLocalPoint"), NonConst, "const Point*"),
        Method<float>(At("CPath.InsertPoint"), NonConst, "const Point&"),
        Method<const Point*>(At("CPath.DeletePoint"), NonConst, "void"),
        Method<float>(At("CPath.GetPosByCoef"), Const, "FloatVector"),
        Method<const FV&, FV&>(At("CPath.GetCoefByPos"), Const, "float"),
        Method<float>(At("CPath.GetSegmentByCoef"), Const, "const Segment*"),
        Method<const FV&, FV&>(At("CPath.GetSegmentByPos"), Const, "const Segment*"),
        Method<const FV&, FV&>(At("CPath.GetPointByPos"), Const, "const Point*"),
        Method<const Location&>(At("CPath.SetLocation"), NonConst, "void"),
        Method<>(At("CPath.GetLocation"), Const, "Location"),
        Method<>(At("CPath.GetBoundRect"), Const, "FloatRect"),
        Method<>(At("CPath.EnumPoints"), Const, "unsigned"),
        Method<const Point*>(At("CPath.GetPointNum"), Const, "int"),
        Method<int>(At("CPath.GetPoint"), Const, "const Point*"),
        Method<>(At("CPath.GetPoints"), Const, "ConstPointIteratorT"),
        Method<>(At("CPath.EnumSegments"), Const, "unsigned"),
        Method<const Segment*>(At("CPath.GetSegmentNum"), Const, "int"),
        Method<int>(At("CPath.GetSegment"), Const, "const Segment*"),
        Method<>(At("CPath.GetSegments"), Const, "ConstSegmentIteratorT"),
        Class(At("CPath.Point")),
        Ctor<const Point&>(At("CPath.Point")),
        Ctor<const FV&, const FV&, const FV&>(At("CPath.Point")),
        Property(At("CPath.Point.Pos")),
        Method<unsigned>(At("CPath.Point.ControlPoints"), NonConst, "FloatVector&"),
        Method<unsigned>(At("CPath.Point.ControlPoints"), Const, "const FloatVector&"),
        Class(At("CPath.Segment")),
        Class(At("CPath.ConstPointIteratorT")),
        Method<>(At("CPath.ConstPointIteratorT.Next"), NonConst, "void"),
        Method<>(At("CPath.ConstPointIteratorT.Get"), Const, "const Point&"),
        Method<>(At("CPath.ConstPointIteratorT.IsEnd"), Const, "bool"),
        Class(At("CPath.ConstSegmentIteratorT")),
        Method<>(At("CPath.ConstSegmentIteratorT.Next"), NonConst, "void"),
        Method<>(At("CPath.ConstSegmentIteratorT.Get"), Const, "const Segment&"),
        Method<>(At("CPath.ConstSegmentIteratorT.IsEnd"), Const, "bool"),
    };
    // A derived class's table holds copies of its base's constants.
    const std::pair<const char*, double> inherited[] = {
        {"AnimationStatePlaying", 0}, {"AnimationStatePaused", 1}, {"AnimationStateStopped", 2},
        {"AnimationTypeOn\xF1"
         "e",
         0},
        {"AnimationTypeLoop", 1}, {"AnimationTypePingPong", 2}, {"AnimationDirectionForward", 0},
        {"AnimationDirectionBackward", 1}, {"FlipHorizontal", 1}, {"FlipVertical", 2},
    };
    // Adds 50 rows, ten constants for each of the five classes that name CClipObject as their base
    // above. Without them the field walk in CheckApi would report each copy, such as
    // CTextObject.FlipVertical, as extra. The values repeat those in the CClipObject rows, so a
    // changed value has to be changed in both places, and a new constant of CClipObject has to be
    // added to both. A new class derived from it must also be named in this loop. Inherited
    // methods get no rows here, only constants.
    for (const char* kind : {"CClipViewObject", "CTextObject", "CImageObject", "CParticleObject", "CPathObject"})
        for (const auto& [name, value] : inherited)
            rows.push_back(Constant(At(std::string(kind) + "." + name), value));
    // The rows hold pointers into the list kept by At, so the vector may be moved, copied or
    // joined with other rows without touching the paths. Two calls give equal texts at different
    // addresses, so paths have to be compared as text and not as pointers.
    return rows;
}

}  // namespace oxel::test
