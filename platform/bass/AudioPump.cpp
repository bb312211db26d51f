// The sound module's test mode: the switch and the pump the module installs.
#include "platform/bass/AudioPump.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform::bass {

namespace {

std::mutex g_PumpLock;                          // guards the two below
PumpFunction g_Pump = nullptr;
uint64_t g_PumpedMs = 0;                        // since the pump was installed
std::atomic<RefillGate> g_RefillGate{nullptr};
uint64_t g_FileMs = 0;                          // written to OXEL_AUDIO_FILE; the frame loop's thread

}  // namespace

bool IsManualAudio()
{
    const char* manual = std::getenv("OXEL_AUDIO_MANUAL");
    return manual != nullptr && std::strcmp(manual, "1") == 0;
}

std::vector<float> PumpAudio(uint32_t _ms)
{
    std::vector<float> mix;
    std::lock_guard<std::mutex> lock(g_PumpLock);
    if (!g_Pump)
        return mix;
    const uint64_t first = g_PumpedMs * OutputRate / 1000;
    g_PumpedMs += _ms;
    const uint64_t frames = g_PumpedMs * OutputRate / 1000 - first;
    g_Pump(static_cast<uint32_t>(frames), mix);
    return mix;
}

void PumpFrameToFile(uint32_t _frame_ms)
{
    // Opened at the first frame and kept: the program may end at any frame.
    static FILE* const file = [] {
        const char* path = std::getenv("OXEL_AUDIO_FILE");
        return path && *path && IsManualAudio() ? std::fopen(path, "wb") : nullptr;
    }();
    if (!file || _frame_ms == 0)
        return;
    const uint64_t first = g_FileMs * OutputRate / 1000;
    g_FileMs += _frame_ms;
    const size_t frames = size_t(g_FileMs * OutputRate / 1000 - first);
    std::vector<float> mix = PumpAudio(_frame_ms);
    // The pump rounds from its own start: the file keeps exactly OutputRate frames a second of
    // the frame clock, so that a sample's place says its frame.
    mix.resize(2 * frames, 0.0f);
    std::fwrite(mix.data(), sizeof(float), mix.size(), file);
    std::fflush(file);
}

void SetAudioPump(PumpFunction _pump)
{
    std::lock_guard<std::mutex> lock(g_PumpLock);
    g_Pump = _pump;
    g_PumpedMs = 0;
}

void SetRefillGate(RefillGate _gate)
{
    g_RefillGate.store(_gate);
}

RefillGate GetRefillGate()
{
    return g_RefillGate.load(std::memory_order_acquire);
}

}  // namespace platform::bass
