// Helpers for HTTP client tests: a parent widget that records the "changed" reports, canned
// responses, compressed bodies made with zlib, and the growth of the resident memory.
#pragma once

#include "framework/gui/Widget.h"
#include "framework/gui/net/BaseHTTPClient.h"

#include <zlib.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocator interface (its header is not installed with every compiler).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*_malloc)(const volatile void*, size_t),
                                                         void (*_free)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* _block);
#endif

namespace oxel::test {

class CActionParent : public gui::CWidget
{
public:
    struct Report
    {
        std::wstring Action;
        int State;
        float Progress;
    };

    CActionParent() : CWidget(L"parent", LayerTop, 0) {}
    void OnChildAction(const std::wstring& _action, gui::CWidget* _child) override
    {
        auto* client = dynamic_cast<gui::CBaseHTTPClient*>(_child);
        Reports.push_back({_action, client ? client->GetState() : -1, client ? client->GetProgress() : -1.0f});
    }

    std::vector<Report> Reports;
};

// The body compressed as gzip (_gzip) or as zlib-wrapped deflate.
inline std::string Compress(const std::string& _body, bool _gzip)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, _gzip ? 31 : 15, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, static_cast<uLong>(_body.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(_body.data()));
    stream.avail_in = static_cast<uInt>(_body.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

inline std::string Response(const std::string& _status, const std::string& _fields, const std::string& _body)
{
    return "HTTP/1.1 " + _status + "\r\n" + _fields + "\r\n" + _body;
}

#if defined(__SANITIZE_ADDRESS__)
// Under the address sanitizer freed blocks wait in its quarantine, so resident memory grows with
// every block a transfer allocates and frees; what counts there is the heap's live bytes at their
// peak, followed through the allocator's hooks.
struct CLiveHeap
{
    static std::atomic<int64_t>& Live()
    {
        static std::atomic<int64_t> live{0};
        return live;
    }
    static std::atomic<int64_t>& Peak()
    {
        static std::atomic<int64_t> peak{0};
        return peak;
    }
    static void OnMalloc(const volatile void*, size_t _size)
    {
        const int64_t now = Live().fetch_add(static_cast<int64_t>(_size), std::memory_order_relaxed) +
                            static_cast<int64_t>(_size);
        int64_t peak = Peak().load(std::memory_order_relaxed);
        while (now > peak && !Peak().compare_exchange_weak(peak, now, std::memory_order_relaxed))
        {
        }
    }
    static void OnFree(const volatile void* _block)
    {
        if (_block)
            Live().fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(_block)),
                             std::memory_order_relaxed);
    }
    static void Install()
    {
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree) != 0;
        (void)installed;
    }
};

// How far the heap's live bytes rose above what they were at construction.
class CPeakMemory
{
public:
    CPeakMemory()
    {
        CLiveHeap::Install();
        m_Start = CLiveHeap::Live().load();
        CLiveHeap::Peak().store(m_Start);
    }
    uint64_t GrowthBytes() const
    {
        const int64_t peak = CLiveHeap::Peak().load();
        return peak > m_Start ? static_cast<uint64_t>(peak - m_Start) : 0;
    }

private:
    int64_t m_Start = 0;
};
#else
// How far the process's resident memory rose above what it held at construction: the kernel's
// peak is reset then, so what ran before does not count.
class CPeakMemory
{
public:
    CPeakMemory()
    {
        std::ofstream("/proc/self/clear_refs") << "5";
        m_Start = Field("VmRSS:");
    }
    uint64_t GrowthBytes() const
    {
        const uint64_t peak = Field("VmHWM:");
        return peak > m_Start ? peak - m_Start : 0;
    }

private:
    static uint64_t Field(const std::string& _name)
    {
        std::ifstream status("/proc/self/status");
        std::string word;
        while (status >> word)
            if (word == _name)
            {
                uint64_t kib = 0;
                status >> kib;
                return kib * 1024;
            }
        return 0;
    }

    uint64_t m_Start = 0;
};
#endif

}  // namespace oxel::test
