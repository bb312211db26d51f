// Calls at fault on purpose, one of each kind of fault the sweep finds: registered only when the
// sweep's own test asks (OXEL_SWEEP_PROBES=1), to show that the sweep finds each one.
#pragma once

#include "tools/api_sweep/Sweep.h"

namespace tether {
class CHost;
}

namespace oxel::sweep {

// "sweep_probe": Dies (the worker ends on a signal), Late (three times the call limit), Hangs
// (never returns), CHalfRefusal.Take (says it refused, but changed its object), CHandled.Call
// (changes its object and has a missing script handler reported: not a refusal, no fault),
// Leaks (a block never freed),
// ReadsFreed (a read of a freed block), CLink.Adopt (dies once a chain of links is
// ProbeChainDepth deep, which no single call builds).
void RegisterProbes(tether::CHost& _host, double _call_limit_s);

constexpr int ProbeChainDepth = 20;
// The probe links' adoption, for the shapes.
extern const Adoption ProbeAdoption;

}  // namespace oxel::sweep
