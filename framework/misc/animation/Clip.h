// A clip: clip objects drawn together inside a design rectangle, placed, scaled, turned and tinted
// as a whole; and the process-wide library of clip definitions it loads itself from.
#pragma once

#include "framework/core/Settings.h"
#include "framework/misc/Color.h"
#include "framework/misc/FileWatcher.h"
#include "framework/misc/Rect.h"
#include "framework/misc/Vector.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace oxel::graphics {
class CRenderer;
}

namespace oxel::misc::anim {

class CClipObject;
class CPathObject;

// Whether CClip::Load also makes objects whose "vis" is not "true"; the game turns it off.
extern bool g_LoadHiddenClipObjects;

class CClip
{
public:
    enum Flips : int32_t
    {
        FlipHorizontal = 1,
        FlipVertical = 2,
    };

    // Limits of one load (a clip with every clip nested in it through clip-view objects), far
    // above any real clip: a nesting deeper than this, or the objects past this count, are left
    // empty and reported once, so that a small file cannot take minutes or all memory to load.
    // Each object holds a timer, and timers are removed one by one from lists, so the count is
    // kept where making and deleting them all stays well under a second.
    static constexpr size_t MaxNestingDepth = 16;
    static constexpr size_t MaxObjectsPerLoad = 10000;
    // Objects make timers of their own, and some kinds several: their removal at unload is
    // bounded as well.
    static constexpr size_t MaxTimersPerLoad = 10000;

    // Empty; known to the library with an empty id.
    CClip();
    // Copies every field and clones every object; snapped objects follow the copy's own paths.
    CClip(const CClip& _other);
    CClip& operator=(const CClip&) = delete;
    ~CClip();

    static void SetLoadHiddenObjects(bool _load);

    // The library's definition of that id; an unknown id leaves the clip without objects.
    void Load(const std::string& _id, bool _reset = true);
    // Replaces every object by the element's and plays them from 0. With _reset the placement,
    // colour, blending, flips and sound flag go back to their defaults.
    void Load(const core::CSettingsGroup& _element, bool _reset = true);

    // Once per frame: every object's Update, then its key-state evaluation.
    void Update();
    // Leaves the renderer's state as it found it.
    void Draw(graphics::CRenderer* _renderer) const;

    void Play();
    void Pause();
    void Stop();
    void SetTime(int32_t _time);
    void MoveTime(int32_t _time);

    // Where the centre of the design rectangle is drawn.
    void SetPos(const misc::Vector<float>& _pos) { m_Pos = _pos; }
    const misc::Vector<float>& GetPos() const { return m_Pos; }
    // The displayed size, to which the design rectangle is scaled.
    void SetSize(const misc::Vector<float>& _size) { m_Size = _size; }
    const misc::Vector<float>& GetSize() const { return m_Size; }
    void SetAngle(float _angle) { m_Angle = _angle; }
    float GetAngle() const { return m_Angle; }
    void SetColor(const graphics::Color& _color) { m_Color = _color; }
    const graphics::Color& GetColor() const { return m_Color; }
    void SetAdditiveBlend(bool _additive) { m_AdditiveBlend = _additive; }
    bool IsAdditiveBlend() const { return m_AdditiveBlend; }
    void SetFlipFlags(int32_t _flags) { m_FlipFlags = _flags; }
    int32_t GetFlipFlags() const { return m_FlipFlags; }
    // The design rectangle's width and height.
    misc::Vector<float> GetViewSize() const;
    const misc::Rect<float>& GetDesignRect() const { return m_DesignRect; }

    void DisableSounds(bool _disable);
    bool IsSoundsDisabled() const { return m_SoundsDisabled; }

    // The first object of that id, paths not searched; null when none.
    CClipObject* FindObject(const char* _id) const;
    // Every object fetches its resource again, then every path object.
    void ReloadResources();

    // The objects in drawing order; the clip owns them.
    const std::vector<CClipObject*>& GetObjects() const { return m_Objects; }
    CPathObject* GetPathObject(uint32_t _index) const;

private:
    void Clear();

    std::vector<CClipObject*> m_Objects;                // owned, in drawing order
    std::vector<std::unique_ptr<CPathObject>> m_Paths;  // the objects snap to these
    misc::Rect<float> m_DesignRect;
    misc::Vector<float> m_Pos;
    misc::Vector<float> m_Size;
    float m_Angle = 0.0f;
    graphics::Color m_Color;                            // opaque white
    bool m_AdditiveBlend = false;
    int32_t m_FlipFlags = 0;
    bool m_SoundsDisabled = false;
};

// The clip definitions of "properties\clips.xml" or "clips\*.xml", grouped by "clips\groups.xml",
// loaded at the first look-up; and every live clip with the id it last loaded.
class CClipLibrary
{
public:
    CClipLibrary();
    ~CClipLibrary();
    CClipLibrary(const CClipLibrary&) = delete;
    CClipLibrary& operator=(const CClipLibrary&) = delete;

    // Reads the definition files again into the group "Clips".
    void Load();
    // Loads again, then every live clip loads its id again keeping its placement.
    void Reload();
    // Reloads when a watched definition file changed.
    void CheckFiles();
    bool IsLoaded() const { return m_Loaded; }

    // The first "Clip" of that id depth-first, the grouped ones first; the empty group if none.
    const core::CSettingsGroup& FindClip(const std::string& _id);
    // The information tree with the group "Clips", loaded first when needed.
    core::CSettings& GetInfo();

    void RegisterClip(CClip* _clip);
    // Only for a registered clip.
    void SetClipId(CClip* _clip, const std::wstring& _id);
    void UnregisterClip(CClip* _clip);
    bool IsRegistered(const CClip* _clip) const;
    // The id a live clip last loaded; empty when unknown.
    std::wstring GetClipId(const CClip* _clip) const;

private:
    friend class CClip;                                 // keeps the ids it is loading and its updates here
    using Definitions = std::map<std::wstring, boost::shared_ptr<core::CSettingsGroup>>;

    // Whether a definition of that id is being loaded further up a nesting of clips.
    bool IsBeingLoaded(const std::wstring& _id) const;

    void LoadDefinitionsFile(Definitions& _definitions);
    void LoadDefinitionsFolder(Definitions& _definitions);
    static void LoadGroups(const core::CSettingsGroup& _node, core::CSettingsGroup& _target,
                           const Definitions& _definitions);

    std::map<CClip*, std::wstring> m_Clips;             // every live clip and its id
    core::CSettings m_Info;
    bool m_Loaded = false;
    misc::CFileWatcher m_Watcher;
    bool m_CheckFiles = true;
    std::vector<std::wstring> m_LoadingIds;             // the definitions being loaded, outermost first
    int m_UpdateDepth = 0;                              // clip updates on the stack
};

extern CClipLibrary g_ClipLibrary;

}  // namespace oxel::misc::anim

namespace oxel::misc {

// The library's information tree, loaded first when needed.
const core::CSettings& GetClipsInfo();
// Reads the definitions again and reloads every live clip.
void ReloadClips();

}  // namespace oxel::misc
