// The XML writer: a UTF-8 document collected in memory and saved in one go, and the elements
// that write their tags as they are made, given attributes and flushed.
#pragma once

#include "framework/misc/Color.h"
#include "framework/misc/Vector.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace oxel::misc {

class CXmlWriter
{
public:
    static constexpr uint32_t ChunkBytes = 0x40000;

    // With _write_declaration the document starts with the UTF-8 declaration line. The second
    // argument is not used.
    explicit CXmlWriter(bool _write_declaration = true, uint32_t _unused = 0);
    // A writer that keeps nothing and only counts the bytes SaveToFile would write: what a saved
    // file's model takes written, measured without a copy of it. It saves nothing.
    struct CountOnly
    {
    };
    explicit CXmlWriter(CountOnly, bool _write_declaration = true);
    ~CXmlWriter();
    CXmlWriter(const CXmlWriter&) = delete;
    CXmlWriter& operator=(const CXmlWriter&) = delete;

    // Appends the bytes unchanged; a negative length means up to the terminating zero.
    void Write(const char* _bytes, int32_t _length = -1);
    // Appends the text as escaped UTF-8.
    void Write(const std::wstring& _text);

    // Writes the document, each line feed as a carriage return and line feed, replacing the
    // file only once all of it is written. False, with a warning in the log, when the file
    // cannot be written; an existing file is then left as it was.
    bool SaveToFile(const std::wstring& _path) const;
    // SaveToFile for the player's saved state: first the temporaries of a save that was killed
    // midway are removed, and the version replaced is kept as "<name>.bak". A failure is logged
    // as an error; the file and its .bak are then as they were.
    bool SaveKeepingBackup(const std::wstring& _path) const;

    // The bytes SaveToFile writes: the document's, each line feed as two.
    uint64_t GetSavedSize() const;

    // The document as saved, but with plain line feeds; empty for a counting writer.
    std::string GetText() const;

private:
    std::vector<std::unique_ptr<char[]>> m_Chunks;  // ChunkBytes each, all full but the last
    uint32_t m_Used = 0;                            // bytes used in the last chunk
    bool m_CountOnly = false;
    uint64_t m_Counted = 0;                         // a counting writer's GetSavedSize

    bool Save(const std::wstring& _path, bool _keep_backup) const;
};

// An element: its start tag is written when it is made, its end tag when it is flushed or dies.
// Children are made and flushed after the parent's attributes and before the parent's flush.
class CXmlElement
{
public:
    // The root element. The name is not copied and must outlive the element.
    CXmlElement(CXmlWriter* _writer, const char* _name);
    // A child: closes the parent's start tag first.
    CXmlElement(CXmlElement* _parent, const char* _name);
    ~CXmlElement();                             // flushes
    CXmlElement(const CXmlElement&) = delete;
    CXmlElement& operator=(const CXmlElement&) = delete;

    void Attr(const char* _name, const char* _text);            // escaped
    void Attr(const char* _name, const std::string& _text);     // escaped
    void Attr(const char* _name, const std::wstring& _text);    // escaped UTF-8
    // Wide text given as a literal is text: without this it would turn into "true".
    void Attr(const char* _name, const wchar_t* _text) { Attr(_name, std::wstring(_text ? _text : L"")); }
    void Attr(const char* _name, float _value);
    void Attr(const char* _name, const Vector<float>& _value);
    void Attr(const char* _name, bool _value);
    void Attr(const char* _name, const graphics::Color& _value);
    void WriteIntAttribute(const char* _name, int32_t _value);

    // Writes the end tag (or closes an element without children); later calls do nothing.
    void Flush();
    // Closes the element without writing anything, for when its writer is gone.
    void Detach() { m_Closed = true; }

private:
    const char* m_Name;                         // not owned
    bool m_HasChildren = false;
    bool m_Closed = false;
    CXmlWriter* m_Writer;                       // not owned

    void WriteStartTag();
    void CloseStartTag();
    void WriteAttribute(const char* _name, const std::string& _text);
};

}  // namespace oxel::misc
