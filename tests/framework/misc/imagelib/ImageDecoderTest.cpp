// The image decoders: PNG, JPEG and GIF files decoded to 0xAARRGGBB, the choice by extension,
// and files read from the pack.
#include "framework/misc/imagelib/ImageDecoder.h"

#include "framework/misc/FilePak.h"
#include "framework/misc/MappedFile.h"
#include "framework/misc/imagelib/JPEGDecoder.h"
#include "framework/misc/imagelib/StandardDecoder.h"
#include "platform/win32/Folders.h"
#include "platform/win32/Path.h"
#include "platform/win32/Text.h"
#include "tests/support/HTTPPeer.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/PackFiles.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdlib>
#include <string>

using namespace oxel::misc::imagelib;
using oxel::test::EncodeGif;
using oxel::test::EncodeJpeg;
using oxel::test::EncodePng;
using oxel::test::GifFile;
using oxel::test::PngFile;

namespace {

// JPEG is lossy: channels within this of the source on flat areas at quality 95.
constexpr int JpegChannelTolerance = 6;

// Writes small encoded images into a temporary folder, decodes them by path and compares pixels,
// sizes and log reports. The fixture makes that folder the current one, and the full paths handed
// to the decoders are built from the current folder. Pixels are compared as 0xAARRGGBB values.
// Tests that open the pack use one shared instance and close it again, since an open pack takes
// precedence over files on disk. Later tests use hand-patched headers to check which canvases are
// refused.
class ImageDecoderTest : public testing::Test
{
protected:
    // Writes the file under its name with forward slashes and returns the full path with
    // backslashes: "images/logo.jpg" comes back as the current folder followed by
    // "\images\logo.jpg". The name is widened character by character, so it must be plain ASCII.
    std::wstring Write(const std::string& _name, const std::string& _bytes)
    {
        m_Folder.Write(_name, _bytes);
        std::wstring name(_name.begin(), _name.end());
        for (wchar_t& c : name)
            c = c == L'/' ? L'\\' : c;
        return Full(name);
    }

    // Built from the current folder at the time of the call, so it matches the files from Write
    // only while m_Current is in force.
    std::wstring Full(const std::wstring& _name) const { return platform::GetCurrentFolder() + L"\\" + _name; }

    // The count is asserted before the loop because the loop indexes the decoded pixels by the
    // expected size. A failed assertion leaves only this helper; the calling test goes on.
    // Widening the width to size_t first keeps the product from wrapping at 32 bits.
    static void ExpectPixels(const CImageData& _image, const std::vector<uint32_t>& _expected)
    {
        ASSERT_EQ(_expected.size(), size_t(_image.Width) * _image.Height);
        for (size_t i = 0; i < _expected.size(); ++i)
            EXPECT_EQ(_expected[i], _image.Pixels[i]) << "pixel " << i << std::hex << ": got 0x" << _image.Pixels[i]
                                                      << ", want 0x" << _expected[i];
    }

    // Must stay above m_Current, whose initialiser reads its path. Members are destroyed in
    // reverse order, so m_Current also goes while the folder object still exists.
    oxel::test::CTempDir m_Folder;
    oxel::test::CCurrentDir m_Current{m_Folder.Path()};
};

}  // namespace

TEST_F(ImageDecoderTest, DecodesEveryKindOfPngToEightBitBgra)
{
    // The values of Png are, in order, width, height, colour type, bit depth, interlacing, packed
    // rows, palette and the alphas of the first palette entries.
    struct Case
    {
        const char* Label;
        PngFile Png;
        std::vector<uint32_t> Expected;
    };
    // Alpha moves to the top byte: 10, 20, 30, 40 becomes 0x280A141E. Palette entries without an
    // alpha of their own are opaque, so of the three entries only the first two, with 0 and 77
    // (0x4D), are not. The 2-bit byte 00 01 10 00 holds the indices 0, 1, 2 and two bits of
    // padding. Samples of 16 bits keep their high byte: 0x1234 becomes 0x12.
    const Case cases[] = {
        {"RGB", {2, 1, PNG_COLOR_TYPE_RGB, 8, false, {255, 0, 0, 1, 2, 3}, {}, {}}, {0xFFFF0000, 0xFF010203}},
        {"RGBA", {2, 1, PNG_COLOR_TYPE_RGBA, 8, false, {10, 20, 30, 40, 0, 0, 255, 128}, {}, {}},
         {0x280A141E, 0x800000FF}},
        {"palette with transparency", {3, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {0, 1, 2}, {0x112233, 0x445566, 0x778899}, {0, 77}},
         {0x00112233, 0x4D445566, 0xFF778899}},
        {"2-bit palette", {3, 1, PNG_COLOR_TYPE_PALETTE, 2, false, {0b00011000}, {0x0000FF, 0x00FF00, 0xFF0000}, {}},
         {0xFF0000FF, 0xFF00FF00, 0xFFFF0000}},
        {"grey", {2, 1, PNG_COLOR_TYPE_GRAY, 8, false, {0, 200}, {}, {}}, {0xFF000000, 0xFFC8C8C8}},
        {"grey with alpha", {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {50, 60}, {}, {}}, {0x3C323232}},
        {"16-bit RGBA", {2, 1, PNG_COLOR_TYPE_RGBA, 16, false, {0xFF, 0xFF, 0, 0, 0x12, 0x34, 0x80, 0, 1, 0, 2, 0, 3, 0, 4, 0}, {}, {}},
         {0x80FF0012, 0x04010203}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        CImageData image;
        ASSERT_TRUE(DecodeImageFile(Write("a.png", EncodePng(c.Png)), image));
        EXPECT_EQ(c.Png.Width, image.Width);
        EXPECT_EQ(c.Png.Height, image.Height);
        // One output format is expected whatever the colour type and depth of the source.
        EXPECT_EQ(3, image.Format);
        ExpectPixels(image, c.Expected);
    }
}

TEST_F(ImageDecoderTest, GathersTheRowsOfAnInterlacedPng)
{
    // PNG interlacing works on blocks of 8 by 8, so a side of 9 leaves blocks one pixel wide or
    // high at the edges. There, some passes have fewer pixels than in a full block.
    PngFile png{9, 9, PNG_COLOR_TYPE_RGB, 8, true, {}, {}, {}};
    std::vector<uint32_t> expected;
    for (uint32_t y = 0; y < 9; ++y)
        for (uint32_t x = 0; x < 9; ++x)
        {
            // Every pixel differs from the others, so one put in the wrong place shows. The
            // largest value is 8 * 20 = 160, which fits a byte; the pixel at x 8, y 1 is expected
            // as 0xFFA01407.
            png.Rows.insert(png.Rows.end(), {uint8_t(x * 20), uint8_t(y * 20), 7});
            expected.push_back(0xFF000007u | (x * 20) << 16 | (y * 20) << 8);
        }
    CImageData image;
    ASSERT_TRUE(DecodeImageFile(Write("i.png", EncodePng(png)), image));
    ExpectPixels(image, expected);

    uint32_t width = 0;
    uint32_t height = 0;
    ASSERT_TRUE(ReadImageSize(Full(L"i.png"), width, height));
    EXPECT_EQ(9u, width);
    EXPECT_EQ(9u, height);
}

TEST_F(ImageDecoderTest, FailsOnACorruptOrTruncatedPng)
{
    // 48 samples are 4 x 4 pixels of three channels.
    const std::string bytes = EncodePng({4, 4, PNG_COLOR_TYPE_RGB, 8, false, std::vector<uint8_t>(48, 9), {}, {}});
    CImageData image;
    EXPECT_FALSE(DecodeImageFile(Write("cut.png", bytes.substr(0, bytes.size() / 2)), image));
    EXPECT_FALSE(DecodeImageFile(Write("junk.png", "not a png at all"), image));
    // The same image object went through both failures, and neither may leave pixels behind in it.
    EXPECT_EQ(nullptr, image.Pixels);
}

TEST_F(ImageDecoderTest, DecodesColourAndGreyJpegs)
{
    // Flat areas of one colour, because the tolerance for lossy channels holds only there. 200,
    // 100, 50 is 0xC86432, and a grey of 90 is 0x5A in all three channels.
    std::vector<uint8_t> rgb;
    std::vector<uint8_t> grey;
    for (int i = 0; i < 16 * 16; ++i)
    {
        rgb.insert(rgb.end(), {200, 100, 50});
        grey.push_back(90);
    }
    struct Case { const char* Label; int Components; const std::vector<uint8_t>& Samples; uint32_t Expected; };
    const Case cases[] = {{"colour", 3, rgb, 0xFFC86432}, {"grey", 1, grey, 0xFF5A5A5A}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        CImageData image;
        ASSERT_TRUE(DecodeImageFile(Write("a.jpg", EncodeJpeg(16, 16, c.Components, c.Samples)), image));
        // The size is asserted before the loop reads 256 pixels.
        ASSERT_EQ(16u, image.Width);
        ASSERT_EQ(16u, image.Height);
        for (uint32_t i = 0; i < 256; ++i)
        {
            const uint32_t pixel = image.Pixels[i];
            // JPEG carries no alpha, so the decoder has to supply it, and it is compared exactly;
            // the tolerance is for the colour channels.
            ASSERT_EQ(0xFFu, pixel >> 24);
            for (int shift : {16, 8, 0})
                ASSERT_NEAR(int((c.Expected >> shift) & 0xFF), int((pixel >> shift) & 0xFF), JpegChannelTolerance)
                    << "pixel " << i << std::hex << " 0x" << pixel;
        }
    }
}

TEST_F(ImageDecoderTest, DecodesATruncatedJpegAsFarAsItGoes)
{
    std::vector<uint8_t> rgb;
    // The red sample wraps at 256 and the green one is the row number, so the picture isn't flat
    // and its coded data has some length to cut.
    for (int i = 0; i < 64 * 64; ++i)
        rgb.insert(rgb.end(), {uint8_t(i), uint8_t(i / 64), 0});
    const std::string bytes = EncodeJpeg(64, 64, 3, rgb);
    CImageData image;
    // Unlike a cut PNG, a cut JPEG counts as decoded, and it keeps the full size its header
    // declares.
    ASSERT_TRUE(DecodeImageFile(Write("cut.jpg", bytes.substr(0, bytes.size() * 2 / 3)), image));
    EXPECT_EQ(64u, image.Width);
    EXPECT_EQ(64u, image.Height);

    // Only the two bytes of the start marker are genuine; they aren't enough to make it a JPEG.
    EXPECT_FALSE(DecodeImageFile(Write("junk.jpg", "\xFF\xD8 no jpeg here"), image));
    // Four-channel images are refused, not read as three channels.
    EXPECT_FALSE(DecodeImageFile(Write("cmyk.jpg", EncodeJpeg(8, 8, 4, std::vector<uint8_t>(8 * 8 * 4, 60))), image));
    CJPEGDecoder decoder;
    // No data at all is refused as well, when the decoder is called directly.
    EXPECT_FALSE(decoder.Decode(nullptr, 0, image));
}

TEST_F(ImageDecoderTest, DecodesGifsPlainTransparentAndPastTheirColourTable)
{
    // A palette of 4 entries, a transparent index 2, and index 6 past the table (codes of
    // 3 bits at least can carry it).
    GifFile gif{4, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0x123456}, {0, 1, 2, 3, 3, 6, 1, 0}, false, 2, 3};
    CImageData image;
    ASSERT_TRUE(DecodeImageFile(Write("a.gif", EncodeGif(gif)), image));
    // The second row holds the indices 3, 6, 1, 0. Index 6 has no colour and gives 0, the same
    // fully transparent pixel as the transparent index 2 in the first row.
    ExpectPixels(image, {0xFFFF0000, 0xFF00FF00, 0, 0xFF123456, 0xFF123456, 0, 0xFF00FF00, 0xFFFF0000});
}

TEST_F(ImageDecoderTest, DecodesALargeGifThroughEveryCodeSize)
{
    // Enough varied pixels to fill the code table, grow to 12 bits and clear it.
    GifFile gif{200, 150, {}, {}, false};
    // A grey ramp in which entry i has i in all three channels, so a wrong index can be read
    // straight from the pixel.
    for (uint32_t i = 0; i < 256; ++i)
        gif.Palette.push_back(i * 0x010101u);
    std::vector<uint32_t> expected;
    uint32_t seed = 7;
    for (uint32_t i = 0; i < 200 * 150; ++i)
    {
        // A generator with a fixed seed gives the same picture on each run; the unsigned product
        // is meant to wrap.
        seed = seed * 214013 + 2531011;
        // The left half of a row is noise from 0 to 4, the right half the same noise plus the row
        // number. In row 5 the right half thus holds 5 to 9. With 150 rows the largest index is
        // 149 + 4 = 153, inside both a byte and the palette.
        const uint8_t index = uint8_t((seed >> 16) % 5 + (i % 200 < 100 ? 0 : (i / 200) % 250));
        gif.Indices.push_back(index);
        expected.push_back(0xFF000000u | index * 0x010101u);
    }
    CImageData image;
    ASSERT_TRUE(DecodeImageFile(Write("big.gif", EncodeGif(gif)), image));
    ExpectPixels(image, expected);
}

TEST_F(ImageDecoderTest, FillsTheRowsOfAnInterlacedGifInPassOrder)
{
    // Ten rows, each of the colour of its number; the stream ends after three rows, which are
    // rows 0, 8 and 4 of the picture.
    GifFile gif{2, 10, {}, {}, true};
    // The indices are added in the order of the stream, but each row's colour is checked at its
    // place in the picture, so index y stands for picture row y.
    for (uint32_t y = 0; y < 10; ++y)
    {
        gif.Palette.push_back(0x100000u * (y + 1));
        gif.Indices.insert(gif.Indices.end(), {uint8_t(y), uint8_t(y)});
    }
    CImageData whole;
    ASSERT_TRUE(DecodeImageFile(Write("full.gif", EncodeGif(gif)), whole));
    for (uint32_t y = 0; y < 10; ++y)
        EXPECT_EQ(0xFF000000u | 0x100000u * (y + 1), whole.Pixels[y * 2]) << "row " << y;

    // Counted in indices: six of them fill three rows of two pixels.
    gif.StopAfter = 6;
    CImageData part;
    ASSERT_TRUE(DecodeImageFile(Write("part.gif", EncodeGif(gif)), part));
    for (uint32_t y = 0; y < 10; ++y)
    {
        // GIF interlacing first sends every eighth row from 0, here 0 and 8, then every eighth
        // from 4. The stream ends there, and rows not reached must be 0, fully transparent, rather
        // than left undefined.
        const bool filled = y == 0 || y == 8 || y == 4;
        EXPECT_EQ(filled ? 0xFF000000u | 0x100000u * (y + 1) : 0u, part.Pixels[y * 2 + 1]) << "row " << y;
    }
}

TEST_F(ImageDecoderTest, ChoosesTheDecoderByTheExtensionWhateverItsCase)
{
    const std::string png = EncodePng({1, 1, PNG_COLOR_TYPE_RGB, 8, false, {1, 2, 3}, {}, {}});
    const std::string gif = EncodeGif({1, 1, {0xABCDEF}, {0}});
    Write("IMAGE.PNG", png);
    Write("anim.Gif", gif);
    // A .tga name leads to the GIF decoder: GIF data under it decodes, while a real Targa file
    // does not.
    Write("gif_inside.tga", gif);
    // The length is given because the data begins with zero bytes, at which a plain C string would
    // end. It is an 18-byte header for one 32-bit pixel and the pixel's four bytes.
    Write("targa.tga", std::string("\0\0\x02\0\0\0\0\0\0\0\0\0\x01\0\x01\0\x20\0\0\0\0\0", 22));
    // Valid PNG data under an extension that has no decoder: the content alone doesn't choose one.
    Write("image.bmp", png);
    struct Case { const wchar_t* Name; bool Decodes; uint32_t Pixel; };
    const Case cases[] = {
        {L"IMAGE.PNG", true, 0xFF010203},
        {L"anim.Gif", true, 0xFFABCDEF},
        {L"gif_inside.tga", true, 0xFFABCDEF},
        {L"targa.tga", false, 0},
        {L"image.bmp", false, 0},
        {L"missing.png", false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "file " << std::string(c.Name, c.Name + wcslen(c.Name)));
        CImageData image;
        // Asserted, so that the first pixel is not read when the decode gave an unexpected result.
        ASSERT_EQ(c.Decodes, DecodeImageFile(Full(c.Name), image));
        if (c.Decodes)
        {
            EXPECT_EQ(c.Pixel, image.Pixels[0]);
        }
    }
    uint32_t width = 0;
    uint32_t height = 0;
    EXPECT_FALSE(ReadImageSize(Full(L"anim.Gif"), width, height));     // GIF has no header reader
}

TEST_F(ImageDecoderTest, ProbesAPathWithoutExtensionOnDiskOnly)
{
    std::vector<uint8_t> rgb(8 * 4 * 3, 128);
    Write("images/logo.jpg", EncodeJpeg(8, 4, 3, rgb));
    uint32_t width = 0;
    uint32_t height = 0;
    // No extension is given; the probe has to find logo.jpg next to that name on disk.
    ASSERT_TRUE(ReadImageSize(Full(L"images\\logo"), width, height));
    EXPECT_EQ(8u, width);
    EXPECT_EQ(4u, height);

    // Only the pack holds "images\pic.png": the probe does not ask it.
    const std::string png = EncodePng({1, 1, PNG_COLOR_TYPE_RGB, 8, false, {1, 2, 3}, {}, {}});
    m_Folder.Write("p.pak", oxel::test::BuildPack({{u"images\\pic.png", png}}));
    // The relative name is found because the fixture made the temporary folder current.
    oxel::misc::CFilePak::Instance().Open(L"p.pak");
    ASSERT_TRUE(oxel::misc::CFilePak::Instance().IsOpen());
    CImageData image;
    // No such file was written to disk, so success shows that the full path was matched to the
    // pack's relative entry.
    EXPECT_TRUE(DecodeImageFile(Full(L"images\\pic.png"), image));
    EXPECT_FALSE(DecodeImageFile(Full(L"images\\pic"), image));
    // The pack is one shared instance; left open, it would answer for files in later tests.
    oxel::misc::CFilePak::Instance().Close();
}

TEST_F(ImageDecoderTest, ReadsFilesFromThePackBeforeTheDisk)
{
    // The two pictures share a name but differ in width, so the decoded width tells which source
    // was read: 1 for the pack, 2 for the disk.
    const std::string in_pack = EncodePng({1, 1, PNG_COLOR_TYPE_RGB, 8, false, {9, 9, 9}, {}, {}});
    const std::string on_disk = EncodePng({2, 1, PNG_COLOR_TYPE_RGB, 8, false, {1, 1, 1, 1, 1, 1}, {}, {}});
    // A leading odd-sized entry puts the image at an unaligned offset.
    m_Folder.Write("p.pak", oxel::test::BuildPack({{u"pad", "xyz"}, {u"a.png", in_pack}}));
    Write("a.png", on_disk);
    oxel::misc::CFilePak::Instance().Open(L"p.pak");
    CImageData image;
    ASSERT_TRUE(DecodeImageFile(Full(L"a.png"), image));
    EXPECT_EQ(1u, image.Width);
    EXPECT_EQ(0xFF090909u, image.Pixels[0]);
    oxel::misc::CFilePak::Instance().Close();
    // The same path and the same image object again: with the pack closed, the disk file must
    // replace the earlier result.
    ASSERT_TRUE(DecodeImageFile(Full(L"a.png"), image));
    EXPECT_EQ(2u, image.Width);
}

TEST(MappedFile, LogsTheFileItCannotOpen)
{
    // Created before the first attempt to open, so that its messages are recorded.
    oxel::test::CLogRecorder recorder;
    oxel::test::CTempDir folder;
    folder.Write("empty.png", "");
    oxel::misc::CMappedFile file;
    // The second file exists but has no bytes, and it must be refused and reported just like a
    // missing one.
    for (const std::wstring name : {L"missing.png", L"empty.png"})
    {
        const std::wstring path = platform::FromOsPath(folder.Path().string()) + L"\\" + name;
        EXPECT_FALSE(file.Open(path));
        EXPECT_EQ(nullptr, file.GetData());
        // The text after the prefix depends on the system's error, so the search only requires
        // that something follows it.
        const std::wstring prefix = L"Cannot open file '" + path + L"', error: ";
        // Brings the recorder up to date before its records are searched.
        ASSERT_TRUE(recorder.Sync());
        bool found = false;
        for (const oxel::test::CLogRecorder::Record& record : recorder.Records())
        {
            if (record.Text.compare(0, prefix.size(), prefix) == 0 && record.Text.size() > prefix.size())
            {
                found = true;
                EXPECT_EQ(L"misc", record.Channel);
                EXPECT_EQ(30u, record.Level);
            }
        }
        EXPECT_TRUE(found) << "no record starts with the message for " << platform::ToUtf8(path);
    }
}

namespace {

// Stores the low byte first, as GIF does: 4000 is 0x0FA0 and becomes A0 0F. The value must be
// below 65536, since higher bits are dropped, and the string must already reach past both bytes.
void PutU16(std::string& _bytes, size_t _at, uint32_t _value)
{
    _bytes[_at] = char(_value & 0xFF);
    _bytes[_at + 1] = char(_value >> 8);
}

// A GIF of 35 bytes whose screen and image declare the size, with one short block of codes.
std::string ShortGif(uint32_t _width, uint32_t _height)
{
    // The signature takes 6 bytes and the screen description 7, so the comma that opens the image
    // stands at 13. The size therefore goes to 6 and 8 for the screen and, after the image's left
    // and top, to 18 and 20.
    std::string bytes = std::string("GIF89a") + std::string(7, '\0') + "," + std::string(9, '\0');
    PutU16(bytes, 6, _width);
    PutU16(bytes, 8, _height);
    PutU16(bytes, 18, _width);
    PutU16(bytes, 20, _height);
    // A code size of 2, a block of 8 bytes, the empty block that ends the data, and the trailer.
    // These 12 bytes bring the 23 before them to 35. The explicit lengths keep the zero byte in
    // the string.
    bytes += std::string("\x02\x08", 2) + std::string(8, '\x55') + std::string("\0;", 2);
    return bytes;
}

// A small PNG whose header is made to declare the size (its check sum made again).
std::string PngDeclaring(uint32_t _width, uint32_t _height)
{
    std::string bytes = EncodePng({1, 1, PNG_COLOR_TYPE_RGB, 8, false, {1, 2, 3}, {}, {}});
    for (int i = 0; i < 4; ++i)
    {
        // PNG stores numbers with the high byte first. The width starts at 16, after the 8-byte
        // signature, the chunk's length and its type; the height follows at 20.
        bytes[16 + i] = char(_width >> (24 - 8 * i));
        bytes[20 + i] = char(_height >> (24 - 8 * i));
    }
    // The check sum covers the chunk's type and its 13 bytes of data, 17 in all from offset 12,
    // and is stored right behind them at 29. With the old sum, libpng would reject the header as
    // damaged and the declared size would not be what is tested.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + 12), 17);
    for (int i = 0; i < 4; ++i)
        bytes[29 + i] = char(crc >> (24 - 8 * i));
    return bytes;
}

// A small JPEG whose frame header is made to declare the size.
std::string JpegDeclaring(uint32_t _width, uint32_t _height)
{
    std::string bytes = EncodeJpeg(8, 8, 3, std::vector<uint8_t>(8 * 8 * 3, 77));
    // Looks for the baseline frame marker. Two bytes of length and one of precision follow it,
    // then the height at 5 and the width at 7, both high byte first. Without the marker the bytes
    // are returned unchanged.
    const size_t frame = bytes.find("\xFF\xC0");
    if (frame == std::string::npos)
        return bytes;
    bytes[frame + 5] = char(_height >> 8);
    bytes[frame + 6] = char(_height);
    bytes[frame + 7] = char(_width >> 8);
    bytes[frame + 8] = char(_width);
    return bytes;
}

}  // namespace

TEST_F(ImageDecoderTest, RefusesCanvasesBeyondTheTexturesTheBudgetOrTheFileWithOneReport)
{
    const std::vector<uint8_t> wide(20000 * 3, 5);
    struct Case
    {
        const char* Name;
        std::string Bytes;
        const wchar_t* Refusal;                 // null: the image decodes
        uint32_t Width;
        uint32_t Height;
    };
    // A side of 16384 still decodes while 20000 is refused. 9476 and 11264 each pass that limit,
    // so it is their product, over 106 million pixels, that is refused. 4000 x 4000 is 16 million
    // pixels and within the budget, leaving the file's few bytes as the reason.
    const Case cases[] = {
        {"wide.png", EncodePng({20000, 1, PNG_COLOR_TYPE_RGB, 8, false, wide, {}, {}}), L"larger than any texture",
         20000, 1},
        {"wide.jpg", EncodeJpeg(20000, 1, 3, wide), L"larger than any texture", 20000, 1},
        {"wide.gif", EncodeGif({20000, 1, {0x112233}, std::vector<uint8_t>(20000, 0)}), L"larger than any texture",
         20000, 1},
        {"edge.png", EncodePng({16384, 1, PNG_COLOR_TYPE_RGB, 8, false, std::vector<uint8_t>(16384 * 3, 5), {}, {}}),
         nullptr, 16384, 1},
        // 35 bytes that declare 431 MB of pixels.
        {"huge.gif", ShortGif(9476, 11264), L"over the budget of pixels", 9476, 11264},
        {"huge.png", PngDeclaring(9476, 11264), L"over the budget of pixels", 9476, 11264},
        {"huge.jpg", JpegDeclaring(9476, 11264), L"over the budget of pixels", 9476, 11264},
        // Within the budget, but far more than the few bytes could ever fill.
        {"short.gif", ShortGif(4000, 4000), L"more than the file's bytes could fill", 4000, 4000},
        {"short.png", PngDeclaring(4000, 4000), L"more than the file's bytes could fill", 4000, 4000},
        {"short.jpg", JpegDeclaring(4000, 4000), L"more than the file's bytes could fill", 4000, 4000},
    };
    oxel::test::CLogRecorder log;
    // Taken before the loop, so the growth checked at the end covers all cases together.
    const oxel::test::CPeakMemory memory;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Each case has its own file name, which the report contains, so the count below can't
        // include another case's reports.
        const std::wstring path = Write(c.Name, c.Bytes);
        CImageData image;
        EXPECT_EQ(c.Refusal == nullptr, DecodeImageFile(path, image));
        if (c.Refusal == nullptr)
            continue;
        EXPECT_EQ(nullptr, image.Pixels);
        uint32_t width = 0;
        uint32_t height = 0;
        // Reading the size alone must refuse the same files, not just the full decode.
        EXPECT_FALSE(ReadImageSize(path, width, height));
        // GIF reads no header alone, so its size is refused only by the decode.
        const bool gif = std::string(c.Name).find(".gif") != std::string::npos;
        const std::wstring report = L"Image '" + path + L"' of " + std::to_wstring(c.Width) + L"x" +
                                    std::to_wstring(c.Height) + L" pixels refused: " + c.Refusal;
        // The log is synchronised before counting, so that reports still on their way are not
        // missed.
        ASSERT_TRUE(log.Sync());
        // The decode and the size reading report once each, which makes two for wide.png; for
        // wide.gif only the decode reports.
        EXPECT_EQ(gif ? 1u : 2u, log.Count(report)) << platform::ToUtf8(report);
    }
    // The limit is 64 MiB. Had a canvas of 9476 x 11264 been allocated at four bytes a pixel, it
    // would have taken some 427 million bytes, so this shows that the refusal comes before the
    // allocation.
    EXPECT_LT(memory.GrowthBytes(), 64u << 20);
}
