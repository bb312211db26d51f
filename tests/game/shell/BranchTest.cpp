// The branding: its file, the splashes' fades on the process clock, the logo rows and the links
// the logos open through the desktop's opener.
#include "game/shell/Branch.h"

#include "framework/gui/ButtonWidget.h"
#include "framework/gui/ImageWidget.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ClipFixture.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using brim::CBranch;

// Branding files in the fixture's folder, with images of the sizes the tests need.
class Branch : public oxel::test::CClipFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before the images are written. Their sizes are all different,
        // which lets the tests tell the splash from the logos and the logos from each other.
        CClipFixture::SetUp();
        WritePng("art/splash.png", 200, 100);
        WritePng("art/w100.png", 100, 50);
        WritePng("art/w80.png", 80, 30);
        WritePng("art/w60.png", 60, 40);
    }

    // "branch\branch.xml" below the folder "start", with the images it describes.
    boost::intrusive_ptr<CBranch> Make(const std::string& _branch, const std::string& _group = "loading")
    {
        // The branch "other" comes first with a splash of its own, so a reader that took the first
        // branch instead of the one asked for would show the wrong timing.
        WriteXml("start/branch/branch.xml",
                 "<Branding><Resources><image id=\"splash\" file=\"art/splash.png\"/>"
                 "<image id=\"w100\" file=\"art/w100.png\"/><image id=\"w80\" file=\"art/w80.png\"/>"
                 "<image id=\"w60\" file=\"art/w60.png\"/></Resources>"
                 "<Branch id=\"other\"><Splash image=\"splash\" time=\"5\"/></Branch>"
                 "<Branch id=\"" + _group + "\">" + _branch + "</Branch></Branding>");
        return boost::intrusive_ptr<CBranch>(
            new CBranch((Folder.Path() / "start").wstring(), L"branch\\branch.xml", L"loading"));
    }

    // The splash widget: the image widget of the splash's size, or of none.
    static bool IsSplash(const oxel::gui::CWidget* _widget)
    {
        // Size is what marks the splash: no logo image is 200 by 100, and a splash widget that has
        // no picture measures 0 by 0. A new test image must keep clear of both sizes.
        const oxel::misc::Vector<float> size = _widget->GetSize();
        return dynamic_cast<const oxel::gui::CImageWidget*>(_widget) &&
               ((size.X == 200.0f && size.Y == 100.0f) || (size.X == 0.0f && size.Y == 0.0f));
    }

    static oxel::gui::CImageWidget* Splash(CBranch& _branch)
    {
        for (auto children = _branch.GetWidgets(); !children.IsEnd(); children.Next())
            if (IsSplash(children.Get().get()))
                return dynamic_cast<oxel::gui::CImageWidget*>(children.Get().get());
        return nullptr;
    }

    // The branding's children but the splash widget, widest first (the tests' logos are as they
    // come in the file).
    static std::vector<oxel::gui::CWidget*> Logos(CBranch& _branch)
    {
        std::vector<oxel::gui::CWidget*> logos;
        for (auto children = _branch.GetWidgets(); !children.IsEnd(); children.Next())
            if (!IsSplash(children.Get().get()))
                logos.push_back(children.Get().get());
        // The sort is stable, so widgets of equal width stay in the order the branding holds them.
        std::stable_sort(logos.begin(), logos.end(), [](const oxel::gui::CWidget* _a, const oxel::gui::CWidget* _b) {
            return _a->GetSize().X > _b->GetSize().X;
        });
        return logos;
    }

    // Moves the process clock to _ms after the start and updates the branding.
    void At(CBranch& _branch, double _ms)
    {
        // Time moves only through this clock, so fades are checked at exact milliseconds without
        // waiting. Update must follow each change, since that is where the branding reads the new
        // time.
        s_NowMs = m_Start + _ms;
        _branch.Update();
    }

    // Times given to At count from here; a test moves it on to count from the start of a later
    // splash.
    double m_Start = 1000.0;
};

TEST_F(Branch, ASplashFadesInStaysAndFadesOutCentredThenTheNextBegins)
{
    const auto branch = Make("<Splash image=\"splash\" time=\"1000\" show_time=\"200\"/>"
                             "<Splash image=\"missing\"/><Splash image=\"splash\" time=\"400\" show_time=\"0\"/>");
    oxel::gui::CImageWidget* splash = Splash(*branch);
    ASSERT_NE(nullptr, splash);
    // On a screen of 1024 by 768 the margins are (1024 - 200) / 2 = 412 and (768 - 100) / 2 = 334.
    EXPECT_EQ(oxel::misc::Vector<float>(412.0f, 334.0f), splash->GetOffset()) << "centred";
    EXPECT_EQ(oxel::misc::Vector<float>(200.0f, 100.0f), splash->GetSize());
    // Held: at full strength between the fades, where a late frame shows no jump.
    struct Step { double Ms; int Alpha; bool Held; };
    // time is the whole life of the splash and show_time the length of each fade. At 100 ms the
    // alpha is 255 * 100 / 200, cut to 127; at 999 ms one millisecond of the fade-out is left, 255
    // / 200, cut to 1. The splash counts as held from the end of the first fade to the start of
    // the second.
    const Step steps[] = {{0, 0, false},      {100, 127, false}, {200, 255, true}, {500, 255, true},
                          {800, 255, true},   {900, 127, false}, {999, 1, false},  {1000, 0, false}};
    for (const Step& step : steps)
    {
        At(*branch, step.Ms);
        EXPECT_EQ(step.Alpha, splash->GetColor().Alpha) << "at " << step.Ms << " ms";
        EXPECT_EQ(step.Held, branch->IsHeld()) << "at " << step.Ms << " ms";
    }
    // The missing image was skipped; the next splash has no fade.
    m_Start += 1000.0;
    // With a show_time of 0 the splash is at full strength from its first millisecond, and no fade
    // length is divided by.
    At(*branch, 1);
    EXPECT_EQ(255, splash->GetColor().Alpha);
    EXPECT_TRUE(branch->IsHeld());
    EXPECT_FALSE(branch->IsFinished());
    At(*branch, 400);
    At(*branch, 401);
    EXPECT_TRUE(branch->IsFinished());
    EXPECT_FALSE(branch->IsHeld());
    EXPECT_EQ(0, splash->GetColor().Alpha);
}

TEST_F(Branch, ASplashWithoutTimeEndsAtItsFirstUpdate)
{
    // Zero and negative times are treated alike: the splash ends without being seen.
    const auto branch = Make("<Splash image=\"splash\" time=\"0\" show_time=\"0\"/>"
                             "<Splash image=\"splash\" time=\"-5\" show_time=\"-5\"/>");
    At(*branch, 0);
    EXPECT_EQ(0, Splash(*branch)->GetColor().Alpha);
    // Two more updates at the same moment: the test allows one update for each splash and one to
    // finish, with no time passing.
    At(*branch, 0);
    At(*branch, 0);
    EXPECT_TRUE(branch->IsFinished());
}

TEST_F(Branch, WithoutAFileItIsFinishedAtItsFirstUpdateAndCoversItsParent)
{
    boost::intrusive_ptr<CBranch> branch(new CBranch(Folder.Path().wstring(), L"branch\\none.xml", L"loading"));
    // Even with nothing to show, the end is only noticed in Update, so a caller has to update once
    // before asking.
    EXPECT_FALSE(branch->IsFinished());
    branch->Update();
    EXPECT_TRUE(branch->IsFinished());

    boost::intrusive_ptr<oxel::gui::CWidget> parent(new oxel::gui::CWidget(L"parent", 0, 0));
    parent->SetSize(640.0f, 480.0f);
    // This offset is there to be overwritten: being added to a parent moves the branding to the
    // parent's corner and gives it the parent's size.
    branch->SetOffset(5.0f, 5.0f);
    parent->AddWidget(branch);
    EXPECT_EQ(oxel::misc::Vector<float>(0.0f, 0.0f), branch->GetOffset());
    EXPECT_EQ(oxel::misc::Vector<float>(640.0f, 480.0f), branch->GetSize());
}

TEST_F(Branch, LogoRowsKeepTheirDistanceOnceAndAlignToTheFirst)
{
    struct Case { const char* Group; std::vector<float> X; std::vector<float> Y; };
    // dx is added once, after the first logo. To the right: 10 + 100 + 5 = 115, then 115 + 80 =
    // 195. To the left each logo's own width is taken off: 10 - 80 - 5 = -75, then -75 - 60 =
    // -135. Alignment is against the first logo's height of 50, so the 30 high one is centred at
    // 20 + 10 and sits at the bottom at 20 + 20. An unknown direction runs to the right.
    const Case cases[] = {
        {"direction=\"right\"", {10, 115, 195}, {20, 20, 20}},
        {"direction=\"left\"", {10, -75, -135}, {20, 20, 20}},
        {"align=\"center\"", {10, 115, 195}, {20, 30, 25}},
        {"align=\"bottom\" direction=\"sideways\"", {10, 115, 195}, {20, 40, 30}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Group);
        // The y of 3 on the first logo has no effect: inside a group the position comes from the
        // group.
        const auto branch = Make(std::string("<LogosGroup x=\"10\" y=\"20\" dx=\"5\" ") + c.Group +
                                 "><Logo image=\"w100\" y=\"3\"/><Logo image=\"w80\"/><Logo image=\"w60\"/></LogosGroup>");
        const std::vector<oxel::gui::CWidget*> logos = Logos(*branch);
        ASSERT_EQ(3u, logos.size()) << "a row shows from the start";
        for (size_t i = 0; i < logos.size(); ++i)
        {
            EXPECT_EQ(c.X[i], logos[i]->GetOffset().X) << "logo " << i;
            EXPECT_EQ(c.Y[i], logos[i]->GetOffset().Y) << "logo " << i;
        }
    }
}

// Rows at the ends of the integers (found by feeding the reader odd files): the positions add up
// past them in floating point.
TEST_F(Branch, LogoRowsAtTheEndsOfTheIntegersAddUpInFloatingPoint)
{
    struct Case { const char* Group; double X, Dx; bool Left; };
    const Case cases[] = {
        {"x=\"2147483647\" y=\"0\" dx=\"1\"", 2147483647.0, 1.0, false},
        {"x=\"2147483647\" y=\"0\" dx=\"2147483647\"", 2147483647.0, 2147483647.0, false},
        {"x=\"-2147483648\" y=\"0\" dx=\"2147483647\" direction=\"left\"", -2147483648.0, 2147483647.0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Group);
        const auto branch = Make(std::string("<LogosGroup ") + c.Group +
                                 "><Logo image=\"w100\"/><Logo image=\"w80\"/><Logo image=\"w60\"/></LogosGroup>");
        const std::vector<oxel::gui::CWidget*> logos = Logos(*branch);
        ASSERT_EQ(3u, logos.size());
        // The expected positions are summed in double, which holds them exactly, and rounded to
        // float once at the comparison. In the first case the second logo is at 2147483748, past
        // the largest 32-bit integer. Floats there are 256 apart, so it rounds to 2147483648 while
        // the third, at 2147483828, rounds to 2147483904.
        const double second = c.Left ? c.X - 80 - c.Dx : c.X + 100 + c.Dx;
        const double third = c.Left ? c.X - 140 - c.Dx : c.X + 180 + c.Dx;
        EXPECT_EQ(static_cast<float>(c.X), logos[0]->GetOffset().X);
        EXPECT_EQ(static_cast<float>(second), logos[1]->GetOffset().X);
        EXPECT_EQ(static_cast<float>(third), logos[2]->GetOffset().X);
    }
}

TEST_F(Branch, DirectLogosComeWhenTheSplashesEnd)
{
    // One logo stands before the splash and one after it, so their place in the file is shown not
    // to matter: both wait for the splash to end.
    const auto branch = Make("<Logo image=\"w60\" x=\"7\" y=\"9\" layer=\"3\"/><Splash image=\"splash\"/>"
                             "<Logo image=\"w80\" url=\"https://example.invalid/\"/>");
    At(*branch, 0);
    EXPECT_TRUE(Logos(*branch).empty());
    At(*branch, 1000);
    // The update at 1000 ms reaches the end of a splash that gives no time of its own; a further
    // one lets the branding find that no splash is left and show the logos.
    At(*branch, 1001);
    ASSERT_TRUE(branch->IsFinished());
    const std::vector<oxel::gui::CWidget*> logos = Logos(*branch);
    ASSERT_EQ(2u, logos.size());
    EXPECT_EQ(oxel::misc::Vector<float>(7.0f, 9.0f), logos[0]->GetOffset());
    EXPECT_NE(nullptr, dynamic_cast<oxel::gui::CButtonWidget*>(logos[1]) ? logos[1] : nullptr)
        << "a logo with a link is a button";
    EXPECT_EQ(nullptr, dynamic_cast<oxel::gui::CButtonWidget*>(logos[0]));
}

TEST(BranchUrls, OnlyPlainWebAddressesMayBeOpened)
{
    struct Case { std::wstring Url; bool Open; };
    const Case cases[] = {
        {L"https://example.invalid/", true},
        {L"http://example.invalid/a?b=c", true},
        {L"file:///bin/sh", false},
        {L"-x", false},
        {L"javascript:alert(1)", false},
        {L"https://example.invalid/\nrm", false},
        {L"https://example.invalid/ a", false},
        {L"https://", false},
        {L"HTTPS://example.invalid/", false},
        {L"", false},
        {L"https://" + std::wstring(2040, L'a'), true},      // 2048
        {L"https://" + std::wstring(2041, L'a'), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "url of " << c.Url.size() << " characters");
        EXPECT_EQ(c.Open, CBranch::IsOpenableUrl(c.Url));
    }
}

// A pressed logo starts the desktop's opener with its link as the one argument; the opener here is
// a script on PATH that writes its arguments down.
class BranchLinks : public Branch
{
protected:
    void SetUp() override
    {
        Branch::SetUp();
        // The script gets the full path of its output file, so it does not depend on the folder
        // the opener is started in.
        const std::string opened = (Folder.Path() / "opened.txt").string();
        std::filesystem::create_directories(Folder.Path() / "bin");
        // The script puts each argument in its own brackets and ends each run with a line break. A
        // link split in two would show as two pairs of brackets, and a second start as a second
        // line.
        m_Opener = std::make_unique<oxel::test::CProgramOnPath>(
            Folder.Path() / "bin", "xdg-open",
            "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >> \"" + opened + "\"\necho >> \"" + opened +
                "\"\n");
    }

    void TearDown() override
    {
        // Undone in the reverse order of SetUp, so the opener leaves PATH before the fixture that
        // owns its folder is torn down.
        m_Opener.reset();
        Branch::TearDown();
    }

    std::string Opened() const
    {
        // Until the opener has run there is no file; the stream then fails to open and the result
        // is an empty string, which the waiting test relies on.
        std::ifstream in(Folder.Path() / "opened.txt");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::unique_ptr<oxel::test::CProgramOnPath> m_Opener;
};

TEST_F(BranchLinks, APressedLogoOpensOnlyItsWebAddress)
{
    std::string logos;
    // The XML reader turns &#10; into a real line break, so the last of these links reaches the
    // branding with a control character inside.
    for (const char* url : {"file:///bin/sh", "-x", "javascript:alert(1)", "https://a&#10;b"})
        logos += std::string("<Logo image=\"w60\" url=\"") + url + "\"/>";
    logos += "<Logo image=\"w60\"/><Logo image=\"w80\" url=\"https://example.invalid/a;b&amp;c\"/>";
    const auto branch = Make(logos);
    // Logos outside a group only appear once the splashes are over; with no splash in the file a
    // single update is enough.
    branch->Update();
    const std::vector<oxel::gui::CWidget*> shown = Logos(*branch);
    ASSERT_EQ(6u, shown.size());
    for (oxel::gui::CWidget* logo : shown)
        branch->OnChildAction(L"pressed", logo);
    branch->OnChildAction(L"released", shown.back());
    // The opener runs as a separate process, so its output arrives some time after the press. The
    // script writes the argument first and the line break after it, which is why a file that
    // merely has content may still be incomplete.
    ASSERT_TRUE(oxel::test::WaitUntil([&] { return !Opened().empty(); })) << "the opener never ran";
    // The bad links are never handed over, so the good one is the only line once it is there.
    ASSERT_TRUE(oxel::test::WaitUntil([&] { return Opened().find('\n') != std::string::npos; }));
    // The semicolon and the ampersand come through inside one pair of brackets: the link was
    // passed as a single argument and no shell split it.
    EXPECT_EQ("[https://example.invalid/a;b&c]\n", Opened());
}

}  // namespace
