// The player's options: the screen mode, the custom cursors and each profile's sound and music
// volumes, kept in "options.xml" of the saves folder with defaults from "Constants".
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace brim {

// The screen mode the options hand to the application.
struct ScreenModeInfo
{
    ScreenModeInfo() = default;
    ScreenModeInfo(bool _full_screen, bool _bits32, uint32_t _width, uint32_t _height)
        : Width(_width), Height(_height), Bits32(_bits32), FullScreen(_full_screen)
    {
    }

    uint32_t Width = 1024;                      // pixels; used only when windowed
    uint32_t Height = 768;
    bool Bits32 = false;
    bool FullScreen = false;
};

// Main thread only.
class CGameOptions
{
public:
    // Screen mode and cursors, shared by every profile. Only FullScreen and UseCustomCursors
    // are kept in the file; a window size lasts for the run.
    struct CommonOptions
    {
        CommonOptions();                        // reads "Constants/default_options"

        uint32_t Width = 1024;
        uint32_t Height = 768;
        bool Bits32 = false;
        bool FullScreen = false;
        bool UseCustomCursors = true;
    };

    // One profile's volumes, on the audio groups' scale of 0 to 100.
    struct ProfileOptions
    {
        ProfileOptions();                       // reads "Constants/default_options"

        std::wstring Guid;
        float SoundVolume = 0.0f;
        float MusicVolume = 0.0f;
    };

    CGameOptions() = default;
    virtual ~CGameOptions() = default;
    CGameOptions(const CGameOptions&) = delete;
    CGameOptions& operator=(const CGameOptions&) = delete;

    // The game's options, made on first use.
    static CGameOptions& Instance();

    // Creates the folder with its missing parents when nothing of that path exists.
    void SetSavesFolder(const std::wstring& _folder);
    const std::wstring& GetSavesFolder() const { return m_SavesFolder; }
    // Reads "options.xml"; the profiles' table is emptied even when the file cannot be read. A
    // file that Save would write larger than a saved file is read, with any volumes and common
    // options set and room besides for the entry of a new player, is set aside and its backup
    // read instead: with the options taken, a new player can still have its entry.
    void Load();
    // Writes "options.xml" from the common options and the table (not from the current
    // profile's values: UpdateLocalSettings carries those into the table), then makes the
    // current values the saved ones, whether or not the file could be written. False when it
    // could not (logged), for the caller to tell the player.
    bool Save();
    // The profile's entry becomes current (made with the defaults when missing); its volumes
    // are applied. An entry the file would not be taken with at the next start is not made
    // (HasRoomFor): the profile then has the default volumes for the run, and an error is logged.
    void SelectProfile(const std::wstring& _guid);
    // Whether the file would still be taken by Load with an entry for the GUID, whatever volumes
    // and common options are then set: saved within MaxSavedFileBytes with room left for a new
    // player's entry.
    bool HasRoomFor(const std::wstring& _guid) const;
    void UpdateLocalSettings();

    // A volume is stored as the file's is read: brought to 0..100, kept when not a finite number.
    float GetSoundVolume() const { return m_CurrentOptions.SoundVolume; }
    void SetSoundVolume(float _volume);
    float GetMusicVolume() const { return m_CurrentOptions.MusicVolume; }
    void SetMusicVolume(float _volume);
    ScreenModeInfo GetScreenMode() const;
    bool SetScreenMode(const ScreenModeInfo& _mode);
    bool GetFullScreenMode() { return m_Common.FullScreen; }
    void SetFullScreenMode(bool _full_screen) { m_Common.FullScreen = _full_screen; }
    bool GetUseCustomCursors() const { return m_Common.UseCustomCursors; }
    void SetUseCustomCursors(bool _use) { m_Common.UseCustomCursors = _use; }

    // Applies the screen mode (full screen at the desktop's mode) and the cursors; true when
    // the mode in force changed. FullScreen then follows what the renderer really runs.
    bool ApplyOptionsChanges();
    // The current profile's volumes to the groups "music", "sound" and "background_sound".
    void ApplyMusicChanges();
    // Back to the saved options (the volumes are not applied).
    void RestoreOptions();
    // Back to the saved screen mode; the cursors stay as they are.
    void RestoreResolution();

    const std::map<std::wstring, ProfileOptions>& GetProfilesOptions() const { return m_ProfilesOptions; }

protected:
    // What the options change outside themselves; the application's by default.
    virtual bool ChangeScreenMode(bool _full_screen, bool _bits32, uint32_t _width, uint32_t _height);
    virtual bool IsRendererFullScreen() const;
    virtual void SetCustomCursors(bool _enable);
    virtual void SetGroupVolume(const std::wstring& _group, float _volume);

private:
    std::map<std::wstring, ProfileOptions> m_ProfilesOptions;  // by GUID; each Guid equals its key
    ProfileOptions m_CurrentOptions;            // a copy of the current profile's entry
    CommonOptions m_Common;
    ProfileOptions m_SavedOptions;
    CommonOptions m_SavedCommon;
    std::wstring m_SavesFolder;
};

}  // namespace brim
