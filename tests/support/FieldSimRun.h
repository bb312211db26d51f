// The staged field runner started by a test, with its transcript and its reports apart.
#pragma once

#include <string>
#include <vector>

namespace oxel::test {

struct FieldSimRun
{
    int ExitCode = -1;
    std::string Transcript;                     // standard output
    std::string Errors;                         // standard error
};

// Runs "field_sim" from the test program's folder with the arguments and waits for it. A run
// whose reports hold a failed assertion fails the test whatever else it checks: such a report
// says the runner's world went wrong even when the transcript looks right.
FieldSimRun RunFieldSimProgram(const std::vector<std::string>& _arguments);

}  // namespace oxel::test
