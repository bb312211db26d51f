// Prints the settings tree that a list of XML files loads into, one group a line:
//
//   oxel_settings_dump game.xml properties\strings.xml ...
//
// Groups registered under a name (by a named_object) show it as [name]. Paths are taken as the
// program takes them: relative to the current folder, '\' or '/' alike.
#include "framework/core/Settings.h"
#include "platform/win32/Text.h"

#include <cstdio>
#include <string>

namespace {

void Print(const oxel::core::CSettingsGroup& _group, int _depth, const std::wstring& _registered_name)
{
    std::wstring line(2 * static_cast<size_t>(_depth), L' ');
    line += _group.GetName().empty() ? L"(root)" : _group.GetName();
    if (!_registered_name.empty())
        line += L" [" + _registered_name + L"]";
    for (const oxel::core::CSettingsGroup::Value& value : _group.GetValues())
        line += L" " + value.Name.GetString() + L"=\"" + value.Text.GetString() + L"\"";
    std::printf("%s\n", platform::ToUtf8(line).c_str());

    for (const auto& child : _group.GetChildren())
    {
        std::wstring name;
        for (const auto& named : _group.GetNamedChildren())
        {
            if (named.Group == child)
            {
                name = named.Name.GetString();
                break;
            }
        }
        Print(*child, _depth + 1, name);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s file.xml...\n", argv[0]);
        return 2;
    }
    oxel::core::CSettings settings;
    int failed = 0;
    for (int i = 1; i < argc; ++i)
    {
        if (!settings.LoadXml(platform::FromUtf8(argv[i])))
        {
            std::fprintf(stderr, "cannot load %s\n", argv[i]);
            ++failed;
        }
    }
    Print(settings, 0, std::wstring());
    return failed ? 1 : 0;
}
