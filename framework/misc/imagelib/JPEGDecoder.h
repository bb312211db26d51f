// JPEG images decoded from memory through libjpeg's 6b interface and our own memory source.
#pragma once

#include "framework/misc/imagelib/ImageDecoder.h"

namespace oxel::misc::imagelib {

class CJPEGDecoder : public CImageDecoder
{
public:
    using CImageDecoder::Decode;
    using CImageDecoder::ReadHeader;

    bool ReadHeader(const uint8_t* _data, uint32_t _size, uint32_t& _width, uint32_t& _height) override;
    bool Decode(const uint8_t* _data, uint32_t _size, CImageData& _image) override;

private:
    struct Context;
    bool Run(Context& _context, bool _decode);
};

}  // namespace oxel::misc::imagelib
