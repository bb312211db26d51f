// The time line of the tools on a window of the test GUI (tests/support/GuiFixture.h): the
// staged test pictures, font and scroll and button templates, every panel it looks up by id.
#pragma once

#include <string>

namespace oxel::test {

// The window's XML, with a time line "timeline" of _length frames.
inline std::string TimeLineWindowXml(int _length = 10)
{
    return R"(<window width="1024" height="768">
  <time_line_widget id="timeline" abs_pos="true" x="100" y="100" width="800" height="300" length=")" +
           std::to_string(_length) + R"(" frames_per_second="10" step_line="5" font="test"
      keypoint_image="arrow" anim_image_normal="arrow" anim_image_assigned="thumb" anim_bar_image="white"
      back_image="white" scale_bar_image="white" thumb_image="thumb">
    <named_object name="vertical_scroll"><vertical_scroll scroll_template="test"/></named_object>
    <named_object name="horizontal_scroll"><horizontal_scroll scroll_template="test_h"/></named_object>
    <button_widget id="button_close" button_template="test" abs_pos="true" x="0" y="0"/>
    <lua_widget id="panel_labels" abs_pos="true" x="0" y="0" width="80" height="10"/>
    <lua_widget id="panel_main" abs_pos="true" x="80" y="0" width="10" height="10">
      <lua_widget id="panel_scale" abs_pos="true" x="0" y="0" width="10" height="30"/>
      <lua_widget id="panel_animations" abs_pos="true" x="0" y="30" width="10" height="10"/>
    </lua_widget>
    <lua_widget id="panel_animation_bar" abs_pos="true" x="0" y="0" width="8" height="24"/>
  </time_line_widget>
</window>)";
}

}  // namespace oxel::test
