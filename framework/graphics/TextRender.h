// The text renderer: lays a wide string out with a bitmap font inside a box and walks the
// result glyph by glyph; walk modules draw, select, underline, locate, hit-test and measure.
#pragma once

#include "framework/graphics/Font.h"
#include "framework/misc/Color.h"
#include "framework/misc/Rect.h"
#include "framework/misc/Vector.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace oxel::graphics {

class CRenderer;
class CRenderState;

// Layout flags.
constexpr uint32_t TextMeasuring = 0x1;         // left, top, no word wrap
constexpr uint32_t TextWrapOptionA = 0x2;       // excludes word wrap, nothing else
constexpr uint32_t TextWrapOptionB = 0x4;       // excludes word wrap, nothing else
constexpr uint32_t TextWordWrap = 0x8;
constexpr uint32_t TextLeft = 0x20;
constexpr uint32_t TextCenterH = 0x40;
constexpr uint32_t TextRight = 0x80;
constexpr uint32_t TextTop = 0x100;
constexpr uint32_t TextCenterV = 0x200;
constexpr uint32_t TextBottom = 0x400;
constexpr uint32_t TextUnderline = 0x800;

// A text laid out once, kept with what it was laid out from: the font object and its build,
// the text, the box's size and the flags. It keeps its lines and, for each run of a few
// characters of a line, where the run's first glyph stands and what its glyphs cover, so that a
// draw walks again only the runs that can show: a long text costs its layout once, and each draw
// what reaches the target. Its storage is reused by the next layout.
class CTextLayout
{
public:
    // Whether it holds a layout of this text with this font, box size and flags.
    bool Matches(const CFont* _font, const wchar_t* _text, const misc::Rect<int>& _box, uint32_t _flags) const;
    // The same but for the text, for a caller that knows it is the text laid out (a text may be
    // long: comparing it costs its length).
    bool Matches(const CFont* _font, const misc::Rect<int>& _box, uint32_t _flags) const;
    bool HoldsText(const wchar_t* _text) const;
    // Forgets the layout (keeps the storage).
    void Clear();
    bool IsEmpty() const { return m_Font == nullptr; }

    // Pixels relative to the box, edges included; empty while Left > Right or Top > Bottom.
    struct Area
    {
        int32_t Left = INT32_MAX;
        int32_t Top = INT32_MAX;
        int32_t Right = INT32_MIN;
        int32_t Bottom = INT32_MIN;

        bool IsEmpty() const { return Left > Right || Top > Bottom; }
        bool Meets(const Area& _other) const
        {
            return !IsEmpty() && !_other.IsEmpty() && Left <= _other.Right && _other.Left <= Right &&
                   Top <= _other.Bottom && _other.Top <= Bottom;
        }
        void Add(const Area& _other);
    };

private:
    friend class CTextRender;

    static constexpr uint32_t RunLength = 32;   // characters of a run at most
    static constexpr uint32_t BlockLength = 64; // lines or runs whose areas are kept together

    struct Line
    {
        uint32_t Index;
        int32_t Y;
        int32_t X;
        int32_t Width;
        uint32_t FirstRun;                      // into m_Runs
        Area Covered;                           // its background, underline and glyphs
    };
    // Glyphs of the characters [First, End) of one line.
    struct Run
    {
        uint32_t First;
        uint32_t End;
        int32_t X;                              // the first glyph's, kerning included
        Area Covered;
    };

    const CFont* m_Font = nullptr;              // not owned; null while empty
    uint64_t m_FontBuild = 0;
    std::wstring m_Text;
    misc::Vector<int> m_BoxSize;
    uint32_t m_Flags = 0;                       // as given
    std::vector<Line> m_Lines;
    std::vector<Run> m_Runs;
    std::vector<Area> m_LineBlocks;             // each BlockLength lines' areas together
    std::vector<Area> m_RunBlocks;              // each BlockLength runs' areas together
};

// Main thread only: every call overwrites the one layout context, so calls must not overlap.
class CTextRender
{
public:
    // What one call lays out; the pointers are the caller's and live for the call.
    struct Context
    {
        const CFont* Font = nullptr;
        const wchar_t* Text = nullptr;          // first character
        uint32_t Length = 0;                    // characters
        const misc::Rect<int>* Box = nullptr;   // the layout box
        uint32_t Flags = 0;                     // normalised
        const Color* TextColor = nullptr;       // also the underline's
        const Color* LineBackgroundColor = nullptr;  // filled behind each line unless its packed value is 0
        const Color* SelectedTextColor = nullptr;
        const Color* SelectionColor = nullptr;  // filled behind the selected characters
        int32_t SelectionFirst = -1;            // -1: nothing selected
        int32_t SelectionLast = -1;             // inclusive
        float CellHeight = 0.0f;                // PixHeight plus the top and bottom cell margins
    };

    // One glyph of the walk; x and y are relative to the box, y is the line's top.
    struct GlyphInfo
    {
        wchar_t Character;
        int32_t Index;
        int32_t X;
        int32_t Y;
        const CFont::Glyph* Glyph;
    };

    // A walk's callbacks; returning false ends the walk at once (End still runs).
    class WalkModule
    {
    public:
        virtual ~WalkModule() = default;
        virtual bool Begin(const Context& _context);
        virtual bool BeginLine(const Context& _context, uint32_t _line, int32_t _y);
        virtual bool LineStart(const Context& _context, uint32_t _line, int32_t _y, int32_t _x, int32_t _width);
        virtual bool Glyph(const Context& _context, const GlyphInfo& _info);
        virtual void End(const Context& _context);
    };

    CTextRender();
    ~CTextRender();
    CTextRender(const CTextRender&) = delete;
    CTextRender& operator=(const CTextRender&) = delete;

    // A length of 0 means up to the terminating NUL. Every call checks its flags first and
    // returns false, with a report, for a null text or conflicting flags.
    bool RenderText(CRenderer* _renderer, CRenderState* _state, const CFont* _font, const wchar_t* _text,
                    const misc::Rect<int>& _box, uint32_t _flags, uint32_t _length, const Color& _text_color,
                    const Color& _line_background_color, const Color& _selected_text_color,
                    const Color& _selection_color, int32_t _selection_first, int32_t _selection_last);
    // The rectangle of the character at the index; false past the text.
    bool GetCharPos(const CFont* _font, const wchar_t* _text, const misc::Rect<int>& _box, uint32_t _flags,
                    uint32_t _length, int32_t _index, misc::Rect<int>& _result);
    // The character at a point relative to the box's top-left; _index is -1 when none is.
    bool HitTest(const CFont* _font, const wchar_t* _text, const misc::Rect<int>& _box, uint32_t _flags,
                 uint32_t _length, const misc::Vector<int>& _point, bool _exact, int32_t& _index,
                 bool& _left_half, bool& _upper_half);
    // The size of the text laid out left and top without word wrap.
    bool CalcTextSize(const CFont* _font, const wchar_t* _text, const misc::Rect<int>& _box, uint32_t _flags,
                      uint32_t _length, misc::Vector<int>& _size);

    // Lays the text out into the layout, which then draws as RenderText would have drawn it;
    // false, with RenderText's report, when refused (the layout is left empty).
    bool Lay(const CFont* _font, const wchar_t* _text, const misc::Rect<int>& _box, uint32_t _flags,
             uint32_t _length, CTextLayout& _layout);
    // Draws a layout at the box's position without laying it out again; the box should have
    // the size the layout was laid out in, and the font must be the one it was laid out with.
    // Glyphs and lines that reach no pixel of the renderer's target (nor, for glyphs, of the
    // clip) are left out.
    bool RenderLayout(CRenderer* _renderer, CRenderState* _state, const CTextLayout& _layout,
                      const misc::Rect<int>& _box, const Color& _text_color, const Color& _line_background_color,
                      const Color& _selected_text_color, const Color& _selection_color, int32_t _selection_first,
                      int32_t _selection_last);
    // How many times a text was laid out (every call but RenderLayout lays one out).
    uint64_t GetLayoutCount() const { return m_LayoutCount; }

    class WalkModuleNormalRender;
    class WalkModuleSelectionRender;
    class WalkModuleCharPosCalculator;
    class WalkModuleHitTester;
    class WalkModuleTextSizeCalculator;
    class WalkModuleUnderlineRender;
    class WalkModuleRecorder;

private:
    static constexpr uint32_t MaxActiveModules = 8;

    // One measured line: where the next one starts and how wide this one is.
    struct Line
    {
        uint32_t End;                           // one past the line's last character
        int32_t Width;                          // without a white space the line was broken at
        bool Last;                              // the text ends in this line
    };

    // Checks and normalises the call into the context; false, with a report, when refused.
    bool Prepare(const CFont* _font, const wchar_t* _text, const misc::Rect<int>& _box, uint32_t _flags,
                 uint32_t _length);
    Line MeasureLine(uint32_t _start) const;
    int32_t MeasureRange(uint32_t _start, uint32_t _end) const;
    void Activate(WalkModule* _module);
    // Activates the drawing modules for the prepared context.
    void ActivateDrawing(CRenderer* _renderer, CRenderState* _state, const Color& _text_color,
                         const Color& _line_background_color, const Color& _selected_text_color,
                         const Color& _selection_color, int32_t _selection_first, int32_t _selection_last);
    void Walk();
    // Calls _visit with each glyph of the characters [_first, _end) of one line, the pen at _x
    // after the character _previous (or, _kerned, at the first glyph with its kerning); false
    // when _visit ended the walk.
    template <class Visit>
    bool WalkGlyphs(uint32_t _first, uint32_t _end, int32_t _y, int32_t _x, wchar_t _previous, bool _kerned,
                    const Visit& _visit) const;
    // Runs the active modules over a recorded walk, leaving out the lines that do not meet
    // _lines and the glyphs that do not meet _glyphs.
    void Replay(const CTextLayout& _layout, const CTextLayout::Area& _lines, const CTextLayout::Area& _glyphs);

    std::unique_ptr<Context> m_Context;
    std::unique_ptr<WalkModuleNormalRender> m_NormalRender;
    std::unique_ptr<WalkModuleSelectionRender> m_SelectionRender;
    std::unique_ptr<WalkModuleCharPosCalculator> m_CharPos;
    std::unique_ptr<WalkModuleHitTester> m_HitTester;
    std::unique_ptr<WalkModuleTextSizeCalculator> m_TextSize;
    std::unique_ptr<WalkModuleUnderlineRender> m_UnderlineRender;
    std::unique_ptr<WalkModuleRecorder> m_Recorder;
    WalkModule* m_Active[MaxActiveModules] = {};
    uint32_t m_ActiveCount = 0;
    uint64_t m_LayoutCount = 0;
};

}  // namespace oxel::graphics
