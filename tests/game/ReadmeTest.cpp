// The README a newcomer reads first: its sections in their order, every environment switch of
// the program it names is one the platform layer reads, and what it says the installer and the
// web clients do holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string and no error, so a caller learns of a missing
// one only from a check on the text.
std::string ReadText(const fs::path& _file)
{
    std::ifstream in(_file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(Readme, HoldsItsSectionsInOrderAndNamesOnlySwitchesTheProgramReads)
{
    const fs::path source(BRIM_SOURCE_DIR);
    const std::string readme = ReadText(source / "README.md");
    ASSERT_FALSE(readme.empty());
    size_t at = 0;
    for (const char* section : {"## Two commands", "## Playing", "## Running headless and driving the game",
                                "## Tools beside the game", "## Layout", "## What it does not do"})
    {
        // The newline on either side makes the match a whole line: "### Layout" or "## Layout
        // notes" does not count, nor does a heading on the README's first line. Searching from the
        // last heading found is what tests the order.
        const size_t found = readme.find(std::string("\n") + section + "\n", at);
        EXPECT_NE(std::string::npos, found) << section << " is missing or out of order";
        // An absent section leaves the position where it was, so the ones after it are still
        // looked for and one gap gives one failure.
        at = found == std::string::npos ? at : found;
    }
    for (const char* named : {"./play.sh", "./test.sh", "OXEL_INPUT", "OXEL_SCREENSHOT", "OXEL_FRAMES",
                              "OXEL_FRAME_TIMES", "OXEL_NO_GL", "OXEL_DEMO", "field_sim", "quest_check",
                              "bench/run-all.sh", "F12", "Flash"})
        EXPECT_NE(std::string::npos, readme.find(named)) << named;

    // What the platform layer reads from the environment: the names it spells out.
    std::string platform;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source / "platform"))
        if (entry.is_regular_file())
            platform += ReadText(entry.path());
    std::set<std::string> read;
    // A name counts when it is a whole string literal; one inside a longer message or an unquoted
    // comment does not. The raw string needs its delimiter because the pattern itself contains )".
    const std::regex spelled(R"re("(OXEL_[A-Z_0-9]+)")re");
    for (std::sregex_iterator call(platform.begin(), platform.end(), spelled), end; call != end; ++call)
        read.insert((*call)[1]);
    const std::regex switch_name(R"re(\b(OXEL_[A-Z_0-9]+)\b)re");
    std::set<std::string> named;
    for (std::sregex_iterator name(readme.begin(), readme.end(), switch_name), end; name != end; ++name)
        named.insert((*name)[1]);
    // Six is the number of switches in the list above; the floor also keeps the loop below from
    // passing on an empty set.
    EXPECT_GE(named.size(), 6u);
    for (const std::string& name : named)
        EXPECT_TRUE(read.count(name)) << name << " is named in the README and read nowhere";
    // Together with the loop above this makes the two sets equal, so a new switch has to be added
    // in both places.
    for (const std::string& name : read)
        EXPECT_TRUE(named.count(name)) << name << " is read and not in the README";
}

std::vector<std::string> Words(const std::string& _text)
{
    std::istringstream in(_text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The text of the README's paragraph or list item that holds _at.
std::string ParagraphAround(const std::string& _text, size_t _at)
{
    size_t start = 0;
    size_t end = _text.size();
    // Each edge can only narrow the span: the latest start and the earliest end win. In "a\n\n- b
    // x\n- c" with _at on the x, the starts are 1 and 2 and the ends 12 and 8, so the result is
    // "\n- b x", with the edge's newline in front.
    for (const char* edge : {"\n\n", "\n- "})
    {
        if (const size_t before = _text.rfind(edge, _at); before != std::string::npos)
            start = std::max(start, before);
        end = std::min(end, _text.find(edge, _at));
    }
    return _text.substr(start, end - start);
}

TEST(Readme, ListsEveryPackageTheInstallerAsksForOnOneLineAndSaysWhichClientsTakeAProxy)
{
    const fs::path source(BRIM_SOURCE_DIR);
    const std::string readme = ReadText(source / "README.md");
    const std::string script = ReadText(source / "tools/install-deps.sh");
    const std::string opening = "packages=(";
    const size_t list = script.find(opening);
    ASSERT_NE(std::string::npos, list) << "the installer's list of packages moved";
    // The first closing parenthesis ends the list, so one in a shell comment among the packages
    // would cut it short.
    const size_t list_end = script.find(')', list);
    ASSERT_NE(std::string::npos, list_end);
    const std::vector<std::string> packages =
        Words(script.substr(list + opening.size(), list_end - list - opening.size()));
    ASSERT_GE(packages.size(), 10u);
    bool listed = false;
    std::istringstream lines(readme);
    // Whole lines are compared word by word: spacing does not matter, but order does, and an extra
    // word or a list broken over two lines fails.
    for (std::string line; std::getline(lines, line) && !listed;)
        listed = Words(line) == packages;
    std::string wanted;
    for (const std::string& package : packages)
        wanted += " " + package;
    EXPECT_TRUE(listed) << "no line of the README lists the installer's packages, in its order:" << wanted;

    // The proxy is a choice made when a client is created: its flag is CreateHTTPClient's second
    // argument.
    const size_t proxy = readme.find("`http_proxy`");
    ASSERT_NE(std::string::npos, proxy);
    const std::string paragraph = ParagraphAround(readme, proxy);
    for (const char* named : {"proxy flag", "`CreateHTTPClient(id, true)`", "without the flag"})
        EXPECT_NE(std::string::npos, paragraph.find(named)) << named << " is not said where `http_proxy` is:\n"
                                                            << paragraph;
    // The search is for the exact declaration, so renaming a parameter or breaking the line fails
    // here and sends the maintainer back to the README.
    EXPECT_NE(std::string::npos, ReadText(source / "framework/gui/net/BaseHTTPClient.h")
                                     .find("CreateHTTPClient(const std::wstring& _id, bool _use_proxy)"));
}

}  // namespace
