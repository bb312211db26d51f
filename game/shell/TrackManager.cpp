// The background music.
#include "game/shell/TrackManager.h"

#include "framework/core/Application.h"
#include "framework/core/Settings.h"
#include "framework/misc/Assert.h"
#include "framework/misc/RuntimeRandom.h"
#include "framework/sound/AudioManager.h"
#include "game/misc/Constants.h"

namespace brim {

namespace {

// Picks a track from a named group and cross-fades to it through the audio manager. LoadOptions
// has to fill the groups first; until then UpdateCurrentTrack reports any group as unknown and
// changes nothing. The playing handle, the current group and each group's last index carry over
// between calls, so that a repeated request can be ignored and the next draw can look at the
// previous one.
constexpr float TypeValue = -2.0f;              // the sound type's own value
constexpr int32_t TypeSetting = -2;

}  // namespace

CTrackManager& CTrackManager::Instance()
{
    static CTrackManager manager;
    return manager;
}

oxel::sound::CAudioManager* CTrackManager::GetAudioManager() const
{
    return oxel::core::g_Application ? oxel::core::g_Application->GetAudioManager() : nullptr;
}

void CTrackManager::LoadOptions()
{
    const oxel::core::CSettingsGroup& options = misc::GetConstants().GetChild(L"track_options");
    options.ReadOptionalFloat(L"fade_out_time", m_FadeTime);
    for (const auto& type : options.GetChildren())
    {
        if (type->GetName() != L"track_type")
            continue;
        std::vector<std::wstring> tracks;
        for (const auto& track : type->GetChildren())
        {
            if (track->GetName() == L"track")
                tracks.push_back(track->GetValue(L"id"));
        }
        // A group without tracks is never stored, so UpdateCurrentTrack can count on at least one
        // track and index 0 is valid.
        if (tracks.empty())
            continue;
        const std::wstring& id = type->GetValue(L"id");
        m_Groups[id] = tracks;
        m_LastIndex[id] = -1;
    }
}

void CTrackManager::UpdateCurrentTrack(const std::wstring& _group, bool _restart)
{
    const auto group = m_Groups.find(_group);
    if (group == m_Groups.end())
    {
        oxel::misc::Assert("Unknown tracks group", __FILE__, __LINE__);
        return;
    }
    // With _restart the same group draws again; a group of one track then starts that track anew.
    if (_group == m_CurrentGroup && !_restart)
        return;
    const int32_t count = static_cast<int32_t>(group->second.size());
    int32_t& last = m_LastIndex[_group];
    int32_t index = 0;
    if (count > 1)
    {
        // Drawn among the others: the one equal to the last moves up by one. A group's first
        // draw (last -1) never takes its last track.
        index = oxel::misc::RuntimeRand() % (count - 1);
        if (index == last)
            ++index;
    }
    const std::wstring& track = group->second[static_cast<size_t>(index)];
    if (oxel::sound::CAudioManager* audio = GetAudioManager())
    {
        audio->Stop(m_PlayingHandle, m_FadeTime);
        // Looked up by track, this is the level the new sound is raised to below.
        const float volume = audio->GetVolume(track);
        m_PlayingHandle = audio->Play(track, TypeValue, 0.0f, TypeSetting, TypeSetting, TypeValue);
        // The old track fades out first, then the new one rises.
        audio->SetVolume(m_PlayingHandle, volume, m_FadeTime, m_FadeTime);
    }
    else
    {
        // Without audio the group and its last index still move on, as if the track had played.
        m_PlayingHandle = 0;
    }
    last = index;
    m_CurrentGroup = _group;
}

void CTrackManager::StopCurrentTrack()
{
    if (oxel::sound::CAudioManager* audio = GetAudioManager())
        audio->Stop(m_PlayingHandle, m_FadeTime);
    // With no current group, the next request for the same group starts a track even without
    // _restart.
    m_CurrentGroup.clear();
    m_PlayingHandle = 0;
}

}  // namespace brim
