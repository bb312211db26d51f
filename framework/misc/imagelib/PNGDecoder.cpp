// PNG images through libpng, read from memory by a routine of our own.
#include "framework/misc/imagelib/PNGDecoder.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>

namespace oxel::misc::imagelib {

namespace {

// Deflate inflates a byte to at most 1032, and a pixel takes one bit at least: the most pixels
// a byte of the file can fill.
constexpr uint64_t PixelsPerFileByte = 1032 * 8;

}  // namespace

// Everything one call holds; on the heap, so the jump back from libpng's errors leaves it intact.
struct CPNGDecoder::Context
{
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    uint32_t Width = 0;
    uint32_t Height = 0;
    std::unique_ptr<uint32_t[]> Pixels;

    ~Context()
    {
        if (Png != nullptr)
            png_destroy_read_struct(&Png, Info != nullptr ? &Info : nullptr, nullptr);
    }

    static void Error(png_structp _png, png_const_charp _message)
    {
        CPNGDecoder* decoder = static_cast<CPNGDecoder*>(png_get_error_ptr(_png));
        std::strncpy(decoder->m_Error, _message != nullptr ? _message : "", sizeof(decoder->m_Error) - 1);
        decoder->m_Error[sizeof(decoder->m_Error) - 1] = '\0';
        png_longjmp(_png, 1);
    }

    static void Warning(png_structp, png_const_charp) {}

    static void Read(png_structp _png, png_bytep _target, png_size_t _count)
    {
        CPNGDecoder* decoder = static_cast<CPNGDecoder*>(png_get_io_ptr(_png));
        if (decoder->ReadFromMemory(_target, static_cast<uint32_t>(_count)) < _count)
            png_error(_png, "Read Error");
    }
};

bool CPNGDecoder::ReadHeader(const uint8_t* _data, uint32_t _size, uint32_t& _width, uint32_t& _height)
{
    SetMemory(_data, _size);
    const std::unique_ptr<Context> context = std::make_unique<Context>();
    context->Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, &Context::Error, &Context::Warning);
    if (context->Png == nullptr)
        return false;
    context->Info = png_create_info_struct(context->Png);
    if (context->Info == nullptr)
        return false;
    if (setjmp(png_jmpbuf(context->Png)) != 0)
        return false;
    if (!Run(*context, false))
        return false;
    _width = context->Width;
    _height = context->Height;
    return true;
}

bool CPNGDecoder::Decode(const uint8_t* _data, uint32_t _size, CImageData& _image)
{
    SetMemory(_data, _size);
    const std::unique_ptr<Context> context = std::make_unique<Context>();
    context->Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, &Context::Error, &Context::Warning);
    if (context->Png == nullptr)
        return false;
    context->Info = png_create_info_struct(context->Png);
    if (context->Info == nullptr)
        return false;
    if (setjmp(png_jmpbuf(context->Png)) != 0)
        return false;
    if (!Run(*context, true))
        return false;
    _image.Width = context->Width;
    _image.Height = context->Height;
    _image.Pixels = std::move(context->Pixels);
    _image.Format = ImageFormatA8R8G8B8;
    return true;
}

// Holds nothing with a destructor: libpng's errors may jump out of it.
bool CPNGDecoder::Run(Context& _context, bool _decode)
{
    png_structp png = _context.Png;
    png_infop info = _context.Info;
    png_set_read_fn(png, this, &Context::Read);
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bit_depth = 0;
    int color_type = 0;
    int interlace_type = 0;
    png_get_IHDR(png, info, &width, &height, &bit_depth, &color_type, &interlace_type, nullptr, nullptr);
    if (!AllowCanvas(width, height, m_Size, PixelsPerFileByte))
        return false;
    _context.Width = width;
    _context.Height = height;
    if (!_decode)
        return true;

    // Every legal PNG becomes 8-bit B, G, R, A: 16-bit channels are cut to 8 and interlaced
    // images are gathered by libpng, so each row fills exactly one row of pixels.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4)
        return false;

    // A size the memory cannot hold fails the image rather than the program.
    _context.Pixels.reset(new (std::nothrow) uint32_t[size_t(width) * height]);
    if (_context.Pixels == nullptr)
        return false;
    uint32_t* pixels = _context.Pixels.get();
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, reinterpret_cast<png_bytep>(pixels + size_t(y) * width), nullptr);
    png_read_end(png, nullptr);
    return true;
}

}  // namespace oxel::misc::imagelib
