// The OXEL_DEMO switch: with OXEL_DEMO=1 in the environment the game follows its start-up
// with the demo panels of the framework's widgets.
#pragma once

namespace platform {

bool IsDemoRequested();

}  // namespace platform
