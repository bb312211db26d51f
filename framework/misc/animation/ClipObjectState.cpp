// The key state's attributes in clip files.
#include "framework/misc/animation/ClipObjectState.h"

#include "framework/core/Settings.h"
#include "framework/misc/SettingsValues.h"
#include "framework/misc/ValueFormatters.h"
#include "framework/misc/XmlWriter.h"

namespace oxel::misc::anim {

// Turns one key state into the attributes of its XML element and back, using the same seven names
// both ways, so a saved state can be read again.
void CClipObjectState::Load(const core::CSettingsGroup& _element)
{
    _element.ReadValue(L"p", Pos);
    _element.ReadOptionalFloat(L"k", Coef);
    // The contour and colour come from calls that return a value even for a missing attribute, so
    // presence is tested first. Without the test the value carried over from the previous key
    // would be lost.
    if (_element.IsValue(L"py"))
        Poly = misc::ParsePoly(_element.GetValue(L"py"));
    _element.ReadOptionalFloat(L"a", Angle);
    if (_element.IsValue(L"c"))
        Color = _element.GetColorValue(L"c");
    _element.ReadValue(L"fl", FlipFlags);
    _element.ReadValue(L"cf", CustomFlags);
}

void CClipObjectState::Save(misc::CXmlElement& _element) const
{
    _element.Attr("p", Pos);
    _element.Attr("k", Coef);
    _element.Attr("py", misc::FormatPoly(Poly));
    _element.Attr("a", Angle);
    _element.Attr("c", Color);
    _element.WriteIntAttribute("fl", FlipFlags);
    _element.WriteIntAttribute("cf", CustomFlags);
}

}  // namespace oxel::misc::anim
