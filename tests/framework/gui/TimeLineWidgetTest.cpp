// The time line, its bars, key points, spans and scale, loaded into the application's window and
// driven by injected presses and drags. The time line stands at (100, 100), 800 by 300; its
// labels are 80 wide and its scale 30 high, frame 0 lies 20 pixels into the scale and a frame is
// 5 pixels wide, so frame f is at window x 200 + 5f. Bars are 24 high from window y 130.
#include "framework/gui/TimeLineWidget.h"

#include "framework/core/Settings.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/dx/DX.h"
#include "framework/gui/LabelWidget.h"
#include "framework/gui/ScrollWidget.h"
#include "framework/gui/ThumbWidget.h"
#include "framework/gui/WidgetFactory.h"
#include "platform/win32/Automation.h"
#include "tests/support/GuiFixture.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/RecordingDX.h"
#include "tests/support/TimeLineWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace oxel::gui {
namespace {

using CBar = CTimeLineWidget::CAnimationBarWidget;
using CKeyPoint = CTimeLineWidget::CKeyPointWidget;
using CSpan = CTimeLineWidget::CAnimationWidget;

constexpr int RowHeight = 24;
constexpr uint32_t Control = platform::InjectedControl;
constexpr uint32_t Alt = platform::InjectedAlt;
constexpr uint32_t LineList = 2;

// 200 is the time line's left edge at 100, plus the 80 of the labels and the 20 before frame 0;
// frame 15 is thus at 275. It holds only while the content is not scrolled sideways.
int FrameX(int _frame) { return 200 + 5 * _frame; }
// The 10 puts the point inside the 24 pixel bar instead of on its top edge: row 0 gives 140, row 3
// gives 212.
int RowY(int _row) { return 130 + _row * RowHeight + 10; }

// The frames come in the bar's own order and are not sorted here, so comparing the result with a
// list checks the order as well as the contents.
std::vector<int32_t> Frames(const CBar& _bar)
{
    std::vector<int32_t> frames;
    for (auto it = _bar.GetKeyPoints(); !it.IsEnd(); it.Next())
        frames.push_back(it.Get()->GetFrame());
    return frames;
}

// Each pair is read from the key points a span refers to at that moment, so it follows a key point
// that moves. A span still tied to a removed or wrong neighbour shows up as a wrong pair.
std::vector<std::pair<int32_t, int32_t>> Spans(const CBar& _bar)
{
    std::vector<std::pair<int32_t, int32_t>> spans;
    for (auto it = _bar.GetAnimations(); !it.IsEnd(); it.Next())
        spans.emplace_back(it.Get()->GetLeft()->GetFrame(), it.Get()->GetRight()->GetFrame());
    return spans;
}

using SpanList = std::vector<std::pair<int32_t, int32_t>>;

// The helpers share m_TimeLine, which ShowTimeLine fills in; a test has to call it before AddBar,
// which uses the pointer unchecked.
class TimeLineWidget : public test::CGuiFixture
{
protected:
    // The length is in seconds. The default of 10 gives 100 frames at 10 frames a second, so the
    // last frame is 99; a length of 0 gives a time line without frames.
    CTimeLineWidget& ShowTimeLine(int _length = 10)
    {
        ShowWindow(test::TimeLineWindowXml(_length));
        CTimeLineWidget* time_line = Find<CTimeLineWidget>(L"timeline");
        EXPECT_NE(nullptr, time_line);
        m_TimeLine = time_line;
        // Evaluated while an action is being recorded, so a test can tell what was selected at
        // that moment, not just at the end of a drag. It reads m_TimeLine anew on each call and so
        // follows a later ShowTimeLine.
        m_Window->Note = [this](const std::wstring&, CWidget*) {
            const CKeyPoint* selected = m_TimeLine->GetSelectedKeyPoint();
            return selected ? std::to_string(selected->GetFrame()) : std::string("none");
        };
        return *time_line;
    }

    // The frames may be given in any order, as the bar does the sorting. An empty list makes a bar
    // without key points, enough for the tests of rows.
    CBar& AddBar(const std::vector<int32_t>& _frames, int32_t _user_data = 0)
    {
        CBar* bar = m_TimeLine->AddAnimationBar(L"bar", _user_data);
        EXPECT_NE(nullptr, bar);
        for (int32_t frame : _frames)
            bar->InsertKeyPoint(frame, false, 0);
        Pump();                                 // places the key points and spans
        return *bar;
    }

    // The notes of the actions named so: the selected key point's frame as each arrived.
    std::vector<std::string> Notes(const std::string& _action) const
    {
        std::vector<std::string> notes;
        for (const test::RecordedAction& action : m_Window->Find(_action))
            notes.push_back(action.Note);
        return notes;
    }

    // What the widget alone draws on the recording device in one scene.
    std::vector<test::CRecordingDX::Draw> RecordDraws(CWidget& _widget)
    {
        // The cast gives null when the global device is not the recording one; the test then fails
        // with a message and gets an empty list instead of a crash.
        auto* device = dynamic_cast<test::CRecordingDX*>(graphics::g_DX);
        graphics::CRenderer* renderer = m_Application->GetRenderer();
        if (device == nullptr || !renderer->BeginScene())
        {
            ADD_FAILURE() << "no recording device to draw on";
            return {};
        }
        // Cleared after BeginScene, so that whatever starting the scene records is not counted as
        // the widget's. The list is copied after EndScene, so draws sent as the scene closes are
        // included.
        device->ClearRecords();
        _widget.Draw(renderer);
        renderer->EndScene();
        return device->Draws;
    }

    CTimeLineWidget* m_TimeLine = nullptr;
};

TEST_F(TimeLineWidget, LoadLaysThePanelsOutAroundTheScrollBarsAndCloseButton)
{
    CTimeLineWidget& time_line = ShowTimeLine();
    EXPECT_EQ(100, time_line.GetTotalFrames());
    const CWidget* close = time_line.GetWidget(L"button_close", false).get();
    ASSERT_NE(nullptr, close);
    EXPECT_EQ(misc::Vector<float>(800.0f - close->GetSize().X, 0.0f), close->GetOffset());
    const CScrollWidget* vertical = time_line.GetScrollBar(true);
    const CScrollWidget* horizontal = time_line.GetScrollBar(false);
    ASSERT_NE(nullptr, vertical);
    ASSERT_NE(nullptr, horizontal);
    const CWidget* main = time_line.GetWidget(L"panel_main", true).get();
    // The close button and the vertical scroll bar both stand at the right edge; the main panel
    // must end at whichever begins further left, or it would run under the other.
    const float right = std::min(close->GetOffset().X, vertical->GetOffset().X);
    EXPECT_EQ(right - 80.0f, main->GetSize().X);
    EXPECT_EQ(300.0f - horizontal->GetSize().Y, main->GetSize().Y);
    EXPECT_EQ(misc::Vector<float>(80.0f, 300.0f - horizontal->GetSize().Y), horizontal->GetOffset());
    EXPECT_EQ(main->GetSize().X, time_line.GetScalePanel()->GetSize().X);
    // The horizontal bar scrolls in frames, not pixels. The 20 pixels before frame 0 count as 4
    // more frames of 5 pixels, which makes 104.
    EXPECT_FLOAT_EQ(100.0f + 20.0f / 5.0f, horizontal->GetMaxValue());
    ASSERT_NE(nullptr, time_line.GetScaleBar());
    // The scale covers all the frames plus the margin before frame 0, 520 pixels, however wide the
    // panel showing it is.
    EXPECT_EQ(100.0f * 5.0f + 20.0f, time_line.GetScaleBar()->GetSize().X);
    const CWidget* labels = time_line.GetWidget(L"panel_labels", true).get();
    EXPECT_EQ(misc::Vector<float>(0.0f, 30.0f), labels->GetOffset());
    EXPECT_EQ(80.0f, labels->GetSize().X);
}

TEST_F(TimeLineWidget, KeysOfTheElementSetRateLengthAndStep)
{
    ShowTimeLine();
    struct Case
    {
        const char* Keys;
        int32_t FramesPerSecond;
        int32_t TotalFrames;
    };
    // A rate of 0 and a missing rate are different cases: 0 falls back to 20, so 3 seconds make 60
    // frames, while no key leaves 10, so 3 seconds make 30. Without a length there are no frames.
    const Case cases[] = {
        {R"(frames_per_second="0" length="3")", 20, 60},
        {R"(length="3")", 10, 30},
        {R"(frames_per_second="30" length="2")", 30, 60},
        {"", 10, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Keys);
        // The widget comes straight from the factory and is loaded from its keys alone, so it has
        // neither panels nor scroll bars. The checks below need it to answer null and 0 in that
        // state.
        const boost::intrusive_ptr<CWidget> made = WidgetFactory::Instance().CreateObject(L"time_line_widget");
        auto* time_line = dynamic_cast<CTimeLineWidget*>(made.get());
        ASSERT_NE(nullptr, time_line);
        time_line->Load(LoadSettings(std::string("<time_line_widget ") + c.Keys + "/>"),
                        core::CSettingsGroup::GetEmptyGroup());
        EXPECT_EQ(c.FramesPerSecond, time_line->GetFramesPerSecond());
        EXPECT_EQ(c.TotalFrames, time_line->GetTotalFrames());
        EXPECT_EQ(5.0f, time_line->GetStepLine());
        EXPECT_EQ(nullptr, time_line->AddAnimationBar(L"x", 1)) << "no panels in the layout";
        EXPECT_EQ(0.0f, time_line->GetScrollValue(true));
    }
}

// A GUI file can ask for more frames than the widget can count the time of: the widget says so
// and keeps the rate and length it had; the longest length it can count still loads.
TEST_F(TimeLineWidget, ALengthBeyondWhatItCanCountIsRefusedWithAWarning)
{
    ShowTimeLine();
    struct Case
    {
        const char* Keys;
        int32_t FramesPerSecond;
        int32_t TotalFrames;
        bool Refused;
    };
    // The limit is the time in milliseconds held in 32 signed bits: 2147483 seconds are 2147483000
    // ms and fit, 2147484 seconds are 2147484000 and exceed 2147483647. The rate does not lift it:
    // at 100 frames a second 2147484 seconds would be only 214748400 frames, yet they are refused.
    // A negative length is refused too, and a refused element leaves both its rate and its length
    // unused.
    const Case cases[] = {
        {R"(length="100000000" frames_per_second="100")", 10, 0, true},
        {R"(length="2147483647" frames_per_second="2147483647")", 10, 0, true},
        {R"(length="-3" frames_per_second="10")", 10, 0, true},
        {R"(length="2147484" frames_per_second="1")", 10, 0, true},
        {R"(length="2147483" frames_per_second="1")", 1, 2147483, false},
        {R"(length="2147484" frames_per_second="100")", 10, 0, true},
        {R"(length="2147483" frames_per_second="100")", 100, 214748300, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Keys);
        // A fresh recorder for each case, so that the warning of one is not counted in the next.
        test::CLogRecorder log;
        const boost::intrusive_ptr<CWidget> made = WidgetFactory::Instance().CreateObject(L"time_line_widget");
        auto* time_line = dynamic_cast<CTimeLineWidget*>(made.get());
        ASSERT_NE(nullptr, time_line);
        time_line->Load(LoadSettings(std::string(R"(<time_line_widget id="long" )") + c.Keys + "/>"),
                        core::CSettingsGroup::GetEmptyGroup());
        EXPECT_EQ(c.FramesPerSecond, time_line->GetFramesPerSecond());
        EXPECT_EQ(c.TotalFrames, time_line->GetTotalFrames());
        // The log has to be synchronised before its records are read, otherwise a warning could be
        // missed.
        ASSERT_TRUE(log.Sync());
        size_t warnings = 0;
        for (const auto& record : log.Records())
            warnings += record.Text.find(L"Time line 'long': ") == 0 ? 1 : 0;
        EXPECT_EQ(c.Refused ? 1u : 0u, warnings);
    }
}

TEST(TimeLineArithmetic, FramesAndMillisecondsDivideFirstAndGuardZero)
{
    const boost::intrusive_ptr<CTimeLineWidget> thirty(new CTimeLineWidget(L"", 0, 30, 5.0f));
    // A frame is 1000 / 30 = 33 whole milliseconds, and 30 of them are 990; multiplying first
    // would give 1000.
    EXPECT_EQ(990, thirty->FrameToTime(30));
    // The way back is not exact: 990 ms at 30 frames a second are 29.7 frames, cut to 29. Code
    // that converts a frame to time and back can lose one.
    EXPECT_EQ(29, thirty->TimeToFrame(990));
    // The division is cut towards zero, so positions less than 5 pixels left of frame 0 still give
    // 0: -4.9 / 5 is -0.98. A full step gives -1, and 17 pixels to the right give 3.4, cut to 3.
    EXPECT_EQ(0, thirty->GetFrameByPos(20.0f - 4.9f)) << "less than a step left of frame 0";
    EXPECT_EQ(-1, thirty->GetFrameByPos(20.0f - 5.0f));
    EXPECT_EQ(3, thirty->GetFrameByPos(20.0f + 17.0f));
    EXPECT_EQ(20.0f + 15.0f, thirty->GetPosByFrame(3));

    // Both the rate and the step are divisors; with either at zero the conversions have to answer
    // 0 instead of dividing.
    const boost::intrusive_ptr<CTimeLineWidget> no_rate(new CTimeLineWidget(L"", 0, 0, 0.0f));
    EXPECT_EQ(0, no_rate->FrameToTime(30));
    EXPECT_EQ(0, no_rate->GetFrameByPos(100.0f));
    EXPECT_FALSE(no_rate->OnMouseDown(misc::Vector<int>(1, 1), CBaseWidget::LeftButton, 0, false))
        << "no parent: no drag";

    EXPECT_EQ(L"01:05", CTimeLineWidget::CScaleDrawerWidget::TimeLabel(65.0f));
    EXPECT_EQ(L"00:00", CTimeLineWidget::CScaleDrawerWidget::TimeLabel(0.0f));
    // The fraction of a second is dropped, not rounded: 779.9 is 12 minutes and 59.9 seconds, and
    // rounding would show a minute more.
    EXPECT_EQ(L"12:59", CTimeLineWidget::CScaleDrawerWidget::TimeLabel(779.9f));
}

TEST_F(TimeLineWidget, InsertingKeepsFrameOrderAndOneSpanPerNeighbouringPair)
{
    ShowTimeLine();
    // 15 comes last but lies between the others, so its insertion has to split the span from 10 to
    // 20 in two.
    CBar& bar = AddBar({10, 20, 15});
    EXPECT_EQ((std::vector<int32_t>{10, 15, 20}), Frames(bar));
    EXPECT_EQ((SpanList{{10, 15}, {15, 20}}), Spans(bar));
    CKeyPoint* existing = bar.GetKeyPointByFrame(15);
    // The other arguments differ from those the key point was made with. The call must not add a
    // second key point on the frame, which would also show as an extra span in the next check.
    EXPECT_EQ(existing, bar.InsertKeyPoint(15, true, 7)) << "an occupied frame gives its key point";
    bar.InsertKeyPoint(5, false, 0);
    EXPECT_EQ((SpanList{{5, 10}, {10, 15}, {15, 20}}), Spans(bar));
    bar.InsertKeyPoint(25, false, 0);
    EXPECT_EQ((SpanList{{5, 10}, {10, 15}, {15, 20}, {20, 25}}), Spans(bar));
    EXPECT_EQ(bar.GetKeyPointByFrame(10), bar.GetNearestKeyPointByFrame(12));
    // The search looks only backwards: 5 is one frame away from 4, but nothing lies before 4, so
    // the result is null.
    EXPECT_EQ(nullptr, bar.GetNearestKeyPointByFrame(4));
    EXPECT_EQ(nullptr, bar.GetKeyPointByFrame(12));
}

TEST_F(TimeLineWidget, RemovingMergesOrDropsTheSpans)
{
    ShowTimeLine();
    CBar& bar = AddBar({10, 15, 20});
    // A key point with neighbours on both sides ends two spans, which have to become one, from 10
    // to 20. One at either end of the bar has a single span, and that goes with it.
    EXPECT_TRUE(bar.RemoveKeyPoint(*bar.GetKeyPointByFrame(15)));
    EXPECT_EQ((SpanList{{10, 20}}), Spans(bar));
    bar.InsertKeyPoint(30, false, 0);
    EXPECT_TRUE(bar.RemoveKeyPoint(*bar.GetKeyPointByFrame(10)));
    EXPECT_EQ((SpanList{{20, 30}}), Spans(bar));
    EXPECT_TRUE(bar.RemoveKeyPoint(*bar.GetKeyPointByFrame(30)));
    EXPECT_TRUE(Spans(bar).empty());
    CKeyPoint& last = *bar.GetKeyPointByFrame(20);
    EXPECT_TRUE(bar.RemoveKeyPoint(last));
    EXPECT_EQ(0u, bar.EnumKeyPoints());
    EXPECT_TRUE(Spans(bar).empty());
}

TEST_F(TimeLineWidget, RemovingFromABarWhoseFramesWentOutOfOrderSkipsTheMissingMerge)
{
    ShowTimeLine();
    CBar& bar = AddBar({10, 20, 30});
    CKeyPoint& middle = *bar.GetKeyPointByFrame(20);
    // A script moves frames freely; the spans still name their old neighbours.
    bar.GetKeyPointByFrame(10)->SetFrame(40, false);
    // Bending the first span to 30 leaves no span that ends at the middle key point. Its removal
    // then finds just the span that begins there and has no pair to merge; it must still succeed
    // and leave the bar fit for the update that follows.
    CSpan* first = bar.GetAnimations().Get().get();
    first->SetRight(bar.GetKeyPointByFrame(30));
    EXPECT_TRUE(bar.RemoveKeyPoint(middle));
    EXPECT_EQ(2u, bar.EnumKeyPoints());
    Pump();
}

TEST_F(TimeLineWidget, ALockedKeyPointIgnoresSetFrameAndAnInterpolatingOneAssignsItsSpan)
{
    ShowTimeLine();
    CBar& bar = AddBar({10, 20});
    CKeyPoint& left = *bar.GetKeyPointByFrame(10);
    left.SetLock(true);
    // Adding the bar may have recorded actions; they are cleared so that the checks below see only
    // what SetFrame sends.
    m_Window->Actions.clear();
    left.SetFrame(12, true);
    EXPECT_EQ(10, left.GetFrame());
    EXPECT_TRUE(m_Window->Actions.empty());
    left.SetLock(false);
    left.SetFrame(12, true);
    // One entry means one action, sent by the unlocked call alone. It reads "none" because setting
    // a frame from code does not select the key point.
    EXPECT_EQ((std::vector<std::string>{"none"}), Notes("key_point_changed"));

    CSpan& span = *bar.GetAnimations().Get();
    EXPECT_FALSE(span.IsAssigned());
    EXPECT_EQ(20.0f, span.GetSize().Y) << "the normal image's height";
    left.SetInterpolate(true);
    EXPECT_FALSE(span.IsAssigned()) << "not before the next update";
    // The span takes over the state of its left key point during an update, not at the call. Its
    // height follows later still, which is why a second update comes before it is measured.
    Pump();
    EXPECT_TRUE(span.IsAssigned());
    Pump();
    EXPECT_EQ(16.0f, span.GetSize().Y) << "the assigned image's height";
    // The link works both ways: clearing the span also clears the key point, and at once.
    // Otherwise the next update would assign the span again.
    span.SetAssigned(false);
    EXPECT_FALSE(left.IsInterpolate());
}

TEST_F(TimeLineWidget, AKeyPointDragsBetweenItsNeighboursOrWithControlUpToTheLastFrame)
{
    CTimeLineWidget& time_line = ShowTimeLine();
    CBar& bar = AddBar({10, 15, 20});
    CKeyPoint& key_point = *bar.GetKeyPointByFrame(15);
    Press(FrameX(15), RowY(0));
    EXPECT_TRUE(key_point.IsSelected());
    EXPECT_EQ(15, time_line.GetCurrentFrame());
    EXPECT_EQ(1u, m_Window->Find("key_point_selected").size());
    // Frame 2 lies beyond the neighbour at 10, so the key point stops one frame after it, at 11;
    // to the right it stops at 19, one before 20. Two key points of a bar thus never share a frame
    // in a plain drag.
    MoveTo(FrameX(2), RowY(0));
    EXPECT_EQ(11, key_point.GetFrame());
    // The pointer has also left the bar for row 3; once begun, a drag follows the pointer's x
    // alone.
    MoveTo(900, RowY(3));
    EXPECT_EQ(19, key_point.GetFrame());
    Release(900, RowY(3));
    EXPECT_EQ(1u, m_Window->Find("key_point_changing_ended").size());
    MoveTo(FrameX(16), RowY(0));
    EXPECT_EQ(19, key_point.GetFrame()) << "the release ended the drag";

    Press(FrameX(19) - 8, RowY(0), 1, Control);  // clear of 20, which lies over it
    // x 1000 would be frame 160. With Control the neighbour at 20 no longer stops the key point,
    // and the limit is the last of the 100 frames.
    MoveTo(1000, RowY(0));
    EXPECT_EQ(99, key_point.GetFrame());
    Release(1000, RowY(0));
}

TEST_F(TimeLineWidget, ControlMovesTheLaterKeyPointsOfTheBarAndAltThoseOfEveryBar)
{
    // The same drag runs with and without Alt on a newly shown time line, so that only the effect
    // on the second bar differs.
    for (const uint32_t modifiers : {Control | Alt, Control})
    {
        SCOPED_TRACE(modifiers);
        ShowTimeLine();
        CBar& b = AddBar({0, 10, 20, 30});
        CBar& c = AddBar({5, 12});
        CKeyPoint& anchor = *b.GetKeyPointByFrame(10);
        Press(FrameX(10), RowY(0), 1, modifiers);
        ASSERT_TRUE(anchor.IsSelected());
        // A pull far past the left limit comes first, so the move to 15 starts from a group
        // already pushed against it. The gaps between the key points must survive that.
        MoveTo(0, RowY(0));
        const bool all = (modifiers & Alt) != 0;
        // One frame after the limit: 10 - 7 (C's gap from 5 to 12) with Alt, B's 0 without.
        EXPECT_EQ(all ? 4 : 1, anchor.GetFrame());
        m_Window->Actions.clear();
        MoveTo(FrameX(15), RowY(0));
        Release(FrameX(15), RowY(0));
        // The pressed key point ends 5 frames later, and 20 and 30 follow by the same 5. B's 0 and
        // C's 5 lie before it and stay; C's 12 lies after it and becomes 17 only with Alt.
        EXPECT_EQ((std::vector<int32_t>{0, 15, 25, 35}), Frames(b));
        EXPECT_EQ((std::vector<int32_t>{5, all ? 17 : 12}), Frames(c));
        // Each note is the selected frame as the action arrived, so every moved key point is
        // selected while it reports its change. The order is the later ones of the pressed bar,
        // then those of the other bar, and the pressed one last, which leaves it selected.
        const std::vector<std::string> expected =
            all ? std::vector<std::string>{"25", "35", "17", "15"} : std::vector<std::string>{"25", "35", "15"};
        EXPECT_EQ(expected, Notes("key_point_changed"));
        EXPECT_TRUE(anchor.IsSelected());
        EXPECT_FALSE(b.GetKeyPointByFrame(25)->IsSelected());
    }
}

TEST_F(TimeLineWidget, TheAltGroupStopsOneFrameAfterTheNearestKeyPointBefore)
{
    ShowTimeLine();
    CBar& b = AddBar({0, 10, 20, 30});
    AddBar({5, 12});
    CKeyPoint& anchor = *b.GetKeyPointByFrame(10);
    Press(FrameX(10), RowY(0), 1, Control | Alt);
    // B alone would allow going down to its 0, but the nearer limit wins. At 3 C's 12 would land
    // on its 5, which stays; at 4 it comes to 6.
    EXPECT_EQ(3, b.GetLeftLimit()) << "10 - 7, the gap from C's 5 to its 12";
    MoveTo(0, RowY(0));
    Release(0, RowY(0));
    EXPECT_EQ(4, anchor.GetFrame());
}

TEST_F(TimeLineWidget, BarsStackInRowsAndCloseTheGapWhenOneIsRemoved)
{
    CTimeLineWidget& time_line = ShowTimeLine();
    CBar& first = AddBar({}, 1);
    CBar& second = AddBar({}, 2);
    CBar& third = AddBar({}, 3);
    EXPECT_EQ(3u, time_line.EnumAnimationBars());
    EXPECT_EQ(0.0f, first.GetOffset().Y);
    EXPECT_EQ(float(RowHeight), second.GetOffset().Y);
    EXPECT_EQ(2.0f * RowHeight, third.GetOffset().Y);
    EXPECT_EQ(&second, time_line.GetAnimationBarByUserData(2));
    // 100 frames of 5 pixels plus the 20 before frame 0, so a bar spans the whole scrolled content
    // and not just the visible panel.
    EXPECT_EQ(520.0f, third.GetSize().X) << "the content's width";
    // Fetched before the removal, so that the same label can be checked to move up along with its
    // bar.
    CLabelWidget* third_label = time_line.GetBarLabel(third);
    ASSERT_NE(nullptr, third_label);
    EXPECT_TRUE(time_line.RemoveAnimationBar(second));
    EXPECT_FALSE(time_line.RemoveAnimationBar(second));
    EXPECT_EQ(float(RowHeight), third.GetOffset().Y);
    EXPECT_EQ(float(RowHeight), third_label->GetOffset().Y);
    // The vertical bar scrolls in pixels, and its range has to shrink with the rows: two remain,
    // 48 pixels.
    EXPECT_EQ(2.0f * RowHeight, time_line.GetScrollBar(true)->GetMaxValue());
    time_line.Clear();
    EXPECT_EQ(0u, time_line.EnumAnimationBars());
}

TEST_F(TimeLineWidget, APressOnNoChildDragsTheTimeLineOnlyWhenDraggable)
{
    CTimeLineWidget& time_line = ShowTimeLine();
    // (140, 115) lies above the labels, which begin 30 pixels down, and left of the scale, so no
    // child takes the press. The time line moves by the pointer's 20 and 10.
    Drag(140, 115, 160, 125);
    EXPECT_EQ(misc::Vector<float>(120, 110), time_line.GetOffset());
    time_line.SetOffset(100, 100);
    time_line.SetDraggable(false);
    Drag(140, 115, 160, 125);
    EXPECT_EQ(misc::Vector<float>(100, 100), time_line.GetOffset());
}

TEST_F(TimeLineWidget, TheCloseButtonAsksTheParentToClose)
{
    CTimeLineWidget& time_line = ShowTimeLine();
    const CWidget* close = time_line.GetWidget(L"button_close", false).get();
    // The button's offset is relative to the time line, so 100 is added for the window; the extra
    // 5 in each direction land inside the button.
    Click(100 + static_cast<int>(close->GetOffset().X) + 5, 105);
    EXPECT_EQ(1u, m_Window->Find("timeline_close").size());
}

TEST_F(TimeLineWidget, TheScaleSetsTheCurrentFrameClampedToTheFrames)
{
    CTimeLineWidget& time_line = ShowTimeLine();
    // Ten pixels left of frame 0 is two steps, frame -2, which is raised to 0.
    Press(FrameX(0) - 10, 115);
    EXPECT_EQ(0, time_line.GetCurrentFrame());
    EXPECT_EQ(1u, m_Window->Find("value_changed").size());
    // Two pixels past frame 42 are less than a step and still give 42.
    MoveTo(FrameX(42) + 2, 400);
    EXPECT_EQ(42, time_line.GetCurrentFrame()) << "a drag goes on off the strip";
    // x 1020 would be frame 164; it is held to 99, the last of the 100 frames.
    MoveTo(1020, 115);
    EXPECT_EQ(99, time_line.GetCurrentFrame());
    Release(1020, 115);
    MoveTo(FrameX(50), 115);
    EXPECT_EQ(99, time_line.GetCurrentFrame());

    // The thumb sits on the current frame; dragging it ends at a release anywhere.
    time_line.SetCurrentFrame(30, false);
    // The thumb is placed during an update, so its offset is read only after one.
    Pump();
    const CThumbWidget* thumb = time_line.GetScaleBar()->GetThumb();
    ASSERT_NE(nullptr, thumb);
    // The thumb's offset counts from the left of the scale, window x 180: frame 30 at 350 gives
    // 170, less half the thumb's width so that its middle marks the frame.
    EXPECT_EQ(float(FrameX(30) - 100 - 80) - thumb->GetSize().X / 2.0f, thumb->GetOffset().X);
    Press(FrameX(30), 105);
    EXPECT_EQ(30, time_line.GetCurrentFrame());
    MoveTo(FrameX(60), 700);
    EXPECT_EQ(60, time_line.GetCurrentFrame());
    Release(10, 700);                           // far left: its move still drags, to frame 0
    EXPECT_EQ(0, time_line.GetCurrentFrame());
    EXPECT_FALSE(time_line.GetScaleBar()->IsDragging());
    MoveTo(FrameX(20), 115);
    EXPECT_EQ(0, time_line.GetCurrentFrame());
}

TEST_F(TimeLineWidget, WithoutFramesTheScaleGivesMinusOneForAPressAStepLeftOfFrameZero)
{
    CTimeLineWidget& time_line = ShowTimeLine(0);
    struct Case
    {
        int X;
        int32_t Frame;
    };
    // The strip is only the 20 pixels before frame 0, from window x 180.
    const Case cases[] = {{181, -1}, {195, -1}, {196, 0}, {199, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.X);
        // 7 is none of the expected results, so a click that leaves the frame alone cannot pass.
        time_line.SetCurrentFrame(7, false);
        Click(c.X, 115);
        EXPECT_EQ(c.Frame, time_line.GetCurrentFrame());
    }
}

TEST_F(TimeLineWidget, TheDrawerTicksEveryFrameAndLabelsEveryWholeSecondWiderThanALabel)
{
    CTimeLineWidget& time_line = ShowTimeLine();
    // Labels go on every second only while one fits in the 10 frames of 5 pixels between them; a
    // wider font would break what this test assumes, so it stops here.
    ASSERT_LT(Font()->GetStringWidth(L"00:00"), 50) << "narrower than the 50 pixels of a second";
    CTimeLineWidget::CScaleDrawerWidget* drawer = time_line.GetScaleBar()->GetDrawer();
    ASSERT_NE(nullptr, drawer);
    // The end is exclusive: 0 to 30 gives 30 ticks, frames 0 to 29, and so labels at 0, 10 and 20.
    drawer->SetFrameRange(0, 30);
    const std::vector<test::CRecordingDX::Draw> draws = RecordDraws(*drawer);
    std::vector<std::pair<float, float>> ticks;     // x, length
    size_t text_vertices = 0;
    for (const test::CRecordingDX::Draw& draw : draws)
    {
        // Ticks are told from text by the primitive type alone; whatever is not a line list counts
        // as label text.
        if (draw.Type != LineList)
        {
            text_vertices += draw.Vertices.size();
            continue;
        }
        // A line list holds two vertices for each line, the upper one first here, so the
        // difference in Y is the tick's length.
        for (size_t i = 0; i + 1 < draw.Vertices.size(); i += 2)
            ticks.emplace_back(draw.Vertices[i].X, draw.Vertices[i + 1].Y - draw.Vertices[i].Y);
    }
    ASSERT_EQ(30u, ticks.size());
    for (size_t f = 0; f < ticks.size(); ++f)
    {
        SCOPED_TRACE(f);
        // At 10 frames a second each tenth tick marks a whole second and is 15 pixels long, the
        // others 10.
        EXPECT_NEAR(f % 10 == 0 ? 15.0f : 10.0f, ticks[f].second, 0.01f);
        if (f > 0)
        {
            EXPECT_NEAR(5.0f, ticks[f].first - ticks[f - 1].first, 0.01f);
        }
    }
    EXPECT_GT(text_vertices, 0u) << "the labels of 0, 1 and 2 seconds";
}

TEST_F(TimeLineWidget, TheDrawerCountsRatesAndStepsBelowOneAsOne)
{
    ShowTimeLine();
    // No rate and a step below one pixel: every integer division of the drawing would be by zero.
    const boost::intrusive_ptr<CTimeLineWidget> odd(new CTimeLineWidget(L"", 40, 0, 0.5f));
    const boost::intrusive_ptr<CTimeLineWidget::CScaleDrawerWidget> drawer(
        new CTimeLineWidget::CScaleDrawerWidget(odd.get()));
    drawer->SetSize(100, 30);
    drawer->SetFrameRange(0, 10);
    const std::vector<test::CRecordingDX::Draw> draws = RecordDraws(*drawer);
    size_t line_vertices = 0;
    for (const test::CRecordingDX::Draw& draw : draws)
        line_vertices += draw.Type == LineList ? draw.Vertices.size() : 0;
    // Two vertices for each of the 10 frames. With the rate counted as one, every frame is a whole
    // second; only the number of lines is checked here, not their length.
    EXPECT_EQ(2u * 10u, line_vertices) << "a long tick on every frame";
}

}  // namespace
}  // namespace oxel::gui
