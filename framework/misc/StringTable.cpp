// The localised string table and the text holders that resolve through it.
#include "framework/misc/StringTable.h"

#include "framework/misc/Format.h"
#include "framework/misc/StringConversions.h"
#include "platform/win32/Stdio.h"

#include <tinyxml.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace oxel::misc {

namespace {

constexpr uint32_t StringFilePollIntervalMs = 10000;
constexpr size_t TinyXmlPaddingBytes = 8;       // more than the longest UTF-8 sequence

// The runtime's decimal conversion: leading digits, 0 for no number; out of range saturates.
int32_t ReadId(const char* _text)
{
    const long value = std::strtol(_text, nullptr, 10);
    return static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

std::wstring NotFoundText(int32_t _id)
{
    return FormatWide(L"String \"$%i\" has not found!", _id);
}

}  // namespace

CStringTable::CStringTable()
    : m_Watcher(false, StringFilePollIntervalMs)
{
    // Strings keep their blanks and line breaks. This is TinyXML's process-wide setting.
    TiXmlBase::SetCondenseWhiteSpace(false);
}

CStringTable::~CStringTable() = default;

// Never destroyed: local strings held by other statics unregister themselves at any point of
// the program's exit.
CStringTable& CStringTable::Instance()
{
    static CStringTable* const table = new CStringTable;
    return *table;
}

void CStringTable::SetFileName(const std::wstring& _file_name)
{
    m_Watcher.ClearWatches(true);
    m_FileName = _file_name;
    if (Parse())
        m_Watcher.WatchFile(m_FileName, false);
    RefreshLocalStrings();
}

bool CStringTable::CheckChanges()
{
    if (!m_Watcher.IsFilesChanged())
        return false;
    m_Watcher.ResetChanges();
    if (Parse())
        m_Watcher.WatchFile(m_FileName, false);
    RefreshLocalStrings();
    return true;
}

const std::wstring* CStringTable::FindString(int32_t _id) const
{
    const auto found = m_Strings.find(_id);
    return found != m_Strings.end() ? &found->second : nullptr;
}

const std::wstring& CStringTable::GetString(int32_t _id) const
{
    if (const std::wstring* found = FindString(_id))
        return *found;
    thread_local std::wstring not_found;
    not_found = NotFoundText(_id);
    return not_found;
}

const std::wstring& CStringTable::KeptString(int32_t _id) const
{
    if (const std::wstring* found = FindString(_id))
        return *found;
    const auto kept = m_Missing.find(_id);
    if (kept != m_Missing.end())
        return kept->second.Text;
    KeptText added{NotFoundText(_id), {}};
    m_MissingOrder.push_back(_id);
    std::wstring* text = nullptr;
    try
    {
        text = &m_Missing.emplace(_id, std::move(added)).first->second.Text;
    }
    catch (...)
    {
        m_MissingOrder.pop_back();
        throw;
    }
    if (m_MissingOrder.size() > MaxKeptMissing)
    {
        m_Missing.erase(m_MissingOrder.front());    // its records read nil from now on
        m_MissingOrder.pop_front();
    }
    return *text;
}

std::weak_ptr<const void> CStringTable::WatchString(int32_t _id) const
{
    if (FindString(_id))
        return m_StringsLife.Watch();
    const auto kept = m_Missing.find(_id);
    return kept != m_Missing.end() ? kept->second.Life.Watch() : std::weak_ptr<const void>();
}

std::wstring CStringTable::FormatByStringsID(const std::wstring& _text) const
{
    std::wstring result;
    FormatInto(_text, result);
    return result;
}

void CStringTable::FormatInto(const std::wstring& _text, std::wstring& _result) const
{
    _result.clear();
    _result.reserve(_text.size());
    bool reading = false;
    uint32_t number = 0;                        // wraps on absurdly long digit runs
    const auto resolve = [&] {
        const auto found = m_Strings.find(static_cast<int32_t>(number));
        if (found != m_Strings.end())
            _result += found->second;
        reading = false;
    };
    for (size_t i = 0; i < _text.size(); ++i)
    {
        const wchar_t c = _text[i];
        if (reading)
        {
            if (c >= L'0' && c <= L'9')
            {
                number = number * 10 + static_cast<uint32_t>(c - L'0');
                continue;
            }
            resolve();                          // the same character is then read as plain text
        }
        if (c != L'$')
            _result += c;
        else if (i + 1 < _text.size() && _text[i + 1] == L'$')
        {
            _result += L'$';
            ++i;
        }
        else
        {
            reading = true;
            number = 0;
        }
    }
    if (reading)
        resolve();
}

void CStringTable::Register(CLocalString* _string)
{
    m_LocalStrings.push_back(_string);
}

void CStringTable::Unregister(CLocalString* _string)
{
    const auto found = std::find(m_LocalStrings.begin(), m_LocalStrings.end(), _string);
    if (found != m_LocalStrings.end())
        m_LocalStrings.erase(found);
}

bool CStringTable::Parse()
{
    FILE* file = _wfopen(m_FileName.c_str(), L"rb");
    if (!file)
        return false;
    std::string bytes;
    char block[4096];
    size_t read = 0;
    while ((read = std::fread(block, 1, sizeof(block), file)) > 0)
        bytes.append(block, read);
    const bool complete = !std::ferror(file);
    std::fclose(file);
    if (!complete)
        return false;
    // Line ends become "\n" as TinyXML's own file loading makes them.
    std::string text;
    text.reserve(bytes.size() + TinyXmlPaddingBytes);
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (bytes[i] == '\r')
        {
            text += '\n';
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        }
        else
            text += bytes[i];
    }
    // TinyXML steps over a whole UTF-8 sequence from its lead byte, also past the end of the
    // text when the file ends inside one: the zero bytes after the text catch every such step.
    text.append(TinyXmlPaddingBytes, '\0');
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    const TiXmlElement* root = document.Error() ? nullptr : document.RootElement();
    if (!root)
        return false;

    m_Strings.clear();
    m_Missing.clear();
    m_MissingOrder.clear();
    m_StringsLife.Expire();
    for (const TiXmlElement* element = root->FirstChildElement("string"); element;
         element = element->NextSiblingElement("string"))
    {
        const char* id = element->Attribute("id");
        const TiXmlNode* first = element->FirstChild();
        const TiXmlText* text = first ? first->ToText() : nullptr;
        if (!id || !text)
            continue;
        m_Strings[ReadId(id)] = Utf8ToWide(text->ValueStr());
    }
    return true;
}

void CStringTable::RefreshLocalStrings()
{
    for (CLocalString* string : m_LocalStrings)
        string->Refresh();
}

CLocalString::CLocalString()
{
    CStringTable::Instance().Register(this);
}

CLocalString::CLocalString(const std::wstring& _text)
    : m_Source(_text), m_Resolved(CStringTable::Instance().FormatByStringsID(_text))
{
    CStringTable::Instance().Register(this);
}

CLocalString::CLocalString(const wchar_t* _text)
    : CLocalString(std::wstring(_text ? _text : L""))
{
}

CLocalString::CLocalString(const CLocalString& _other)
    : m_Source(_other.m_Source),
      m_Resolved(_other.m_Resolved),
      m_Changed(_other.m_Changed),
      m_Stamp(_other.m_Stamp)
{
    CStringTable::Instance().Register(this);
}

CLocalString::~CLocalString()
{
    CStringTable::Instance().Unregister(this);
}

CLocalString& CLocalString::operator=(const std::wstring& _text)
{
    // Both keep their buffers: a label whose text changes often does not allocate each time.
    m_Source = _text;
    CStringTable::Instance().FormatInto(m_Source, m_Resolved);
    m_Stamp = NewStamp();
    return *this;
}

void CLocalString::Refresh()
{
    m_Changed = true;
    CStringTable::Instance().FormatInto(m_Source, m_Resolved);
    m_Stamp = NewStamp();
}

uint64_t CLocalString::NewStamp()
{
    // Strings may be made on the loading thread.
    static std::atomic<uint64_t> last{0};
    return ++last;
}

bool CLocalString::operator==(const wchar_t* _text) const
{
    return m_Resolved == CStringTable::Instance().FormatByStringsID(_text ? _text : L"");
}

}  // namespace oxel::misc
