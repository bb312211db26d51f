// The shape check of saved files.
#include "framework/core/SavedFileShape.h"

#include "framework/core/SavedFile.h"
#include "framework/core/Settings.h"

#include <algorithm>

namespace oxel::core {

namespace {

// Whether a group below the root (the root itself at _depth 0) holds the root's name, or a name
// that stands at the top only deeper than there.
bool HoldsMisplaced(const CSettingsGroup& _group, const SavedFileShape& _shape, int _depth, std::wstring& _name)
{
    for (const auto& child : _group.GetChildren())
    {
        const std::wstring& name = child->GetName();
        const bool top_only =
            std::find(_shape.OnlyAtTop.begin(), _shape.OnlyAtTop.end(), name) != _shape.OnlyAtTop.end();
        if (name == _shape.Root || (top_only && _depth > 0))
        {
            _name = name;
            return true;
        }
        if (HoldsMisplaced(*child, _shape, _depth + 1, _name))
            return true;
    }
    return false;
}

const SavedFileList* ListNamed(const SavedFileShape& _shape, const std::wstring& _name)
{
    const auto list = std::find_if(_shape.Lists.begin(), _shape.Lists.end(),
                                   [&_name](const SavedFileList& _list) { return _list.Name == _name; });
    return list == _shape.Lists.end() ? nullptr : &*list;
}

bool IsEntry(const SavedFileList& _list, const std::wstring& _name)
{
    return std::find(_list.Entries.begin(), _list.Entries.end(), _name) != _list.Entries.end();
}

// The names that the list's reader reads as entries, at any depth: its entries, those of the
// lists among them, and so on.
void AddEntryNames(const SavedFileShape& _shape, const SavedFileList& _list, std::vector<std::wstring>& _names)
{
    for (const std::wstring& entry : _list.Entries)
    {
        if (std::find(_names.begin(), _names.end(), entry) != _names.end())
            continue;
        _names.push_back(entry);
        if (const SavedFileList* inner = ListNamed(_shape, entry))
            AddEntryNames(_shape, *inner, _names);
    }
}

// Whether an element holds one of the names anywhere below it; gives the first found.
bool HoldsAnyOf(const CSettingsGroup& _group, const std::vector<std::wstring>& _names, std::wstring& _found)
{
    for (const auto& child : _group.GetChildren())
    {
        if (std::find(_names.begin(), _names.end(), child->GetName()) != _names.end())
        {
            _found = child->GetName();
            return true;
        }
        if (HoldsAnyOf(*child, _names, _found))
            return true;
    }
    return false;
}

// Empty when every entry of the list, and of the lists among its entries, stands where the
// reader reads it, else why not. An element of another name is the reader's to skip (or, in a
// list whose reader takes every element after its first entry, to read as an entry with nothing
// in it) only while it holds no entry at any depth: wrapped, the entries would be read as
// missing and saved over. A list holding elements but no entry at all holds them where the
// reader cannot see them.
std::wstring CheckList(const CSettingsGroup& _group, const SavedFileList& _list, const SavedFileShape& _shape)
{
    const auto& children = _group.GetChildren();
    if (children.empty())
        return std::wstring();
    std::vector<std::wstring> names;
    AddEntryNames(_shape, _list, names);
    bool has_entry = false;
    for (const auto& child : children)
    {
        const std::wstring& name = child->GetName();
        std::wstring found;
        if (IsEntry(_list, name))
        {
            has_entry = true;
            const SavedFileList* inner = ListNamed(_shape, name);
            const std::wstring why = inner ? CheckList(*child, *inner, _shape) : std::wstring();
            if (!why.empty())
                return why;
        }
        else if (HoldsAnyOf(*child, names, found))
            return L"holds \"" + found + L"\" inside \"" + name + L"\" in \"" + _list.Name + L"\"";
    }
    if (!has_entry)
        return L"holds \"" + children.front()->GetName() + L"\" but none of its entries in \"" + _list.Name + L"\"";
    return std::wstring();
}

}  // namespace

std::wstring CheckSavedFileShape(const CSettings& _settings, const SavedFileShape& _shape)
{
    if (!_shape.Root.empty())
    {
        for (const auto& root : _settings.GetChildren())
            if (root->GetName() != _shape.Root)
                return L"has the root element \"" + root->GetName() + L"\", not \"" + _shape.Root + L"\"";
        const CSettingsGroup& root = _settings.GetChild(_shape.Root);
        std::wstring name;
        if (HoldsMisplaced(root, _shape, 0, name))
            return L"holds \"" + name + L"\" inside its root element";
        for (const std::wstring& held : _shape.Holds)
        {
            const bool value = !held.empty() && held[0] == L'@';
            if (value ? !root.IsValue(held.substr(1)) : !root.GetChildRef(held))
                return L"has no \"" + held + L"\"";
        }
        const SavedFileList* top = ListNamed(_shape, _shape.Root);
        std::wstring why = top ? CheckList(root, *top, _shape) : std::wstring();
        // A list directly in the root that is none of its entries is read all the same.
        for (auto child = root.GetChildren().begin(); why.empty() && child != root.GetChildren().end(); ++child)
        {
            const SavedFileList* list = ListNamed(_shape, (*child)->GetName());
            if (list && !(top && IsEntry(*top, (*child)->GetName())))
                why = CheckList(**child, *list, _shape);
        }
        if (!why.empty())
            return why;
    }
    return _shape.Check ? _shape.Check(_settings) : std::wstring();
}

std::wstring CheckWrittenSize(uint64_t _written)
{
    if (_written <= MaxSavedFileBytes)
        return std::wstring();
    return L"would be saved larger than a saved file is read (" + std::to_wstring(_written) + L" bytes)";
}

}  // namespace oxel::core
