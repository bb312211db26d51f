// What both HTTP clients share of a response: the strict reading of Content-Length and
// Content-Encoding, the decoder of compressed bodies, and the file the body streams into.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <zlib.h>

namespace oxel::gui::detail {

// ASCII letters in lower case.
std::string Lower(std::string _text);

// Digits only, at most 2^31 - 1; every value the same. _length is -1 when there is none.
bool ParseContentLength(const std::vector<std::string>& _values, int64_t& _length);

// Writes the body into a partial file of its own beside the file, "<file>.<16 hex>.part",
// created only where no file or link has that name, under a size limit; only Commit renames it
// into the file's place, otherwise it goes with the object. The part is held (locked) while it
// is written, and making one first removes the file's parts that nobody holds, which a process
// killed midway left. Small writes are gathered into blocks; a block goes to the file in one
// write.
class CBodyFile
{
public:
    CBodyFile(const std::wstring& _file_name, uint64_t _limit);
    ~CBodyFile();
    CBodyFile(const CBodyFile&) = delete;
    CBodyFile& operator=(const CBodyFile&) = delete;

    bool IsOpen() const { return m_File != nullptr; }
    // Room for a body of that many bytes, asked of the disk before it arrives.
    void Reserve(uint64_t _bytes);
    bool Write(const void* _data, size_t _count);
    bool IsOverLimit() const { return m_Over; }
    // Closes the part file and puts it in the file's place.
    bool Commit();

private:
    static constexpr size_t BlockBytes = 64 * 1024;

    bool Flush();
    void Create();

    std::wstring m_FileName;
    std::wstring m_TempName;
    uint64_t m_Limit;
    uint64_t m_Written = 0;
    FILE* m_File = nullptr;
    std::vector<unsigned char> m_Block;         // gathered writes not yet in the file
    bool m_Over = false;
    bool m_Kept = false;
};

enum Codings
{
    CodingIdentity,
    CodingGzip,
    CodingDeflate,
};

// The body's content coding from its Content-Encoding values: none, "identity", "gzip",
// "x-gzip" or "deflate" (any case), at most one value; false for anything else.
bool ParseContentCoding(const std::vector<std::string>& _values, Codings& _coding);

// Undoes the content coding on the way into the body file, whose limit bounds the decoded size.
class CDecoder
{
public:
    CDecoder(Codings _coding, CBodyFile& _out) : m_Coding(_coding), m_Out(_out) {}
    ~CDecoder();
    CDecoder(const CDecoder&) = delete;
    CDecoder& operator=(const CDecoder&) = delete;

    bool Put(const unsigned char* _data, size_t _count);
    // Whether the body held a whole compressed stream.
    bool Finish() const { return m_Coding == CodingIdentity || m_Ended; }

private:
    bool Begin(unsigned char _first, unsigned char _second);
    bool Inflate(const unsigned char* _data, size_t _count);

    Codings m_Coding;
    CBodyFile& m_Out;
    z_stream m_Stream{};
    bool m_Started = false;
    bool m_Ended = false;
    bool m_HeldFirst = false;                   // a deflate body's first byte, waiting for its second
    unsigned char m_First = 0;
};

}  // namespace oxel::gui::detail
