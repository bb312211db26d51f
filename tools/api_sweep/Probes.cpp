// The sweep's probes: each call is at fault in one way, on purpose.
#include "tools/api_sweep/Probes.h"

#include "binding/CallLuaFunction.h"
#include "binding/Tether.h"

#include <chrono>
#include <csignal>
#include <thread>

namespace oxel::sweep {

namespace {

double g_LateS = 3.0;
char* volatile g_Dropped = nullptr;
tether::CHost* g_Host = nullptr;

void Dies()
{
    std::raise(SIGSEGV);
}

void Late()
{
    std::this_thread::sleep_for(std::chrono::duration<double>(g_LateS));
}

// Never returns: only the watchdog ends the call.
void Hangs()
{
    while (true)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

// Allocated and dropped: only the leak check at the end of the process sees it.
void Leaks()
{
    g_Dropped = new char[64];
    g_Dropped = nullptr;
}

int ReadsFreed()
{
    int* volatile block = new int[4]{1, 2, 3, 4};
    delete[] block;
    return block[1];
}

class CHalfRefusal
{
public:
    int GetCount() const { return m_Count; }
    // Answers false, a refusal, after it has changed the count.
    bool Take()
    {
        ++m_Count;
        return false;
    }

private:
    int m_Count = 0;
};

// Goes through, changes its count, and asks a script handler that no script defines: the host
// reports the missing handler, but the call was not refused.
class CHandled
{
public:
    int GetCount() const { return m_Count; }
    void Call()
    {
        ++m_Count;
        if (g_Host)
            tether::CallLuaFunction(*g_Host, "sweep_probe_handler", 0);
    }

private:
    int m_Count = 0;
};

class CLink
{
public:
    int GetDepth() const { return m_Depth; }
    void Adopt(CLink* _link)
    {
        if (!_link || _link == this)
            return;
        _link->m_Depth = m_Depth + 1;
        if (_link->m_Depth >= ProbeChainDepth)
            std::raise(SIGSEGV);
    }

private:
    int m_Depth = 0;
};

}  // namespace

const Adoption ProbeAdoption = {"sweep_probe.CLink.Adopt", "sweep_probe.CLink()", "P.Adopt(C)"};

void RegisterProbes(tether::CHost& _host, double _call_limit_s)
{
    g_LateS = 3 * _call_limit_s;
    g_Host = &_host;
    auto* half = new tether::impl::CustomClass<CHalfRefusal>("CHalfRefusal");
    half->Constructor<>()->Method("GetCount", &CHalfRefusal::GetCount)->Method("Take", &CHalfRefusal::Take);
    auto* handled = new tether::impl::CustomClass<CHandled>("CHandled");
    handled->Constructor<>()->Method("GetCount", &CHandled::GetCount)->Method("Call", &CHandled::Call);
    auto* link = new tether::impl::CustomClass<CLink>("CLink");
    link->Constructor<>()->Method("GetDepth", &CLink::GetDepth)->Method("Adopt", &CLink::Adopt);
    _host.Insert(tether::Declare("sweep_probe")
                     ->AddClass(half)
                     ->AddClass(handled)
                     ->AddClass(link)
                     ->AddFunction(tether::Function("Dies", &Dies))
                     ->AddFunction(tether::Function("Late", &Late))
                     ->AddFunction(tether::Function("Hangs", &Hangs))
                     ->AddFunction(tether::Function("Leaks", &Leaks))
                     ->AddFunction(tether::Function("ReadsFreed", &ReadsFreed)));
}

}  // namespace oxel::sweep
