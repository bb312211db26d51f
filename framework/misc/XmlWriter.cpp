// The XML writer and its elements.
#include "framework/misc/XmlWriter.h"

#include "framework/core/LogClient.h"
#include "framework/misc/StringConversions.h"
#include "framework/misc/ValueFormatters.h"
#include "platform/win32/Stdio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace oxel::misc {

namespace {

// Collects a document as bytes in fixed-size chunks and writes it out in one pass, or in counting
// mode stores nothing and only adds up the size. Elements keep a pointer to the writer and send
// their tags and attributes straight to it, so the order of calls is the order of the text. Each
// attribute overload turns its value into text and ends in WriteAttribute.
constexpr char Declaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
constexpr size_t ReservedChunks = 16;

}  // namespace

CXmlWriter::CXmlWriter(bool _write_declaration, uint32_t)
{
    m_Chunks.reserve(ReservedChunks);
    // Write and GetText use the last chunk without a check, so one must exist from the start. A
    // counting writer has none, which is why the methods test m_CountOnly before they touch the
    // chunks.
    m_Chunks.emplace_back(new char[ChunkBytes]);
    if (_write_declaration)
        Write(Declaration);
}

CXmlWriter::CXmlWriter(CountOnly, bool _write_declaration) : m_CountOnly(true)
{
    if (_write_declaration)
        Write(Declaration);
}

CXmlWriter::~CXmlWriter() = default;

void CXmlWriter::Write(const char* _bytes, int32_t _length)
{
    size_t rest = _length < 0 ? std::strlen(_bytes) : static_cast<size_t>(_length);
    if (m_CountOnly)
    {
        // Each line feed counts twice because saving expands it: "a\n" adds 3, not 2.
        m_Counted += rest + static_cast<uint64_t>(std::count(_bytes, _bytes + rest, '\n'));
        return;
    }
    // With 10 bytes of room, a write of 25 copies 10, opens a new chunk and leaves m_Used at 15.
    // Bytes that fit exactly open no new chunk; the next non-empty write does.
    while (rest > ChunkBytes - m_Used)
    {
        const size_t room = ChunkBytes - m_Used;
        std::memcpy(m_Chunks.back().get() + m_Used, _bytes, room);
        _bytes += room;
        rest -= room;
        m_Chunks.emplace_back(new char[ChunkBytes]);
        m_Used = 0;
    }
    std::memcpy(m_Chunks.back().get() + m_Used, _bytes, rest);
    m_Used += static_cast<uint32_t>(rest);
}

void CXmlWriter::Write(const std::wstring& _text)
{
    const std::string text = ToXmlText(_text);
    Write(text.data(), static_cast<int32_t>(text.size()));
}

std::string CXmlWriter::GetText() const
{
    std::string text;
    if (m_CountOnly)
        return text;
    // The early return above also keeps this subtraction from wrapping around on an empty chunk
    // list.
    text.reserve((m_Chunks.size() - 1) * ChunkBytes + m_Used);
    for (size_t i = 0; i + 1 < m_Chunks.size(); ++i)
        text.append(m_Chunks[i].get(), ChunkBytes);
    text.append(m_Chunks.back().get(), m_Used);
    return text;
}

bool CXmlWriter::SaveToFile(const std::wstring& _path) const
{
    return Save(_path, false);
}

uint64_t CXmlWriter::GetSavedSize() const
{
    if (m_CountOnly)
        return m_Counted;
    uint64_t size = 0;
    for (size_t i = 0; i < m_Chunks.size(); ++i)
    {
        const char* chunk = m_Chunks[i].get();
        const size_t used = i + 1 < m_Chunks.size() ? ChunkBytes : m_Used;
        size += used + static_cast<uint64_t>(std::count(chunk, chunk + used, '\n'));
    }
    return size;
}

bool CXmlWriter::SaveKeepingBackup(const std::wstring& _path) const
{
    if (!m_CountOnly)
        platform::RemoveStaleTemporaries(_path.c_str());
    return Save(_path, true);
}

bool CXmlWriter::Save(const std::wstring& _path, bool _keep_backup) const
{
    // Saved state that is lost matters more than a file of the program's own.
    const uint32_t level = _keep_backup ? core::CLogClient::Error : core::CLogClient::Warning;
    if (m_CountOnly)
    {
        GetLog().LogFormat(level, L"Cannot save a document that was only counted (\"%s\")", _path.c_str());
        return false;
    }
    // Text mode: each line feed reaches the file as CR LF. The old file is replaced only when
    // the close has flushed every byte to the disk.
    FILE* file = _wfopen(_path.c_str(), L"w");
    if (!file)
    {
        GetLog().LogFormat(level, L"Cannot open file to save (\"%s\")", _path.c_str());
        return false;
    }
    // Has to come before fclose, since the close is what replaces the old file.
    if (_keep_backup)
        platform::KeepBackupOnClose(file);
    bool written = true;
    for (size_t i = 0; i < m_Chunks.size() && written; ++i)
    {
        const size_t size = i + 1 < m_Chunks.size() ? ChunkBytes : m_Used;
        // An empty document passes: fwrite of 0 bytes returns 0, which equals the size.
        written = std::fwrite(m_Chunks[i].get(), 1, size, file) == size;
    }
    // Without this, the close would put a partly written document in place of the old file.
    if (!written)
        platform::AbandonFile(file);
    // fclose stands first so that the file is closed even after a failed write.
    if (std::fclose(file) != 0 || !written)
    {
        GetLog().LogFormat(level, L"Cannot write file to save (\"%s\"), the old file is kept", _path.c_str());
        return false;
    }
    return true;
}

CXmlElement::CXmlElement(CXmlWriter* _writer, const char* _name)
    : m_Name(_name), m_Writer(_writer)
{
    WriteStartTag();
}

CXmlElement::CXmlElement(CXmlElement* _parent, const char* _name)
    : m_Name(_name), m_Writer(_parent->m_Writer)
{
    // The parent's ">" must go out first, or the child's tag would land inside the parent's start
    // tag.
    _parent->CloseStartTag();
    WriteStartTag();
}

CXmlElement::~CXmlElement()
{
    // Nested local elements die in reverse order, so children close before their parents. The
    // writer must still exist here unless the element was flushed or detached.
    Flush();
}

void CXmlElement::WriteStartTag()
{
    m_Writer->Write("<");
    m_Writer->Write(m_Name);
    m_Writer->Write(" ");
}

void CXmlElement::CloseStartTag()
{
    // Only the first child ends the start tag; an attribute written after that would land in the
    // element's content.
    if (!m_HasChildren)
        m_Writer->Write(">\n");
    m_HasChildren = true;
}

void CXmlElement::Flush()
{
    if (m_Closed)
        return;
    // Set so that the destructor writes no second end tag after an explicit flush.
    m_Closed = true;
    if (m_HasChildren)
    {
        m_Writer->Write("</");
        m_Writer->Write(m_Name);
        m_Writer->Write(">\n");
    }
    else
        m_Writer->Write("/>\n");
}

// The text must arrive escaped, as it goes between the quotes unchanged. The trailing space
// separates it from the next attribute.
void CXmlElement::WriteAttribute(const char* _name, const std::string& _text)
{
    m_Writer->Write(_name);
    m_Writer->Write("=\"");
    m_Writer->Write(_text.data(), static_cast<int32_t>(_text.size()));
    m_Writer->Write("\" ");
}

// Narrow text is escaped like wide text: a raw quote or ampersand would make the file unreadable.
void CXmlElement::Attr(const char* _name, const char* _text)
{
    WriteAttribute(_name, EscapeXml(_text ? _text : ""));
}

void CXmlElement::Attr(const char* _name, const std::string& _text)
{
    WriteAttribute(_name, EscapeXml(_text));
}

void CXmlElement::Attr(const char* _name, const std::wstring& _text)
{
    WriteAttribute(_name, ToXmlText(_text));
}

void CXmlElement::Attr(const char* _name, float _value)
{
    WriteAttribute(_name, FormatFloat(_value));
}

void CXmlElement::Attr(const char* _name, const Vector<float>& _value)
{
    WriteAttribute(_name, FormatFloatPair(_value));
}

void CXmlElement::Attr(const char* _name, bool _value)
{
    WriteAttribute(_name, FormatBool(_value));
}

void CXmlElement::Attr(const char* _name, const graphics::Color& _value)
{
    WriteAttribute(_name, FormatColor(_value));
}

// Has its own name because an int passed to Attr would be ambiguous between the float and bool
// overloads.
void CXmlElement::WriteIntAttribute(const char* _name, int32_t _value)
{
    WriteAttribute(_name, anim::IntToText(_value));
}

}  // namespace oxel::misc
