// PNG images decoded from memory through libpng and our own read routine.
#pragma once

#include "framework/misc/imagelib/ImageDecoder.h"

namespace oxel::misc::imagelib {

class CPNGDecoder : public CImageDecoder
{
public:
    using CImageDecoder::Decode;
    using CImageDecoder::ReadHeader;

    bool ReadHeader(const uint8_t* _data, uint32_t _size, uint32_t& _width, uint32_t& _height) override;
    bool Decode(const uint8_t* _data, uint32_t _size, CImageData& _image) override;

    // The last error libpng reported, for whoever wants to know why a decode failed.
    const char* GetError() const { return m_Error; }

private:
    struct Context;
    bool Run(Context& _context, bool _decode);

    char m_Error[256] = {};
};

}  // namespace oxel::misc::imagelib
