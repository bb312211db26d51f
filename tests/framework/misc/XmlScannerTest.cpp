// The XML scanner: declaration rule, elements, attributes, references, and never reading past
// the end of an exact-size buffer.
#include "framework/misc/XmlScanner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace oxel::misc {
namespace {

// Records the callbacks as text lines: "<name depth>" and "name=value" (with " utf8" when flagged).
struct CRecorder
{
    // Elements and attributes share one list in callback order, so comparing it also checks that
    // each attribute follows its element.
    std::vector<std::string> Events;
    // Starts at a value that no test expects, so a result that was not stored cannot pass for 0 or
    // 1.
    int Result = -1;

    // Static because the scanner takes plain function pointers; the recorder itself travels
    // through the context pointer.
    static void OnElement(void* _context, XmlStackEntry* _stack, int _depth)
    {
        auto* self = static_cast<CRecorder*>(_context);
        // The entry at _depth is the element being reported. Its name is built from pointer and
        // length, without relying on a terminating zero.
        self->Events.push_back("<" + std::string(_stack[_depth].Name, _stack[_depth].NameLength) + " " +
                               std::to_string(_depth) + ">");
    }

    static void OnAttribute(void* _context, XmlStackEntry*, int, const char* _name, uint32_t _name_length,
                            const char* _value, uint32_t _value_length, bool _utf8)
    {
        auto* self = static_cast<CRecorder*>(_context);
        // The name and value are copied into a string of their own, so the record stays valid
        // after the buffer that was scanned is freed.
        self->Events.push_back(std::string(_name, _name_length) + "=" + std::string(_value, _value_length) +
                               (_utf8 ? " utf8" : ""));
    }
};

// Scans a copy of the text in a heap buffer of exactly its size, so that AddressSanitizer reports
// any read past the end (a file mapping would hide it inside its last page).
CRecorder Scan(const std::string& _text)
{
    CRecorder recorder;
    // An empty text still gets one byte of storage, but the scanner is told the real size, 0, and
    // must not read that byte.
    std::unique_ptr<char[]> buffer(new char[_text.size() ? _text.size() : 1]);
    std::memcpy(buffer.get(), _text.data(), _text.size());
    recorder.Result = ScanXml(buffer.get(), _text.size(), &recorder, &CRecorder::OnElement,
                              &CRecorder::OnAttribute);
    return recorder;
}

using Events = std::vector<std::string>;

// 38 bytes with no line end after them. The tests that cut the text use this size as the point
// from which a scan succeeds.
const std::string Utf8Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

TEST(XmlScanner, ReportsTheDeclarationsEncodingOrRefusesAFileWithoutOne)
{
    // Result 1 means the declaration was accepted and 0 that the text was refused; a refused text
    // reports no events, even when a complete element follows. The encoding decides the utf8 flag
    // on each attribute: "UTF-8" and "utf-8" set it, but the mixed case "Utf-8" does not.
    struct Case { const char* Label; std::string Text; int Result; Events Expected; };
    const Case cases[] = {
        {"UTF-8", Utf8Declaration + "<a x=\"1\"/>", 1, {"<a 0>", "x=1 utf8"}},
        {"lower case utf-8", "<?xml version=\"1.0\" encoding=\"utf-8\"?><a x=\"1\"/>", 1, {"<a 0>", "x=1 utf8"}},
        {"windows-1251", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><a x=\"1\"/>", 1, {"<a 0>", "x=1"}},
        {"mixed case Utf-8", "<?xml version=\"1.0\" encoding=\"Utf-8\"?><a x=\"1\"/>", 1, {"<a 0>", "x=1"}},
        {"no declaration", "<a x=\"1\"/>", 0, {}},
        {"no '>' at all", "<?xml version=\"1.0\"", 0, {}},
        {"empty", "", 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        const CRecorder recorder = Scan(c.Text);
        EXPECT_EQ(c.Result, recorder.Result);
        EXPECT_EQ(c.Expected, recorder.Events);
    }
}

TEST(XmlScanner, ReadsElementsAttributesAndValues)
{
    // Several expectations pin down how lenient the scanner is. In v="it's" the apostrophe ends
    // the value, so s becomes the next attribute, and its value runs from the following quote to
    // the one after it: " w=". In <my-item x="1"/> the name stops at the hyphen, item is taken as
    // an attribute name, and the next quoted text, 1, becomes its value. A tag inside running text
    // counts as a nested element, so <text> appears at depth 1.
    struct Case { const char* Label; std::string Body; Events Expected; };
    const Case cases[] = {
        {"nesting depths", "<a><b/><c x='2'></c></a>", {"<a 0>", "<b 1>", "<c 1>", "x=2 utf8"}},
        {"references", "<a v=\"a&amp;b&#x41;\"/>", {"<a 0>", "v=a&bA utf8"}},
        {"all named references", "<a v=\"&lt;&gt;&amp;&quot;&apos;\"/>", {"<a 0>", "v=<>&\"' utf8"}},
        {"a value ends at the first quote of either kind", "<a v=\"it's\" w=\"2\"/>",
         {"<a 0>", "v=it utf8", "s= w= utf8"}},
        {"hyphenated name", "<my-item x=\"1\"/>", {"<my 0>", "item=1 utf8"}},
        {"comment hides a start tag", "<a><!-- <b x=\"1\"/> --><c/></a>", {"<a 0>", "<c 1>"}},
        {"text between tags is skipped", "<a> some <text> </a>", {"<a 0>", "<text 1>"}},
        {"attributes in document order, repeats kept", "<a x=\"1\" x=\"2\" y=\"\"/>",
         {"<a 0>", "x=1 utf8", "x=2 utf8", "y= utf8"}},
        {"UTF-8 bytes pass unchanged", "<a v=\"\xD0\x96\"/>", {"<a 0>", "v=\xD0\x96 utf8"}},
        {"siblings after a closed element", "<r><a></a><b/></r><s/>", {"<r 0>", "<a 1>", "<b 1>", "<s 0>"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        const CRecorder recorder = Scan(Utf8Declaration + c.Body);
        EXPECT_EQ(1, recorder.Result);
        EXPECT_EQ(c.Expected, recorder.Events);
    }
}

TEST(XmlScanner, StopsAtConstructsCutOffByTheEnd)
{
    // A cut-off body is no error: the result stays 1, and whatever was complete before the cut
    // remains reported. A value without its closing quote is dropped, but one that was closed
    // counts even if its tag never ends. The lead byte 0xE0 announces three bytes, so trusting it
    // at the end would carry the scan past the buffer.
    struct Case { const char* Label; std::string Body; Events Expected; };
    const Case cases[] = {
        {"unclosed comment", "<a/><!-- <b/>", {"<a 0>"}},
        {"unclosed start tag", "<a x=\"1\"", {"<a 0>", "x=1 utf8"}},
        {"unclosed value", "<a x=\"1", {"<a 0>"}},
        {"attribute without a value", "<a x", {"<a 0>"}},
        {"value at the very end", "<a x=\"1\"", {"<a 0>", "x=1 utf8"}},
        {"unclosed closing tag", "<a></a", {"<a 0>"}},
        {"'/' without '>'", "<a/ <b/>", {"<a 0>"}},
        {"lone '<'", "<", {}},
        {"reference cut short", "<a v=\"x&#\"/>", {"<a 0>", "v=x&# utf8"}},
        {"UTF-8 lead byte at the end", "<a v=\"\xE0", {"<a 0>"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        const CRecorder recorder = Scan(Utf8Declaration + c.Body);
        EXPECT_EQ(1, recorder.Result);
        EXPECT_EQ(c.Expected, recorder.Events);
    }
}

TEST(XmlScanner, NeverReadsPastTheEndWhereverTheFileIsCut)
{
    // Mixes references, both quote kinds, a two-byte character, a comment, a hyphen, an underscore
    // and nesting, so that the cuts fall inside each of them.
    const std::string text = Utf8Declaration +
                             "<root a=\"x&amp;y&#x41;\" b='\xD0\x96'>\n"
                             "  <!-- comment <c/> -->\n"
                             "  <item-one id=\"1\" v=\"&lt;&gt;&quot;&apos;\"/>\n"
                             "  <named_object name=\"n\"><ship/></named_object>\n"
                             "</root>\n";
    for (size_t size = 0; size <= text.size(); ++size)
    {
        SCOPED_TRACE(testing::Message() << "cut at " << size);
        const CRecorder recorder = Scan(text.substr(0, size));
        // Up to 37 bytes the declaration lacks its closing '>' and the text is refused; from 38 on
        // it is accepted, wherever the rest breaks off. The out-of-bounds check itself is left to
        // the exact-size buffer in Scan.
        EXPECT_EQ(size >= Utf8Declaration.size() ? 1 : 0, recorder.Result);
    }
}

TEST(XmlScanner, EndsLongValuesAtTheRightByteWhereverItFalls)
{
    // Plain runs are skipped eight bytes at a time: a stop at every offset of such a run, and
    // long values cut at every size, where only the exact-size buffer's end may stop them.
    for (size_t offset = 0; offset < 20; ++offset)
    {
        SCOPED_TRACE(testing::Message() << "stop after " << offset << " plain bytes");
        const std::string plain(offset, 'p');
        struct Case { std::string Body; std::string Expected; };
        const Case cases[] = {
            {"<a v=\"" + plain + "\" w=\"1\"/>", "v=" + plain + " utf8"},
            {"<a v=\"" + plain + "'tail\"/>", "v=" + plain + " utf8"},
            {"<a v='" + plain + "\"tail'/>", "v=" + plain + " utf8"},
            {"<a v=\"" + plain + "&amp;" + plain + "\"/>", "v=" + plain + "&" + plain + " utf8"},
            {"<a v=\"" + plain + "\xC3\xA9" + plain + "\"/>", "v=" + plain + "\xC3\xA9" + plain + " utf8"},
        };
        for (const Case& c : cases)
        {
            const CRecorder recorder = Scan(Utf8Declaration + c.Body);
            // Guards the index below. Event 0 is the element and event 1 the value under test; the
            // first case reports a third event for w, so the count is a minimum.
            ASSERT_GE(recorder.Events.size(), 2u) << c.Body;
            EXPECT_EQ(c.Expected, recorder.Events[1]) << c.Body;
        }
    }
    // The value holds runs of 16, 10 and 8 plain bytes, split by a reference and a two-byte
    // character. The literal is broken after \x96 because a hex escape takes every hex digit that
    // follows and would swallow the letters "abcdef".
    const std::string text = Utf8Declaration + "<a v=\"0123456789abcdef&amp;0123456789\xD0\x96" "abcdefgh\"/>";
    for (size_t size = Utf8Declaration.size(); size <= text.size(); ++size)
    {
        SCOPED_TRACE(testing::Message() << "cut at " << size);
        EXPECT_EQ(1, Scan(text.substr(0, size)).Result);
    }
}

TEST(XmlScanner, IgnoresElementsNestedDeeperThanItsStack)
{
    std::string body;
    // Opens six elements more than the stack holds, each with one attribute, and closes none of
    // them before the single end tag.
    for (int i = 0; i < XmlStackDepth + 6; ++i)
        body += "<e" + std::to_string(i) + " x=\"1\">";
    body += "</e>";
    const CRecorder recorder = Scan(Utf8Declaration + body);
    EXPECT_EQ(1, recorder.Result);
    // Each of the 64 elements that fit gives two events, 128 in all. Index 126 is therefore the
    // last reported element, e63, and 127 is its attribute.
    ASSERT_EQ(size_t(2 * XmlStackDepth), recorder.Events.size());
    EXPECT_EQ("<e63 63>", recorder.Events[2 * XmlStackDepth - 2]);
}

TEST(XmlScanner, DecodesLongValuesBeyondTheFirstScratchSize)
{
    // With the decoded '&' the value has 1001 characters. The short values before and after it
    // show that decoding works both before the long value and after it.
    const std::string long_value(1000, 'z');
    const CRecorder recorder =
        Scan(Utf8Declaration + "<a s=\"&amp;\" v=\"" + long_value + "&amp;\" w=\"&gt;\"/>");
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ((Events{"<a 0>", "s=& utf8", "v=" + long_value + "& utf8", "w=> utf8"}), recorder.Events);
}

}  // namespace
}  // namespace oxel::misc
