// The background music: groups of tracks from "Constants/track_options", one playing at a time,
// changed with a fade and never to the track its group played last.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace oxel::sound {
class CAudioManager;
}

namespace brim {

// Main thread only.
class CTrackManager
{
public:
    CTrackManager() = default;
    virtual ~CTrackManager() = default;
    CTrackManager(const CTrackManager&) = delete;
    CTrackManager& operator=(const CTrackManager&) = delete;

    // The game's track manager, made on first use.
    static CTrackManager& Instance();

    // Reads the groups; a group read again replaces its tracks and forgets its last track.
    void LoadOptions();
    // Fades the playing track out and a track of the group in, unless the group plays already
    // and _restart is false.
    void UpdateCurrentTrack(const std::wstring& _group, bool _restart);
    // Fades the playing track out; the groups keep their last tracks.
    void StopCurrentTrack();

    const std::wstring& GetCurrentGroup() const { return m_CurrentGroup; }
    uint32_t GetPlayingHandle() const { return m_PlayingHandle; }
    float GetFadeTime() const { return m_FadeTime; }

protected:
    // The application's audio manager; tests hand their own.
    virtual oxel::sound::CAudioManager* GetAudioManager() const;

private:
    std::wstring m_CurrentGroup;                        // empty: none
    std::map<std::wstring, int32_t> m_LastIndex;        // by group; -1: none yet
    uint32_t m_PlayingHandle = 0;                       // 0: none
    float m_FadeTime = 0.0f;                            // ms, out and then in
    std::map<std::wstring, std::vector<std::wstring>> m_Groups;     // sound type ids, in order
};

}  // namespace brim
