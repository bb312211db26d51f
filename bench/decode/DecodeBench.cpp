// PNG and JPEG images of 256 by 256 and 1024 by 1024 decoded through DecodeImageFile and through
// plain libpng and libjpeg loops into a buffer of the same 32-bit B, G, R, A pixels. Prints
// megapixels per second of each and, at the end, the ratio of ours to the plain loop's
// (by processor time, which other programs disturb less; the goal is at least 0.95).
//
//   decode_bench [benchmark options]
//   decode_bench --figures     (the goals' interleaved figures, from memory and from file)
#include "framework/misc/imagelib/ImageData.h"
#include "framework/misc/imagelib/ImageDecoder.h"
#include "framework/misc/imagelib/JPEGDecoder.h"
#include "framework/misc/imagelib/PNGDecoder.h"
#include "bench/support/Interleaved.h"
#include "platform/win32/Folders.h"
#include "platform/win32/Path.h"
#include "platform/win32/Stdio.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>                                       // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using oxel::misc::imagelib::CImageData;

// One encoded test picture, held both in memory and on disk, so that a decoder can be given the
// bytes or the path.
struct Sample
{
    std::string Bytes;                                  // the file's contents
    std::wstring Path;                                  // where it was written
    uint32_t Size;                                      // width and height
};

// A picture with smooth shapes and a little noise, so that both formats compress it as a photo.
std::vector<uint8_t> MakeRgb(uint32_t _size)
{
    std::vector<uint8_t> rgb(size_t(_size) * _size * 3);
    // The fixed seed makes the picture the same in every execution, so timings from different
    // executions compare. The generator relies on unsigned 32-bit wrap-around.
    uint32_t seed = 7;
    for (uint32_t y = 0; y < _size; ++y)
        for (uint32_t x = 0; x < _size; ++x)
        {
            seed = seed * 214013 + 2531011;
            // Four bits of the seed, 0 to 15, shifted to the range -8 to 7.
            const int noise = int((seed >> 16) & 15) - 8;
            // Scales the position to 0 to 255 whatever the size: x = 1023 of 1024 gives 255, as
            // does x = 255 of 256. Both sizes therefore show the same shapes.
            const uint32_t u = x * 256 / _size;
            const uint32_t v = y * 256 / _size;
            uint8_t* pixel = &rgb[(size_t(y) * _size + x) * 3];
            // The clamp comes before the narrowing: at u = 0 with noise -8 the sum would otherwise
            // wrap to 248 and put a bright dot in a dark area.
            pixel[0] = uint8_t(std::clamp(int(u) + noise, 0, 255));
            pixel[1] = uint8_t(std::clamp(int((u * v) >> 8) + noise, 0, 255));
            pixel[2] = uint8_t(std::clamp(int(255 - v) + noise, 0, 255));
        }
    return rgb;
}

// The libpng write callback. The io pointer is the string that EncodePng passed to
// png_set_write_fn, and it has to outlive the writing.
void AppendBytes(png_structp _png, png_bytep _bytes, png_size_t _count)
{
    static_cast<std::string*>(png_get_io_ptr(_png))->append(reinterpret_cast<const char*>(_bytes), _count);
}

std::string EncodePng(const std::vector<uint8_t>& _rgb, uint32_t _size)
{
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &bytes, &AppendBytes, nullptr);
    // Eight-bit RGB without interlacing, so the rows go out once, top to bottom, and PlainPng can
    // read them back in a single pass.
    png_set_IHDR(png, info, _size, _size, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < _size; ++y)
        png_write_row(png, _rgb.data() + size_t(y) * _size * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

std::string EncodeJpeg(const std::vector<uint8_t>& _rgb, uint32_t _size)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The standard libjpeg error handler prints a message and exits the process, so the calls
    // below need no result checks.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    // libjpeg allocates the output buffer itself and leaves it to the caller. Both buffer and
    // length have their final values only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = _size;
    info.image_height = _size;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so it is set first. The quality follows because the
    // defaults would overwrite it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which both ends the loop and selects the source
    // row. The const_cast is there because the libjpeg row type is not const; compression only
    // reads the row.
    while (info.next_scanline < _size)
    {
        JSAMPROW row = const_cast<JSAMPROW>(_rgb.data() + size_t(info.next_scanline) * _size * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(buffer), length);
    // The bytes have been copied into the string, so the malloc'ed buffer from jpeg_mem_dest is
    // released here.
    free(buffer);
    return bytes;
}

// The samples, written once into a folder of the temporary folder.
const Sample& GetSample(const std::string& _kind, uint32_t _size)
{
    // Filled on first use and kept until the program ends. A std::map does not move its elements,
    // so references returned earlier stay valid when further samples are added.
    static std::map<std::string, Sample> samples;
    const std::string key = _kind + std::to_string(_size);
    auto found = samples.find(key);
    if (found != samples.end())
        return found->second;
    const std::vector<uint8_t> rgb = MakeRgb(_size);
    // Any kind other than "png" is encoded as JPEG.
    Sample sample{_kind == "png" ? EncodePng(rgb, _size) : EncodeJpeg(rgb, _size), L"", _size};
    const std::string folder = "/tmp/oxel_decode_bench";
    platform::CreateOsFolders(folder);
    // The kind serves as part of the name and as the extension: "png" and 256 give png256.png.
    // Widening char by char is enough because the kinds and digits are ASCII.
    sample.Path = platform::FromOsPath(folder) + L"\\" + std::wstring(key.begin(), key.end()) + L"." +
                  std::wstring(_kind.begin(), _kind.end());
    FILE* file = _wfopen(sample.Path.c_str(), L"wb");
    std::fwrite(sample.Bytes.data(), 1, sample.Bytes.size(), file);
    std::fclose(file);
    return samples.emplace(key, std::move(sample)).first->second;
}

// A read cursor over bytes it does not own. Position never exceeds Size, which keeps the
// subtraction in ReadFromMemory from wrapping.
struct MemoryReader
{
    const uint8_t* Data;
    size_t Size;
    size_t Position;
};

void ReadFromMemory(png_structp _png, png_bytep _target, png_size_t _count)
{
    MemoryReader* reader = static_cast<MemoryReader*>(png_get_io_ptr(_png));
    // Compares with what is left instead of adding to Position, so a huge count cannot overflow.
    // png_error jumps back to the setjmp in PlainPng and does not return, so the copy is not
    // reached on a short input.
    if (_count > reader->Size - reader->Position)
        png_error(_png, "Read Error");
    std::memcpy(_target, reader->Data + reader->Position, _count);
    reader->Position += _count;
}

// The plain libpng loop: the same transforms, rows straight into the pixels.
bool PlainPng(const std::string& _bytes, std::unique_ptr<uint32_t[]>& _pixels)
{
    MemoryReader reader{reinterpret_cast<const uint8_t*>(_bytes.data()), _bytes.size(), 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here. Both png and info were set before the setjmp and
    // are not reassigned before a jump, so they still hold the structures to destroy. On failure
    // _pixels may be partly filled; it stays with the caller.
    if (setjmp(png_jmpbuf(png)) != 0)
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, &ReadFromMemory);
    png_read_info(png, info);
    const uint32_t width = png_get_image_width(png, info);
    const uint32_t height = png_get_image_height(png, info);
    // Together these bring the input to four 8-bit channels: palettes and low-depth grey are
    // expanded, 16-bit samples cut to 8, grey turned into RGB, an opaque 0xFF put after the colour
    // where there is no alpha, and red and blue swapped. The row reads below depend on it, since
    // each row has room for exactly four bytes per pixel.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    // Has to come after the transforms and before the first row, because it applies them to the
    // row layout.
    png_read_update_info(png, info);
    // A plain new[] leaves the pixels uninitialised, so the loop is not charged for zeroing memory
    // it overwrites. The size_t cast makes the multiplication 64-bit on 64-bit targets.
    _pixels.reset(new uint32_t[size_t(width) * height]);
    for (uint32_t y = 0; y < height; ++y)
        png_read_row(png, reinterpret_cast<png_bytep>(_pixels.get() + size_t(y) * width), nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// The plain libjpeg loop: RGB scan lines turned into the pixels.
bool PlainJpeg(const std::string& _bytes, std::unique_ptr<uint32_t[]>& _pixels)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    // With the standard handler a decoding error exits the process, so this function either
    // returns true or does not return.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(_bytes.data()), _bytes.size());
    jpeg_read_header(&info, TRUE);
    // jpeg_read_header chooses a default output colour space, so ours is set after it, and before
    // jpeg_start_decompress, which fixes the output format and fills in output_width and
    // output_height.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const uint32_t width = info.output_width;
    const uint32_t height = info.output_height;
    std::vector<JSAMPLE> row(size_t(width) * 3);
    JSAMPROW rows[1] = {row.data()};
    _pixels.reset(new uint32_t[size_t(width) * height]);
    uint32_t* target = _pixels.get();
    // jpeg_read_scanlines advances output_scanline by the number of lines it delivered, at most
    // one here because one row is passed.
    while (info.output_scanline < height)
    {
        jpeg_read_scanlines(&info, rows, 1);
        const JSAMPLE* source = row.data();
        // Red 0x12, green 0x34 and blue 0x56 become 0xFF123456, which lies in memory as 56 34 12
        // FF on a little-endian machine: the same B, G, R, A order that PlainPng produces.
        for (uint32_t x = 0; x < width; ++x, source += 3)
            target[x] = 0xFF000000u | (uint32_t(source[0]) << 16) | (uint32_t(source[1]) << 8) | source[2];
        target += width;
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

void SetRate(benchmark::State& _state, uint32_t _size)
{
    // The counter holds total megapixels and kIsRate divides it by the time: 1000 iterations at
    // 256 by 256 are 65.536 megapixels. The double casts keep the product out of integer
    // arithmetic.
    _state.counters["MP/s"] = benchmark::Counter(double(_size) * _size * double(_state.iterations()) / 1e6,
                                                 benchmark::Counter::kIsRate);
}

void Ours(benchmark::State& _state, const std::string& _kind)
{
    const uint32_t size = static_cast<uint32_t>(_state.range(0));
    // Fetched before the timed loop, so that making, encoding and writing the picture on first use
    // is not measured.
    const Sample& sample = GetSample(_kind, size);
    for (auto _ : _state)
    {
        // A new image each time, so allocating and freeing the pixels counts here as it does in
        // the plain loop.
        CImageData image;
        if (!oxel::misc::imagelib::DecodeImageFile(sample.Path, image))
            _state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(image.Pixels.get());
    }
    SetRate(_state, size);
}

void Plain(benchmark::State& _state, const std::string& _kind)
{
    const uint32_t size = static_cast<uint32_t>(_state.range(0));
    const Sample& sample = GetSample(_kind, size);
    for (auto _ : _state)
    {
        std::unique_ptr<uint32_t[]> pixels;
        // Decodes from memory, while Ours opens the file by its path in every iteration.
        // PrintFigures compares the two from memory and from file separately.
        const bool ok = _kind == "png" ? PlainPng(sample.Bytes, pixels) : PlainJpeg(sample.Bytes, pixels);
        if (!ok)
            _state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(pixels.get());
    }
    SetRate(_state, size);
}

// BENCHMARK takes a function of the state alone, so these wrappers supply the kind.
void OursPng(benchmark::State& _state) { Ours(_state, "png"); }
void PlainPngLoop(benchmark::State& _state) { Plain(_state, "png"); }
void OursJpeg(benchmark::State& _state) { Ours(_state, "jpg"); }
void PlainJpegLoop(benchmark::State& _state) { Plain(_state, "jpg"); }

// Each pair runs side by side after a warm-up, so neither gains from running second.
constexpr double WarmUpSeconds = 0.5;
// PrintRatios rebuilds these names from the kind, "ours" or "plain", and the size, so a change to
// a name or an Arg has to be made there too. The two sizes share a name and are told apart by
// their argument.
BENCHMARK(OursPng)->Name("png/ours")->Arg(256)->MinWarmUpTime(WarmUpSeconds)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainPngLoop)->Name("png/plain")->Arg(256)->MinWarmUpTime(WarmUpSeconds)->Unit(benchmark::kMillisecond);
BENCHMARK(OursPng)->Name("png/ours")->Arg(1024)->MinWarmUpTime(WarmUpSeconds)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainPngLoop)->Name("png/plain")->Arg(1024)->MinWarmUpTime(WarmUpSeconds)->Unit(benchmark::kMillisecond);
BENCHMARK(OursJpeg)->Name("jpg/ours")->Arg(256)->MinWarmUpTime(WarmUpSeconds)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainJpegLoop)->Name("jpg/plain")->Arg(256)->MinWarmUpTime(WarmUpSeconds)->Unit(benchmark::kMillisecond);
BENCHMARK(OursJpeg)->Name("jpg/ours")->Arg(1024)->MinWarmUpTime(WarmUpSeconds)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainJpegLoop)->Name("jpg/plain")->Arg(1024)->MinWarmUpTime(WarmUpSeconds)->Unit(benchmark::kMillisecond);

// Prints the console report and keeps each run's time, for the ratios at the end.
class CRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& _runs) override
    {
        ConsoleReporter::ReportRuns(_runs);
        // The key joins name and argument, such as "png/ours/256". Aggregates and failed runs are
        // left out, and with repetitions the last one stays. The time is per iteration in the
        // benchmark's unit, which is milliseconds for all of them and cancels in the ratio.
        for (const Run& run : _runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_Times[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedCPUTime();
    }

    void PrintRatios() const
    {
        std::printf("\nours / plain loop (speed ratio; goal at least 0.95):\n");
        for (const char* kind : {"png", "jpg"})
            for (const char* size : {"256", "1024"})
            {
                const auto ours = m_Times.find(std::string(kind) + "/ours/" + size);
                const auto plain = m_Times.find(std::string(kind) + "/plain/" + size);
                // Pairs that a filter left incomplete are skipped. Speed is the inverse of time,
                // so the plain time goes on top: 2.0 ms plain against 1.6 ms ours prints 1.250,
                // and above 1 means ours is faster.
                if (ours != m_Times.end() && plain != m_Times.end() && ours->second > 0.0)
                    std::printf("  %s %4s x %-4s  %.3f\n", kind, size, size, plain->second / ours->second);
            }
    }

private:
    std::map<std::string, double> m_Times;
};

// The whole file through stdio, as a plain program reads it.
std::string ReadWholeFile(const std::wstring& _path)
{
    std::string bytes;
    FILE* file = _wfopen(_path.c_str(), L"rb");
    // A file that cannot be opened gives an empty string. PlainPng returns false for that, and the
    // caller in PrintFigures then aborts.
    if (!file)
        return bytes;
    char buffer[65536];
    // fread returns 0 at the end of the file or on an error, and either ends the loop; a short
    // last block is appended with its actual length.
    for (size_t got; (got = std::fread(buffer, 1, sizeof(buffer), file)) > 0;)
        bytes.append(buffer, got);
    std::fclose(file);
    return bytes;
}

// The goals' figures: our decoders' speed over the plain loops', both from the same bytes in
// memory and both from the same file, interleaved.
void PrintFigures()
{
    for (const char* kind : {"png", "jpg"})
    {
        const bool png = std::strcmp(kind, "png") == 0;
        const Sample& sample = GetSample(kind, 256);
        const auto* data = reinterpret_cast<const uint8_t*>(sample.Bytes.data());
        const auto size = static_cast<uint32_t>(sample.Bytes.size());
        // Takes the bytes as a parameter so that the same loop serves the memory and the file
        // comparison. A failed decode aborts, so no figure is printed from a loop that did no
        // work.
        const auto plain = [png](const std::string& _bytes) {
            std::unique_ptr<uint32_t[]> pixels;
            if (!(png ? PlainPng(_bytes, pixels) : PlainJpeg(_bytes, pixels)))
                std::abort();
            benchmark::DoNotOptimize(pixels.get());
        };
        const std::string name = std::string("decode: ours / plain, ") + kind + " 256 px, ";
        oxel::bench::PrintFigure(oxel::bench::SpeedRatio(
            name + "memory", ">=0.95",
            [&] {
                // The decoder and image are built inside the measured function, just as the plain
                // loops create their library structures on each call. The decoder class is picked
                // directly here, without going through DecodeImageFile.
                CImageData image;
                std::unique_ptr<oxel::misc::imagelib::CImageDecoder> decoder;
                if (png)
                    decoder = std::make_unique<oxel::misc::imagelib::CPNGDecoder>();
                else
                    decoder = std::make_unique<oxel::misc::imagelib::CJPEGDecoder>();
                if (!decoder->Decode(data, size, image))
                    std::abort();
            },
            [&] { plain(sample.Bytes); }));
        // Here both sides start from the path: ours inside DecodeImageFile, the plain one through
        // ReadWholeFile, so each pays for reading the file.
        oxel::bench::PrintFigure(oxel::bench::SpeedRatio(
            name + "file", ">=0.95",
            [&] {
                CImageData image;
                if (!oxel::misc::imagelib::DecodeImageFile(sample.Path, image))
                    std::abort();
            },
            [&] { plain(ReadWholeFile(sample.Path)); }));
    }
}

}  // namespace

int main(int _argc, char** _argv)
{
    // --figures: only the goals' interleaved figures, which bench/run-all.sh gathers.
    if (_argc >= 2 && std::strcmp(_argv[1], "--figures") == 0)
    {
        // Returns before Google Benchmark is initialised; the registered benchmarks do not run in
        // this mode.
        PrintFigures();
        return 0;
    }
    benchmark::Initialize(&_argc, _argv);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The ratios need the times that ReportRuns collected, so this follows the run.
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
