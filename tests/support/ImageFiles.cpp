// Image files written for tests.
#include "tests/support/ImageFiles.h"

#include <png.h>

#include <cstdio>                               // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>

#include <map>
#include <stdexcept>

namespace oxel::test {

namespace {

// The io pointer is the string that EncodePng hands to png_set_write_fn, so each chunk lands at
// its end.
void AppendBytes(png_structp _png, png_bytep _bytes, png_size_t _count)
{
    static_cast<std::string*>(png_get_io_ptr(_png))->append(reinterpret_cast<const char*>(_bytes), _count);
}

// Nothing is held back, so there is nothing to flush; with a null callback libpng could fall back
// to flushing the io pointer as a FILE.
void Flush(png_structp) {}

// Packs codes of varying width into bytes, lowest bit first, as GIF's LZW stream wants them.
class CBitWriter
{
public:
    // The code must have no bits above _size. At most 7 bits stay pending between calls, so a
    // 12-bit code fits the buffer easily. The 3-bit codes 4, 0, 6 make 0x184: byte 0x84 goes out
    // and one bit, 1, waits.
    void Put(uint32_t _code, uint32_t _size)
    {
        m_Buffer |= _code << m_Bits;
        m_Bits += _size;
        while (m_Bits >= 8)
        {
            m_Bytes.push_back(char(m_Buffer & 0xFF));
            m_Buffer >>= 8;
            m_Bits -= 8;
        }
    }

    // The codes as sub-blocks of at most 255 bytes and the terminating empty block.
    std::string Blocks()
    {
        // The last partial byte goes out with zero high bits. The pending bits are not cleared, so
        // call this once, after the last Put.
        if (m_Bits > 0)
            m_Bytes.push_back(char(m_Buffer & 0xFF));
        std::string blocks;
        for (size_t at = 0; at < m_Bytes.size(); at += 255)
        {
            const std::string part = m_Bytes.substr(at, 255);
            blocks.push_back(char(part.size()));
            blocks += part;
        }
        blocks.push_back('\0');
        return blocks;
    }

private:
    std::string m_Bytes;
    uint32_t m_Buffer = 0;
    uint32_t m_Bits = 0;
};

// Low byte first, as GIF stores its numbers: 300 becomes 0x2C 0x01.
void AppendU16(std::string& _bytes, uint32_t _value)
{
    _bytes.push_back(char(_value & 0xFF));
    _bytes.push_back(char((_value >> 8) & 0xFF));
}

}  // namespace

std::string EncodePng(const PngFile& _png)
{
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // The first pass gets 0 and goes on; a libpng error jumps back here with another value and
    // becomes an exception.
    if (setjmp(png_jmpbuf(png)) != 0)
    {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("PNG fixture could not be written");
    }
    png_set_write_fn(png, &bytes, &AppendBytes, &Flush);
    png_set_IHDR(png, info, _png.Width, _png.Height, _png.BitDepth, _png.ColorType,
                 _png.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (uint32_t c : _png.Palette)
        palette.push_back(png_color{png_byte(c >> 16), png_byte(c >> 8), png_byte(c)});
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!_png.Transparency.empty())
        png_set_tRNS(png, info, _png.Transparency.data(), int(_png.Transparency.size()), nullptr);
    png_write_info(png, info);
    // Rows must hold Height rows of equal length. Three rows of 10 one-bit pixels are 6 bytes, so
    // 2 per row.
    const size_t row_bytes = _png.Rows.size() / _png.Height;
    std::vector<png_bytep> rows;
    for (uint32_t y = 0; y < _png.Height; ++y)
        rows.push_back(const_cast<png_bytep>(_png.Rows.data() + y * row_bytes));
    // Takes full rows even for an interlaced file, since libpng makes the Adam7 passes itself.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

std::string EncodeJpeg(uint32_t _width, uint32_t _height, int _components, const std::vector<uint8_t>& _samples)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates the output and grows it as needed; it stays ours to
    // free after the bytes are copied.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = _width;
    info.image_height = _height;
    info.input_components = _components;
    info.in_color_space = _components == 1 ? JCS_GRAYSCALE : _components == 4 ? JCS_CMYK : JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; they also set a quality, so
    // ours comes after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < _height)
    {
        // jpeg_write_scanlines advances next_scanline, which ends the loop. With 4 RGB pixels per
        // row, row 2 starts at sample 24.
        JSAMPROW row = const_cast<JSAMPROW>(_samples.data() + size_t(info.next_scanline) * _width * _components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    free(buffer);
    return bytes;
}

std::string EncodeGif(const GifFile& _gif)
{
    // The header stores the table size as an exponent: 5 colours give table_bits 2 and 8 entries,
    // the last three black. The 3-bit field allows at most 256 colours.
    uint32_t table_bits = 0;
    while ((2u << table_bits) < _gif.Palette.size())
        ++table_bits;
    const uint32_t table_size = 2u << table_bits;

    std::string bytes = "GIF89a";
    AppendU16(bytes, _gif.Width);
    AppendU16(bytes, _gif.Height);
    bytes.push_back(char(0x80 | table_bits));
    bytes.push_back('\0');
    bytes.push_back('\0');
    for (uint32_t i = 0; i < table_size; ++i)
    {
        const uint32_t c = i < _gif.Palette.size() ? _gif.Palette[i] : 0;
        bytes.push_back(char(c >> 16));
        bytes.push_back(char(c >> 8));
        bytes.push_back(char(c));
    }
    // The explicit lengths here and below keep the zero bytes, at which a plain literal would end.
    // A loop count of 0 repeats forever.
    bytes += std::string("!\xFF\x0BNETSCAPE2.0\x03\x01\0\0\0", 19);
    if (_gif.Transparent >= 0)
        bytes += std::string("!\xF9\x04\x01\x0A\0", 6) + char(_gif.Transparent) + std::string("\0", 1);
    bytes.push_back(',');
    AppendU16(bytes, 0);
    AppendU16(bytes, 0);
    AppendU16(bytes, _gif.Width);
    AppendU16(bytes, _gif.Height);
    bytes.push_back(char(_gif.Interlaced ? 0x40 : 0));

    // The stream holds the rows in the order the file stores them.
    std::vector<uint8_t> indices;
    std::vector<uint32_t> order;
    if (_gif.Interlaced)
    {
        // GIF's four interlace passes: 8 rows are stored as 0, 4, 2, 6, 1, 3, 5, 7.
        for (auto [start, step] : {std::pair{0u, 8u}, {4u, 8u}, {2u, 4u}, {1u, 2u}})
            for (uint32_t y = start; y < _gif.Height; y += step)
                order.push_back(y);
    }
    else
    {
        for (uint32_t y = 0; y < _gif.Height; ++y)
            order.push_back(y);
    }
    for (uint32_t y : order)
        indices.insert(indices.end(), _gif.Indices.begin() + y * _gif.Width, _gif.Indices.begin() + (y + 1) * _gif.Width);
    if (indices.size() > _gif.StopAfter)
        indices.resize(_gif.StopAfter);

    // GIF allows no minimum below 2, even for two colours. Every index must be below the clear
    // code, or it would read as a control code.
    const uint32_t minimum = _gif.MinimumCodeSize != 0 ? _gif.MinimumCodeSize : std::max(2u, table_bits + 1);
    bytes.push_back(char(minimum));
    const uint32_t clear = 1u << minimum;
    uint32_t size = minimum + 1;
    // The codes clear and clear + 1 are reserved for reset and end, so strings start at clear + 2.
    uint32_t next = clear + 2;
    std::map<std::pair<uint32_t, uint8_t>, uint32_t> dictionary;
    CBitWriter writer;
    writer.Put(clear, size);
    if (!indices.empty())
    {
        // The prefix is the code of the longest known string so far. With minimum 2, indices 0, 0,
        // 0 give the codes 4 (clear), 0, 6, 5 (end), where 6 stands for the pair 0, 0.
        uint32_t prefix = indices[0];
        for (size_t i = 1; i < indices.size(); ++i)
        {
            const uint8_t c = indices[i];
            const auto found = dictionary.find({prefix, c});
            if (found != dictionary.end())
            {
                prefix = found->second;
                continue;
            }
            writer.Put(prefix, size);
            // Widened after the code is written and before the entry is added: with 3-bit codes,
            // the step that assigns code 8 makes the following codes 4 bits wide.
            if (next >= (1u << size) && size < 12)
                ++size;
            if (next < 4093)
            {
                dictionary[{prefix, c}] = next++;
            }
            else
            {
                // The clear code still has the old width; only then do both sides start over,
                // before codes outgrow 12 bits.
                writer.Put(clear, size);
                size = minimum + 1;
                next = clear + 2;
                dictionary.clear();
            }
            prefix = c;
        }
        writer.Put(prefix, size);
    }
    writer.Put(clear + 1, size);
    bytes += writer.Blocks();
    bytes.push_back(';');
    return bytes;
}

}  // namespace oxel::test
