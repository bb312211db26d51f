// The image decoders' base, and the two entry points that choose a decoder by the extension.
#pragma once

#include "framework/misc/imagelib/ImageData.h"

#include <cstdint>
#include <string>

namespace oxel::misc::imagelib {

// Reads the size of an image file; the pack file is asked first, then the disk. A path without
// an extension is completed by the first of ".png", ".jpg", ".gif", ".tga" found on disk.
// Both entry points refuse a canvas too large for any texture or for the pixel budget, or
// larger than the file's bytes could fill, before it is allocated; such a refusal is logged
// once, with the path.
bool ReadImageSize(const std::wstring& _path, uint32_t& _width, uint32_t& _height);
// Decodes an image file, from the pack file when it holds it, else from the disk.
bool DecodeImageFile(const std::wstring& _path, CImageData& _image);

// A decoder belongs to one call: any number of them may run on different threads at once.
class CImageDecoder
{
public:
    CImageDecoder() = default;
    virtual ~CImageDecoder() = default;
    CImageDecoder(const CImageDecoder&) = delete;
    CImageDecoder& operator=(const CImageDecoder&) = delete;

    // The size from the file's bytes.
    virtual bool ReadHeader(const uint8_t* _data, uint32_t _size, uint32_t& _width, uint32_t& _height);
    // The size of a file: its bytes from the pack or the disk, then the form above.
    virtual bool ReadHeader(const std::wstring& _path, uint32_t& _width, uint32_t& _height);
    virtual bool Decode(const uint8_t* _data, uint32_t _size, CImageData& _image);
    virtual bool Decode(const std::wstring& _path, CImageData& _image);

    // Copies up to _count bytes from the read position and advances it; 0 when there is no
    // destination, no data or nothing left.
    uint32_t ReadFromMemory(void* _destination, uint32_t _count);

    // Why the last call refused its canvas; null when it did not.
    const wchar_t* GetRefusal() const { return m_Refusal; }
    uint32_t GetRefusedWidth() const { return m_RefusedWidth; }
    uint32_t GetRefusedHeight() const { return m_RefusedHeight; }

protected:
    // Points the memory fields at a file's bytes, read position 0.
    void SetMemory(const uint8_t* _data, uint32_t _size);
    // Whether a canvas may be allocated: sides no larger than any texture, within the pixel
    // budget, and no more pixels than _bytes of the format could fill at _pixels_per_byte (its
    // best compression). A refusal is kept for the entry point's report.
    bool AllowCanvas(uint32_t _width, uint32_t _height, uint64_t _bytes, uint64_t _pixels_per_byte);

    const uint8_t* m_Data = nullptr;            // the bytes being decoded; not owned
    uint32_t m_Size = 0;
    uint32_t m_Position = 0;

private:
    const wchar_t* m_Refusal = nullptr;
    uint32_t m_RefusedWidth = 0;
    uint32_t m_RefusedHeight = 0;
};

}  // namespace oxel::misc::imagelib
