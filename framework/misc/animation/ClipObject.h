// The base of every object placed in a clip: its animated state, the interpolation between key
// states, the sounds bound to key times, its transport and its XML element.
#pragma once

#include "framework/misc/Location.h"
#include "framework/misc/animation/AnimatedObject.h"
#include "framework/misc/animation/ClipObjectState.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

namespace oxel::core {
class CSettingsGroup;
}
namespace oxel::graphics {
class CRenderer;
}
namespace oxel::misc {
class CXmlElement;
}

namespace oxel::misc::anim {

class CPathObject;

class CClipObject : public CAnimatedObject<CClipObjectState>
{
public:
    // Finds the path objects that loaded objects name in "path".
    class LoadPathHelper
    {
    public:
        virtual ~LoadPathHelper() = default;
        // The path object of that id, or null.
        virtual CPathObject* GetPathObject(const std::wstring& _id) = 0;
    };

    // Stopped, visible, no keys, no sounds; the own timer hangs under the time manager's root.
    CClipObject();
    // Copies everything but the playing sounds, which stay with the source; the kept paths are
    // copied too, each link without recursion.
    CClipObject(const CClipObject& _other);
    CClipObject& operator=(const CClipObject&) = delete;
    // Stops the sounds this object started.
    ~CClipObject() override;

    void InterpolateState(float _coef, CClipObjectState& _state) override;
    // Shows the state and starts the sound bound to the key time (never for -1).
    void ApplyState(const CClipObjectState& _state, int32_t _key_time) override;
    virtual void Draw(graphics::CRenderer* _renderer) const = 0;
    virtual void Update();
    virtual void SetId(const std::string& _id);
    virtual std::string GetResourceId() const;
    virtual misc::Vector<float> GetPos() const = 0;
    virtual void SetPoly(const misc::Poly<4>& _poly) = 0;
    virtual misc::Poly<4> GetPoly() const = 0;
    // The contour of the shown resource at its natural size.
    virtual void ResetPoly() = 0;
    virtual void SetAngle(float _angle) = 0;
    virtual float GetAngle() const = 0;
    virtual void SetColor(const graphics::Color& _color) = 0;
    virtual graphics::Color GetColor() const = 0;
    virtual void SetAdditiveBlend(bool _additive) = 0;
    virtual bool IsAdditiveBlend() const = 0;
    virtual int32_t GetFlipFlags() const = 0;
    virtual void SetFlipFlags(int32_t _flags) = 0;
    virtual void AddFlipFlags(int32_t _bits);
    virtual void RemFlipFlags(int32_t _bits);
    virtual int32_t GetCustomFlags() const = 0;
    virtual void SetCustomFlags(int32_t _flags) = 0;
    virtual void AddCustomFlags(int32_t _bits);
    virtual void RemCustomFlags(int32_t _bits);
    virtual void SnapToPath(bool _snap);
    // A path object, watched: once it is gone the object has none. Null for none.
    virtual void SetPath(CPathObject* _path);
    // A path object that nothing else owns (a script's), kept and deleted by this object. The
    // caller refuses a path that keeps this object (KeepsThroughOwnPaths).
    void AdoptPath(CPathObject* _path);
    // Whether _object is this object or one its kept paths keep, at any depth: such an object
    // cannot keep this one, or each would delete the other.
    bool KeepsThroughOwnPaths(const CClipObject* _object) const;
    virtual misc::Location GetLocation() const;
    virtual bool IsContains(const misc::Vector<float>& _point) const;
    // Fetches the shown resource again.
    virtual void Reload();
    // Stops the sounds, then reads the element's attributes, key states ("kp") and sounds ("sd").
    virtual void Load(const core::CSettingsGroup& _element, LoadPathHelper& _paths);
    // Writes one child element named GetType under the parent.
    virtual void Save(misc::CXmlElement& _parent) const;
    // "text", "image", "clip", "path" or "particle".
    virtual const char* GetType() const = 0;
    // A new copy made by the kind's copy constructor; the caller owns it.
    virtual CClipObject* Clone() const = 0;
    // Disabled sounds keep playing at volume 0; enabled ones get their type's volume back.
    virtual void DisableSounds(bool _disable);
    virtual void SetTime(int32_t _time, bool _update);
    virtual void MoveTime(int32_t _time, bool _update);
    // From a pause, resumes the sounds first.
    virtual void Play();
    virtual void Pause();
    // Timer to 0, stopped; the last shown state stays until the next evaluation.
    virtual void Stop();

protected:
    // A copy without the source's kept paths, which the full copy then adds link by link.
    struct WithoutOwnPath
    {
    };
    CClipObject(const CClipObject& _other, WithoutOwnPath);

    // Stores the position in the kind's own storage.
    virtual void DoSetPos(const misc::Vector<float>& _pos) = 0;

public:
    // The kinds write their own attributes after calling this.
    virtual void SaveAttributes(misc::CXmlElement& _element) const;

    const std::string& GetId() const { return m_Id; }
    void SetPos(const misc::Vector<float>& _pos);
    bool IsSnapToPath() const { return m_SnapToPath; }
    CPathObject* GetPath() const { return m_PathAlive.expired() ? nullptr : m_Path; }
    // Points a copy at the same path in the copied clip, keeping the key states as they are;
    // a path of the object's own stays.
    void RetargetPath(CPathObject* _path);
    void SetUserFlags(int32_t _flags) { m_UserFlags = _flags; }
    int32_t GetUserFlags() const { return m_UserFlags; }
    void SetVisible(bool _visible) { m_Visible = _visible; }
    bool IsVisible() const { return m_Visible; }
    // The shown state, read through the getters.
    CClipObjectState GetState() const;

    // Binds or rebinds a sound type name to a key time.
    void SetSound(int32_t _key_time, const std::string& _sound_id);
    void UnsetSound(int32_t _key_time);
    // The bound name, or an empty text.
    const std::string& GetSound(int32_t _key_time) const;
    // Expires when the name bound to the key time goes (UnsetSound, Load, the object's end); a
    // name that SetSound replaces stays the same text, rewritten. Script records of it watch it.
    std::weak_ptr<const void> WatchSound(int32_t _key_time) const;
    // Handles of the sounds this object started that may still play, oldest first.
    const std::list<uint32_t>& GetPlayingSounds() const { return m_PlayingSounds; }

    // Drops the handles of sounds that have ended.
    void ForgetFinishedSounds();
    // Stops every sound this object started.
    void StopSounds();

    // A "kp" child per key state and an "sd" child per bound sound, in time order.
    void SaveKeyStates(misc::CXmlElement& _element) const;
    void SaveSounds(misc::CXmlElement& _element) const;

private:
    // Gives every key state the coefficient of its position on the path, when snapping.
    void SnapKeyStates();
    // Pauses or resumes the sounds that still play.
    void PauseSounds(bool _pause);

    std::string m_Id;                           // the name inside the clip
    bool m_SnapToPath = false;
    CPathObject* m_Path = nullptr;              // usually a path object of the same clip
    std::weak_ptr<const void> m_PathAlive;      // m_Path's life token
    std::unique_ptr<CPathObject> m_OwnPath;     // a path that this object keeps, or null
    misc::CLifeToken m_Life;                    // script records and paths' users watch it

    friend std::weak_ptr<const void> TetherLiveness(const CClipObject* _object) { return _object->m_Life.Watch(); }
    int32_t m_UserFlags = 0;                    // for scripts and tools; not interpreted
    bool m_Visible = true;
    struct Sound
    {
        std::string Id;                         // the sound type name
        misc::CLifeToken Life;                  // see WatchSound
    };
    std::map<int32_t, Sound> m_Sounds;          // by key time
    std::list<uint32_t> m_PlayingSounds;        // handles of the audio manager
    bool m_SoundsDisabled = false;
};

}  // namespace oxel::misc::anim
