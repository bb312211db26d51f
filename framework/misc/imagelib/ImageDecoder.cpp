// The decoders' base: where a file's bytes come from, and the choice of a decoder.
#include "framework/misc/imagelib/ImageDecoder.h"

#include "framework/core/LogClient.h"
#include "framework/misc/FilePak.h"
#include "framework/misc/MappedFile.h"
#include "framework/misc/imagelib/JPEGDecoder.h"
#include "framework/misc/imagelib/PNGDecoder.h"
#include "framework/misc/imagelib/StandardDecoder.h"
#include "platform/win32/Path.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace oxel::misc::imagelib {

namespace {

// Picks an image decoder by file extension and feeds it the file's bytes from the pack or the
// disk. ReadImageSize and DecodeImageFile create a decoder per call and use its path overloads,
// which obtain the bytes and pass them to the memory overloads that do the format's work. A
// decoder can walk those bytes with SetMemory followed by ReadFromMemory, and test the claimed
// dimensions with AllowCanvas. A refusal is remembered in the decoder and logged once by the
// function that created it.
constexpr size_t MaxPathCharacters = 260;
constexpr size_t MaxJoinedPathCharacters = 512;

// A file's bytes: a view of its pack entry when the pack holds it, else the mapped file.
class CFileBytes
{
public:
    // The pack wins over a disk file of the same path; the disk is tried when the pack is closed
    // or lacks the entry.
    bool Get(const std::wstring& _path)
    {
        CFilePak& pak = CFilePak::Instance();
        if (pak.IsOpen() && pak.MapEntry(_path, m_View))
        {
            m_Data = m_View.GetData();
            m_Size = m_View.GetSize();
            return true;
        }
        if (!m_File.Open(_path))
            return false;
        m_Data = m_File.GetData();
        m_Size = m_File.GetSize();
        return true;
    }

    // Borrowed from m_View or m_File, so it may be used only while this object lives.
    const uint8_t* m_Data = nullptr;
    uint32_t m_Size = 0;

private:
    CFilePakView m_View;
    CMappedFile m_File;
};

// The decoder for a path and the path with its extension; null when none fits.
std::unique_ptr<CImageDecoder> ChooseDecoder(const std::wstring& _path, std::wstring& _full_path)
{
    // Refuse over-long paths rather than cut them: a cut path names another file.
    if (_path.size() > MaxPathCharacters)
        return nullptr;
    // Splits the path by length, as the file name is its tail: "gui\icons\ok.png" gives the folder
    // "gui\icons", the name "ok" and the extension ".png", dot included.
    std::wstring folder = _path;
    const std::wstring file_name = PathFindFileNameW(_path.c_str());
    folder.resize(_path.size() - file_name.size());
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    std::wstring extension = PathFindExtensionW(file_name.c_str());
    const std::wstring name = file_name.substr(0, file_name.size() - extension.size());

    // A bare file name has no folder, and is left without a leading separator.
    auto join = [&](const std::wstring& _extension) {
        std::wstring joined = folder;
        if (joined.empty())
            joined = name + _extension;
        else
            PathAppendW(joined, name + _extension);
        return joined;
    };
    if (extension.empty())
    {
        // Only the disk is asked: a pack entry without its extension is not found.
        for (const wchar_t* probe : {L".png", L".jpg", L".gif", L".tga"})
        {
            // The first match wins, so "ok.png" is taken even if "ok.jpg" exists too. With no
            // match the extension stays empty and the choice below returns null.
            if (PathFileExistsW(join(probe).c_str()))
            {
                extension = probe;
                break;
            }
        }
    }

    std::unique_ptr<CImageDecoder> decoder;
    // Only the extension decides, not the content; ".jpeg" is not among the accepted ones.
    if (platform::EqualNoCase(extension, L".png"))
        decoder = std::make_unique<CPNGDecoder>();
    else if (platform::EqualNoCase(extension, L".jpg"))
        decoder = std::make_unique<CJPEGDecoder>();
    else if (platform::EqualNoCase(extension, L".tga") || platform::EqualNoCase(extension, L".gif"))
        decoder = std::make_unique<CStandardDecoder>();
    else
        return nullptr;
    _full_path = join(extension);
    if (_full_path.size() >= MaxJoinedPathCharacters)
        return nullptr;
    return decoder;
}

// The one record of a canvas the decoder refused.
void ReportRefusal(const CImageDecoder& _decoder, const std::wstring& _path)
{
    // Other failures, such as a file that cannot be opened, set no refusal and are not logged
    // here.
    if (_decoder.GetRefusal() != nullptr)
        GetLog().LogFormat(core::CLogClient::Error, L"Image '%s' of %ux%u pixels refused: %s", _path.c_str(),
                           _decoder.GetRefusedWidth(), _decoder.GetRefusedHeight(), _decoder.GetRefusal());
}

}  // namespace

// False covers a path without a decoder, an unreadable file and a refused canvas alike; only the
// last is logged. The decoder is new for each call, so a refusal it holds belongs to this file.
bool ReadImageSize(const std::wstring& _path, uint32_t& _width, uint32_t& _height)
{
    std::wstring full_path;
    const std::unique_ptr<CImageDecoder> decoder = ChooseDecoder(_path, full_path);
    if (decoder == nullptr)
        return false;
    if (decoder->ReadHeader(full_path, _width, _height))
        return true;
    ReportRefusal(*decoder, full_path);
    return false;
}

bool DecodeImageFile(const std::wstring& _path, CImageData& _image)
{
    std::wstring full_path;
    const std::unique_ptr<CImageDecoder> decoder = ChooseDecoder(_path, full_path);
    if (decoder == nullptr)
        return false;
    if (decoder->Decode(full_path, _image))
        return true;
    ReportRefusal(*decoder, full_path);
    return false;
}

// The fallback for a decoder that has no header reader of its own: the size counts as unreadable.
bool CImageDecoder::ReadHeader(const uint8_t*, uint32_t, uint32_t&, uint32_t&)
{
    return false;
}

bool CImageDecoder::ReadHeader(const std::wstring& _path, uint32_t& _width, uint32_t& _height)
{
    // The bytes are released on return, so a pointer the decoder kept through SetMemory must not
    // be read after this call.
    CFileBytes bytes;
    return bytes.Get(_path) && ReadHeader(bytes.m_Data, bytes.m_Size, _width, _height);
}

bool CImageDecoder::Decode(const uint8_t*, uint32_t, CImageData&)
{
    return false;
}

bool CImageDecoder::Decode(const std::wstring& _path, CImageData& _image)
{
    CFileBytes bytes;
    return bytes.Get(_path) && Decode(bytes.m_Data, bytes.m_Size, _image);
}

// Copies what is left when less remains than was asked for: at position 8 of 10, a request for 4
// copies 2, and the next call returns 0. Callers must compare the result with their request to
// notice a truncated file.
uint32_t CImageDecoder::ReadFromMemory(void* _destination, uint32_t _count)
{
    if (_destination == nullptr || m_Data == nullptr || m_Position >= m_Size || _count == 0)
        return 0;
    // The position is known to be below the size here, so the unsigned subtraction cannot wrap.
    const uint32_t count = std::min(_count, m_Size - m_Position);
    std::memcpy(_destination, m_Data + m_Position, count);
    m_Position += count;
    return count;
}

// Meant to run before pixels are allocated, on dimensions the file merely claims. The last test
// bounds them by the file's length: 1000 bytes at 1000 pixels per byte allow 1,000,000 pixels, so
// 2000 x 1000 is refused. A 4096 x 4096 image is exactly at the pixel budget and passes that test.
bool CImageDecoder::AllowCanvas(uint32_t _width, uint32_t _height, uint64_t _bytes, uint64_t _pixels_per_byte)
{
    // Widened before multiplying: in 32 bits, 65536 x 65536 would wrap to 0.
    const uint64_t pixels = uint64_t(_width) * _height;
    if (_width > MaxImageSide || _height > MaxImageSide)
        m_Refusal = L"larger than any texture";
    else if (pixels > MaxImagePixels)
        m_Refusal = L"over the budget of pixels";
    else if (pixels > _bytes * _pixels_per_byte)
        m_Refusal = L"more than the file's bytes could fill";
    else
        return true;
    // Kept with the reason so that ReportRefusal can name the size after decoding has failed.
    m_RefusedWidth = _width;
    m_RefusedHeight = _height;
    return false;
}

// Keeps the pointer without copying, so the caller's bytes must outlast the reads; each call
// starts again at the first byte.
void CImageDecoder::SetMemory(const uint8_t* _data, uint32_t _size)
{
    m_Data = _data;
    m_Size = _size;
    m_Position = 0;
}

}  // namespace oxel::misc::imagelib
