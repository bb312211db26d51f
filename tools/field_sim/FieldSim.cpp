// The headless field runner: plays a command file on one field of the game, without a window,
// and prints a transcript of what the field did.
//
//   field_sim <commands.txt>
//
// It runs in its own folder on the staged data, as the game does. The transcript goes to
// standard output (see Commands.h for the commands, Transcript.h for the lines); reports of
// failed checks go to standard error. The exit code is 0 when every command ran, 1 for a bad or
// failing command (named with its line on standard error), 2 for a wrong call or a world that
// could not be made.
#include "tools/field_sim/Commands.h"
#include "tools/field_sim/Simulation.h"
#include "tools/field_sim/Transcript.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    using namespace brim::field_sim;
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <commands.txt>\n", argv[0]);
        return 2;
    }
    // Read before the runner moves to its own folder: the file may be named relative to here.
    const std::string path = argv[1];
    std::vector<Command> commands;
    std::string error;
    if (!ReadCommands(path, commands, error))
    {
        std::fprintf(stderr, "field_sim: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    CTranscript transcript(stdout);
    CSimulation simulation(transcript);
    if (!simulation.Start())
    {
        std::fprintf(stderr, "field_sim: the settings, sounds or scripts of the data folder did not load\n");
        return 2;
    }
    if (!RunCommands(commands, simulation, transcript, error))
    {
        std::fprintf(stderr, "field_sim: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
