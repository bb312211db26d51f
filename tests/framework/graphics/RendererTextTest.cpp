// The text renderer that widgets measure with.
#include "framework/graphics/RendererText.h"

#include "framework/graphics/TextRender.h"
#include "tests/support/RecordingDX.h"
#include "tests/support/RendererApplication.h"

#include <gtest/gtest.h>

#include <memory>

namespace oxel::graphics {
namespace {

// GetTextRender() answers with a fallback object while no application exists, and with the
// application renderer's own text renderer while one lives. The fallback's address is taken first
// and compared again after the reset, so it has to be one lasting object that is handed out both
// times.
TEST(RendererText, WidgetsMeasureWithTheApplicationRenderersTextRenderer)
{
    CTextRender& without_application = GetTextRender();
    auto* device = new test::CRecordingDX();           // deleted with the application's renderer
    device->Install();
    auto application = std::make_unique<test::CRendererApplication>();
    CRenderer* renderer = application->GetRenderer();
    ASSERT_NE(nullptr, renderer);
    ASSERT_NE(nullptr, renderer->GetTextRender());
    EXPECT_EQ(renderer->GetTextRender(), &GetTextRender());
    EXPECT_NE(&without_application, &GetTextRender());
    application.reset();
    EXPECT_EQ(&without_application, &GetTextRender());
}

}  // namespace
}  // namespace oxel::graphics
