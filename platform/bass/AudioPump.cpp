// The sound module's test mode: the switch and the pump the module installs.
#include "platform/bass/AudioPump.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform::bass {

namespace {

std::mutex g_PumpLock;                          // guards the two below
PumpFunction g_Pump = nullptr;
uint64_t g_PumpedMs = 0;                        // since the pump was installed
std::atomic<RefillGate> g_RefillGate{nullptr};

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
