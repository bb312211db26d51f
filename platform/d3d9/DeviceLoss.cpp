// Device loss of the drawing device, shared by the program and the module.
#include "platform/d3d9/DeviceLoss.h"

#include <atomic>

namespace platform::d3d9 {

namespace {
std::atomic<int> g_LossState{DeviceLossNone};   // read by the module on the main thread, set by tests
}

void SimulateDeviceLoss()
{
    g_LossState = DeviceLossLost;
}

DeviceLossStates GetDeviceLossState()
{
    return static_cast<DeviceLossStates>(g_LossState.load());
}

void SetDeviceLossState(DeviceLossStates _state)
{
    g_LossState = _state;
}

}  // namespace platform::d3d9
