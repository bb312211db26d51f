// Device loss of the drawing device. OpenGL never loses a device the way Direct3D 9 does, so the
// loss is raised on purpose (tests) and kept here, where the program and the module share it.
#pragma once

namespace platform::d3d9 {

enum DeviceLossStates : int
{
    DeviceLossNone = 0,                         // the device draws
    DeviceLossLost = 1,                         // lost; it cannot be reset yet
    DeviceLossNotReset = 2,                     // lost; a reset brings it back
};

// Makes every device report loss from now on: its next cooperative-level test says lost, the
// one after that says it can be reset, and a successful reset ends the loss.
void SimulateDeviceLoss();

DeviceLossStates GetDeviceLossState();
void SetDeviceLossState(DeviceLossStates _state);

}  // namespace platform::d3d9
