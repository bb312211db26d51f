// Side-by-side figures measured the same way in every benchmark: the two sides run in one
// process, alternately (a warm-up of each, then A B A B ...), and the figure is the median of the
// pairs' ratios with the lowest and the highest, by wall time and by processor time. Each figure
// also prints one "@figure" line, which bench/run-all.sh gathers into its table.
#pragma once

#include <functional>
#include <vector>
#include <string>

namespace oxel::bench {

struct Spread
{
    double Median = 0.0;
    double Low = 0.0;
    double High = 0.0;
};

struct Figure
{
    std::string Name;
    Spread Wall;
    Spread Cpu;
    int Pairs = 0;
    bool HasCpu = true;             // false for a figure of one kind of time (frame, start-up)
    // The goal as the table shows it: "<=1.5", ">=0.95", "<=8ms"; empty for none.
    std::string Goal;
};

struct InterleaveOptions
{
    int Pairs = 9;                      // at least 5
    double RepetitionSeconds = 0.03;    // each side's repetition runs its unit at least this long
};

// One unit of work of a side (a call loop, a decode, a frame).
using Unit = std::function<void()>;

// The subject's time over the reference's (a cost: lower is better).
Figure CostRatio(const std::string& _name, const std::string& _goal, const Unit& _subject, const Unit& _reference,
                 const InterleaveOptions& _options = {});
// The reference's time over the subject's (a speed: higher is better).
Figure SpeedRatio(const std::string& _name, const std::string& _goal, const Unit& _subject, const Unit& _reference,
                  const InterleaveOptions& _options = {});

// One repetition of a side that measures itself (opening a device, say, is not part of it):
// the wall and processor seconds per unit of work.
struct Sample
{
    double Wall = 0.0;
    double Cpu = 0.0;
};
using Repetition = std::function<Sample()>;

// As SpeedRatio, over repetitions that measure themselves; no warm-up is run here.
Figure SpeedRatioOfRepetitions(const std::string& _name, const std::string& _goal, const Repetition& _subject,
                               const Repetition& _reference, int _pairs);

// Times _units calls of _unit: the seconds per call.
Sample TimeUnits(const Unit& _unit, long _units);

// A figure of one measured value (a frame's time, a count): no pairs, no processor time.
Figure Single(const std::string& _name, double _value, const std::string& _goal = "");

// The median, lowest and highest of some values (which it sorts).
Spread SpreadOf(std::vector<double> _values);

// Prints the figure for a person and as an "@figure" line ("-" for a figure without processor time):
//   @figure <tab> name <tab> wall median, low, high <tab> cpu median, low, high <tab> goal
// (each group comma-separated); bench/run-all.sh reads these lines.
void PrintFigure(const Figure& _figure);

}  // namespace oxel::bench
