// The field runner's command file: one command a line, blank lines and "#" comments skipped.
//   seed S                     seeds the runtime generator (the field's random numbers)
//   level [classic|endless|puzzle] D I    the field of the catalogue's level I of difficulty D
//   field G|PATH [name=value...]          the field of a start-field file, a GUID of the
//                              level-info folder or a path to an ".xml" file (relative to the
//                              command file), with the level's other attributes
//   press X Y                  the left button pressed on the cell (X, Y)
//   move X Y                   the pointer moved onto the cell (X, Y)
//   release                    the button released
//   frames N                   N frames of 16 ms
//   rows                       the eight rows of caps, a line each
//   moves                      the possible moves, in the searcher's order
//   matches                    the ready match groups
//   hash                       the field's hash: "hash <32 hex digits>"
//   hint FILE                  a hint file (relative to the command file) asked for the field's
//                              hash: "hint (x1, y1) -> (x2, y2)", "hint none" or, when the file
//                              does not load, "hint refused"
//   lua FILE                   a Lua file (relative to the command file) run in the host "main"
//                              with "game.field" set; each "print" is a line of the transcript
#pragma once

#include <string>
#include <vector>

namespace brim::field_sim {

class CSimulation;
class CTranscript;

struct Command
{
    int Line = 0;                               // in the file, from 1
    std::string Text;                           // as written, without a comment
    std::string Name;
    std::vector<std::string> Arguments;
};

// Reads and checks the whole file. On a bad line, false with the error naming the line
// ("line N: what: text").
bool ReadCommands(const std::string& _path, std::vector<Command>& _commands, std::string& _error);

// Runs the commands in order, each written to the transcript before its output. False, with the
// error naming the line, at the first command that cannot run (no such level, no field yet).
bool RunCommands(const std::vector<Command>& _commands, CSimulation& _simulation, CTranscript& _transcript,
                 std::string& _error);

}  // namespace brim::field_sim
