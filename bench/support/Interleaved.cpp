// Interleaved repetitions of two sides and their ratios.
#include "bench/support/Interleaved.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace oxel::bench {

namespace {

using Times = Sample;

// Divides the totals by the unit count, so sides calibrated to different counts can still be
// compared: 600 calls in 0.03 s come out as 50 microseconds each. _units must be above zero.
Times Run(const Unit& _unit, long _units)
{
    // Two clocks, because waiting shows up in wall time only, while std::clock counts the
    // processor time of the whole process, other threads included.
    const std::clock_t cpu_start = std::clock();
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < _units; ++i)
        _unit();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = double(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    return {wall / double(_units), cpu / double(_units)};
}

// Warms the side up and finds how many units make a repetition of the asked length.
long Calibrate(const Unit& _unit, double _seconds)
{
    // Starts from a single unit, since a unit may be a short call or a whole frame; each failed
    // round still serves as warm-up.
    long units = 1;
    for (;;)
    {
        const auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < units; ++i)
            _unit();
        const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The upper bound ends the search for a unit too short to ever fill the asked time.
        if (spent >= _seconds || units >= (1L << 30))
            return units;
        // Grow towards the length, at most tenfold a step: the first units may be slow ones.
        const double wanted = spent > 0.0 ? _seconds / spent * double(units) * 1.2 : double(units) * 10.0;
        // With 0.03 s asked and 1 ms a unit, one unit wants 36 but is held to 10; those take 0.01
        // s, want 36 again, and 36 units last long enough. The units + 1 keeps the loop moving
        // when truncation would stall it: one unit of 0.029 s wants 1.24, which truncates to 1.
        units = std::max(units + 1, std::min(long(wanted), units * 10));
    }
}

// Takes one ratio per pair and summarises the ratios, so a slow drift of the machine's speed hits
// both halves of a pair about equally and largely cancels out.
Figure Alternate(const std::string& _name, const std::string& _goal, const Repetition& _subject,
                 const Repetition& _reference, int _pairs, bool _speed)
{
    std::vector<double> wall, cpu;
    // Fewer than five pairs are raised to five, and the figure reports the raised number.
    const int pairs = std::max(_pairs, 5);
    for (int pair = 0; pair < pairs; ++pair)
    {
        // The side that goes first alternates too, so neither always follows the other.
        Times subject, reference;
        if (pair % 2 == 0)
        {
            subject = _subject();
            reference = _reference();
        }
        else
        {
            reference = _reference();
            subject = _subject();
        }
        // A time of zero, possible when the processor clock ticks too coarsely, gives 0 instead of
        // a division by zero, and that 0 still enters the spread. For 2 ms against 4 ms the speed
        // is 2 and the cost 0.5.
        const auto ratio = [&](double _of_subject, double _of_reference) {
            if (_of_subject <= 0.0 || _of_reference <= 0.0)
                return 0.0;
            return _speed ? _of_reference / _of_subject : _of_subject / _of_reference;
        };
        wall.push_back(ratio(subject.Wall, reference.Wall));
        cpu.push_back(ratio(subject.Cpu, reference.Cpu));
    }
    Figure figure;
    figure.Name = _name;
    figure.Goal = _goal;
    figure.Pairs = pairs;
    figure.Wall = SpreadOf(wall);
    figure.Cpu = SpreadOf(cpu);
    return figure;
}

// Both sides are calibrated before the first pair, so neither runs cold in it and each keeps a
// fixed unit count throughout. The lambdas capture by reference, which holds because Alternate
// calls them before it returns.
Figure Interleave(const std::string& _name, const std::string& _goal, const Unit& _subject, const Unit& _reference,
                  const InterleaveOptions& _options, bool _speed)
{
    const long subject_units = Calibrate(_subject, _options.RepetitionSeconds);
    const long reference_units = Calibrate(_reference, _options.RepetitionSeconds);
    return Alternate(
        _name, _goal, [&] { return Run(_subject, subject_units); }, [&] { return Run(_reference, reference_units); },
        _options.Pairs, _speed);
}

}  // namespace

Sample TimeUnits(const Unit& _unit, long _units)
{
    return Run(_unit, _units);
}

Figure SpeedRatioOfRepetitions(const std::string& _name, const std::string& _goal, const Repetition& _subject,
                               const Repetition& _reference, int _pairs)
{
    return Alternate(_name, _goal, _subject, _reference, _pairs, true);
}

// Takes its values by copy, so sorting leaves the caller's order alone; no values give a spread of
// zeros.
Spread SpreadOf(std::vector<double> _values)
{
    Spread spread;
    if (_values.empty())
        return spread;
    std::sort(_values.begin(), _values.end());
    const size_t middle = _values.size() / 2;
    // An even count averages the middle two: 1, 2, 4, 9 gives 3.
    spread.Median = _values.size() % 2 ? _values[middle] : (_values[middle - 1] + _values[middle]) / 2.0;
    spread.Low = _values.front();
    spread.High = _values.back();
    return spread;
}

Figure CostRatio(const std::string& _name, const std::string& _goal, const Unit& _subject, const Unit& _reference,
                 const InterleaveOptions& _options)
{
    return Interleave(_name, _goal, _subject, _reference, _options, false);
}

Figure SpeedRatio(const std::string& _name, const std::string& _goal, const Unit& _subject, const Unit& _reference,
                  const InterleaveOptions& _options)
{
    return Interleave(_name, _goal, _subject, _reference, _options, true);
}

Figure Single(const std::string& _name, double _value, const std::string& _goal)
{
    Figure figure;
    figure.Name = _name;
    figure.Goal = _goal;
    figure.Pairs = 1;
    figure.HasCpu = false;
    // One value fills all three places, so PrintFigure needs no special case for the wall group.
    figure.Wall = {_value, _value, _value};
    return figure;
}

void PrintFigure(const Figure& _figure)
{
    // Both texts stay "-" unless there is processor time, which keeps the number of tab-separated
    // fields the same for either kind of figure.
    char cpu[96] = "-";
    char cpu_group[96] = "-";
    if (_figure.HasCpu)
    {
        std::snprintf(cpu, sizeof(cpu), "%.3g (%.3g-%.3g)", _figure.Cpu.Median, _figure.Cpu.Low, _figure.Cpu.High);
        std::snprintf(cpu_group, sizeof(cpu_group), "%.4g,%.4g,%.4g", _figure.Cpu.Median, _figure.Cpu.Low,
                      _figure.Cpu.High);
    }
    std::printf("%-40s wall %.3g (%.3g-%.3g)  cpu %s  goal %s  [%d pairs]\n", _figure.Name.c_str(),
                _figure.Wall.Median, _figure.Wall.Low, _figure.Wall.High, cpu,
                _figure.Goal.empty() ? "-" : _figure.Goal.c_str(), _figure.Pairs);
    // The goal goes out as it is here, so a figure without one ends in an empty field, not in the
    // "-" of the readable line.
    std::printf("@figure\t%s\t%.4g,%.4g,%.4g\t%s\t%s\n", _figure.Name.c_str(), _figure.Wall.Median, _figure.Wall.Low,
                _figure.Wall.High, cpu_group, _figure.Goal.c_str());
    // Piped output is normally buffered in full; flushing hands over each figure at once, even if
    // a later benchmark crashes.
    std::fflush(stdout);
}

}  // namespace oxel::bench
