// The report of a failed invariant: it names the expression, file and line, and returns.
#pragma once

#include <cstdint>

namespace oxel::misc {

// Reports a failed invariant on standard error and the "core" log channel and returns false;
// it never aborts, the caller decides how to go on.
bool Assert(const char* _expression, const char* _file, int _line);

// How many reports this process made (tests count them).
uint32_t GetAssertReportCount();

}  // namespace oxel::misc

// True when the expression holds; otherwise reports it and gives false, so a caller can guard:
//   if (!OXEL_ASSERT(curpos <= header_end)) break;
#define OXEL_ASSERT(expression) \
    (static_cast<bool>(expression) ? true : ::oxel::misc::Assert(#expression, __FILE__, __LINE__))
