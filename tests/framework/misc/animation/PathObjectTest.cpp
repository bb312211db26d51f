// Bezier paths: their segments, positions by arc length, nearest points, edits with refits, the
// path object's element, and objects snapped to a path.
#include "framework/misc/animation/PathObject.h"

#include "framework/misc/XmlWriter.h"
#include "framework/misc/animation/Clip.h"
#include "tests/support/ClipFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace oxel::misc::anim {
namespace {

using Paths = test::CClipFixture;

// Arc length is measured on 16 chords a segment; between their ends a position is off by this
// much on the test curves.
constexpr float ChordError = 0.2f;

// Tests Bezier paths alone, as saved and loaded elements, and as tracks that clip objects follow.
// Points go in as clip coordinates and are held relative to the path's location, which is fitted
// again after edits; segments refer to the points, and positions come from a coefficient along the
// arc length. Copies must point at their own points and paths, so several tests drop the source or
// compare addresses. This helper resolves no path id, for loading a path that follows no other.
class NoPaths : public CClipObject::LoadPathHelper
{
public:
    CPathObject* GetPathObject(const std::wstring&) override { return nullptr; }
};

// A straight open path from (0, 0) to (160, 0), the control points on the points.
void MakeLine(CPath& _path)
{
    // A new path is closed, and the closing segment back to the first point would double the
    // length.
    _path.SetClosed(false);
    _path.AddAbsPoint(Vector<float>(0, 0), Vector<float>(0, 0), Vector<float>(0, 0));
    _path.AddAbsPoint(Vector<float>(160, 0), Vector<float>(160, 0), Vector<float>(160, 0));
}

void ExpectNear(const Vector<float>& _expected, const Vector<float>& _actual, float _tolerance = 0.01f)
{
    EXPECT_NEAR(_expected.X, _actual.X, _tolerance);
    EXPECT_NEAR(_expected.Y, _actual.Y, _tolerance);
}

// Below two points there is no segment to measure, so the queries return fixed answers. The rest
// shows how closing adds a segment and what coefficients outside 0 to 1 give.
TEST_F(Paths, APathNeedsTwoPointsAndANewOneIsClosed)
{
    CPath path;
    EXPECT_TRUE(path.IsClosed());
    Vector<float> offset(7, 7);
    EXPECT_EQ(Rect<float>(0, 0, 0, 0), path.GetBoundRect());
    path.AddAbsPoint(Vector<float>(0.5f, 0.5f), Vector<float>(), Vector<float>());
    EXPECT_EQ(Vector<float>(-1, -1), path.GetPosByCoef(0.5f));
    // With no curve the coefficient is 0 and the offset argument is left as the caller set it,
    // which is why it starts at (7, 7).
    EXPECT_FLOAT_EQ(0.0f, path.GetCoefByPos(Vector<float>(3, 3), offset));
    EXPECT_EQ(Vector<float>(7, 7), offset);

    path.AddAbsPoint(Vector<float>(100, 0), Vector<float>(100, 0), Vector<float>(100, 0));
    path.AddAbsPoint(Vector<float>(100, 100), Vector<float>(100, 100), Vector<float>(100, 100));
    EXPECT_EQ(3u, path.EnumSegments());
    EXPECT_EQ(path.GetPoint(0), path.GetSegment(2)->End) << "the closing segment runs back to the first";
    ExpectNear(path.GetPosByCoef(0.0f), path.GetPosByCoef(1.0f));
    path.SetClosed(false);
    EXPECT_EQ(2u, path.EnumSegments());
    // On an open path a coefficient past either end is held at that end: 7 gives the last point
    // and -1 the first.
    ExpectNear(Vector<float>(100, 100), path.GetPosByCoef(7.0f));
    ExpectNear(Vector<float>(0.5f, 0.5f), path.GetPosByCoef(-1.0f));
}

TEST_F(Paths, PositionsFollowArcLengthAndTheNearestPointGivesItsCoefficient)
{
    CPathObject object;
    CPath& path = object.GetPathData();
    MakeLine(path);
    // Control points lying on the end points make the curve slow near its ends, so the curve
    // parameter is not the share of the length. Halfway falls on a chord end and is exact; a
    // quarter falls inside a chord and needs ChordError.
    ExpectNear(Vector<float>(80, 0), path.GetPosByCoef(0.5f));
    ExpectNear(Vector<float>(40, 0), path.GetPosByCoef(0.25f), ChordError);
    Vector<float> offset;
    EXPECT_NEAR(0.25f, path.GetCoefByPos(Vector<float>(40, 10), offset), 1e-4f);
    // The offset runs from the asked position to the curve: (40, 0) less (40, 10) is (0, -10).
    ExpectNear(Vector<float>(0, -10), offset);
    // The line can be hit from up to 3 units away, with 3 itself included.
    EXPECT_TRUE(object.IsContains(Vector<float>(80, 3)));
    EXPECT_FALSE(object.IsContains(Vector<float>(80, 3.1f)));

    // Without a curve only the one point counts, and nothing without points.
    CPathObject single;
    EXPECT_FALSE(single.IsContains(Vector<float>()));
    single.GetPathData().AddAbsPoint(Vector<float>(0.5f, 0.5f), Vector<float>(), Vector<float>());
    // The same reach of 3 applies to a lone point: from y = 0.5 it extends to 3.5, and 3.6 is
    // outside.
    EXPECT_TRUE(single.IsContains(Vector<float>(0.5f, 3.5f)));
    EXPECT_FALSE(single.IsContains(Vector<float>(0.5f, 3.6f)));
}

TEST_F(Paths, AddingAPointFitsTheLocationToTheCurveWithoutMovingIt)
{
    CPath path;
    // An angle and a contour unrelated to the points, so that the fit has something to replace.
    path.SetLocation(Location(Vector<float>(300, 300), Poly4FromRect(Rect<float>(0, 0, 50, 50)), 0.5f));
    path.SetClosed(false);
    path.AddAbsPoint(Vector<float>(10, 10), Vector<float>(10, 10), Vector<float>(10, 10));
    path.AddAbsPoint(Vector<float>(110, 60), Vector<float>(110, 60), Vector<float>(110, 60));
    const Location& location = path.GetLocation();
    // The points span 10 to 110 and 10 to 60. The fitted location is their centre (60, 35), with a
    // 100 by 50 contour about it and no angle.
    EXPECT_FLOAT_EQ(0.0f, location.Angle);
    ExpectNear(Vector<float>(60, 35), location.Pos);
    EXPECT_EQ(Poly4FromRect(Rect<float>(-50, -25, 100, 50)), location.Contour);
    // The stored local coordinates change with the location, so these checks make sure that the
    // curve in clip coordinates did not.
    ExpectNear(Vector<float>(10, 10), path.GetPosByCoef(0.0f));
    ExpectNear(Vector<float>(110, 60), path.GetPosByCoef(1.0f));
    ExpectNear(Vector<float>(60, 35), path.GetPosByCoef(0.5f));
}

TEST_F(Paths, EditsKeepEverySegmentOnLivePointsAndNothingDividesByZero)
{
    CPath path;
    for (const Vector<float>& p : {Vector<float>(0, 0), Vector<float>(100, 0), Vector<float>(100, 100)})
        path.AddAbsPoint(p, p, p);
    path.DeletePoint(path.GetPoint(2));
    ASSERT_EQ(2u, path.EnumPoints());
    ASSERT_EQ(2u, path.EnumSegments()) << "a fresh closing segment replaces the two at the deleted point";
    for (int i = 0; i < 2; ++i)
    {
        // Looking up an end's number proves that the segment refers to a point the path still has;
        // a deleted point would have none.
        EXPECT_GE(path.GetPointNum(path.GetSegment(i)->Start), 0);
        EXPECT_GE(path.GetPointNum(path.GetSegment(i)->End), 0);
    }
    EXPECT_EQ(path.GetPoint(1), path.GetSegment(1)->Start);
    EXPECT_EQ(path.GetPoint(0), path.GetSegment(1)->End);
    path.DeletePoint(path.GetPoint(0));
    EXPECT_EQ(1u, path.EnumPoints());
    // One point cannot carry a segment, not even a closing one.
    EXPECT_EQ(0u, path.EnumSegments());

    // Inserting splits a segment at the coefficient.
    CPath line;
    MakeLine(line);
    CPath::Point* inserted = line.InsertPoint(0.25f);
    ASSERT_NE(nullptr, inserted);
    EXPECT_EQ(1, line.GetPointNum(inserted));
    EXPECT_EQ(2u, line.EnumSegments());
    // A point's Pos is relative to the path's location, so ToClip is needed before comparing it
    // with clip coordinates.
    ExpectNear(Vector<float>(40, 0), line.ToClip(inserted->Pos), ChordError);
    // Splitting must keep the curve's shape, so half the length is still at x = 80.
    ExpectNear(Vector<float>(80, 0), line.GetPosByCoef(0.5f), ChordError);

    // All points in one place: a path of length 0.
    CPath dot;
    dot.SetClosed(false);
    for (int i = 0; i < 2; ++i)
        dot.AddAbsPoint(Vector<float>(5, 5), Vector<float>(5, 5), Vector<float>(5, 5));
    Vector<float> offset;
    EXPECT_FLOAT_EQ(0.0f, dot.GetCoefByPos(Vector<float>(9, 9), offset));
    ExpectNear(Vector<float>(5, 5), dot.GetPosByCoef(0.5f));
    // With length 0, turning the coefficient into a share of the length would divide zero by zero,
    // and the NaN would spread into the new point's control points.
    CPath::Point* middle = dot.InsertPoint(0.5f);
    ASSERT_NE(nullptr, middle);
    EXPECT_FALSE(std::isnan(middle->ControlPoints[0].X));
    EXPECT_EQ(Rect<float>(5, 5, 0, 0), dot.GetBoundRect());
}

TEST_F(Paths, ALoadedPathKeepsItsLocationAndDropsPointsOutsideIt)
{
    NoPaths paths;
    CPathObject object;
    // Point coordinates are fractions of the contour. The point at 1.5 lies beyond 1 and is
    // dropped, the q entry adds no point either, and the two corner points remain.
    object.Load(LoadSettings(R"(<path id="p" p="10 20" py="0 0 100 0 100 50 0 50"><path closed="0">)"
                             R"(<p a="0 0" p1="0 0" p2="0 0"/><p a="1.5 0"/><p a="1 1" p1="1 1" p2="1 1"/>)"
                             R"(<q a="-0.1 0.5"/></path></path>)"),
                paths);
    CPath& path = object.GetPathData();
    EXPECT_EQ(2u, path.EnumPoints());
    EXPECT_FALSE(path.IsClosed());
    EXPECT_EQ(Vector<float>(10, 20), object.GetPos()) << "no refit after loading";
    // Local (1, 1) is the contour's far corner (100, 50), moved by the path's position (10, 20).
    ExpectNear(Vector<float>(110, 70), path.GetPosByCoef(1.0f));

    CPathObject copy(object);
    EXPECT_EQ(2u, copy.GetPathData().EnumPoints());
    EXPECT_NE(path.GetPoint(0), copy.GetPathData().GetSegment(0)->Start) << "the copy's segments use its own points";
}

// Straight paths whose bounding rectangle has no height or no width: every point stays in a copy
// and through saving and loading, and the curve still runs from the first point to the last.
TEST_F(Paths, ACopyAndAReloadKeepEveryPointOfAFlatPath)
{
    struct Case { const char* Name; std::vector<Vector<float>> Points; float Length; };
    const Case cases[] = {
        {"horizontal", {{0, 0}, {160, 0}}, 160.0f},
        {"vertical", {{30, 10}, {30, 100}}, 90.0f},
        {"three in a row", {{0, 10}, {50, 10}, {120, 10}}, 120.0f},
        {"one place", {{5, 5}, {5, 5}}, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        CPathObject object;
        CPath& path = object.GetPathData();
        path.SetClosed(false);
        for (const Vector<float>& p : c.Points)
            path.AddAbsPoint(p, p, p);
        const uint32_t count = static_cast<uint32_t>(c.Points.size());
        ASSERT_EQ(count, path.EnumPoints());
        // A flat path has a bounding rectangle with a side of 0, so its local coordinates cannot
        // come from a plain division by that side. They must still end up within 0 to 1, because
        // loading drops points outside that range.
        for (CPath::ConstPointIteratorT points = path.GetPoints(); !points.IsEnd(); points.Next())
        {
            const Vector<float>& pos = points.Get().Pos;
            EXPECT_TRUE(pos.X >= 0.0f && pos.X <= 1.0f && pos.Y >= 0.0f && pos.Y <= 1.0f)
                << "local " << pos.X << ", " << pos.Y;
        }

        const CPath copy(path);
        EXPECT_EQ(count, copy.EnumPoints());
        // An open path has one segment fewer than points, even when all of them share one place.
        EXPECT_EQ(count - 1, copy.EnumSegments());
        EXPECT_NEAR(c.Length, copy.GetLength(), 0.01f);
        ExpectNear(c.Points.front(), copy.GetPosByCoef(0.0f));
        ExpectNear(c.Points.back(), copy.GetPosByCoef(1.0f));

        CXmlWriter writer(false);
        {
            // The inner scope destroys the root element before the writer's text is read below.
            CXmlElement root(&writer, "clip");
            object.Save(root);
        }
        NoPaths paths;
        CPathObject loaded;
        // The path was saved as a child of the clip element, so it is fetched from there by its
        // tag.
        loaded.Load(LoadSettings(writer.GetText()).GetChild(L"path"), paths);
        const CPath& reloaded = loaded.GetPathData();
        EXPECT_EQ(count, reloaded.EnumPoints()) << writer.GetText();
        EXPECT_NEAR(c.Length, reloaded.GetLength(), 0.01f);
        ExpectNear(c.Points.back(), reloaded.GetPosByCoef(1.0f));
    }
}

// The rider's keys hold coefficients instead of positions, and the path turns them into places.
// The second half copies the clip and destroys the source, so a copied rider still tied to the old
// path would be left with a dangling pointer.
TEST_F(Paths, ASnappedObjectRunsAlongAnOpenPathAndACopyFollowsItsOwnPath)
{
    WriteXml("clips/snap.xml", R"(<Clip id="snap" x="0" y="0" w="200" h="100">)"
                               R"(<path id="line" p="0 0" py="0 0 160 0 160 1 0 1"><path closed="0">)"
                               R"(<p a="0 0" p1="0 0" p2="0 0"/><p a="1 0" p1="1 0" p2="1 0"/></path></path>)"
                               R"(<image id="rider" i_id="logo" vis="true" snap="true" path="line">)"
                               R"(<kp t="0" itpl="true" k="0"/><kp t="1000" k="1"/></image></Clip>)");
    LoadLibrary();
    auto source = std::make_unique<CClip>();
    source->Load("snap");
    CClipObject* rider = source->FindObject("rider");
    ASSERT_NE(nullptr, rider);
    EXPECT_EQ(source->GetPathObject(0), rider->GetPath());
    Advance(500);
    source->Update();
    // 500 ms is halfway between the keys 0 and 1, so the coefficient is 0.5 and the rider is at 80
    // of 160.
    ExpectNear(Vector<float>(80, 0), rider->GetPos());
    EXPECT_NEAR(0.5f, rider->GetState().Coef, 1e-4f);

    CClip copy(*source);
    source.reset();
    CClipObject* copied = copy.FindObject("rider");
    ASSERT_NE(nullptr, copied);
    EXPECT_EQ(copy.GetPathObject(0), copied->GetPath());
    copied->SetTime(250, true);
    // At 250 ms the coefficient is 0.25, which is 40 along the line.
    ExpectNear(Vector<float>(40, 0), copied->GetPos(), ChordError);
    copied->SetPos(Vector<float>(120, 30));
    ExpectNear(Vector<float>(120, 0), copied->GetPos(), ChordError);     // a position is put on the curve
}

// A path that keeps the next, which keeps the next, _links in all; _last gets the last one.
CPathObject* MakeChain(int _links, CPathObject*& _last)
{
    auto* head = new CPathObject();
    _last = head;
    for (int i = 1; i < _links; ++i)
    {
        auto* next = new CPathObject();
        // The previous link takes ownership of the new one, so the caller has to own and release
        // just the head.
        _last->AdoptPath(next);
        _last = next;
    }
    return head;
}

// Copying and destroying are both run on a chain where one nested call per link would exhaust the
// stack. The walk in the middle checks that the copy has its own links, in the same number.
TEST_F(Paths, AChainOfKeptPathsOfAnyLengthIsCopiedAndReleasedWithoutRecursion)
{
    // Each path keeps the next: a chain as long as a script makes it, far deeper than the stack
    // could follow one call per link.
    constexpr int Links = 300000;
    WriteXml("clips/chain.xml", R"(<Clip id="chain" x="0" y="0" w="200" h="100">)"
                                R"(<image id="rider" i_id="logo" vis="true"/></Clip>)");
    LoadLibrary();
    auto source = std::make_unique<CClip>();
    source->Load("chain");
    CClipObject* rider = source->FindObject("rider");
    ASSERT_NE(nullptr, rider);
    CPathObject* last = nullptr;
    rider->AdoptPath(MakeChain(Links, last));
    // The pointer to the last link stays usable after the rider adopts the chain. Its id marks the
    // end, so the copy can be shown to reach it.
    last->SetId("tail");

    // The copy keeps a chain of its own, link for link.
    auto copy = std::make_unique<CClip>(*source);
    const CClipObject* copied = copy->FindObject("rider");
    ASSERT_NE(nullptr, copied);
    int links = 0;
    const CClipObject* copied_last = copied;
    const CClipObject* source_at = rider;
    bool shares = false;
    // Both chains are walked in step, so each copied link is compared with the source link at the
    // same depth. The count must come to exactly 300000.
    for (const CPathObject* path = copied->GetPath(); path; path = path->GetPath())
    {
        ++links;
        // The check for null keeps the walk going if the copy turns out longer than its source.
        source_at = source_at ? source_at->GetPath() : nullptr;
        shares = shares || path == source_at;
        copied_last = path;
    }
    EXPECT_EQ(Links, links);
    EXPECT_FALSE(shares) << "a copied link is the source's own";
    EXPECT_EQ("tail", copied_last->GetId());

    source.reset();
    EXPECT_EQ("tail", copied_last->GetId()) << "the copy's chain outlives its source";
    // Releases the copied chain through its clip; copied and copied_last must not be used after
    // this.
    copy.reset();

    // A chain that no clip holds goes with its head as well.
    std::unique_ptr<CPathObject>(MakeChain(Links, last)).reset();
}

}  // namespace
}  // namespace oxel::misc::anim
