// JPEG images through libjpeg, read from memory by a source of our own.
#include "framework/misc/imagelib/JPEGDecoder.h"

#include <cstdio>                               // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <memory>
#include <new>

namespace oxel::misc::imagelib {

namespace {

constexpr uint32_t SourceBufferBytes = 4096;
// Each block of 8 × 8 pixels of the finest component costs a Huffman code of one bit at least:
// the most pixels a byte of the file can fill.
constexpr uint64_t PixelsPerFileByte = 64 * 8;

}  // namespace

// Everything one call holds; it outlives the jump back from libjpeg's error exit.
struct CJPEGDecoder::Context
{
    struct ErrorManager
    {
        jpeg_error_mgr Manager;
        std::jmp_buf Jump;
    };

    struct Source
    {
        jpeg_source_mgr Manager;
        CJPEGDecoder* Decoder;
        bool StartOfFile;
        JOCTET Buffer[SourceBufferBytes];
    };

    jpeg_decompress_struct Info{};
    ErrorManager Errors{};
    Source Input{};
    bool Created = false;
    uint32_t Width = 0;
    uint32_t Height = 0;
    std::unique_ptr<uint32_t[]> Pixels;

    ~Context()
    {
        if (Created)
            jpeg_destroy_decompress(&Info);
    }

    static void ErrorExit(j_common_ptr _info)
    {
        _info->err->output_message(_info);
        std::longjmp(reinterpret_cast<ErrorManager*>(_info->err)->Jump, 1);
    }

    static void InitSource(j_decompress_ptr _info)
    {
        reinterpret_cast<Source*>(_info->src)->StartOfFile = true;
    }

    static boolean FillInputBuffer(j_decompress_ptr _info)
    {
        Source* source = reinterpret_cast<Source*>(_info->src);
        uint32_t count = source->Decoder->ReadFromMemory(source->Buffer, SourceBufferBytes);
        if (count == 0)
        {
            if (source->StartOfFile)
                ERREXIT(_info, JERR_INPUT_EMPTY);
            // A file that ends early decodes up to there: libjpeg gets an end-of-image marker.
            WARNMS(_info, JWRN_JPEG_EOF);
            source->Buffer[0] = 0xFF;
            source->Buffer[1] = JPEG_EOI;
            count = 2;
        }
        source->Manager.next_input_byte = source->Buffer;
        source->Manager.bytes_in_buffer = count;
        source->StartOfFile = false;
        return TRUE;
    }

    static void SkipInputData(j_decompress_ptr _info, long _count)
    {
        jpeg_source_mgr* source = _info->src;
        if (_count <= 0)
            return;
        while (_count > static_cast<long>(source->bytes_in_buffer))
        {
            _count -= static_cast<long>(source->bytes_in_buffer);
            FillInputBuffer(_info);
        }
        source->next_input_byte += _count;
        source->bytes_in_buffer -= static_cast<size_t>(_count);
    }

    static void TermSource(j_decompress_ptr) {}
};

bool CJPEGDecoder::ReadHeader(const uint8_t* _data, uint32_t _size, uint32_t& _width, uint32_t& _height)
{
    SetMemory(_data, _size);
    // On the heap: the jump back from the error exit leaves it intact.
    const std::unique_ptr<Context> context = std::make_unique<Context>();
    if (setjmp(context->Errors.Jump) != 0)
        return false;
    if (!Run(*context, false))
        return false;
    _width = context->Width;
    _height = context->Height;
    return true;
}

bool CJPEGDecoder::Decode(const uint8_t* _data, uint32_t _size, CImageData& _image)
{
    SetMemory(_data, _size);
    const std::unique_ptr<Context> context = std::make_unique<Context>();
    if (setjmp(context->Errors.Jump) != 0)
        return false;
    if (!Run(*context, true))
        return false;
    _image.Width = context->Width;
    _image.Height = context->Height;
    _image.Pixels = std::move(context->Pixels);
    _image.Format = ImageFormatA8R8G8B8;
    return true;
}

// Holds nothing with a destructor: libjpeg's error exit may jump out of it.
bool CJPEGDecoder::Run(Context& _context, bool _decode)
{
    jpeg_decompress_struct* info = &_context.Info;
    info->err = jpeg_std_error(&_context.Errors.Manager);
    _context.Errors.Manager.error_exit = &Context::ErrorExit;
    jpeg_create_decompress(info);
    _context.Created = true;

    _context.Input.Manager.init_source = &Context::InitSource;
    _context.Input.Manager.fill_input_buffer = &Context::FillInputBuffer;
    _context.Input.Manager.skip_input_data = &Context::SkipInputData;
    _context.Input.Manager.resync_to_restart = &jpeg_resync_to_restart;
    _context.Input.Manager.term_source = &Context::TermSource;
    _context.Input.Manager.bytes_in_buffer = 0;
    _context.Input.Manager.next_input_byte = nullptr;
    _context.Input.Decoder = this;
    info->src = &_context.Input.Manager;

    jpeg_read_header(info, TRUE);
    // Four-channel images have no colours of their own here: refuse them rather than misread.
    if (info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK)
        return false;
    const bool grey = info->jpeg_color_space == JCS_GRAYSCALE;
#ifdef JCS_EXTENSIONS
    // The library writes B, G, R, A itself: each row goes straight into the pixels.
    info->out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRA;
#else
    info->out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
#endif
    // The output size before the decompression starts, which for a progressive file allocates
    // the coefficients of the whole image.
    jpeg_calc_output_dimensions(info);
    // Arithmetic coding has no least cost per block, so nothing bounds its canvas by its bytes
    // (and the 6b library never read it).
    if (info->arith_code || !AllowCanvas(info->output_width, info->output_height, m_Size, PixelsPerFileByte))
        return false;
    if (!_decode)
    {
        _context.Width = info->output_width;
        _context.Height = info->output_height;
        return true;
    }

    jpeg_start_decompress(info);
    const uint32_t width = info->output_width;
    const uint32_t height = info->output_height;
    const int components = info->output_components;
    if (components != 1 && components != 3 && components != 4)
        return false;
    // A size the memory cannot hold fails the image rather than the program.
    _context.Pixels.reset(new (std::nothrow) uint32_t[size_t(width) * height]);
    if (_context.Pixels == nullptr)
        return false;
    uint32_t* target = _context.Pixels.get();
    if (components == 4)
    {
        while (info->output_scanline < height)
        {
            JSAMPROW row = reinterpret_cast<JSAMPROW>(target + size_t(info->output_scanline) * width);
            jpeg_read_scanlines(info, &row, 1);
        }
    }
    else
    {
        JSAMPARRAY row = (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE,
                                                     width * static_cast<uint32_t>(components), 1);
        while (info->output_scanline < height)
        {
            jpeg_read_scanlines(info, row, 1);
            const JSAMPLE* source = row[0];
            if (components == 3)
            {
                for (uint32_t x = 0; x < width; ++x, source += 3)
                    target[x] = 0xFF000000u | (uint32_t(source[0]) << 16) | (uint32_t(source[1]) << 8) | source[2];
            }
            else
            {
                for (uint32_t x = 0; x < width; ++x)
                    target[x] = 0xFF000000u | (uint32_t(source[x]) * 0x010101u);
            }
            target += width;
        }
    }
    jpeg_finish_decompress(info);
    _context.Width = width;
    _context.Height = height;
    return true;
}

}  // namespace oxel::misc::imagelib
