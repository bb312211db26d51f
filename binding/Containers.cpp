// Reports of refused container and iterator operations.
#include "binding/Containers.h"

namespace tether::impl {

int ReportStaleIterator(CHost& _host)
{
    _host.ReportError("STLIteratorHolder: error - the iterator's container changed or was destroyed.\n");
    return 0;
}

int ReportOutsideContainer(CHost& _host, const char* _operation)
{
    _host.ReportError("STLIteratorHolder: error - '%s' reaches outside the container.\n", _operation);
    // Zero is the count of Lua results, so a bound method such as At can return this report
    // directly.
    return 0;
}

// Callers work out both flags beforehand, so _inside must come from stored positions and pointers,
// never from reading a container that may be gone.
bool IteratorsUsable(CHost& _host, bool _current, bool _inside, const char* _operation)
{
    if (!_current)
        ReportStaleIterator(_host);
    else if (!_inside)
        ReportOutsideContainer(_host, _operation);
    return _current && _inside;
}

}  // namespace tether::impl
