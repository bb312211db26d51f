// Whether an XML document is whole and well-formed.
#include "framework/misc/XmlDocumentEnd.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace oxel::misc {

namespace {

constexpr size_t npos = std::string_view::npos;

bool IsSpace(char _c)
{
    return _c == ' ' || _c == '\t' || _c == '\r' || _c == '\n';
}

// Ends a name: white space or a character of the markup around it.
bool EndsName(char _c)
{
    return IsSpace(_c) || _c == '/' || _c == '>' || _c == '=' || _c == '<' || _c == '"' || _c == '\'';
}

class CChecker
{
public:
    explicit CChecker(std::string_view _text) : m_Text(_text) {}

    bool Check()
    {
        bool root_done = false;
        while (m_At < m_Text.size())
        {
            if (m_Text[m_At] != '<')
            {
                // After the root only white space may stand; before it a byte order mark may.
                if (root_done && !IsSpace(m_Text[m_At]))
                    return false;
                ++m_At;
                continue;
            }
            const std::string_view rest = m_Text.substr(m_At);
            if (rest.rfind("<?", 0) == 0)
            {
                if (!Skip(2, "?>"))
                    return false;
            }
            else if (rest.rfind("<!--", 0) == 0)
            {
                if (!Skip(4, "-->"))
                    return false;
            }
            else if (rest.rfind("<![CDATA[", 0) == 0)
            {
                if (m_Open.empty() || !Skip(9, "]]>"))
                    return false;
            }
            else if (rest.rfind("<!", 0) == 0)
            {
                if (!m_Open.empty() || root_done || !Skip(2, ">"))
                    return false;
            }
            else if (root_done)
                return false;                   // a second root
            else if (rest.rfind("</", 0) == 0)
            {
                if (!EndTag())
                    return false;
                root_done = m_Open.empty();
            }
            else
            {
                bool empty = false;
                if (!StartTag(empty))
                    return false;
                root_done = empty && m_Open.empty();
            }
        }
        return root_done;
    }

private:
    std::string_view m_Text;
    size_t m_At = 0;
    std::vector<std::string_view> m_Open;       // the names of the elements open, outermost first
    std::vector<std::string_view> m_Attributes; // the attribute names of the start tag being read

    bool Skip(size_t _opening, std::string_view _terminator)
    {
        const size_t found = m_Text.find(_terminator, m_At + _opening);
        if (found == npos)
            return false;
        m_At = found + _terminator.size();
        return true;
    }

    void SkipSpace()
    {
        while (m_At < m_Text.size() && IsSpace(m_Text[m_At]))
            ++m_At;
    }

    std::string_view Name()
    {
        const size_t from = m_At;
        while (m_At < m_Text.size() && !EndsName(m_Text[m_At]))
            ++m_At;
        return m_Text.substr(from, m_At - from);
    }

    bool StartTag(bool& _empty)
    {
        ++m_At;
        const std::string_view name = Name();
        if (name.empty())
            return false;
        m_Attributes.clear();
        for (;;)
        {
            const size_t before = m_At;
            SkipSpace();
            if (m_At >= m_Text.size())
                return false;
            const char c = m_Text[m_At];
            if (c == '>' || c == '/')
            {
                _empty = c == '/';
                if (_empty && (++m_At >= m_Text.size() || m_Text[m_At] != '>'))
                    return false;
                ++m_At;
                break;
            }
            // Attributes are apart from the name and from each other.
            if (m_At == before)
                return false;
            const std::string_view attribute = Name();
            if (attribute.empty())
                return false;
            m_Attributes.push_back(attribute);
            SkipSpace();
            if (m_At >= m_Text.size() || m_Text[m_At] != '=')
                return false;
            ++m_At;
            SkipSpace();
            if (m_At >= m_Text.size() || (m_Text[m_At] != '"' && m_Text[m_At] != '\''))
                return false;
            const char quote = m_Text[m_At++];
            const size_t end = m_Text.find(quote, m_At);
            if (end == npos || m_Text.substr(m_At, end - m_At).find('<') != npos)
                return false;
            m_At = end + 1;
        }
        // No name twice; sorted, as one tag may hold a whole file of attributes.
        std::sort(m_Attributes.begin(), m_Attributes.end());
        if (std::adjacent_find(m_Attributes.begin(), m_Attributes.end()) != m_Attributes.end())
            return false;
        if (!_empty)
            m_Open.push_back(name);
        return true;
    }

    bool EndTag()
    {
        m_At += 2;
        const std::string_view name = Name();
        SkipSpace();
        if (m_At >= m_Text.size() || m_Text[m_At] != '>' || m_Open.empty() || m_Open.back() != name)
            return false;
        ++m_At;
        m_Open.pop_back();
        return true;
    }
};

}  // namespace

bool IsXmlWellFormed(const char* _data, size_t _size)
{
    return CChecker(std::string_view(_data, _size)).Check();
}

}  // namespace oxel::misc
