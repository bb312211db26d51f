// The headless field runner: plays a command file on one field of the game, without a window,
// and prints a transcript of what the field did.
//
//   field_sim <commands.txt>
//   field_sim --autoplay N --seed S        N moves of self-play (see Autoplay.h)
//
// It runs in its own folder on the staged data, as the game does. The transcript goes to
// standard output (see Commands.h for the commands, Transcript.h for the lines); reports of
// failed checks go to standard error. The exit code is 0 when every command ran, 1 for a bad or
// failing command (named with its line on standard error), 2 for a wrong call or a world that
// could not be made.
#include "tools/field_sim/Autoplay.h"
#include "tools/field_sim/Commands.h"
#include "tools/field_sim/Simulation.h"
#include "tools/field_sim/Transcript.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool ReadCount(const char* _text, int& _count)
{
    char* end = nullptr;
    const long value = std::strtol(_text, &end, 10);
    if (*_text == '\0' || *end != '\0' || value < 0 || value > 1000000)
        return false;
    _count = static_cast<int>(value);
    return true;
}

bool ReadSeed(const char* _text, unsigned long& _seed)
{
    char* end = nullptr;
    _seed = std::strtoul(_text, &end, 10);
    return *_text != '\0' && *end == '\0' && _seed <= 0xffffffffUL;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace brim::field_sim;
    int moves = 0;
    unsigned long seed = 0;
    const bool autoplay = argc == 5 && std::string(argv[1]) == "--autoplay" && std::string(argv[3]) == "--seed" &&
                          ReadCount(argv[2], moves) && ReadSeed(argv[4], seed);
    if (argc != 2 && !autoplay)
    {
        std::fprintf(stderr, "usage: %s <commands.txt>\n       %s --autoplay N --seed S\n", argv[0], argv[0]);
        return 2;
    }
    if (autoplay)
    {
        CTranscript transcript(stdout);
        CSimulation simulation(transcript);
        std::string error;
        if (!simulation.Start())
        {
            std::fprintf(stderr, "field_sim: the settings, sounds or scripts of the data folder did not load\n");
            return 2;
        }
        if (!RunAutoplay(simulation, transcript, moves, static_cast<uint32_t>(seed), error))
        {
            std::fprintf(stderr, "field_sim: autoplay: %s\n", error.c_str());
            return 1;
        }
        return 0;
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
