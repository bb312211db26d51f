// Image objects: drawn scaled and centred, hit on the image's alpha or on a mask's lowest byte.
#include "scene/ImageObject.h"
#include "tests/scene/SceneFixture.h"

namespace {

using namespace zorn;
using zorn::test::CSceneFixture;
using oxel::misc::Vector;

class ImageObjects : public CSceneFixture
{
protected:
    void SetUp() override
    {
        CSceneFixture::SetUp();
        // "dot": 100 by 50, only the pixel (50, 25) opaque. "pic": 100 by 50, opaque. Its mask,
        // 60 by 50: the lowest byte set left of x 30 only, the alpha everywhere.
        WritePicture("dot.png", 100, 50, [](uint32_t _x, uint32_t _y) { return _x == 50 && _y == 25 ? 0xFF00FF00u : 0u; });
        WritePicture("pic.png", 100, 50, [](uint32_t, uint32_t) { return 0xFF808080u; });
        WritePicture("pic_mask.png", 60, 50, [](uint32_t _x, uint32_t) { return _x < 30 ? 0xFF000001u : 0xFFFFFF00u; });
        LoadImages(R"(<image id="dot" file="dot.png"/><image id="pic" file="pic.png"/>)"
                   R"(<image id="pic_mask" file="pic_mask.png"/>)");
    }

    static boost::intrusive_ptr<CImageObject> Make(const wchar_t* _id, const Vector<float>& _size)
    {
        boost::intrusive_ptr<CImageObject> image(new CImageObject());
        image->SetTextureId(_id);
        image->SetPos(Vector<float>(300, 200));
        image->SetSize(_size);
        return image;
    }
};

TEST_F(ImageObjects, AnImageDrawnTwiceItsSizeIsCentredAndTestsItsSourcePixels)
{
    const auto image = Make(L"dot", Vector<float>(200, 100));
    EXPECT_EQ(Vector<float>(100, 50), image->GetSourceSize());
    const auto draws = DrawScene([&](oxel::graphics::CRenderer* _renderer) { image->DrawGame(_renderer); });
    oxel::test::ExpectCovers(oxel::misc::Rect<float>(200, 150, 200, 100), draws);

    struct Case
    {
        float Dx, Dy;
        bool Hit;
    };
    // The source pixel (50, 25) covers 2 by 2 scene pixels from the centre.
    const Case cases[] = {{0, 0, true}, {1.9f, 1.9f, true}, {-0.5f, 0, false}, {2, 0, false}, {0, 2, false},
                          {-150, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.Hit, image->HitTest(Vector<float>(300 + c.Dx, 200 + c.Dy))) << c.Dx << ", " << c.Dy;

    // Turned a quarter, the pixel still lies under the centre.
    image->SetAngle(1.5707964f);
    EXPECT_TRUE(image->HitTest(Vector<float>(300, 200)));
}

TEST_F(ImageObjects, AMaskDecidesByItsLowestByteAndNothingOutsideItHits)
{
    const auto image = Make(L"pic", Vector<float>(100, 50));
    struct Case
    {
        float X;
        bool Hit;
    };
    // Source x = scene x - 250.
    const Case cases[] = {{255, true}, {279, true}, {281, false}, {305, false}, {320, false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.Hit, image->HitTest(Vector<float>(c.X, 200))) << c.X;
    EXPECT_TRUE(Make(L"dot", Vector<float>(100, 50))->HitTest(Vector<float>(300, 200)));
}

TEST_F(ImageObjects, AnUnknownImageDrawsNothingAndIsNeverHit)
{
    const auto image = Make(L"unknown", Vector<float>(100, 50));
    image->SetColor(oxel::graphics::Color());
    EXPECT_EQ(Vector<float>(0, 0), image->GetSourceSize());
    EXPECT_TRUE(DrawScene([&](oxel::graphics::CRenderer* _renderer) { image->DrawGame(_renderer); }).empty());
    EXPECT_FALSE(image->HitTest(Vector<float>(300, 200)));
    EXPECT_FLOAT_EQ(0.0f, image->GetTotalTime());
    const auto copy = boost::intrusive_ptr<CBaseSceneObject>(image->Clone());
    EXPECT_EQ(L"unknown", copy->GetSourceId());
}

}  // namespace
