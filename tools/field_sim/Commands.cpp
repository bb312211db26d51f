// The field runner's command file.
#include "tools/field_sim/Commands.h"

#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"
#include "game/puzzle/HintLoader.h"
#include "tools/field_sim/Simulation.h"
#include "tools/field_sim/Transcript.h"
#include "tools/field_text/FieldText.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace brim::field_sim {

namespace {

// Turns a text file into checked commands and runs them against a simulation. ReadCommands splits
// each line into words and lets CheckArguments judge them, stopping at the first bad line, so a
// mistake shows before any command has run. RunCommands then parses the argument texts again
// without testing them, and relies on that earlier check for counts and ranges. Commands that ask
// about the field write their answers to the transcript, while failures come back as an error text
// that AtLine ties to its line.
constexpr int MaxFramesPerCommand = 1000000;
// The place in this list is the type number handed to MakeCatalogueField, so the order counts;
// GameType loops over exactly three.
const char* const GameTypeNames[] = {"classic", "endless", "puzzle"};

// A whole decimal number within the bounds.
template <class T>
bool ReadNumber(const std::string& _text, T _min, T _max, T& _value)
{
    T value{};
    const char* end = _text.data() + _text.size();
    // from_chars takes no leading blank or plus sign and reports overflow as an error. "12a" gives
    // 12 but stops at the 'a' before the end, so it is refused. _value is written only on success.
    const auto [stop, error] = std::from_chars(_text.data(), end, value);
    if (error != std::errc() || stop != end || value < _min || value > _max)
        return false;
    _value = value;
    return true;
}

int GameType(const std::string& _name)
{
    for (int type = 0; type < 3; ++type)
        if (_name == GameTypeNames[type])
            return type;
    return -1;
}

bool IsFieldPath(const std::string& _field)
{
    // Either sign is enough: "sub/start" has a slash and "start.xml" the extension. The extension
    // is compared with its case, so "start.XML" without a slash does not count as a path.
    return _field.find_first_of("/\\") != std::string::npos || std::filesystem::path(_field).extension() == ".xml";
}

// What is wrong with the command's arguments; empty when nothing is.
std::string CheckArguments(const Command& _command)
{
    const std::string& name = _command.Name;
    const std::vector<std::string>& arguments = _command.Arguments;
    const size_t count = arguments.size();
    int number = 0;
    if (name == "seed")
    {
        uint32_t seed = 0;
        // T is named here because 0 and UINT32_MAX have different types and would not deduce to
        // one.
        return count == 1 && ReadNumber<uint32_t>(arguments[0], 0, UINT32_MAX, seed) ? "" : "seed takes a number";
    }
    if (name == "level")
    {
        // With three arguments the first is the type and the numbers start at index 1; with two
        // they start at 0. The parsed values are dropped, as only their form and range matter
        // here.
        const size_t first = count == 3 ? 1 : 0;
        if ((count != 2 && count != 3) || (count == 3 && GameType(arguments[0]) < 0))
            return "level takes [classic|endless|puzzle] and two numbers";
        for (size_t i = first; i < count; ++i)
            if (!ReadNumber(arguments[i], 0, 9999, number))
                return "level takes [classic|endless|puzzle] and two numbers";
        return "";
    }
    if (name == "field")
        return count >= 1 ? "" : "field takes a GUID or a path";
    if (name == "press" || name == "move")
    {
        const bool cell = count == 2 && ReadNumber(arguments[0], 0, CGameField::FieldSize - 1, number) &&
                          ReadNumber(arguments[1], 0, CGameField::FieldSize - 1, number);
        return cell ? "" : name + " takes a cell: two numbers 0..7";
    }
    if (name == "release")
        return count == 0 ? "" : "release takes nothing";
    if (name == "frames")
        return count == 1 && ReadNumber(arguments[0], 0, MaxFramesPerCommand, number) ? "" : "frames takes a number";
    if (name == "rows" || name == "moves" || name == "matches" || name == "hash")
        return count == 0 ? "" : name + " takes nothing";
    if (name == "hint")
        return count == 1 ? "" : "hint takes a file";
    if (name == "lua")
        return count == 1 ? "" : "lua takes a file";
    return "unknown command";
}

std::string FormatCell(const CFieldCell* _cell)
{
    if (!_cell)
        return "(none)";
    const oxel::misc::Vector<int> pos = _cell->GetCellPos();
    return "(" + std::to_string(pos.X) + ", " + std::to_string(pos.Y) + ")";
}

// A text that is no int gives 0 without an error, so call it only on arguments that CheckArguments
// has passed.
int Number(const std::string& _text)
{
    int value = 0;
    ReadNumber(_text, INT32_MIN, INT32_MAX, value);
    return value;
}

void PrintRows(const CGameField& _field, CTranscript& _transcript)
{
    for (int y = 0; y < CGameField::FieldSize; ++y)
        _transcript.Line(field_text::FormatRow(_field, y));
}

// "type source -> target", then the lined-up cells when the searcher collects them.
void PrintMoves(const CGameField& _field, CTranscript& _transcript)
{
    CMovesSearcher::MovesT moves;
    _field.GetMovesSearcher().Search(moves);
    if (moves.empty())
        _transcript.Line("no moves");
    for (const MoveInfo& move : moves)
    {
        std::string line = std::to_string(move.CapType) + " " + FormatCell(move.SourceCell) + " -> " +
                           FormatCell(move.TargetCell);
        // A move with no collected cells ends after its target; with some the line reads like "2
        // (0, 1) -> (0, 2): (0, 2) (1, 2) (2, 2)".
        for (int i = 0; i < move.m_CellsCount; ++i)
            line += (i == 0 ? ": " : " ") + FormatCell(move.Cells[i]);
        _transcript.Line(line);
    }
}

void PrintMatches(CGameField& _field, CTranscript& _transcript)
{
    CMatchFinder::MatchesT groups;
    _field.GetMatchFinder().FindMatches(groups);
    if (groups.empty())
        _transcript.Line("no matches");
    for (const auto& [number, cells] : groups)
    {
        std::string line = "group " + std::to_string(number) + ":";
        for (const CFieldCell* cell : cells)
            line += " " + FormatCell(cell);
        _transcript.Line(line);
    }
}

// A fresh loader, so that each command answers from its own file only.
void PrintHint(const CGameField& _field, const std::string& _path, CTranscript& _transcript)
{
    puzzle::CHintLoader loader;
    // A file that does not load and a hash without a hint are answers, not errors: both end up in
    // the transcript and the run goes on.
    if (!loader.Load(std::filesystem::path(_path).wstring()))
    {
        _transcript.Line("hint refused");
        return;
    }
    oxel::misc::Vector<int> source, target;
    if (!loader.GetHintByHash(_field.GetHash(), source, target))
    {
        _transcript.Line("hint none");
        return;
    }
    _transcript.Line("hint (" + std::to_string(source.X) + ", " + std::to_string(source.Y) + ") -> (" +
                     std::to_string(target.X) + ", " + std::to_string(target.Y) + ")");
}

std::string AtLine(const Command& _command, const std::string& _error)
{
    return "line " + std::to_string(_command.Line) + ": " + _error + ": " + _command.Text;
}

}  // namespace

bool ReadCommands(const std::string& _path, std::vector<Command>& _commands, std::string& _error)
{
    std::ifstream file(_path);
    if (!file)
    {
        _error = "cannot read " + _path;
        return false;
    }
    // Start-field paths are relative to the command file: the runner works in its own folder.
    const std::filesystem::path folder = std::filesystem::absolute(std::filesystem::path(_path)).parent_path();
    std::string text;
    for (int line = 1; std::getline(file, text); ++line)
    {
        Command command;
        command.Line = line;
        // A '#' cuts the line wherever it stands, even inside a word; without one, find gives npos
        // and the whole line is kept.
        command.Text = text.substr(0, text.find('#'));
        std::istringstream words(command.Text);
        if (!(words >> command.Name))
            continue;
        for (std::string word; words >> word;)
            command.Arguments.push_back(word);
        // Also takes off the '\r' that a file with Windows line ends can leave.
        while (!command.Text.empty() && std::isspace(static_cast<unsigned char>(command.Text.back())))
            command.Text.pop_back();
        command.Text.erase(0, command.Text.find_first_not_of(" \t"));
        const std::string error = CheckArguments(command);
        if (!error.empty())
        {
            _error = AtLine(command, error);
            return false;
        }
        // CheckArguments has made sure that Arguments[0] exists. Joining keeps an absolute path as
        // the result, and "../b.xml" in the folder "/x/a" becomes "/x/b.xml"; a field named
        // without a path is left alone for MakeFileField.
        if ((command.Name == "field" && IsFieldPath(command.Arguments[0])) || command.Name == "hint" ||
            command.Name == "lua")
            command.Arguments[0] = (folder / command.Arguments[0]).lexically_normal().string();
        _commands.push_back(std::move(command));
    }
    return true;
}

bool RunCommands(const std::vector<Command>& _commands, CSimulation& _simulation, CTranscript& _transcript,
                 std::string& _error)
{
    // The loop stops on any text in _error, so one left from an earlier call would end the run
    // after its first command.
    _error.clear();
    int frame = 0;
    for (const Command& command : _commands)
    {
        _transcript.Line("> " + command.Text);
        const std::vector<std::string>& arguments = command.Arguments;
        const std::string& name = command.Name;
        std::string error;
        // Asked for again at each command, since level and field make a new one. The branches for
        // seed, level, field and frames come before the null test and run without a field; the
        // ones after it may dereference the pointer.
        CGameField* field = _simulation.GetField();
        if (name == "seed")
        {
            uint32_t seed = 0;
            ReadNumber<uint32_t>(arguments[0], 0, UINT32_MAX, seed);
            _simulation.Seed(seed);
        }
        else if (name == "level")
        {
            const bool typed = arguments.size() == 3;
            const int type = typed ? GameType(arguments[0]) : 0;
            // typed serves as an index: false gives arguments 0 and 1, true gives 1 and 2. Without
            // a type, 0 stands for "classic".
            if (!_simulation.MakeCatalogueField(type, Number(arguments[typed]), Number(arguments[typed + 1]), error))
                _error = AtLine(command, error);
        }
        else if (name == "field")
        {
            const std::vector<std::string> attributes(arguments.begin() + 1, arguments.end());
            if (!_simulation.MakeFileField(arguments[0], attributes, error))
                _error = AtLine(command, error);
        }
        else if (name == "frames")
        {
            const int count = Number(arguments[0]);
            for (int i = 0; i < count; ++i)
            {
                // The number runs on across frames commands: after a first "frames 10" the next
                // one starts at 11.
                _transcript.SetHeader("frame " + std::to_string(++frame));
                _simulation.Frame();
                _simulation.Report();
            }
            _transcript.ClearHeader();
        }
        else if (!field)
            _error = AtLine(command, "no field yet");
        else if (name == "press")
            _simulation.Press(Number(arguments[0]), Number(arguments[1]));
        else if (name == "move")
            _simulation.Move(Number(arguments[0]), Number(arguments[1]));
        else if (name == "release")
            _simulation.Release();
        else if (name == "rows")
            PrintRows(*field, _transcript);
        else if (name == "moves")
            PrintMoves(*field, _transcript);
        else if (name == "matches")
            PrintMatches(*field, _transcript);
        else if (name == "hash")
            _transcript.Line("hash " + field->GetHash());
        else if (name == "hint")
            PrintHint(*field, arguments[0], _transcript);
        else if (name == "lua" && !_simulation.RunLuaFile(arguments[0], error))
            _error = AtLine(command, "lua: " + error);
        // The Lua file runs inside the last condition of the chain, which holds only on failure,
        // so a script that succeeded arrives here with _error empty.
        if (!_error.empty())
            return false;
        _simulation.Report();
    }
    return true;
}

}  // namespace brim::field_sim
