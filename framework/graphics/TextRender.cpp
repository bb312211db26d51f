// The text renderer: flag checks, line measuring with word wrap, alignment and the walk modules.
#include "framework/graphics/TextRender.h"

#include "framework/core/LogClient.h"
#include "framework/graphics/RenderCache.h"
#include "framework/graphics/RenderState.h"
#include "framework/graphics/RenderVertex.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/dx/DX.h"
#include "framework/misc/MathUtils.h"
#include "framework/misc/Poly.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace oxel::graphics {

using core::CLogClient;
using misc::Rect;
using misc::Vector;

namespace {

// Lays text out in a box and draws or measures it by sending one walk over the lines and glyphs to
// a list of small modules. A public call goes through Prepare, which checks the arguments and
// resets the shared context, then activates its modules, then runs Walk. Lay uses the same walk to
// record a layout, and RenderLayout replays it through the drawing modules without measuring
// again, leaving out what cannot reach the target. The context and the modules are shared by all
// calls and point at the caller's arguments, so calls must not overlap or nest.
constexpr uint32_t HorizontalFlags = TextLeft | TextCenterH | TextRight;
constexpr uint32_t VerticalFlags = TextTop | TextCenterV | TextBottom;
constexpr uint32_t MaxDeviceTextures = 16;     // glyphs on further device textures are not drawn
constexpr int32_t UnderlineDropPx = 4;          // below the baseline

// Clears the lowest set bit in each round, so it loops once per set bit: 6 becomes 4, then 0, and
// counts 2. Prepare uses it to find more than one alignment on the same axis.
uint32_t CountBits(uint32_t _value)
{
    uint32_t count = 0;
    for (; _value != 0; _value &= _value - 1)
        ++count;
    return count;
}

// Positions along a text stay within this many pixels of the box, however long the text and
// whatever a font's metrics, so no sum along it overflows.
constexpr int64_t MaxTextOffsetPx = int64_t(1) << 28;

int32_t ClampOffset(int64_t _value)
{
    return static_cast<int32_t>(std::clamp(_value, -MaxTextOffsetPx, MaxTextOffsetPx));
}

// A point of the text on screen: the box's corner plus an offset along the text. The box may lie
// anywhere in the int range (a script places it), so the sum is taken wide. A character's place
// given as pixels stays within this many of the origin, so that its callers may add a few of a
// font's metrics (each under 2^16) to it and stay in the int range.
constexpr int64_t MaxPlacePx = int64_t(1) << 30;

int64_t OnScreen(int32_t _box, int64_t _offset)
{
    return int64_t(_box) + _offset;
}

int32_t OnScreenPixel(int32_t _box, int64_t _offset)
{
    return static_cast<int32_t>(std::clamp(OnScreen(_box, _offset), -MaxPlacePx, MaxPlacePx));
}

// A glyph's step along the line: kerning, advance and the font's gap.
int64_t StepOf(const CFont::Glyph& _glyph, int32_t _kerning, const CFont& _font)
{
    return int64_t(_kerning) + _glyph.Advance + _font.SymbolGap;
}

// The table belongs to the later glyph of the pair and is searched by the character before it. At
// a line start the callers pass 0 as that character, and a pair without an entry adds nothing.
int32_t KerningAfter(const CFont::Glyph& _glyph, wchar_t _previous)
{
    const auto found = _glyph.Kerning.find(_previous);
    return found != _glyph.Kerning.end() ? found->second : 0;
}

using Area = CTextLayout::Area;

// An area of whole pixels holding [_left, _right] x [_top, _bottom], in any order.
Area AreaOf(double _left, double _top, double _right, double _bottom)
{
    // Clamped before the cast, because converting a double outside the int range is undefined. The
    // floor and ceil below widen outwards: 1.2 to 3.4 becomes 1 to 4.
    const auto edge = [](double _value) {
        return static_cast<int32_t>(std::clamp(_value, double(INT32_MIN), double(INT32_MAX)));
    };
    return Area{edge(std::floor(std::min(_left, _right))), edge(std::floor(std::min(_top, _bottom))),
                edge(std::ceil(std::max(_left, _right))), edge(std::ceil(std::max(_top, _bottom)))};
}

// Whatever a glyph's modules may draw: its cell, its advance (the selection) and its line's height.
Area GlyphArea(const CTextRender::Context& _context, const CTextRender::GlyphInfo& _info)
{
    const double x = _info.X;
    const double cell = x - _context.Font->CellMargins.X;
    Area area = AreaOf(cell, _info.Y, cell + _info.Glyph->Source.Width, double(_info.Y) + _context.CellHeight);
    // The advance may reach past the drawn cell, and the selection is drawn over the advance, so
    // leaving it out could drop a glyph whose selection is still in sight.
    area.Add(AreaOf(x, _info.Y, x + _info.Glyph->Advance, _info.Y));
    return area;
}

// A line's background and underline.
Area LineArea(const CTextRender::Context& _context, int32_t _y, int32_t _x, int32_t _width)
{
    Area area = AreaOf(_x, _y, double(_x) + _width, double(_y) + _context.CellHeight);
    if (_context.Flags & TextUnderline)
    {
        const double underline = double(_y) + _context.Font->Baseline + UnderlineDropPx;
        area.Add(AreaOf(_x, underline, double(_x) + _width, underline));
    }
    return area;
}

// The areas of each BlockLength items together.
template <class Item>
void AddBlocks(const std::vector<Item>& _items, uint32_t _length, std::vector<Area>& _blocks)
{
    _blocks.clear();
    for (size_t i = 0; i < _items.size(); ++i)
    {
        // Item i falls into block i / _length, which is how Replay looks blocks up. Ten items with
        // a length of 4 give blocks of 4, 4 and 2.
        if (i % _length == 0)
            _blocks.emplace_back();
        _blocks.back().Add(_items[i].Covered);
    }
}

const Area Everywhere{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};

// What of a layout drawn in the box can reach a pixel of the renderer's target: lines are
// never clipped, triangles are clipped to the clip polygon too. The target (and the clip) is
// mapped back through the drawing state, with room for the rounding of the float mapping, so
// only what lies well outside is left out. Everything when the state cannot be mapped back.
void ShownAreas(CRenderer* _renderer, const CRenderState* _state, const Rect<int>& _box, Area& _lines,
                Area& _glyphs)
{
    // Set first, so that the early returns up to the determinant test leave nothing out. Skipping
    // a visible line would be an error, while drawing a hidden one merely costs time.
    _lines = Everywhere;
    _glyphs = Everywhere;
    if (_renderer == nullptr || _state == nullptr)
        return;
    const Vector<int> target = _renderer->GetTargetSize();
    if (target.X <= 0 || target.Y <= 0)
        return;
    // The same scale and offset that End passes to TransformAndClip, so the areas are judged in
    // the space the glyphs are drawn in.
    const misc::Matrix<float> window = _state->WindowMatrix(_renderer->GetScale(), _renderer->GetActiveRectOffset());
    const float* m = window.M;
    const double determinant = double(m[0]) * m[4] - double(m[1]) * m[3];
    if (!std::isfinite(determinant) || determinant == 0.0)
        return;
    // Window pixels to the box's pixels, and the area of a window rectangle there.
    const auto area_of = [&](double _left, double _top, double _right, double _bottom, Area& _area) {
        constexpr double Room = 2.0;            // window pixels
        constexpr double RelativeRoom = 1.0 / 1048576.0;   // a few floats' steps
        double bounds[4] = {INFINITY, INFINITY, -INFINITY, -INFINITY};
        for (const double wx : {_left - Room, _right + Room})
            for (const double wy : {_top - Room, _bottom + Room})
            {
                const double a = wx - m[6];
                const double b = wy - m[7];
                // Inverts wx = x * m[0] + y * m[3] + m[6] and its twin for wy. With a plain scale
                // of 2, m[6] = 100 and wx = 300, a is 200 and x is 200 * 2 / 4 = 100, less the
                // box's corner.
                const double x = (a * m[4] - b * m[3]) / determinant - _box.X;
                const double y = (b * m[0] - a * m[1]) / determinant - _box.Y;
                // The caller's area keeps the value it had, which is the wider one.
                if (!std::isfinite(x) || !std::isfinite(y))
                    return;
                bounds[0] = std::min(bounds[0], x);
                bounds[1] = std::min(bounds[1], y);
                bounds[2] = std::max(bounds[2], x);
                bounds[3] = std::max(bounds[3], y);
            }
        // Four pixels plus a share that grows with the distance, as floats get coarser there: at
        // 2097152 the room is 4 + 2 = 6.
        const auto room = [](double _value) { return 4.0 + std::fabs(_value) * RelativeRoom; };
        _area = AreaOf(bounds[0] - room(bounds[0]), bounds[1] - room(bounds[1]), bounds[2] + room(bounds[2]),
                       bounds[3] + room(bounds[3]));
    };
    area_of(0.0, 0.0, target.X, target.Y, _lines);
    _glyphs = _lines;
    if (_renderer->GetNoClip() || !_state->HasClip())
        return;
    const CRenderState::Polygon& clip = _state->GetClip();
    if (clip.empty())
    {
        // An empty polygon cuts away every triangle, but lines go unclipped, so _lines stays as it
        // is.
        _glyphs = Area();
        return;
    }
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (const Vector<float>& point : clip)
    {
        left = std::min(left, double(point.X));
        top = std::min(top, double(point.Y));
        right = std::max(right, double(point.X));
        bottom = std::max(bottom, double(point.Y));
    }
    left = std::max(left, 0.0);
    top = std::max(top, 0.0);
    right = std::min(right, double(target.X));
    bottom = std::min(bottom, double(target.Y));
    if (left > right || top > bottom)
        _glyphs = Area();
    else
        area_of(left, top, right, bottom, _glyphs);
}

}  // namespace

// ---- The base module ----

bool CTextRender::WalkModule::Begin(const Context&) { return true; }
// A module overrides the steps it needs and inherits the rest. Returning true lets the walk go on;
// false stops it for all active modules, each of which still gets its End.
bool CTextRender::WalkModule::BeginLine(const Context&, uint32_t, int32_t) { return true; }
bool CTextRender::WalkModule::LineStart(const Context&, uint32_t, int32_t, int32_t, int32_t) { return true; }
bool CTextRender::WalkModule::Glyph(const Context&, const GlyphInfo&) { return true; }
void CTextRender::WalkModule::End(const Context&) {}

// ---- Drawing the glyphs ----

class CTextRender::WalkModuleNormalRender : public WalkModule
{
public:
    CRenderer* Renderer = nullptr;              // not owned; set per call
    CRenderState* State = nullptr;

    // Mixes the text, state and font colours once per call, so a glyph just picks one of two
    // packed values. Resetting the count also drops glyphs left from a call that had no renderer
    // or state to draw with.
    bool Begin(const Context& _context) override
    {
        m_Count = 0;
        const Color current = State != nullptr ? State->GetColor() : Color();
        m_NormalColor = static_cast<uint32_t>((*_context.TextColor * current * _context.Font->FontColor).ToARGB());
        m_SelectedColor =
            static_cast<uint32_t>((*_context.SelectedTextColor * current * _context.Font->FontColor).ToARGB());
        return true;
    }

    bool LineStart(const Context& _context, uint32_t, int32_t _y, int32_t _x, int32_t _width) override
    {
        // A packed colour of 0 means no background. The rectangle goes to the renderer at once
        // while the glyphs wait for End, so the text comes out above it.
        if (_context.LineBackgroundColor->ToARGB() != 0 && Renderer != nullptr)
        {
            const Rect<float> line(static_cast<float>(OnScreen(_context.Box->X, _x)),
                                   static_cast<float>(OnScreen(_context.Box->Y, _y)), _width, _context.CellHeight);
            Renderer->RenderFilledPoly4(misc::Poly4FromRect(line), *_context.LineBackgroundColor);
        }
        return true;
    }

    bool Glyph(const Context& _context, const GlyphInfo& _info) override
    {
        const CFont::Glyph& glyph = *_info.Glyph;
        if (glyph.Surface == nullptr)
            return true;
        // May load the surface on the spot when it loads on demand. Without a texture the glyph is
        // skipped, but the walk goes on.
        DXTexture* texture = glyph.Surface->GetDeviceTexture();
        if (texture == nullptr)
            return true;
        uint32_t slot = 0;
        while (slot < m_Count && m_Textures[slot] != texture)
            ++slot;
        if (slot == m_Count)
        {
            if (m_Count == MaxDeviceTextures)
                return true;
            m_Textures[slot] = texture;
            m_Vertices[slot].clear();
            ++m_Count;
        }

        // The drawn cell starts left of the glyph's position by the margin and is as wide as its
        // source, not its advance: X 50 with a margin of 2 in a box at 100 gives 148.
        const float x0 = static_cast<float>(
            OnScreen(_context.Box->X, int64_t(_info.X) - _context.Font->CellMargins.X));
        const float y0 = static_cast<float>(OnScreen(_context.Box->Y, _info.Y));
        const float x1 = x0 + glyph.Source.Width;
        const float y1 = y0 + _context.CellHeight;
        const bool selected = _context.SelectionFirst <= _info.Index && _info.Index <= _context.SelectionLast;
        const uint32_t color = selected ? m_SelectedColor : m_NormalColor;
        auto vertex = [color](float _x, float _y, float _u, float _v) {
            return RenderVertex{_x, _y, 0.0f, 1.0f, color, 0, _u, _v};
        };
        std::vector<RenderVertex>& list = m_Vertices[slot];
        list.push_back(vertex(x0, y0, glyph.TexLeft, glyph.TexTop));
        list.push_back(vertex(x1, y0, glyph.TexRight, glyph.TexTop));
        list.push_back(vertex(x0, y1, glyph.TexLeft, glyph.TexBottom));
        list.push_back(vertex(x0, y1, glyph.TexLeft, glyph.TexBottom));
        list.push_back(vertex(x1, y0, glyph.TexRight, glyph.TexTop));
        list.push_back(vertex(x1, y1, glyph.TexRight, glyph.TexBottom));
        return true;
    }

    void End(const Context&) override
    {
        if (Renderer == nullptr || State == nullptr || m_Count == 0)
            return;
        CRenderCache* cache = Renderer->GetBatch();
        cache->SetAlphaBlend(State->GetBlendMode() == BlendAdditive);
        for (uint32_t slot = 0; slot < m_Count; ++slot)
        {
            // The whole list at once: clipping works triangle by triangle, as quad by quad would.
            State->TransformAndClip(m_Vertices[slot], Renderer->GetScale(), Renderer->GetActiveRectOffset());
            if (m_Vertices[slot].empty())
                continue;
            cache->SetTexture(0, m_Textures[slot]);
            cache->AddTriangles(PrimitiveTriangleList, m_Vertices[slot].data(),
                                static_cast<uint32_t>(m_Vertices[slot].size()));
        }
        m_Count = 0;
    }

private:
    DXTexture* m_Textures[MaxDeviceTextures] = {};      // the device's, not owned
    std::vector<RenderVertex> m_Vertices[MaxDeviceTextures];   // one list per device texture, kept between calls
    uint32_t m_Count = 0;
    uint32_t m_NormalColor = 0;                          // packed
    uint32_t m_SelectedColor = 0;
};

// ---- The selection behind the glyphs ----

class CTextRender::WalkModuleSelectionRender : public WalkModule
{
public:
    CRenderer* Renderer = nullptr;              // not owned; set per call

    bool Begin(const Context&) override
    {
        m_Open = false;
        return true;
    }
    // Closes the previous line's rectangle, since a selection that runs over a line break needs
    // one rectangle per line.
    bool LineStart(const Context& _context, uint32_t, int32_t, int32_t, int32_t) override
    {
        Flush(_context);
        return true;
    }
    bool Glyph(const Context& _context, const GlyphInfo& _info) override
    {
        if (_context.SelectionFirst <= _info.Index && _info.Index <= _context.SelectionLast)
        {
            const float left = static_cast<float>(OnScreen(_context.Box->X, _info.X));
            const float advance = static_cast<float>(_info.Glyph->Advance);
            // Neighbours share one rectangle, so kerning and gaps between them are covered too.
            // Opened at 10 with advance 8, it grows to 19 + 7 - 10 = 16 when a glyph at 19 with
            // advance 7 follows.
            if (m_Open)
                m_Rect.Width = left + advance - m_Rect.X;
            else
            {
                m_Rect = Rect<float>(left, static_cast<float>(OnScreen(_context.Box->Y, _info.Y)), advance,
                                     _context.CellHeight);
                m_Open = true;
            }
        }
        else
            Flush(_context);
        return true;
    }
    void End(const Context& _context) override { Flush(_context); }

private:
    void Flush(const Context& _context)
    {
        if (!m_Open)
            return;
        if (Renderer != nullptr)
            Renderer->RenderFilledPoly4(misc::Poly4FromRect(m_Rect), *_context.SelectionColor);
        m_Open = false;
    }

    bool m_Open = false;
    Rect<float> m_Rect;
};

// ---- Measuring modules ----

class CTextRender::WalkModuleCharPosCalculator : public WalkModule
{
public:
    Rect<int>* Result = nullptr;                // the caller's
    int32_t Target = 0;

    // Each glyph overwrites the result until one at or past Target stops the walk. So a character
    // without a glyph reports the place of the next one that has a glyph, or of the last one
    // visited when none follows.
    bool Glyph(const Context& _context, const GlyphInfo& _info) override
    {
        *Result = Rect<int>(OnScreenPixel(_context.Box->X, _info.X), OnScreenPixel(_context.Box->Y, _info.Y),
                            _info.Glyph->Advance,
                            _context.Font->PixHeight);
        return _info.Index < Target;
    }
};

class CTextRender::WalkModuleHitTester : public WalkModule
{
public:
    // Also the reach of an inexact hit: a glyph whose middle is 1000000 pixels or more away is not
    // taken. HitTest sets it again before a walk.
    int32_t BestDistance = 1000000;
    bool Exact = false;
    bool* LeftHalf = nullptr;                   // the caller's
    bool* UpperHalf = nullptr;
    int32_t* Index = nullptr;
    // Measured from the box's corner, not from the screen's: it is compared with glyph positions
    // to which Box has not been added.
    Vector<int> Point;

    bool Glyph(const Context& _context, const GlyphInfo& _info) override
    {
        const int32_t advance = _info.Glyph->Advance;
        // Both edges count, so a point on a border shared by two lines matches both, and a direct
        // hit goes to the upper one, which the walk reaches first.
        const bool on_line = static_cast<float>(_info.Y) <= static_cast<float>(Point.Y) &&
                             static_cast<float>(Point.Y) <= static_cast<float>(_info.Y) + _context.CellHeight;
        const bool on_glyph = _info.X <= Point.X && int64_t(Point.X) <= int64_t(_info.X) + advance;
        if (!on_line)
            return true;
        if (on_glyph)
        {
            Store(_context, _info);
            return false;
        }
        if (Exact)
            return true;
        // Distance to the glyph's middle: for X 100, advance 10 and a point at 120 it is 15. The
        // strict comparison below keeps the earlier glyph on a tie.
        const int64_t distance = std::llabs(int64_t(Point.X) - (int64_t(_info.X) + advance / 2));
        if (distance < BestDistance)
        {
            Store(_context, _info);
            BestDistance = static_cast<int32_t>(distance);
        }
        return true;
    }

private:
    void Store(const Context& _context, const GlyphInfo& _info)
    {
        *LeftHalf = int64_t(Point.X) < int64_t(_info.X) + _info.Glyph->Advance / 2;
        *UpperHalf = static_cast<float>(Point.Y) < static_cast<float>(_info.Y) + _context.CellHeight / 2.0f;
        *Index = _info.Index;
    }
};

class CTextRender::WalkModuleTextSizeCalculator : public WalkModule
{
public:
    Vector<int>* Size = nullptr;                // the caller's

    bool LineStart(const Context& _context, uint32_t, int32_t _y, int32_t, int32_t _width) override
    {
        Size->X = std::max(Size->X, _width);
        Size->Y = std::max(Size->Y, misc::TruncateToInteger<int>(static_cast<float>(_y) + _context.CellHeight));
        return true;
    }
};

class CTextRender::WalkModuleUnderlineRender : public WalkModule
{
public:
    CRenderer* Renderer = nullptr;              // not owned; set per call

    bool LineStart(const Context& _context, uint32_t, int32_t _y, int32_t _x, int32_t _width) override
    {
        if (Renderer == nullptr)
            return true;
        const float left = static_cast<float>(OnScreen(_context.Box->X, _x));
        const float y = static_cast<float>(
            OnScreen(_context.Box->Y, int64_t(_y) + _context.Font->Baseline + UnderlineDropPx));
        Renderer->RenderLine(Vector<float>(left, y), Vector<float>(left + static_cast<float>(_width), y),
                             *_context.TextColor);
        return true;
    }
};

// ---- Recording a walk into a layout ----

class CTextRender::WalkModuleRecorder : public WalkModule
{
public:
    CTextLayout* Layout = nullptr;              // the caller's

    // Notes the line before its measures are known; LineStart fills in X and Width. FirstRun is
    // the count of runs so far, which is also where the previous line's runs end.
    bool BeginLine(const Context&, uint32_t _line, int32_t _y) override
    {
        Layout->m_Lines.push_back(
            CTextLayout::Line{_line, _y, 0, 0, static_cast<uint32_t>(Layout->m_Runs.size()), Area()});
        return true;
    }
    bool LineStart(const Context& _context, uint32_t, int32_t _y, int32_t _x, int32_t _width) override
    {
        CTextLayout::Line& line = Layout->m_Lines.back();
        line.X = _x;
        line.Width = _width;
        line.Covered.Add(LineArea(_context, _y, _x, _width));
        return true;
    }
    bool Glyph(const Context& _context, const GlyphInfo& _info) override
    {
        const Area area = GlyphArea(_context, _info);
        CTextLayout::Line& line = Layout->m_Lines.back();
        line.Covered.Add(area);
        std::vector<CTextLayout::Run>& runs = Layout->m_Runs;
        const uint32_t index = static_cast<uint32_t>(_info.Index);
        // A run ends at a line's end or when it spans RunLength characters. Its X is the place of
        // its first glyph with kerning applied, so Replay can start there without walking the
        // characters before it.
        if (runs.size() == line.FirstRun || index - runs.back().First >= CTextLayout::RunLength)
            runs.push_back(CTextLayout::Run{index, index + 1, _info.X, area});
        else
        {
            runs.back().End = index + 1;
            runs.back().Covered.Add(area);
        }
        return true;
    }
    void End(const Context&) override
    {
        AddBlocks(Layout->m_Lines, CTextLayout::BlockLength, Layout->m_LineBlocks);
        AddBlocks(Layout->m_Runs, CTextLayout::BlockLength, Layout->m_RunBlocks);
    }
};

// ---- Layouts ----

void CTextLayout::Area::Add(const Area& _other)
{
    if (_other.IsEmpty())
        return;
    Left = std::min(Left, _other.Left);
    Top = std::min(Top, _other.Top);
    Right = std::max(Right, _other.Right);
    Bottom = std::max(Bottom, _other.Bottom);
}

bool CTextLayout::Matches(const CFont* _font, const wchar_t* _text, const Rect<int>& _box, uint32_t _flags) const
{
    return Matches(_font, _box, _flags) && HoldsText(_text);
}

// Compares the box by size alone, because the recorded positions count from its corner: a moved
// box can reuse the layout. BuildStamp catches a font rebuilt at the same address, whose glyph
// measures may differ.
bool CTextLayout::Matches(const CFont* _font, const Rect<int>& _box, uint32_t _flags) const
{
    return m_Font != nullptr && m_Font == _font && m_FontBuild == _font->BuildStamp && m_Flags == _flags &&
           m_BoxSize.X == _box.Width && m_BoxSize.Y == _box.Height;
}

bool CTextLayout::HoldsText(const wchar_t* _text) const
{
    // The comparison runs to the terminator of _text, so a layout made from just the first part of
    // a longer string does not match that string.
    return m_Font != nullptr && _text != nullptr && m_Text == _text;
}

void CTextLayout::Clear()
{
    // A null font marks the layout as unfilled, and both Matches and HoldsText then say no.
    m_Font = nullptr;
    m_Text.clear();
    m_Lines.clear();
    m_Runs.clear();
    m_LineBlocks.clear();
    m_RunBlocks.clear();
}

// ---- The text renderer ----

CTextRender::CTextRender()
    : m_Context(std::make_unique<Context>()),
      m_NormalRender(std::make_unique<WalkModuleNormalRender>()),
      m_SelectionRender(std::make_unique<WalkModuleSelectionRender>()),
      m_CharPos(std::make_unique<WalkModuleCharPosCalculator>()),
      m_HitTester(std::make_unique<WalkModuleHitTester>()),
      m_TextSize(std::make_unique<WalkModuleTextSizeCalculator>()),
      m_UnderlineRender(std::make_unique<WalkModuleUnderlineRender>()),
      m_Recorder(std::make_unique<WalkModuleRecorder>())
{
}

// Defined here because the module classes are complete in this place, which the unique_ptr members
// need to delete them.
CTextRender::~CTextRender() = default;

// Must come before Activate and ActivateDrawing, since it resets the context and the module list.
// On false the context is still the last call's, so the caller has to stop.
bool CTextRender::Prepare(const CFont* _font, const wchar_t* _text, const Rect<int>& _box, uint32_t _flags,
                          uint32_t _length)
{
    if (_text == nullptr)
    {
        GetLog().LogString(CLogClient::Error, L"CTextRender::RenderText - invalid string pointer");
        return false;
    }
    // Without a font there is nothing to lay out with; such a call is refused like a null text.
    if (_font == nullptr)
    {
        GetLog().LogString(CLogClient::Error, L"CTextRender::RenderText - invalid font pointer");
        return false;
    }
    uint32_t flags = _flags;
    // Measuring has no use for alignment, so these flags are dropped before the checks and cannot
    // fail them.
    if (flags & TextMeasuring)
        flags &= ~(HorizontalFlags | VerticalFlags);
    const uint32_t horizontal = CountBits(flags & HorizontalFlags);
    if (horizontal > 1)
    {
        GetLog().LogString(CLogClient::Warning, L"Invalid horizontal text alignment");
        return false;
    }
    if (horizontal == 0)
        flags |= TextLeft;
    const uint32_t vertical = CountBits(flags & VerticalFlags);
    if (vertical > 1)
    {
        GetLog().LogString(CLogClient::Warning, L"Invalid vertical text alignment");
        return false;
    }
    if (vertical == 0)
        flags |= TextTop;
    if ((flags & TextWordWrap) && (flags & (TextWrapOptionA | TextWrapOptionB)))
    {
        GetLog().LogString(CLogClient::Warning, L"Invalid text wrapping flags");
        return false;
    }
    // Measuring also turns word wrap off, so that the size is that of the text broken at its line
    // breaks alone. This follows the check above, which would refuse TextWordWrap together with
    // TextWrapOptionA.
    if (flags & TextMeasuring)
        flags = (flags | TextWrapOptionA) & ~TextWordWrap;

    Context& context = *m_Context;
    context = Context();
    context.Font = _font;
    context.Text = _text;
    // A length of 0 stands for everything up to the terminator, so the text must then be
    // null-terminated; with another length it need not be.
    context.Length = _length != 0 ? _length : static_cast<uint32_t>(std::wcslen(_text));
    context.Box = &_box;
    context.Flags = flags;
    context.CellHeight = static_cast<float>(int64_t(_font->PixHeight) + _font->CellMargins.Width +
                                            _font->CellMargins.Height);
    m_ActiveCount = 0;
    return true;
}

// Width of a part of a line, summed as MeasureLine does it, with the first character kerned as at
// a line start. It serves a wrapped line, whose width must leave out the characters that move to
// the next one.
int32_t CTextRender::MeasureRange(uint32_t _start, uint32_t _end) const
{
    const Context& context = *m_Context;
    int32_t width = 0;
    wchar_t previous = 0;
    for (uint32_t i = _start; i < _end; ++i)
    {
        const wchar_t character = context.Text[i];
        if (const CFont::Glyph* glyph = context.Font->GetGlyph(character); glyph != nullptr && character != L'\n')
            width = ClampOffset(width + StepOf(*glyph, KerningAfter(*glyph, previous), *context.Font));
        previous = character;
    }
    return width;
}

// Finds where the line from _start ends. End is the index after its last character, a line break
// included, and Last says that the text stops there. Text closing with a line break gives Last as
// false, which makes Walk count the empty line after it.
CTextRender::Line CTextRender::MeasureLine(uint32_t _start) const
{
    const Context& context = *m_Context;
    const bool word_wrap = (context.Flags & TextWordWrap) != 0;
    int32_t width = 0;
    wchar_t previous = 0;
    for (uint32_t i = _start;; ++i)
    {
        if (i >= context.Length)
            return Line{i, width, true};
        const wchar_t character = context.Text[i];
        if (character == L'\n')
            return Line{i + 1, width, false};
        if (const CFont::Glyph* glyph = context.Font->GetGlyph(character); glyph != nullptr)
        {
            width = ClampOffset(width + StepOf(*glyph, KerningAfter(*glyph, previous), *context.Font));
            // Reaching the box's width is enough to wrap, so a line exactly as wide as the box
            // breaks too.
            if (word_wrap && width >= context.Box->Width)
            {
                // Break before the last word that began on this line, or inside a word that
                // fills the line alone, after the character that overflowed.
                uint32_t white = i + 1;
                // Stops short of _start, so white space at the start of a line is no break point.
                // In "ab cd" overflowing at index 4, white is 2: the line ends at 3 and is as wide
                // as "ab".
                for (uint32_t j = i; j > _start; --j)
                    if (std::iswspace(static_cast<wint_t>(context.Text[j])))
                    {
                        white = j;
                        break;
                    }
                // The line takes at least one character, so the walk advances even when the box
                // has no width.
                if (white == i + 1)
                    return Line{i + 1, MeasureRange(_start, i + 1), i + 1 >= context.Length};
                // The white space stays on this line but takes no width.
                return Line{white + 1, MeasureRange(_start, white), white + 1 >= context.Length};
            }
        }
        previous = character;
    }
}

void CTextRender::Activate(WalkModule* _module)
{
    if (m_ActiveCount < MaxActiveModules)
        m_Active[m_ActiveCount++] = _module;
}

// Steps through the characters and hands those with a glyph to _visit, stopping with false when it
// refuses one. _x is where the first character stands; _kerned says that its kerning is already in
// _x, as in a recorded run.
template <class Visit>
bool CTextRender::WalkGlyphs(uint32_t _first, uint32_t _end, int32_t _y, int32_t _x, wchar_t _previous, bool _kerned,
                             const Visit& _visit) const
{
    const Context& context = *m_Context;
    const CFont& font = *context.Font;
    int32_t x = _x;
    wchar_t previous = _previous;
    for (uint32_t i = _first; i < _end; ++i)
    {
        const wchar_t character = context.Text[i];
        if (const CFont::Glyph* glyph = font.GetGlyph(character); glyph != nullptr)
        {
            // A line break is visited when the font has a glyph for it, but neither kerning nor
            // step moves x. Otherwise kerning comes before the visit and the step after: x 10 with
            // kerning -1 is visited at 9, and advance 8 with gap 1 leads to 18.
            if (character != L'\n' && !(_kerned && i == _first))
                x = ClampOffset(int64_t(x) + KerningAfter(*glyph, previous));
            if (!_visit(GlyphInfo{character, static_cast<int32_t>(i), x, _y, glyph}))
                return false;
            if (character != L'\n')
                x = ClampOffset(x + StepOf(*glyph, 0, font));
        }
        previous = character;
    }
    return true;
}

void CTextRender::Walk()
{
    ++m_LayoutCount;
    const Context& context = *m_Context;
    const CFont& font = *context.Font;
    const int32_t line_advance = ClampOffset(int64_t(font.PixHeight) + font.LineSpacing);
    int32_t y = 0;
    uint32_t line_index = 0;

    auto end_walk = [&] {
        for (uint32_t m = 0; m < m_ActiveCount; ++m)
            m_Active[m]->End(context);
    };

    for (uint32_t m = 0; m < m_ActiveCount; ++m)
        if (!m_Active[m]->Begin(context))
            return end_walk();

    // Centred and bottom-aligned text needs the number of lines before the first is placed, so its
    // lines are measured twice; text at the top skips this.
    if (context.Flags & (TextCenterV | TextBottom))
    {
        // A text that ends with a line break counts the empty line after it.
        int32_t count = 0;
        for (uint32_t start = 0;; )
        {
            const Line line = MeasureLine(start);
            ++count;
            if (line.Last)
                break;
            start = line.End;
        }
        // Three lines of 20 in a box 100 high leave 40: centred text starts at 20, bottom-aligned
        // text at 40. A block taller than the box starts at the top.
        const int64_t block_height = int64_t(line_advance) * count;
        const int64_t offset = (context.Flags & TextCenterV) ? (context.Box->Height - block_height) / 2
                                                             : context.Box->Height - block_height;
        if (offset > 0)
            y = ClampOffset(y + offset);
    }

    for (uint32_t start = 0;; )
    {
        for (uint32_t m = 0; m < m_ActiveCount; ++m)
            if (!m_Active[m]->BeginLine(context, line_index, y))
                return end_walk();

        const Line line = MeasureLine(start);
        int64_t free_width = 0;
        if (context.Flags & TextCenterH)
            free_width = (int64_t(context.Box->Width) - line.Width) / 2;
        else if (context.Flags & TextRight)
            free_width = int64_t(context.Box->Width) - line.Width;
        int32_t x = ClampOffset(std::max<int64_t>(free_width, 0));

        for (uint32_t m = 0; m < m_ActiveCount; ++m)
            if (!m_Active[m]->LineStart(context, line_index, y, x, line.Width))
                return end_walk();

        const auto visit = [&](const GlyphInfo& _info) {
            for (uint32_t m = 0; m < m_ActiveCount; ++m)
                if (!m_Active[m]->Glyph(context, _info))
                    return false;
            return true;
        };
        if (!WalkGlyphs(start, line.End, y, x, 0, false, visit))
            return end_walk();

        y = ClampOffset(int64_t(y) + line_advance);
        ++line_index;
        // Tested after the line is handed out, so an empty text still gets one line and
        // CalcTextSize gives it a height.
        if (line.End >= context.Length)
            break;
        start = line.End;
    }
    end_walk();
}

// Puts the colours and selection into the prepared context and activates the drawing modules. The
// colours are kept by address and have to live until the walk is over.
void CTextRender::ActivateDrawing(CRenderer* _renderer, CRenderState* _state, const Color& _text_color,
                                  const Color& _line_background_color, const Color& _selected_text_color,
                                  const Color& _selection_color, int32_t _selection_first, int32_t _selection_last)
{
    Context& context = *m_Context;
    context.TextColor = &_text_color;
    context.LineBackgroundColor = &_line_background_color;
    context.SelectedTextColor = &_selected_text_color;
    context.SelectionColor = &_selection_color;
    context.SelectionFirst = _selection_first;
    context.SelectionLast = _selection_last;

    // Activated before the glyph module, so that at the end of the walk the last selection
    // rectangle is handed over ahead of the glyphs and lies behind them.
    if (_selection_color.ToARGB() != 0)
    {
        m_SelectionRender->Renderer = _renderer;
        Activate(m_SelectionRender.get());
    }
    m_NormalRender->Renderer = _renderer;
    m_NormalRender->State = _state;
    Activate(m_NormalRender.get());
    if (context.Flags & TextUnderline)
    {
        m_UnderlineRender->Renderer = _renderer;
        Activate(m_UnderlineRender.get());
    }
}

// Sends the recorded lines and runs to the active modules in Walk's order of calls, without
// measuring. It tests blocks, then lines or runs, then glyphs against the visible areas, so a long
// text costs little where it is out of sight.
void CTextRender::Replay(const CTextLayout& _layout, const Area& _lines, const Area& _glyphs)
{
    const Context& context = *m_Context;
    auto end_walk = [&] {
        for (uint32_t m = 0; m < m_ActiveCount; ++m)
            m_Active[m]->End(context);
    };
    const auto visit = [&](const GlyphInfo& _info) {
        if (!GlyphArea(context, _info).Meets(_glyphs))
            return true;
        for (uint32_t m = 0; m < m_ActiveCount; ++m)
            if (!m_Active[m]->Glyph(context, _info))
                return false;
        return true;
    };
    for (uint32_t m = 0; m < m_ActiveCount; ++m)
        if (!m_Active[m]->Begin(context))
            return end_walk();
    constexpr size_t Block = CTextLayout::BlockLength;
    const std::vector<CTextLayout::Line>& lines = _layout.m_Lines;
    const std::vector<CTextLayout::Run>& runs = _layout.m_Runs;
    for (size_t l = 0; l < lines.size(); ++l)
    {
        if (l % Block == 0 && !_layout.m_LineBlocks[l / Block].Meets(_lines))
        {
            // Skips to the block's last line and leaves the final step to the loop: with blocks of
            // 4, 4 becomes 7 and then 8.
            l += Block - 1;
            continue;
        }
        const CTextLayout::Line& line = lines[l];
        if (!line.Covered.Meets(_lines))
            continue;
        for (uint32_t m = 0; m < m_ActiveCount; ++m)
            if (!m_Active[m]->BeginLine(context, line.Index, line.Y))
                return end_walk();
        for (uint32_t m = 0; m < m_ActiveCount; ++m)
            if (!m_Active[m]->LineStart(context, line.Index, line.Y, line.X, line.Width))
                return end_walk();
        const size_t runs_end = l + 1 < lines.size() ? lines[l + 1].FirstRun : runs.size();
        for (size_t r = line.FirstRun; r < runs_end; ++r)
        {
            if (r % Block == 0 && !_layout.m_RunBlocks[r / Block].Meets(_glyphs))
            {
                r += Block - 1;
                continue;
            }
            const CTextLayout::Run& run = runs[r];
            if (run.Covered.Meets(_glyphs) && !WalkGlyphs(run.First, run.End, line.Y, run.X, 0, true, visit))
                return end_walk();
        }
    }
    end_walk();
}

bool CTextRender::RenderText(CRenderer* _renderer, CRenderState* _state, const CFont* _font, const wchar_t* _text,
                             const Rect<int>& _box, uint32_t _flags, uint32_t _length, const Color& _text_color,
                             const Color& _line_background_color, const Color& _selected_text_color,
                             const Color& _selection_color, int32_t _selection_first, int32_t _selection_last)
{
    if (!Prepare(_font, _text, _box, _flags, _length))
        return false;
    ActivateDrawing(_renderer, _state, _text_color, _line_background_color, _selected_text_color, _selection_color,
                    _selection_first, _selection_last);
    Walk();
    return true;
}

bool CTextRender::Lay(const CFont* _font, const wchar_t* _text, const Rect<int>& _box, uint32_t _flags,
                      uint32_t _length, CTextLayout& _layout)
{
    // Cleared first, so a refused call leaves an empty layout and not the old one.
    _layout.Clear();
    if (!Prepare(_font, _text, _box, _flags, _length))
        return false;
    // Copied with the resolved length, so the layout does not depend on the caller's string.
    _layout.m_Text.assign(_text, m_Context->Length);
    _layout.m_BoxSize = Vector<int>(_box.Width, _box.Height);
    // Stored as passed, not as Prepare changed them: Matches compares them with a caller's flags,
    // and RenderLayout sends them through Prepare again.
    _layout.m_Flags = _flags;
    m_Recorder->Layout = &_layout;
    Activate(m_Recorder.get());
    Walk();
    // Set after the walk, so the layout matches no request before it is complete.
    _layout.m_Font = _font;
    _layout.m_FontBuild = _font->BuildStamp;
    return true;
}

bool CTextRender::RenderLayout(CRenderer* _renderer, CRenderState* _state, const CTextLayout& _layout,
                               const Rect<int>& _box, const Color& _text_color, const Color& _line_background_color,
                               const Color& _selected_text_color, const Color& _selection_color,
                               int32_t _selection_first, int32_t _selection_last)
{
    if (_layout.IsEmpty() ||
        !Prepare(_layout.m_Font, _layout.m_Text.c_str(), _box, _layout.m_Flags,
                 static_cast<uint32_t>(_layout.m_Text.size())))
        return false;
    ActivateDrawing(_renderer, _state, _text_color, _line_background_color, _selected_text_color, _selection_color,
                    _selection_first, _selection_last);
    Area lines;
    Area glyphs;
    ShownAreas(_renderer, _state, _box, lines, glyphs);
    Replay(_layout, lines, glyphs);
    return true;
}

bool CTextRender::GetCharPos(const CFont* _font, const wchar_t* _text, const Rect<int>& _box, uint32_t _flags,
                             uint32_t _length, int32_t _index, Rect<int>& _result)
{
    if (!Prepare(_font, _text, _box, _flags, _length))
        return false;
    // An empty text has no glyph to report, so the caller gets the box's corner with no size.
    if (m_Context->Length == 0)
    {
        _result = Rect<int>(_box.X, _box.Y, 0, 0);
        return true;
    }
    if (_index < 0 || static_cast<uint32_t>(_index) >= m_Context->Length)
        return false;
    _result = Rect<int>();
    m_CharPos->Result = &_result;
    m_CharPos->Target = _index;
    Activate(m_CharPos.get());
    Walk();
    // The result was cleared before the walk, so all zeros means that no glyph was visited.
    return _result.X != 0 || _result.Y != 0 || _result.Width != 0 || _result.Height != 0;
}

bool CTextRender::HitTest(const CFont* _font, const wchar_t* _text, const Rect<int>& _box, uint32_t _flags,
                          uint32_t _length, const Vector<int>& _point, bool _exact, int32_t& _index, bool& _left_half,
                          bool& _upper_half)
{
    if (!Prepare(_font, _text, _box, _flags, _length))
        return false;
    // Stays -1 when no glyph qualifies; the method still returns true then and leaves the half
    // flags untouched, so callers must look at the index first.
    _index = -1;
    m_HitTester->BestDistance = 1000000;
    m_HitTester->Exact = _exact;
    m_HitTester->Point = _point;
    m_HitTester->Index = &_index;
    m_HitTester->LeftHalf = &_left_half;
    m_HitTester->UpperHalf = &_upper_half;
    Activate(m_HitTester.get());
    Walk();
    return true;
}

bool CTextRender::CalcTextSize(const CFont* _font, const wchar_t* _text, const Rect<int>& _box, uint32_t _flags,
                               uint32_t _length, Vector<int>& _size)
{
    // The flag is added for the caller, so alignment and word wrap in _flags do not change the
    // size.
    if (!Prepare(_font, _text, _box, _flags | TextMeasuring, _length))
        return false;
    _size = Vector<int>(0, 0);
    m_TextSize->Size = &_size;
    Activate(m_TextSize.get());
    Walk();
    return true;
}

}  // namespace oxel::graphics
