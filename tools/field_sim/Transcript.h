// The field runner's transcript on standard output: each command as it runs, the script hooks
// the field calls with their arguments, the sounds started, the score when it changes and what
// the commands print.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

namespace oxel::core {
class CSettingsGroup;
}
namespace oxel::lua {
class CLua;
}
namespace oxel::sound {
class CAudioManager;
}

namespace brim::field_sim {

class CTranscript
{
public:
    explicit CTranscript(std::FILE* _out) : m_Out(_out) {}

    // One line, after the header when one waits.
    void Line(const std::string& _text);
    // A line written before the next line, if one comes before ClearHeader: a frame is named
    // only when something happens in it.
    void SetHeader(const std::string& _header) { m_Header = _header; }
    void ClearHeader() { m_Header.clear(); }

    // Defines the game's hook functions in the host, after its own scripts: each writes
    // "hook name(arguments)" and then calls the scripts' function of that name, when there was
    // one, returning what it returns.
    bool InstallHooks(oxel::lua::CLua& _lua);

    // Learns the names of the sound types of the "Sounds" settings, registered beforehand.
    void NameSounds(const oxel::sound::CAudioManager& _audio, const oxel::core::CSettingsGroup& _sounds);
    // Writes "sound name" for each sound started since the last call, in the order of starting.
    void CollectSounds(const oxel::sound::CAudioManager& _audio);
    // Writes "score N" when the score differs from the last one seen.
    void CheckScore(int _score);
    void SetScore(int _score) { m_Score = _score; }

private:
    std::FILE* m_Out;                           // not owned
    std::string m_Header;
    uint32_t m_NextSoundHandle = 1;             // handles count up from 1 in the order of starting
    std::map<const void*, std::string> m_SoundNames;    // by sound type
    int m_Score = 0;
};

}  // namespace brim::field_sim
