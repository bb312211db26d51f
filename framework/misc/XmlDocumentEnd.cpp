// Whether an XML document was written to its end.
#include "framework/misc/XmlDocumentEnd.h"

#include <cstring>
#include <string_view>

namespace oxel::misc {

namespace {

// The position after the terminator found from _from, or npos.
size_t After(std::string_view _text, size_t _from, std::string_view _terminator)
{
    const size_t found = _text.find(_terminator, _from);
    return found == std::string_view::npos ? found : found + _terminator.size();
}

// The position of the '>' ending the tag that starts at _from, quotes honoured, or npos.
size_t TagEnd(std::string_view _text, size_t _from)
{
    char quote = 0;
    for (size_t i = _from; i < _text.size(); ++i)
    {
        const char c = _text[i];
        if (quote)
        {
            if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
            quote = c;
        else if (c == '>')
            return i;
    }
    return std::string_view::npos;
}

}  // namespace

bool IsXmlRootClosed(const char* _data, size_t _size)
{
    const std::string_view text(_data, _size);
    constexpr size_t npos = std::string_view::npos;
    int depth = 0;
    size_t at = 0;
    while ((at = text.find('<', at)) != npos)
    {
        const std::string_view rest = text.substr(at);
        size_t next = npos;
        if (rest.rfind("<?", 0) == 0)
            next = After(text, at + 2, "?>");
        else if (rest.rfind("<!--", 0) == 0)
            next = After(text, at + 4, "-->");
        else if (rest.rfind("<![CDATA[", 0) == 0)
            next = After(text, at + 9, "]]>");
        else if (rest.rfind("<!", 0) == 0)
            next = After(text, at + 2, ">");
        else
        {
            const size_t end = TagEnd(text, at + 1);
            if (end == npos)
                return false;
            next = end + 1;
            if (text[at + 1] == '/')
            {
                if (--depth <= 0)
                    return depth == 0;
            }
            else if (text[end - 1] == '/')
            {
                if (depth == 0)
                    return true;
            }
            else
                ++depth;
        }
        if (next == npos)
            return false;
        at = next;
    }
    return false;
}

}  // namespace oxel::misc
