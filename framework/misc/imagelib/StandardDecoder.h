// GIF images, decoded by our own reader straight from their files (".gif", and ".tga" files
// that hold GIF data). It reads no header alone, so these images cannot load on demand.
#pragma once

#include "framework/misc/imagelib/ImageDecoder.h"

#include <cstdio>

namespace oxel::misc::imagelib {

class CStandardDecoder : public CImageDecoder
{
public:
    using CImageDecoder::Decode;

    bool Decode(const std::wstring& _path, CImageData& _image) override;

    // Decodes the first image of a GIF file open for reading.
    bool DecodeGif(FILE* _file, CImageData& _image);
};

}  // namespace oxel::misc::imagelib
