// The sound module's test mode (OXEL_AUDIO_MANUAL=1): no device is opened and the channels move
// only when a test pumps output through here; and a test's hold on the module's decoder. Kept in
// the platform library, which the program and the module share.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::bass {

constexpr uint32_t OutputRate = 44100;          // frames per second of the mix, two channels each

// Whether the module opens no device and waits for PumpAudio.
bool IsManualAudio();

// Mixes the next _ms milliseconds of output and returns them, interleaved left and right. Empty
// when no module in test mode is running. Frames per call are rounded so that calls add up to
// exactly 44.1 frames per millisecond.
std::vector<float> PumpAudio(uint32_t _ms);

// With OXEL_AUDIO_MANUAL=1 and OXEL_AUDIO_FILE=<file>, the program's output for tests: the frame
// loop calls this once per presented frame with the frame clock's step (OXEL_FRAME_CLOCK), and
// the next _frame_ms of the mix are appended to the file as SDL's disk driver writes them
// (interleaved stereo floats at OutputRate), silence while no module runs. The sound then
// depends on the frames presented alone, as the game's clock does. Nothing without the switches.
void PumpFrameToFile(uint32_t _frame_ms);

// The module's side: it installs its mixer while initialised and removes it (null) when freed.
using PumpFunction = void (*)(uint32_t _frames, std::vector<float>& _mix);
void SetAudioPump(PumpFunction _pump);

// A test's hold on the module's decoder: called in the middle of every refill of a stream, after
// a stretch was decoded and before it is handed to the mix, on whichever thread refills, with
// that stream's decoding held. Null (the default) for none.
using RefillGate = void (*)();
void SetRefillGate(RefillGate _gate);
RefillGate GetRefillGate();

}  // namespace platform::bass
