// The clip library: the definition files, their groups, the live clips and reloading.
#include "framework/misc/animation/Clip.h"

#include "framework/misc/Assert.h"
#include "framework/misc/StringConversions.h"
#include "platform/win32/Find.h"

#include <algorithm>

namespace oxel::misc::anim {

// Builds one settings tree out of the clip definition files and keeps a map of the live clips, so
// that a change on disk can be carried into them. Load gathers the definitions by guid, LoadGroups
// copies them into the tree as the groups file arranges them, and the ungrouped ones follow at the
// top level. The first look-up triggers Load; later the outermost clip update calls CheckFiles,
// which may lead to Reload. Clips enter the map in their constructor and leave it in their
// destructor, so the library has to outlive them.
CClipLibrary g_ClipLibrary;

namespace {

constexpr uint32_t WatchIntervalMs = 1000;
const wchar_t* const DefinitionsFile = L"properties\\clips.xml";
// Ends in a backslash because the mask and the file names are appended to it directly.
const wchar_t* const DefinitionsFolder = L"clips\\";
const wchar_t* const GroupsFile = L"clips\\groups.xml";

bool FileExists(const std::wstring& _path)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(_path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return true;
}

// An unnamed group holding the element's values and copies of its children.
boost::shared_ptr<core::CSettingsGroup> CopyDefinition(const core::CSettingsGroup& _element)
{
    // The children are copied, not linked: the tree they come from is a local of the calling
    // loader and ends with it.
    boost::shared_ptr<core::CSettingsGroup> definition(new core::CSettingsGroup());
    for (const auto& value : _element.GetValues())
        definition->AddValue(value.Name, value.Text);
    for (const auto& child : _element.GetChildren())
    {
        boost::shared_ptr<core::CSettingsGroup> copy(new core::CSettingsGroup());
        child->CopyTo(*copy);
        definition->AddChild(copy);
    }
    return definition;
}

// Appends the definition's values and copies of its children to the target.
void AppendDefinition(const core::CSettingsGroup& _definition, core::CSettingsGroup& _target)
{
    for (const auto& value : _definition.GetValues())
        _target.AddValue(value.Name, value.Text);
    for (const auto& child : _definition.GetChildren())
    {
        boost::shared_ptr<core::CSettingsGroup> copy(new core::CSettingsGroup());
        child->CopyTo(*copy);
        _target.AddChild(copy);
    }
}

// Descends into every child, whatever its name. Repeated guids stay in the list, which is only
// searched.
void CollectGroupedGuids(const core::CSettingsGroup& _node, std::vector<std::wstring>& _guids)
{
    for (const auto& child : _node.GetChildren())
    {
        if (child->GetName() == L"Clip")
            _guids.push_back(child->GetValue(L"guid"));
        CollectGroupedGuids(*child, _guids);
    }
}

}  // namespace

CClipLibrary::CClipLibrary() : m_Watcher(false, WatchIntervalMs)
{
}

CClipLibrary::~CClipLibrary() = default;

void CClipLibrary::Load()
{
    // Set before anything is read, so a failed load counts as well and later look-ups do not try
    // the files again each time.
    m_Loaded = true;
    // The watch starts over from the files about to be read: a change this load reads must not
    // reload every live clip again at the next update, and one made while it reads still does.
    m_Watcher.ClearWatches(true);
    m_Watcher.WatchFile(GroupsFile, false);
    while (core::CSettingsGroup* old = m_Info.GetChildRef(L"Clips"))
        m_Info.RemoveChild(old);
    boost::shared_ptr<core::CSettingsGroup> clips(new core::CSettingsGroup(L"Clips"));
    Definitions definitions;

    // The single file wins outright: while it exists the folder is not searched, even if the file
    // cannot be parsed.
    if (FileExists(DefinitionsFile))
        LoadDefinitionsFile(definitions);
    else
        LoadDefinitionsFolder(definitions);

    core::CSettings groups;
    if (FileExists(GroupsFile))
        groups.LoadXml(GroupsFile);
    LoadGroups(groups.GetFirstChild(), *clips, definitions);

    std::vector<std::wstring> grouped;
    CollectGroupedGuids(groups, grouped);
    // The map is walked in key order, so ungrouped clips follow sorted by guid. With a, b and c
    // defined and only b grouped, the tree holds b's group, then a, then c.
    for (const auto& [key, definition] : definitions)
    {
        if (std::find(grouped.begin(), grouped.end(), key) != grouped.end())
            continue;
        boost::shared_ptr<core::CSettingsGroup> clip(new core::CSettingsGroup(L"Clip"));
        clip->AddValue(L"guid", key);
        AppendDefinition(*definition, *clip);
        clips->AddChild(clip);
    }

    m_Info.AddChild(clips);
}

void CClipLibrary::LoadDefinitionsFile(Definitions& _definitions)
{
    core::CSettings file;
    const bool loaded = file.LoadXml(DefinitionsFile);
    if (!OXEL_ASSERT(loaded))
        return;
    const core::CSettingsGroup* clip = file.GetFirstChildRef();
    if (!OXEL_ASSERT(clip))
        return;
    // A wrong root loses the whole file; a wrong child only itself.
    if (clip->GetName() != L"Clips")
    {
        misc::Assert("clip->GetId() == L\"Clips\"", __FILE__, __LINE__);
        return;
    }
    for (const auto& child : clip->GetChildren())
    {
        if (child->GetName() != L"Clip")
        {
            misc::Assert("clip->GetId() == L\"Clip\"", __FILE__, __LINE__);
            continue;
        }
        if (!child->IsValue(L"guid"))
        {
            misc::Assert("clip->IsValue(L\"guid\")", __FILE__, __LINE__);
            continue;
        }
        // A guid that occurs twice keeps the later definition.
        _definitions[child->GetValue(L"guid")] = CopyDefinition(*child);
    }
}

void CClipLibrary::LoadDefinitionsFolder(Definitions& _definitions)
{
    WIN32_FIND_DATAW found;
    const std::wstring mask = std::wstring(DefinitionsFolder) + L"*.xml";
    HANDLE search = FindFirstFileW(mask.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    // FindFirstFileW has already filled in the first match, so the body runs before FindNextFileW.
    // A continue still goes through the loop condition and moves on to the next file.
    do
    {
        const std::wstring name = found.cFileName;
        const std::wstring path = DefinitionsFolder + name;
        core::CSettings file;
        // The length test keeps the size minus 4 below from wrapping round.
        if (name.size() < 4 || !file.LoadXml(path))
            continue;
        const core::CSettingsGroup& root = file.GetFirstChild();
        // The mask also matches groups.xml; the root name decides what counts as a definition.
        if (root.GetName() != L"Clip")
            continue;
        // Here the file name without its extension is the guid: "walk.xml" has 8 characters, the
        // first 4 are kept, and the key is "walk". Keys are compared exactly, so a groups entry
        // must match in case too.
        _definitions[name.substr(0, name.size() - 4)] = CopyDefinition(root);
        m_Watcher.WatchFile(path, false);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// Recurses through "group" elements and mirrors their nesting in the target; elements of other
// names are passed over with all they contain.
void CClipLibrary::LoadGroups(const core::CSettingsGroup& _node, core::CSettingsGroup& _target,
                              const Definitions& _definitions)
{
    for (const auto& child : _node.GetChildren())
    {
        const std::wstring& name = child->GetName();
        if (name == L"group")
        {
            boost::shared_ptr<core::CSettingsGroup> group(new core::CSettingsGroup(L"group"));
            for (const auto& value : child->GetValues())
                group->AddValue(value.Name, value.Text);
            _target.AddChild(group);
            LoadGroups(*child, *group, _definitions);
        }
        else if (name == L"Clip")
        {
            const auto definition = _definitions.find(child->GetValue(L"guid"));
            if (definition == _definitions.end())
                continue;               // nothing defines it
            boost::shared_ptr<core::CSettingsGroup> clip(new core::CSettingsGroup(L"Clip"));
            for (const auto& value : child->GetValues())
                clip->AddValue(value.Name, value.Text);
            // Each entry gets its own copies, so one definition can stand in several groups.
            AppendDefinition(*definition->second, *clip);
            _target.AddChild(clip);
        }
    }
}

// Must not run while a clip is walking its objects, because every clip loaded here deletes and
// remakes them. CClip::Update therefore comes here only once no update is left on the stack.
void CClipLibrary::Reload()
{
    m_Watcher.ResetChanges();
    Load();
    // Reloading a clip remakes the inner clips of its clip-view objects, which leave and enter
    // the map meanwhile: walk a snapshot and skip the clips that are gone.
    std::vector<CClip*> clips;
    clips.reserve(m_Clips.size());
    for (const auto& entry : m_Clips)
        clips.push_back(entry.first);
    for (CClip* clip : clips)
    {
        // The pointer is only compared until it is found in the map, so one to a deleted clip is
        // not followed.
        const auto live = m_Clips.find(clip);
        if (live == m_Clips.end())
            continue;
        // The conversion makes a string of its own, which matters because the load overwrites this
        // map entry through SetClipId.
        clip->Load(misc::ToNarrow(live->second), false);
    }
}

void CClipLibrary::CheckFiles()
{
    if (m_CheckFiles && m_Watcher.IsFilesChanged())
        Reload();
}

const core::CSettingsGroup& CClipLibrary::FindClip(const std::string& _id)
{
    if (!m_Loaded)
        Load();
    // The reference points into the tree, and the next Load removes that group; use it at once and
    // do not keep it.
    return m_Info.GetChildByAttribute(L"Clip", L"id", misc::ToWide(_id, misc::CodePageSystem), true);
}

core::CSettings& CClipLibrary::GetInfo()
{
    if (!m_Loaded)
        Load();
    return m_Info;
}

// With a holding b and b holding a, the list is a, b when a comes up again, and it is found. An
// empty id is exempt, or one unnamed clip inside another would pass for a cycle.
bool CClipLibrary::IsBeingLoaded(const std::wstring& _id) const
{
    return !_id.empty() && std::find(m_LoadingIds.begin(), m_LoadingIds.end(), _id) != m_LoadingIds.end();
}

void CClipLibrary::RegisterClip(CClip* _clip)
{
    m_Clips[_clip] = std::wstring();
}

void CClipLibrary::SetClipId(CClip* _clip, const std::wstring& _id)
{
    // Looks up without inserting: an entry made for an unregistered clip could outlive it, and
    // Reload would then call a dead object.
    const auto live = m_Clips.find(_clip);
    if (live != m_Clips.end())
        live->second = _id;
}

void CClipLibrary::UnregisterClip(CClip* _clip)
{
    m_Clips.erase(_clip);
}

bool CClipLibrary::IsRegistered(const CClip* _clip) const
{
    // The cast only fits the map's key type; the clip itself is not touched.
    return m_Clips.count(const_cast<CClip*>(_clip)) != 0;
}

// Returns a copy, which stays valid when the clip loads another id or leaves the map.
std::wstring CClipLibrary::GetClipId(const CClip* _clip) const
{
    const auto live = m_Clips.find(const_cast<CClip*>(_clip));
    return live != m_Clips.end() ? live->second : std::wstring();
}

}  // namespace oxel::misc::anim

namespace oxel::misc {

const core::CSettings& GetClipsInfo()
{
    return anim::g_ClipLibrary.GetInfo();
}

// Skips the update depth test, so the caller must be outside any clip update.
void ReloadClips()
{
    anim::g_ClipLibrary.Reload();
}

}  // namespace oxel::misc
