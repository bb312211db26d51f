// XML loading speed on a small and a large widget-style file: the scanner alone, the settings
// tree's LoadXml, and TinyXML's LoadFile. Prints MB/s for each and how the tree compares. Also
// a saved file crowded with elements, loaded and walked as a start walks the profile list.
#include "framework/core/SavedFile.h"
#include "framework/core/Settings.h"
#include "framework/misc/XmlDocumentEnd.h"
#include "framework/misc/XmlScanner.h"
#include "bench/support/Interleaved.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path g_Folder;                              // holds the generated files

// A GUI file like the program's own: windows of widgets with the usual keys, named objects,
// comments and a few references.
std::string MakeWidgetFile(size_t _target_bytes)
{
    std::mt19937 random(7);
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GUI>\n";
    const char* types[] = {"button_widget", "label_widget", "image_widget", "checkbox_widget", "slider_widget"};
    int window = 0;
    while (text.size() < _target_bytes)
    {
        text += "  <!-- window " + std::to_string(window) + " -->\n";
        text += "  <window id=\"window_" + std::to_string(window) + "\" window_template=\"main\" moveable=\"false\""
                " width=\"1024\" height=\"768\" on_action_script=\"OnAction\">\n";
        text += "    <named_object name=\"insets\"><insets left=\"4\" top=\"4\" right=\"4\" bottom=\"4\"/></named_object>\n";
        text += "    <vbox flex=\"1\" align=\"center\" pack=\"center\">\n";
        for (int i = 0; i < 12 && text.size() < _target_bytes; ++i)
        {
            const char* type = types[random() % 5];
            text += std::string("      <") + type + " id=\"w" + std::to_string(i) + "\" x=\"" +
                    std::to_string(random() % 1024) + "\" y=\"" + std::to_string(random() % 768) +
                    "\" width=\"" + std::to_string(32 + random() % 200) + "\" height=\"" +
                    std::to_string(16 + random() % 64) + "\" image=\"images\\gui\\" + type +
                    ".png\" color=\"#255 " + std::to_string(random() % 256) + " 200 100\" text=\"$" +
                    std::to_string(random() % 500) + "\" tooltip=\"Save &amp; quit\" flex=\"" +
                    std::to_string(random() % 3) + "\"/>\n";
        }
        text += "    </vbox>\n  </window>\n";
        ++window;
    }
    text += "</GUI>\n";
    return text;
}

struct File
{
    std::string Path;
    std::string Bytes;
};

std::map<int, File> g_Files;                    // by size in KB

const File& GetFile(int _kilobytes)
{
    File& file = g_Files[_kilobytes];
    if (file.Path.empty())
    {
        file.Bytes = MakeWidgetFile(static_cast<size_t>(_kilobytes) * 1024);
        file.Path = (g_Folder / ("widgets_" + std::to_string(_kilobytes) + "k.xml")).string();
        std::ofstream(file.Path, std::ios::binary).write(file.Bytes.data(), static_cast<std::streamsize>(file.Bytes.size()));
    }
    return file;
}

// A file of one tag with _count attributes, _target_bytes long (an edited "options.xml" at the
// saved files' size limit): the well-formedness check must not compare every pair.
std::string MakeOneTagFile(int _count, size_t _target_bytes)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Options";
    const size_t per_attribute = _target_bytes / static_cast<size_t>(_count);
    for (int i = 0; i < _count; ++i)
    {
        char name[16];
        std::snprintf(name, sizeof(name), " a%07d=\"", i);
        text += name;
        text.append(per_attribute > 12 ? per_attribute - 12 : 1, 'v');   // 11 characters before, 1 after
        text += '"';
    }
    text += "/>\n";
    return text;
}

// A saved file with _count empty elements under its root (a million make 5 MB, well under the
// saved files' size limit).
std::string MakeCrowdedFile(int _count)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Profiles current_profile_name=\"\" >\n";
    text.reserve(text.size() + static_cast<size_t>(_count) * 5 + 16);
    for (int i = 0; i < _count; ++i)
        text += "<x/>\n";
    return text + "</Profiles>\n";
}

// What a start does with such a file: the saved-file check and load, then a walk over the root's
// children sibling by sibling. The number of children walked.
size_t LoadAndWalk(const std::wstring& _path)
{
    oxel::core::CSettings settings;
    if (oxel::core::LoadSavedXml(settings, _path) != oxel::core::SavedFileLoaded)
        std::abort();
    size_t walked = 0;
    for (const oxel::core::CSettingsGroup* element = settings.GetChild(L"Profiles").GetFirstChildRef(); element;
         element = element->GetNextSiblingRef())
        ++walked;
    return walked;
}

std::wstring WriteCrowdedFile(int _count)
{
    const std::string text = MakeCrowdedFile(_count);
    const fs::path path = g_Folder / ("crowded_" + std::to_string(_count) + ".xml");
    std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    return path.wstring();
}

void CountElement(void* _context, oxel::misc::XmlStackEntry*, int)
{
    ++*static_cast<size_t*>(_context);
}

void CountAttribute(void* _context, oxel::misc::XmlStackEntry*, int, const char*, uint32_t, const char*, uint32_t,
                    bool)
{
    ++*static_cast<size_t*>(_context);
}

void Scanner(benchmark::State& _state)
{
    const File& file = GetFile(static_cast<int>(_state.range(0)));
    for (auto _ : _state)
    {
        size_t events = 0;
        oxel::misc::ScanXml(file.Bytes.data(), file.Bytes.size(), &events, &CountElement, &CountAttribute);
        benchmark::DoNotOptimize(events);
    }
    _state.SetBytesProcessed(static_cast<int64_t>(_state.iterations() * file.Bytes.size()));
}

void SettingsLoadXml(benchmark::State& _state)
{
    const File& file = GetFile(static_cast<int>(_state.range(0)));
    const std::wstring path = fs::path(file.Path).wstring();
    for (auto _ : _state)
    {
        oxel::core::CSettings settings;
        if (!settings.LoadXml(path))
            _state.SkipWithError("LoadXml failed");
        benchmark::DoNotOptimize(settings.GetFirstChildRef());
    }
    _state.SetBytesProcessed(static_cast<int64_t>(_state.iterations() * file.Bytes.size()));
}

void TinyXmlLoadFile(benchmark::State& _state)
{
    const File& file = GetFile(static_cast<int>(_state.range(0)));
    for (auto _ : _state)
    {
        TiXmlDocument document(file.Path);
        if (!document.LoadFile())
            _state.SkipWithError("LoadFile failed");
        benchmark::DoNotOptimize(document.RootElement());
    }
    _state.SetBytesProcessed(static_cast<int64_t>(_state.iterations() * file.Bytes.size()));
}

void WellFormedOneTag(benchmark::State& _state)
{
    const std::string text = MakeOneTagFile(static_cast<int>(_state.range(0)), oxel::core::MaxSavedFileBytes);
    for (auto _ : _state)
        benchmark::DoNotOptimize(oxel::misc::IsXmlWellFormed(text.data(), text.size()));
    _state.SetBytesProcessed(static_cast<int64_t>(_state.iterations() * text.size()));
}

void SavedFileWalk(benchmark::State& _state)
{
    const int count = static_cast<int>(_state.range(0));
    const std::wstring path = WriteCrowdedFile(count);
    for (auto _ : _state)
    {
        if (LoadAndWalk(path) != static_cast<size_t>(count))
            _state.SkipWithError("not every element was walked");
    }
    _state.SetItemsProcessed(_state.iterations() * count);
}

BENCHMARK(Scanner)->Arg(3)->Arg(400);
BENCHMARK(SavedFileWalk)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(WellFormedOneTag)->Arg(160000)->Unit(benchmark::kMillisecond);
BENCHMARK(SettingsLoadXml)->Arg(3)->Arg(400);
BENCHMARK(TinyXmlLoadFile)->Arg(3)->Arg(400);

// Prints the usual table, then MB/s per benchmark (the median of the repetitions) and the
// settings tree's speed over TinyXML's.
class CSummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& _runs) override
    {
        ConsoleReporter::ReportRuns(_runs);
        for (const Run& run : _runs)
        {
            // With repetitions only the median counts: other work on the machine skews single runs.
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            if (aggregate && run.aggregate_name != "median")
                continue;
            const auto bytes = run.counters.find("bytes_per_second");
            if (bytes != run.counters.end())
                m_Speeds[run.run_name.str()] = bytes->second.value / 1e6;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n");
        for (const auto& [name, speed] : m_Speeds)
            std::printf("%-24s %9.1f MB/s\n", name.c_str(), speed);
        for (const char* size : {"3", "400"})
        {
            const double tree = m_Speeds["SettingsLoadXml/" + std::string(size)];
            const double tiny = m_Speeds["TinyXmlLoadFile/" + std::string(size)];
            if (tree > 0 && tiny > 0)
                std::printf("%s KB: the settings tree loads %.2f times as fast as TinyXML\n", size, tree / tiny);
        }
    }

private:
    std::map<std::string, double> m_Speeds;
};

// The goals' figures: the settings tree's speed over TinyXML's on the same bytes, both from
// memory and both from the file, interleaved.
void PrintFigures()
{
    for (const int kilobytes : {3, 400})
    {
        const File& file = GetFile(kilobytes);
        const std::wstring path = fs::path(file.Path).wstring();
        const std::string size = std::to_string(kilobytes) + " KB";
        oxel::bench::PrintFigure(oxel::bench::SpeedRatio(
            "xml: settings tree / TinyXML, " + size + " memory", ">=3",
            [&] {
                oxel::core::CSettings settings;
                if (!settings.LoadXmlBytes(file.Bytes.data(), static_cast<uint32_t>(file.Bytes.size())))
                    std::abort();
            },
            [&] {
                TiXmlDocument document;
                document.Parse(file.Bytes.c_str());
                if (document.Error())
                    std::abort();
            }));
        oxel::bench::PrintFigure(oxel::bench::SpeedRatio(
            "xml: settings tree / TinyXML, " + size + " file", ">=3",
            [&] {
                oxel::core::CSettings settings;
                if (!settings.LoadXml(path))
                    std::abort();
            },
            [&] {
                TiXmlDocument document(file.Path);
                if (!document.LoadFile())
                    std::abort();
            }));
    }

    // The check a saved file passes before it is read, on the largest file read: one tag of
    // 160,000 attributes.
    const std::string one_tag = MakeOneTagFile(160000, oxel::core::MaxSavedFileBytes);
    std::vector<double> times;
    for (int i = 0; i < 5; ++i)
        times.push_back(oxel::bench::TimeUnits(
                            [&] {
                                if (!oxel::misc::IsXmlWellFormed(one_tag.data(), one_tag.size()))
                                    std::abort();
                            },
                            1)
                            .Wall);
    oxel::bench::PrintFigure(oxel::bench::Single("xml: well-formedness, one tag of 160,000 attributes (16 MiB), ms",
                                                 oxel::bench::SpreadOf(times).Median * 1e3, "<=1000"));

    // A start must not wait minutes on a saved file crowded with elements: loaded and walked in
    // time linear in them.
    const std::wstring crowded = WriteCrowdedFile(1000000);
    times.clear();
    for (int i = 0; i < 3; ++i)
        times.push_back(oxel::bench::TimeUnits(
                            [&] {
                                if (LoadAndWalk(crowded) != 1000000)
                                    std::abort();
                            },
                            1)
                            .Wall);
    oxel::bench::PrintFigure(oxel::bench::Single("xml: saved file of 1,000,000 elements loaded and walked, ms",
                                                 oxel::bench::SpreadOf(times).Median * 1e3, "<=3000"));
}

}  // namespace

int main(int argc, char** argv)
{
    // A runtime folder of its own, so that a logging service running for the developer is not
    // reached: the loads log each file.
    g_Folder = fs::temp_directory_path() / ("oxel-xml-bench-" + std::to_string(std::random_device()()));
    fs::create_directories(g_Folder);
    fs::permissions(g_Folder, fs::perms::owner_all, fs::perm_options::replace);
    setenv("XDG_RUNTIME_DIR", g_Folder.c_str(), 1);

    if (argc >= 2 && std::string(argv[1]) == "--figures")
    {
        PrintFigures();
        std::error_code error;
        fs::remove_all(g_Folder, error);
        return 0;
    }

    // Five interleaved repetitions and their medians unless the caller chooses otherwise.
    std::vector<char*> arguments(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=5";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    if (argc == 1)
    {
        arguments.push_back(repetitions);
        arguments.push_back(aggregates);
        arguments.push_back(interleaving);
    }
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    CSummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code error;
    fs::remove_all(g_Folder, error);
    return 0;
}
