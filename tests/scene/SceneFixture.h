// Scenes over the application's managers (a recording device, a resource manager, a hand-moved
// clock and clip files in a temporary current folder), with pictures made by the tests and an
// object that records its updates and draws.
#pragma once

#include "framework/core/Settings.h"
#include "framework/misc/XmlWriter.h"
#include "scene/EffectsList.h"
#include "scene/SceneObject.h"
#include "tests/support/ClipFixture.h"
#include "tests/support/ImageFiles.h"

#include <gtest/gtest.h>
#include <png.h>

#include <functional>
#include <string>
#include <vector>

namespace zorn::test {

// Records its id in a shared log on each update and draw.
class CProbe : public CSceneObject
{
public:
    CProbe(const std::wstring& _id, std::vector<std::wstring>* _draws, std::vector<std::wstring>* _updates = nullptr)
        : m_Draws(_draws), m_Updates(_updates)
    {
        SetId(_id);
    }
    void Update() override
    {
        if (m_Updates)
            m_Updates->push_back(GetId());
    }
    void Draw(oxel::graphics::CRenderer*) const override
    {
        if (m_Draws)
            m_Draws->push_back(GetId());
    }
    CBaseSceneObject* Clone() override { return new CProbe(*this); }

private:
    std::vector<std::wstring>* m_Draws;
    std::vector<std::wstring>* m_Updates;
};

// What the element writes, without the declaration, as an element "root" holding it.
template <class TSave>
inline std::string Written(TSave _save)
{
    oxel::misc::CXmlWriter writer(false);
    {
        oxel::misc::CXmlElement root(&writer, "root");
        _save(root);
    }
    return writer.GetText();
}

// The diffuse colours of the vertices drawn, each run of one colour once, in order.
inline std::vector<uint32_t> Colours(const std::vector<oxel::test::CRecordingDX::Draw>& _draws)
{
    std::vector<uint32_t> colours;
    for (const auto& draw : _draws)
        for (const auto& vertex : draw.Vertices)
            if (colours.empty() || colours.back() != vertex.Diffuse)
                colours.push_back(vertex.Diffuse);
    return colours;
}

class CSceneFixture : public oxel::test::CClipFixture
{
protected:
    void TearDown() override
    {
        CEffectsList::Instance().Clear();
        oxel::test::CClipFixture::TearDown();
    }

    // A PNG whose pixels (0xAARRGGBB) a function of x and y gives.
    void WritePicture(const std::string& _path, uint32_t _width, uint32_t _height,
                      const std::function<uint32_t(uint32_t, uint32_t)>& _pixel)
    {
        oxel::test::PngFile png{_width, _height, PNG_COLOR_TYPE_RGBA, 8, false, {}, {}, {}};
        for (uint32_t y = 0; y < _height; ++y)
            for (uint32_t x = 0; x < _width; ++x)
            {
                const uint32_t c = _pixel(x, y);
                png.Rows.insert(png.Rows.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)});
            }
        Folder.Write(_path, oxel::test::EncodePng(png));
    }

    // The images, as "<image id=... file=.../>" elements, made known to the resource manager.
    void LoadImages(const std::string& _elements)
    {
        MakeManager().LoadResources(LoadSettings("<Resources>" + _elements + "</Resources>"));
    }
};

}  // namespace zorn::test
