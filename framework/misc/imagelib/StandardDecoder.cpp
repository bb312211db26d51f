// Our own GIF reader: the first image of a GIF87a or GIF89a file, with its transparent index.
#include "framework/misc/imagelib/StandardDecoder.h"

#include "platform/win32/Path.h"
#include "platform/win32/Stdio.h"

#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace oxel::misc::imagelib {

namespace {

constexpr uint32_t MaxCodes = 4096;
constexpr uint32_t PaletteEntries = 256;
// Codes are two bits at least, so a byte holds at most four, and no code stands for more than
// 4096 pixels: the most pixels a byte of image data can fill.
constexpr uint64_t PixelsPerDataByte = 4 * MaxCodes;

// Closes the file on every way out.
class CFileCloser
{
public:
    explicit CFileCloser(FILE* _file) : m_File(_file) {}
    ~CFileCloser()
    {
        if (m_File != nullptr)
            std::fclose(m_File);
    }
    CFileCloser(const CFileCloser&) = delete;
    CFileCloser& operator=(const CFileCloser&) = delete;

private:
    FILE* m_File;
};

int ReadByte(FILE* _file)
{
    return std::fgetc(_file);
}

bool ReadU16(FILE* _file, uint32_t& _value)
{
    const int low = std::fgetc(_file);
    const int high = std::fgetc(_file);
    if (low == EOF || high == EOF)
        return false;
    _value = uint32_t(low) | (uint32_t(high) << 8);
    return true;
}

// A colour table of 2^(bits + 1) entries; the rest of the 256 stays transparent black, so an
// index past the table reads as 0.
bool ReadColorTable(FILE* _file, uint32_t _bits, std::array<uint32_t, PaletteEntries>& _palette)
{
    _palette.fill(0);
    const uint32_t count = 1u << ((_bits & 7) + 1);
    uint8_t rgb[3 * PaletteEntries];
    if (std::fread(rgb, 3, count, _file) != count)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        _palette[i] = 0xFF000000u | (uint32_t(rgb[3 * i]) << 16) | (uint32_t(rgb[3 * i + 1]) << 8) | rgb[3 * i + 2];
    return true;
}

// Reads one sub-block into the buffer; its length, 0 at the end of the blocks or of the file.
uint32_t ReadSubBlock(FILE* _file, uint8_t* _buffer)
{
    const int length = ReadByte(_file);
    if (length == EOF || length == 0)
        return 0;
    return static_cast<uint32_t>(std::fread(_buffer, 1, size_t(length), _file));
}

// Codes of variable width, least significant bit first, from the image's sub-blocks.
class CCodeReader
{
public:
    explicit CCodeReader(FILE* _file) : m_File(_file) {}

    // False when the sub-blocks end before the code does.
    bool Read(uint32_t _size, uint32_t& _code)
    {
        while (m_Bits < _size)
        {
            if (m_Position >= m_Length)
            {
                if (m_Ended)
                    return false;
                m_Length = ReadSubBlock(m_File, m_Block);
                m_Position = 0;
                if (m_Length == 0)
                {
                    m_Ended = true;
                    return false;
                }
            }
            m_Buffer |= uint32_t(m_Block[m_Position++]) << m_Bits;
            m_Bits += 8;
        }
        _code = m_Buffer & ((1u << _size) - 1);
        m_Buffer >>= _size;
        m_Bits -= _size;
        return true;
    }

private:
    FILE* m_File;
    uint8_t m_Block[256];
    uint32_t m_Length = 0;
    uint32_t m_Position = 0;
    uint32_t m_Buffer = 0;
    uint32_t m_Bits = 0;
    bool m_Ended = false;
};

// Places decoded indices into rows, in the plain or the interlaced row order.
class CRowWriter
{
public:
    CRowWriter(uint32_t* _pixels, uint32_t _width, uint32_t _height, bool _interlaced,
               const std::array<uint32_t, PaletteEntries>& _palette, int _transparent)
        : m_Pixels(_pixels), m_Width(_width), m_Height(_height), m_Interlaced(_interlaced), m_Palette(_palette),
          m_Transparent(_transparent)
    {
    }

    // False once every row is full.
    bool Put(uint8_t _index)
    {
        if (m_Row >= m_Height)
            return false;
        m_Pixels[size_t(m_Row) * m_Width + m_X] = int(_index) == m_Transparent ? 0 : m_Palette[_index];
        if (++m_X == m_Width)
        {
            m_X = 0;
            NextRow();
        }
        return m_Row < m_Height;
    }

private:
    void NextRow()
    {
        if (!m_Interlaced)
        {
            ++m_Row;
            return;
        }
        static constexpr uint32_t Starts[4] = {0, 4, 2, 1};
        static constexpr uint32_t Steps[4] = {8, 8, 4, 2};
        m_Row += Steps[m_Pass];
        while (m_Row >= m_Height && m_Pass < 3)
        {
            ++m_Pass;
            m_Row = Starts[m_Pass];
        }
    }

    uint32_t* m_Pixels;
    uint32_t m_Width;
    uint32_t m_Height;
    bool m_Interlaced;
    const std::array<uint32_t, PaletteEntries>& m_Palette;
    int m_Transparent;                          // -1 when none
    uint32_t m_Row = 0;
    uint32_t m_X = 0;
    uint32_t m_Pass = 0;
};

void DecodeLzw(FILE* _file, uint32_t _minimum_size, CRowWriter& _rows)
{
    // A minimum code size above 11 would let the first codes pass the tables.
    if (_minimum_size < 1 || _minimum_size > 11)
        return;
    std::vector<uint16_t> prefix(MaxCodes, 0);
    std::vector<uint8_t> suffix(MaxCodes, 0);
    std::vector<uint8_t> stack(MaxCodes + 1);
    const uint32_t clear = 1u << _minimum_size;
    const uint32_t end = clear + 1;
    for (uint32_t i = 0; i < clear; ++i)
        suffix[i] = uint8_t(i);

    uint32_t code_size = _minimum_size + 1;
    uint32_t mask = (1u << code_size) - 1;
    uint32_t next_free = clear + 2;
    bool has_previous = false;
    uint32_t previous = 0;
    uint8_t first = 0;
    CCodeReader reader(_file);
    uint32_t code = 0;
    while (reader.Read(code_size, code))
    {
        if (code > next_free || code == end)
            return;
        if (code == clear)
        {
            code_size = _minimum_size + 1;
            mask = (1u << code_size) - 1;
            next_free = clear + 2;
            has_previous = false;
            continue;
        }
        if (!has_previous)
        {
            // The first code after a clear must be a root: anything else names nothing yet.
            if (code >= clear)
                return;
            if (!_rows.Put(suffix[code]))
                return;
            previous = code;
            first = suffix[code];
            has_previous = true;
            continue;
        }
        const uint32_t kept = code;
        size_t depth = 0;
        if (code >= next_free)
        {
            stack[depth++] = first;
            code = previous;
        }
        while (code >= clear && depth < stack.size())
        {
            stack[depth++] = suffix[code];
            code = prefix[code];
        }
        if (depth >= stack.size())
            return;
        first = suffix[code];
        stack[depth++] = first;
        while (depth > 0)
        {
            if (!_rows.Put(stack[--depth]))
                return;
        }
        if (next_free >= MaxCodes)
            return;
        prefix[next_free] = uint16_t(previous);
        suffix[next_free] = first;
        ++next_free;
        if ((next_free & mask) == 0 && next_free < MaxCodes)
        {
            ++code_size;
            mask += next_free;
        }
        previous = kept;
    }
}

}  // namespace

bool CStandardDecoder::Decode(const std::wstring& _path, CImageData& _image)
{
    const std::wstring extension = PathFindExtensionW(_path.c_str());
    if (!platform::EqualNoCase(extension, L".gif") && !platform::EqualNoCase(extension, L".tga"))
        return false;
    FILE* file = _wfopen(_path.c_str(), L"rb");
    if (file == nullptr)
        return false;
    CFileCloser closer(file);
    return DecodeGif(file, _image);
}

bool CStandardDecoder::DecodeGif(FILE* _file, CImageData& _image)
{
    // The file's size, so that a canvas its bytes could never fill is refused before it is made.
    uint64_t file_size = 0;
    if (std::fseek(_file, 0, SEEK_END) == 0)
    {
        const long end = std::ftell(_file);
        file_size = end > 0 ? uint64_t(end) : 0;
    }
    if (std::fseek(_file, 0, SEEK_SET) != 0)
        return false;
    char signature[6];
    if (std::fread(signature, 1, 6, _file) != 6 ||
        (std::memcmp(signature, "GIF87", 5) != 0 && std::memcmp(signature, "GIF89", 5) != 0))
        return false;

    uint32_t screen_width = 0;
    uint32_t screen_height = 0;
    if (!ReadU16(_file, screen_width) || !ReadU16(_file, screen_height))
        return false;
    const int screen_flags = ReadByte(_file);
    const int background = ReadByte(_file);
    const int aspect = ReadByte(_file);
    if (screen_flags == EOF || background == EOF || aspect == EOF)
        return false;
    std::array<uint32_t, PaletteEntries> global_palette{};
    if ((screen_flags & 0x80) != 0 && !ReadColorTable(_file, uint32_t(screen_flags), global_palette))
        return false;

    int transparent = -1;
    uint8_t block[256];
    for (;;)
    {
        const int kind = ReadByte(_file);
        if (kind == EOF || kind == ';')
            return false;
        if (kind == ',')
            break;
        if (kind != '!')
            continue;
        const int label = ReadByte(_file);
        if (label == EOF)
            return false;
        uint32_t length = 0;
        bool first_block = true;
        bool netscape = false;
        while ((length = ReadSubBlock(_file, block)) != 0)
        {
            if (label == 0xF9 && length >= 4)
                transparent = (block[0] & 1) != 0 ? block[3] : -1;
            else if (label == 0xFF && first_block)
                netscape = length == 11 && std::memcmp(block, "NETSCAPE2.0", 11) == 0;
            first_block = false;
        }
        // The loop count of an animation has no use here; only the first image is shown.
        (void)netscape;
    }

    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    if (!ReadU16(_file, left) || !ReadU16(_file, top) || !ReadU16(_file, width) || !ReadU16(_file, height))
        return false;
    const int flags = ReadByte(_file);
    if (flags == EOF || width == 0 || height == 0)
        return false;
    std::array<uint32_t, PaletteEntries> local_palette{};
    const bool local = (flags & 0x80) != 0;
    if (local && !ReadColorTable(_file, uint32_t(flags), local_palette))
        return false;
    const int minimum_size = ReadByte(_file);
    if (minimum_size == EOF)
        return false;
    const long position = std::ftell(_file);
    const uint64_t data_bytes = position > 0 && uint64_t(position) < file_size ? file_size - uint64_t(position) : 0;
    if (!AllowCanvas(width, height, data_bytes, PixelsPerDataByte))
        return false;

    // A size the memory cannot hold still fails the image rather than the program.
    std::unique_ptr<uint32_t[]> pixels(new (std::nothrow) uint32_t[size_t(width) * height]());
    if (pixels == nullptr)
        return false;
    CRowWriter rows(pixels.get(), width, height, (flags & 0x40) != 0, local ? local_palette : global_palette,
                    transparent);
    DecodeLzw(_file, uint32_t(minimum_size), rows);

    _image.Width = width;
    _image.Height = height;
    _image.Pixels = std::move(pixels);
    _image.Format = ImageFormatA8R8G8B8;
    return true;
}

}  // namespace oxel::misc::imagelib
