// One player profile.
#include "game/profiles/Profile.h"

#include "framework/core/LogClient.h"
#include "framework/core/SavedFile.h"
#include "framework/core/Settings.h"
#include "framework/misc/Assert.h"
#include "framework/misc/SystemUtilities.h"
#include "framework/misc/XmlWriter.h"
#include "game/gameplay/NameTables.h"
#include "game/misc/GUIDText.h"
#include "game/profiles/ProfileManager.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace brim {

namespace {

// Leaves room beyond the 32 digits the game makes itself, while IsPlainGuid still bounds the file
// names built from the text.
constexpr size_t MaxGuidChars = 64;

// Save and Load both walk this list, so a type added to only one of the tables here would be
// neither written nor read.
const CGameStruct::GameTypes SavedTypes[] = {CGameStruct::GameTypeClassic, CGameStruct::GameTypeEndless,
                                             CGameStruct::GameTypePuzzle};

// Has to pass before a type is used as an index: KindOf, ShapeOf and the suffix table do not check
// it themselves. GameTypesCount itself is refused.
bool IsKnownType(CGameStruct::GameTypes _type)
{
    return OXEL_ASSERT(_type >= CGameStruct::GameTypeClassic && _type < CGameStruct::GameTypesCount);
}

// The parts of "game_info" in which the kinds of save differ. Every save the game writes holds
// all parts of its kind; a save that holds any of them names its kind by them, and another kind's
// save under this kind's name would be read as this kind's progress and saved over it.
const wchar_t* const KindParts[] = {L"win_snap_shot", L"levels_info", L"field_snap_shot", L"field_snap_shot_list"};

struct SaveKind
{
    const wchar_t* Name;
    const wchar_t* Mark;                        // the part only this kind writes; null: none
    std::vector<std::wstring> Parts;            // of KindParts, those it writes
};

// The type is the index, so the rows have to stand in the order of the enum's values. The table is
// static because ShapeOf keeps references into it.
const SaveKind& KindOf(CGameStruct::GameTypes _type)
{
    static const SaveKind kinds[] = {
        {L"classic", L"win_snap_shot", {L"win_snap_shot", L"levels_info", L"field_snap_shot"}},
        {L"endless", nullptr, {L"field_snap_shot"}},
        {L"puzzle", L"field_snap_shot_list", {L"levels_info", L"field_snap_shot_list"}},
    };
    return kinds[_type];
}

// Empty when the save is of the kind or tells none (it holds only what all kinds share).
std::wstring CheckKind(const oxel::core::CSettings& _file, const SaveKind& _kind)
{
    const oxel::core::CSettingsGroup& game_info = _file.GetChild(L"GameInfo").GetChild(L"game_info");
    // Becomes true at the first part that belongs to some kind. A save without any such part
    // cannot be told apart and is accepted.
    bool tells = false;
    for (const auto& part : game_info.GetChildren())
    {
        const std::wstring& name = part->GetName();
        if (std::find(std::begin(KindParts), std::end(KindParts), name) == std::end(KindParts))
            continue;
        tells = true;
        // Finds a foreign part: a puzzle save under the classic name is refused here for its
        // "field_snap_shot_list".
        if (std::find(_kind.Parts.begin(), _kind.Parts.end(), name) == _kind.Parts.end())
            return L"holds \"" + name + L"\", which no " + _kind.Name + L" save holds";
    }
    // Needed where one kind's parts are a subset of another's. An endless save holds just
    // "field_snap_shot", which classic saves hold too, so under the classic name it passes the
    // loop and only the missing "win_snap_shot" gives it away. Endless needs no mark, as the other
    // kinds' saves each hold parts it does not write.
    if (tells && _kind.Mark && !game_info.GetChildRef(_kind.Mark))
        return L"has no \"" + std::wstring(_kind.Mark) + L"\", which every " + _kind.Name + L" save holds";
    return std::wstring();
}

const oxel::core::SavedFileShape& ShapeOf(CGameStruct::GameTypes _type)
{
    // The check lambda keeps kind by reference beyond this call. That works because kind refers to
    // the static table in KindOf and not to a local.
    const auto make = [](CGameStruct::GameTypes _of)
    {
        const SaveKind& kind = KindOf(_of);
        std::vector<std::wstring> parts = {L"profile_data", L"game_snap_shot", L"items_info"};
        // The shared parts come first, then the kind's own. For endless the list ends up as
        // "profile_data", "game_snap_shot", "items_info" and "field_snap_shot".
        parts.insert(parts.end(), kind.Parts.begin(), kind.Parts.end());
        // A save always holds its "game_info", even a fresh profile's. Every list its readers walk
        // is declared, down to the levels and the caps of a saved field: progress wrapped in
        // another element is refused, not read as none.
        return oxel::core::SavedFileShape{L"GameInfo",
                                          {L"game_info"},
                                          {},
                                          [&kind](const oxel::core::CSettings& _file) { return CheckKind(_file, kind); },
                                          {{L"GameInfo", {L"game_info"}},
                                           {L"game_info", parts},
                                           {L"levels_info", {L"dif_level"}},
                                           {L"dif_level", {L"level"}},
                                           {L"field_snap_shot_list", {L"field_snap_shot"}},
                                           {L"field_snap_shot", {L"profile_info", L"field_info"}},
                                           {L"field_info", {L"field_struct"}},
                                           {L"field_struct", {L"row_info"}},
                                           {L"row_info", {L"cap_info"}},
                                           {L"win_snap_shot", {L"profile_info", L"items_info"}}}};
    };
    // Built once, on the first call, and indexed by the type, so the order here has to follow the
    // enum as it does in KindOf.
    static const oxel::core::SavedFileShape shapes[] = {make(CGameStruct::GameTypeClassic),
                                                       make(CGameStruct::GameTypeEndless),
                                                       make(CGameStruct::GameTypePuzzle)};
    return shapes[_type];
}

}  // namespace

// Every profile made by name gets a GUID of its own. The files are named by it and not by the
// name, so renaming a profile leaves its files where they are.
CProfile::CProfile(const std::wstring& _name) : m_Name(_name), m_Guid(misc::CreateGUIDString())
{
}

CBaseProfileData* CProfile::GetGameData(CGameStruct::GameTypes _type)
{
    // Shares the selection with the const overload. Casting the const away is allowed because this
    // object is not const here.
    return const_cast<CBaseProfileData*>(static_cast<const CProfile*>(this)->GetGameData(_type));
}

const CBaseProfileData* CProfile::GetGameData(CGameStruct::GameTypes _type) const
{
    // An unknown type gets the classic data after the failed check, so callers may use the result
    // without a null test. SaveGameType and LoadGameType test the type first, so they do not store
    // or fill classic data under a wrong type.
    if (!IsKnownType(_type))
        return &m_ClassicData;
    switch (_type)
    {
    case CGameStruct::GameTypeEndless: return &m_EndlessData;
    case CGameStruct::GameTypePuzzle: return &m_PuzzleData;
    default: return &m_ClassicData;
    }
}

std::wstring CProfile::GetSaveFileName(const std::wstring& _suffix) const
{
    // A profile without a manager of its own falls back to the shared one, so the folder is always
    // asked for at the time of the call.
    const CProfileManager& manager = m_Manager ? *m_Manager : CProfileManager::Instance();
    return oxel::misc::AppendPath(manager.GetSavesFolder(), m_Guid + _suffix + L".sav");
}

std::wstring CProfile::GetAchievementsFileName() const
{
    const CProfileManager& manager = m_Manager ? *m_Manager : CProfileManager::Instance();
    // An empty result tells CAchievements that there is no place for the file: it then neither
    // loads nor saves the progress.
    if (manager.GetSavesFolder().empty())
        return std::wstring();
    return oxel::misc::AppendPath(manager.GetSavesFolder(), m_Guid + L".ach");
}

bool CProfile::SaveGameType(CGameStruct::GameTypes _type) const
{
    if (!IsKnownType(_type))
        return false;
    oxel::misc::CXmlWriter writer;
    {
        // The inner block ends both elements, game_info before root, ahead of the writer being
        // passed to SaveXmlFile.
        oxel::misc::CXmlElement root(&writer, "GameInfo");
        oxel::misc::CXmlElement game_info(&root, "game_info");
        GetGameData(_type)->Save(game_info);
    }
    return oxel::core::SaveXmlFile(writer, GetSaveFileName(g_GameTypeSuffixes[_type]));
}

void CProfile::LoadGameType(CGameStruct::GameTypes _type)
{
    if (!IsKnownType(_type))
        return;
    oxel::core::CSettings file;
    // The return value is not looked at. What counts is whether the file then holds "GameInfo"
    // with "game_info"; without them the game data keeps its present values, which for a new
    // profile are the defaults.
    oxel::core::LoadSavedXml(file, GetSaveFileName(g_GameTypeSuffixes[_type]), ShapeOf(_type));
    const oxel::core::CSettingsGroup* root = file.GetChildRef(L"GameInfo");
    const oxel::core::CSettingsGroup* game_info = root ? root->GetChildRef(L"game_info") : nullptr;
    if (game_info)
        GetGameData(_type)->Load(*game_info);
}

void CProfile::SetName(const std::wstring& _name)
{
    // A name the manager has no room for is dropped without a message and the old one stays.
    // Without a manager every name is taken.
    if (m_Manager && !m_Manager->HasRoomForName(*this, _name))
        return;
    m_Name = _name;
}

// Takes plain values and no profile, so an entry can be written without a CProfile behind it. The
// attribute names have to stay in step with those Load reads.
void CProfile::WriteEntry(oxel::misc::CXmlElement& _profile, const std::wstring& _name, bool _female,
                          const std::wstring& _guid, int32_t _flags, float _seconds)
{
    _profile.Attr("name", _name);
    _profile.Attr("is_female", _female);
    _profile.Attr("guid", _guid);
    _profile.WriteIntAttribute("game_mode_flags", _flags);
    _profile.Attr("seconds_played", _seconds);
}

// The entry is written first and stays in _profile even when a game file fails; the result speaks
// only for the three game files.
bool CProfile::Save(oxel::misc::CXmlElement& _profile) const
{
    WriteEntry(_profile, m_Name, m_IsFemale, m_Guid, m_GameModeFlags.GetFlags(), m_SecondsPlayed);
    bool saved = true;
    // SaveGameType is on the left of the && so that a failure in one type does not stop the others
    // from being saved.
    for (const CGameStruct::GameTypes type : SavedTypes)
        saved = SaveGameType(type) && saved;
    return saved;
}

// Name and GUID are not read here. The GUID has to be in place before the call, because
// LoadGameType builds the file names from it.
void CProfile::Load(const oxel::core::CSettingsGroup& _profile)
{
    _profile.ReadValue(L"is_female", m_IsFemale);
    profiles::ReadFiniteFloat(_profile, L"seconds_played", m_SecondsPlayed);
    m_GameModeFlags.SetFlags(static_cast<GameModeFlags>(_profile.GetIntValue(L"game_mode_flags")));
    for (const CGameStruct::GameTypes type : SavedTypes)
        LoadGameType(type);
}

// The text becomes part of file names, so only ASCII letters, digits, "_" and "-" pass. A path
// separator, a dot or a space is refused, as in "a.b". The ranges are spelled out so that the
// result does not depend on the locale.
bool CProfile::IsPlainGuid(const std::wstring& _guid)
{
    // An empty text is refused as well, since the files would then be named by their suffix alone.
    // Exactly 64 characters still pass.
    if (_guid.empty() || _guid.size() > MaxGuidChars)
        return false;
    for (const wchar_t c : _guid)
    {
        const bool plain = (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') ||
                           c == L'_' || c == L'-';
        if (!plain)
            return false;
    }
    return true;
}

}  // namespace brim
