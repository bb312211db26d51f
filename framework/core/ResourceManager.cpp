// The resource manager: descriptions, ids, removal and copies.
#include "framework/core/ResourceManager.h"

#include "framework/core/Application.h"
#include "framework/core/LogClient.h"
#include "framework/core/Settings.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Surface.h"
#include "framework/misc/FilePak.h"
#include "framework/sound/AudioManager.h"
#include "platform/win32/Folders.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cwchar>
#include <iterator>

namespace oxel::core {

using graphics::CAnimatedTexture;
using graphics::CSurface;
using graphics::CTexture;
using graphics::CTexturePiece;

namespace {

// A plain substring test, so one value can switch on several things: an anim_type of
// "backward,pingpong" answers to both words, and neither order nor separators matter.
bool Contains(const std::wstring& _text, const wchar_t* _word)
{
    return _text.find(_word) != std::wstring::npos;
}

// The tokens between commas; a run of commas counts as one.
std::vector<std::wstring> SplitAtCommas(const std::wstring& _text)
{
    std::vector<std::wstring> tokens;
    // "3,,5" goes like this: start 0 finds the comma at 1 and takes "3"; start 2 is itself a comma
    // and gives nothing; start 3 finds no comma, stops at the size, 4, and takes "5"; start is
    // then 5 and the loop ends. Spaces are kept in the tokens.
    size_t start = 0;
    while (start <= _text.size())
    {
        // A search that finds nothing gives npos. Bringing it down to the size is what ends the
        // loop: npos + 1 would wrap to 0 and start over.
        const size_t comma = std::min(_text.find(L',', start), _text.size());
        if (comma > start)
            tokens.push_back(_text.substr(start, comma - start));
        start = comma + 1;
    }
    return tokens;
}

// The leading integer of a text, 0 when there is none.
int32_t LeadingInt(const std::wstring& _text)
{
    const long value = std::wcstol(_text.c_str(), nullptr, 10);
    // The clamp matters where long is wider than 32 bits: the cast alone would cut off the high
    // bits of a large value.
    return static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

// The leading number of a text, 0 when there is none.
float LeadingFloat(const std::wstring& _text)
{
    return static_cast<float>(std::wcstod(_text.c_str(), nullptr));
}

// "cols" or "rows": 0 and anything below counts as 1, and a sheet is never cut finer than one
// pixel per cell, so a wild value cannot ask for billions of frames.
uint32_t CellCount(const CSettingsGroup& _node, const wchar_t* _key, int32_t _extent)
{
    const int32_t value = _node.GetIntValue(_key);
    if (value < 1)
        return 1;
    // With 64 pixels, a value of 500 gives 64 cells. An extent of 0 or below still gives one cell,
    // so the divisions in BuildAnimation never meet a zero.
    return static_cast<uint32_t>(std::min(value, std::max(_extent, 1)));
}

std::wstring FullPath(const std::wstring& _relative)
{
    // Joined as written, with case and slashes untouched. GetSurface compares the full text, so
    // its callers have to build the path in the same way.
    return platform::GetCurrentFolder() + L"\\" + _relative;
}

}  // namespace

CResourceManager::CResourceManager() : m_SurfacePool(std::make_unique<std::list<CSurface>>())
{
    misc::CFilePak::Instance().Open(L"out_img_files\\images.pak");
    ReadSurfaceList();
}

CResourceManager::~CResourceManager()
{
    // Holders that outlive the manager find the pool gone with it.
    m_Life.Expire();
    // The textures first: their pieces give their uses back to surfaces that still exist.
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_Fonts.clear();                            // they point into the textures
    m_Textures.clear();
    // A texture that a widget or image still holds survives the clear above. It must forget its
    // surfaces while the pool exists, or its later end would give uses back to records already
    // freed.
    for (const std::weak_ptr<CAnimatedTexture>& made : m_MadeTextures)
        if (const std::shared_ptr<CAnimatedTexture> held = made.lock())
            held->ForgetSurfaces();
    // The records go only after every texture has let go of them. The pool sits behind a pointer
    // so that this moment can be chosen here instead of left to the order of the members.
    m_SurfacePool.reset();
    m_Surfaces.clear();
}

graphics::CRenderer* CResourceManager::GetRenderer()
{
    // The create methods below check the result for null and then hand back no surface.
    return graphics::CRenderer::GetApplicationRenderer();
}

// Images and fonts are built outside the lock and then entered by id, so the id is looked up
// twice: early, to spare the work for a known one, and again on insertion, because another thread
// may have entered it meanwhile. The first one entered stays. An element without an id is passed
// over and not counted.
void CResourceManager::AddResource(const CSettingsGroup& _node)
{
    const std::wstring& id = _node.GetValue(L"id");
    if (id.empty())
        return;
    const std::wstring& kind = _node.GetName();
    if (kind == L"image")
    {
        // Counted before anything can fail, so duplicates and images that do not load count too:
        // the figure follows the descriptions handled, not the textures made.
        ++m_LoadedCount;
        const misc::CStringPoolRef key(id);
        {
            std::lock_guard<std::recursive_mutex> lock(m_Lock);
            if (m_Textures.count(key) != 0)
            {
                GetLog().LogFormat(CLogClient::Warning, L"Texture \"%s\" already loaded.", id.c_str());
                return;
            }
        }
        // Built in a local, so that a failed description leaves no entry in the map.
        CAnimatedTexture texture;
        if (!LoadImageDescription(_node, texture))
            return;
        bool inserted = false;
        {
            std::lock_guard<std::recursive_mutex> lock(m_Lock);
            // Only the key is given, which makes an empty entry when the id is new. The texture is
            // moved from only after that is known, so a losing one is still whole when it is
            // cleared below.
            const auto slot = m_Textures.try_emplace(key);
            inserted = slot.second;
            if (inserted)
            {
                slot.first->second = std::make_shared<CAnimatedTexture>(std::move(texture));
                // Pruned as it grows, so that it stays near the number of textures alive.
                if (m_MadeTextures.size() == m_MadeTextures.capacity())
                    m_MadeTextures.erase(std::remove_if(m_MadeTextures.begin(), m_MadeTextures.end(),
                                                        [](const auto& _made) { return _made.expired(); }),
                                         m_MadeTextures.end());
                m_MadeTextures.push_back(slot.first->second);
            }
            // The pieces of a texture that lost the race give their uses back under the lock.
            texture = CAnimatedTexture();
        }
        if (!inserted)
            GetLog().LogFormat(CLogClient::Warning, L"Texture \"%s\" already loaded.", id.c_str());
    }
    else if (kind == L"font")
    {
        ++m_LoadedCount;
        const misc::CStringPoolRef key(id);
        {
            std::lock_guard<std::recursive_mutex> lock(m_Lock);
            if (m_Fonts.count(key) != 0)
            {
                GetLog().LogFormat(CLogClient::Warning, L"Font \"%s\" already loaded.", id.c_str());
                return;
            }
        }
        graphics::CFont font;
        if (!LoadFontDescription(_node, font))
            return;
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        // The font is moved into its shared object before the key is tried. When the id is taken,
        // that object ends with this statement, still under the lock, and lets go of its texture
        // there.
        if (!m_Fonts.try_emplace(key, std::make_shared<graphics::CFont>(std::move(font))).second)
            GetLog().LogFormat(CLogClient::Warning, L"Font \"%s\" already loaded.", id.c_str());
    }
    else if (kind == L"sound")
    {
        ++m_LoadedCount;
        // Sounds are not kept in this class, so there is no id check here as there is for images
        // and fonts: the description goes straight to the audio manager.
        LoadSoundDescription(_node);
    }
}

void CResourceManager::LoadResources(const CSettingsGroup& _root)
{
    // A script may hand a tree of any depth and sharing: each group once, after the ones below it.
    _root.VisitBelow([this](const CSettingsGroup& _group) {
        // The order of the walk matters for fonts: LoadFontDescription looks its image up by id,
        // so an image reached after its font leaves that font unloaded, with an error in the log.
        AddResource(_group);
        return true;
    });
}

// An image has either one "file" value of its own or a number of "file" children, each a piece of
// a composed picture. The single file must load or the image fails; a child that does not load is
// left out and the image is made from the rest. Surfaces are loaded first without the lock, and
// the texture is put together under it.
bool CResourceManager::LoadImageDescription(const CSettingsGroup& _node, CAnimatedTexture& _texture)
{
    bool mipmaps = false;
    bool on_demand = false;
    const CSettingsGroup* parent = _node.GetParent();
    // Only the direct parent counts, and only when it is named "group"; otherwise the surfaces
    // load at once and without mipmaps.
    if (parent != nullptr && parent->GetName() == L"group")
    {
        const std::wstring& flags = parent->GetValue(L"flags");
        mipmaps = Contains(flags, L"mipmaps");
        on_demand = Contains(flags, L"load_on_demand");
    }

    struct Part
    {
        CSurface* Surface;
        const CSettingsGroup* Element;          // null for the image's own "file"
    };
    // Each surface in here carries a use taken by LoadSurfaceHeld, given back at the end of the
    // method. A return added after the first entry would have to give those uses back too, or the
    // surfaces could never be collected.
    std::vector<Part> parts;
    const std::wstring& file = _node.GetValue(L"file");
    if (!file.empty())
    {
        CSurface* surface = LoadSurfaceHeld(FullPath(file), mipmaps, on_demand);
        if (surface == nullptr)
            return false;
        parts.push_back({surface, nullptr});
    }
    else
    {
        for (const auto& child : _node.GetChildren())
        {
            if (child->GetName() != L"file")
                continue;
            CSurface* surface = LoadSurfaceHeld(FullPath(child->GetValue(L"path")), mipmaps, on_demand);
            if (surface != nullptr)
                parts.push_back({surface, child.get()});
        }
    }

    // Taken only now, after the files are loaded. From here on pieces are made and dropped, which
    // changes the use counts that the lock guards. The source texture is declared after it and so
    // ends before the lock is let go.
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    CTexture source;
    if (!file.empty())
    {
        // There is exactly one part here: a file that did not load has already returned false.
        source = CTexture(parts.front().Surface);
    }
    else
    {
        std::vector<CTexturePiece> pieces;
        pieces.reserve(parts.size());
        for (const Part& part : parts)
        {
            CTexturePiece piece(part.Surface);
            // Without a "rect" the piece shows the whole surface.
            piece.Rect = misc::Rect<int>(0, 0, part.Surface->GetWidth(), part.Surface->GetHeight());
            if (part.Element->IsValue(L"rect"))
            {
                int x = 0, y = 0, width = 0, height = 0;
                // %i takes the base from the prefix: "010" reads as 8 and "0x10" as 16. Numbers
                // missing from the text stay 0, so a rect of "8 8" has no width or height.
                std::swscanf(part.Element->GetValue(L"rect").c_str(), L"%i %i %i %i", &x, &y, &width, &height);
                piece.Rect = misc::Rect<int>(x, y, width, height);
            }
            if (part.Element->IsValue(L"src_offset"))
            {
                int x = 0, y = 0;
                std::swscanf(part.Element->GetValue(L"src_offset").c_str(), L"%i %i", &x, &y);
                piece.Offset = misc::Vector<int>(x, y);
            }
            pieces.push_back(piece);
        }
        source = CTexture::FromPieces(pieces);
    }
    BuildAnimation(_texture, source, _node);
    // The texture counts its own uses now.
    for (const Part& part : parts)
        part.Surface->ReleaseUse();
    return true;
}

// Cuts the source into a grid, row by row, so that the cell in row r and column c is frame r *
// cols + c. The frames keep that order, and m_FrameMap holds the order of play as indices into
// them. The caller holds the lock, since copying pieces changes the use counts of their surfaces.
void CResourceManager::BuildAnimation(CAnimatedTexture& _animation, const CTexture& _source, const CSettingsGroup& _node)
{
    const misc::Rect<int>& bounds = _source.GetRect();
    const uint32_t cols = CellCount(_node, L"cols", bounds.Width);
    const uint32_t rows = CellCount(_node, L"rows", bounds.Height);
    // The division drops the remainder: 100 pixels in 3 columns give cells of 33, and the last
    // pixel column belongs to no frame. A negative size counts as 0, as it would turn into a huge
    // number when made unsigned.
    const int32_t cell_width = static_cast<int32_t>(uint32_t(std::max(bounds.Width, 0)) / cols);
    const int32_t cell_height = static_cast<int32_t>(uint32_t(std::max(bounds.Height, 0)) / rows);
    _animation.m_FrameWidth = cell_width;
    _animation.m_FrameHeight = cell_height;
    _animation.m_Frames.clear();
    _animation.FramesReplaced();
    _animation.m_FrameMap.clear();

    const std::wstring& anim_type = _node.GetValue(L"anim_type");
    // A single cell, or "none" whatever the grid, gives one frame with the whole source. The frame
    // map stays empty on this path.
    if ((rows < 2 && cols < 2) || anim_type == L"none")
    {
        CAnimatedTexture::Frame frame;
        frame.Texture = _source;
        frame.Texture.ComputeTexCoords();
        _animation.m_Frames.push_back(frame);
        return;
    }

    // CellCount keeps each factor within the pixels of its side, so there is at most one frame per
    // pixel of the source.
    const uint32_t count = cols * rows;
    std::vector<std::wstring> delays = SplitAtCommas(_node.GetValue(L"frame_delay"));
    const std::wstring last_delay = delays.empty() ? std::wstring(L"0") : delays.back();
    // The last delay given is repeated for the frames left over and surplus delays are dropped:
    // "100,50" for four frames gives 100, 50, 50, 50. With no delays at all, each frame gets 0.
    delays.resize(count, last_delay);

    const std::wstring& frame_map = _node.GetValue(L"frame_map");
    if (!frame_map.empty())
    {
        const std::vector<std::wstring> tokens = SplitAtCommas(frame_map);
        _animation.m_FrameMap.reserve(tokens.size());
        for (const std::wstring& token : tokens)
        {
            // Indices outside the grid are left out, so the map may end up shorter than the list.
            // A token that does not begin with a number reads as 0 and names the first frame. An
            // index may come more than once.
            const int32_t index = LeadingInt(token);
            if (index >= 0 && uint32_t(index) < count)
                _animation.m_FrameMap.push_back(uint32_t(index));
        }
    }
    else
    {
        for (uint32_t i = 0; i < count; ++i)
            _animation.m_FrameMap.push_back(i);
    }

    // "once" has to be the whole value and leaves the order as it is; "backward" and "pingpong"
    // are looked for within the text and can be combined.
    if (anim_type == L"once")
    {
        _animation.m_PlayOnce = true;
    }
    else
    {
        std::vector<uint32_t>& order = _animation.m_FrameMap;
        // The reversal comes before the way back is added, so that pingpong starts from the last
        // frame: 0 1 2 3 becomes 3 2 1 0, and then 3 2 1 0 1 2.
        if (Contains(anim_type, L"backward"))
            std::reverse(order.begin(), order.end());
        // Two entries already swing to and fro when repeated. With fewer, the unsigned subtraction
        // below would wrap around.
        if (Contains(anim_type, L"pingpong") && order.size() > 2)
        {
            const size_t forward = order.size();
            // The way back leaves out both ends, the last because it has just been shown and the
            // first because the next round begins with it: 0 1 2 3 gets 2 and 1 added.
            for (size_t i = forward - 2; i >= 1; --i)
            {
                const uint32_t entry = order[i];
                order.push_back(entry);
            }
        }
    }

    _animation.m_Frames.reserve(count);
    for (uint32_t r = 0; r < rows; ++r)
    {
        for (uint32_t c = 0; c < cols; ++c)
        {
            const int32_t cell_x = int32_t(c) * cell_width;
            const int32_t cell_y = int32_t(r) * cell_height;
            std::vector<CTexturePiece> pieces;
            for (uint32_t p = 0; p < _source.GetPieceCount(); ++p)
            {
                const CTexturePiece& piece = *_source.GetPiece(p);
                // The overlap of piece and cell, in the coordinates of the whole source. A piece
                // at offset 10 and 50 wide covers 10 to 60; the second cell of width 32 covers 32
                // to 64; what they share is 32 to 60.
                const int32_t left = std::max(piece.Offset.X, cell_x);
                const int32_t top = std::max(piece.Offset.Y, cell_y);
                const int32_t right = std::min(piece.Offset.X + piece.Rect.Width, cell_x + cell_width);
                const int32_t bottom = std::min(piece.Offset.Y + piece.Rect.Height, cell_y + cell_height);
                // Pieces that only touch the cell's edge, or have no size, share nothing with it.
                if (right <= left || bottom <= top)
                    continue;
                // Starts as a copy so that the surface and whatever else the piece carries go
                // along; only its rectangle and place change.
                CTexturePiece part(piece);
                // Back to surface pixels: in the example above, with the piece's rect starting at
                // 0, the part starts at 32 - 10 = 22 and is 28 wide.
                part.Rect = misc::Rect<int>(left - piece.Offset.X + piece.Rect.X, top - piece.Offset.Y + piece.Rect.Y,
                                            right - left, bottom - top);
                // Measured from the cell's own corner: 32 - 32 = 0 in the example. In the first
                // cell the same piece starts at 10.
                part.Offset = misc::Vector<int>(left - cell_x, top - cell_y);
                pieces.push_back(part);
            }
            CAnimatedTexture::Frame frame;
            frame.Delay = LeadingFloat(delays[r * cols + c]);
            // The bounds are given outright, so that a cell covered in part, or not at all, still
            // makes a frame of the full cell size. Every cell gets its frame, which keeps the
            // indices in the frame map right.
            frame.Texture = CTexture::FromPieces(pieces, misc::Rect<int>(0, 0, cell_width, cell_height));
            _animation.m_Frames.push_back(frame);
        }
    }
    _animation.ComputeTotalTime();
}

// Needs the properties file and a texture already loaded under the id in "image"; when either is
// missing, the font fails with an error in the log. The file name is used as written, without
// FullPath, unlike the files of images.
bool CResourceManager::LoadFontDescription(const CSettingsGroup& _node, graphics::CFont& _font)
{
    const std::wstring& id = _node.GetValue(L"id");
    const std::wstring& file = _node.GetValue(L"file");
    CSettings properties;
    if (!properties.LoadXml(file))
    {
        GetLog().LogFormat(CLogClient::Error, L"Cannot find '%s' font's properties file '%s'", id.c_str(), file.c_str());
        return false;
    }
    const std::wstring& image = _node.GetValue(L"image");
    {
        // Held under the lock: the main thread may remove the texture meanwhile.
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        // GetTexture takes the same lock again, which the recursive mutex allows.
        _font.Texture = GetTexture(image);
    }
    if (_font.Texture == nullptr)
    {
        GetLog().LogFormat(CLogClient::Error, L"Cannot find '%s' font's texture '%s'", id.c_str(), image.c_str());
        return false;
    }
    _font.Name = id;
    // Without a "color" the font keeps the colour it was constructed with.
    if (_node.IsValue(L"color"))
        _font.FontColor = _node.GetColorValue(L"color");
    return _font.LoadProperties(properties);
}

void CResourceManager::LoadSoundDescription(const CSettingsGroup& _node)
{
    const std::wstring& id = _node.GetValue(L"id");
    bool on_demand = false;
    const CSettingsGroup* parent = _node.GetParent();
    if (parent != nullptr && parent->GetName() == L"sound_group")
        on_demand = Contains(parent->GetValue(L"flags"), L"load_on_demand");

    sound::CAudioManager* audio = g_Application != nullptr ? g_Application->GetAudioManager() : nullptr;
    // Having no application or no audio manager ends in the same error as a sound that is refused.
    if (audio == nullptr ||
        !audio->AddSoundType(id, _node.GetValue(L"group_template"), _node.GetValue(L"file"),
                             _node.GetIntValue(L"max_concurrent_sound_play"), on_demand))
    {
        GetLog().LogFormat(CLogClient::Error, L"Cannot load sound '%s'", id.c_str());
        return;
    }
    // These settings address the sound by its id, so they come after AddSoundType has accepted it.
    audio->SetBalance(id, _node.GetFloatValue(L"balance"), 0.0f, 0.0f);
    audio->SetVolume(id, _node.GetFloatValue(L"volume"), 0.0f, 0.0f);
    audio->SetPriority(id, _node.GetIntValue(L"priority"));
    audio->SetRepeatCount(id, _node.GetIntValue(L"repeat"));
    audio->SetConcurrentPlayDelay(id, _node.GetFloatValue(L"concurrent_sound_play_delay"));
    audio->SetSpeed(id, _node.GetFloatValue(L"speed"));
}

// The lock ends with the call and the pointer holds nothing. Where another thread may remove the
// texture, the caller takes the lock around the call and the taking of its own hold, as
// LoadFontDescription does.
CAnimatedTexture* CResourceManager::GetTexture(const std::wstring& _id)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const auto found = m_Textures.find(misc::CStringPoolRef(_id));
    return found != m_Textures.end() ? found->second.get() : nullptr;
}

graphics::CFont* CResourceManager::GetFont(const std::wstring& _id)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const auto found = m_Fonts.find(misc::CStringPoolRef(_id));
    return found != m_Fonts.end() ? found->second.get() : nullptr;
}

void CResourceManager::RemoveFont(const std::wstring& _id)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_Fonts.erase(misc::CStringPoolRef(_id));
}

void CResourceManager::RemoveFont(const graphics::CFont* _font)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    for (auto entry = m_Fonts.begin(); entry != m_Fonts.end(); ++entry)
        if (entry->second.get() == _font)
        {
            // The erase makes the iterator invalid, so the loop must not go on after it.
            m_Fonts.erase(entry);
            return;
        }
}

CSurface* CResourceManager::GetSurface(const std::wstring& _path)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const auto found = m_Surfaces.find(misc::CStringPoolRef(_path));
    return found != m_Surfaces.end() ? found->second : nullptr;
}

std::wstring CResourceManager::GetSurfacePath(const CSurface* _surface)
{
    // Compares the records themselves: asking each surface for its device texture would load
    // every on-demand surface on the way.
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    for (const auto& [path, surface] : m_Surfaces)
        if (surface == _surface)
            return path.GetString();
    return std::wstring();
}

// Walks the whole map, as textures do not know their ids. A texture whose name was removed gives
// an empty text even while users still hold it.
std::wstring CResourceManager::GetTextureId(const CAnimatedTexture* _texture)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    for (const auto& [id, texture] : m_Textures)
        if (texture.get() == _texture)
            return id.GetString();
    return std::wstring();
}

void CResourceManager::RemoveTexture(const std::wstring& _id)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // When the map held the last reference, the texture ends inside this call and its pieces give
    // their uses back; that needs the lock. An unknown id changes nothing.
    m_Textures.erase(misc::CStringPoolRef(_id));
}

void CResourceManager::RemoveTexture(const CAnimatedTexture* _texture)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    for (auto entry = m_Textures.begin(); entry != m_Textures.end(); ++entry)
    {
        if (entry->second.get() == _texture)
        {
            m_Textures.erase(entry);
            return;
        }
    }
}

void CResourceManager::RemoveSurface(const std::wstring& _path)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // The map holds plain pointers, so only the name goes: the record stays in the pool and
    // textures drawn from it are not touched.
    m_Surfaces.erase(misc::CStringPoolRef(_path));
}

void CResourceManager::RemoveSurface(const CSurface* _surface)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    for (auto entry = m_Surfaces.begin(); entry != m_Surfaces.end(); ++entry)
    {
        if (entry->second == _surface)
        {
            m_Surfaces.erase(entry);
            return;
        }
    }
}

// The surface comes without a use, unlike that of CreateHeldSurface. Until a texture or the caller
// counts one, a collection may take it.
CSurface* CResourceManager::CreateSurface(uint32_t _width, uint32_t _height)
{
    CSurface* surface = AllocateSurface(_width, _height, graphics::PF_A8R8G8B8, CSurface::FlagRenderTarget);
    graphics::CRenderer* renderer = GetRenderer();
    return renderer != nullptr && renderer->CreateSurface(surface, false) ? surface : nullptr;
}

CHeldSurface CResourceManager::CreateHeldSurface(uint32_t _width, uint32_t _height)
{
    return CreateHeld(_width, _height, CSurface::FlagRenderTarget);
}

CHeldSurface CResourceManager::CreateHeldImageSurface(uint32_t _width, uint32_t _height, bool _mipmaps)
{
    return CreateHeld(_width, _height, _mipmaps ? uint32_t(CSurface::FlagMipmaps) : 0u);
}

CHeldSurface CResourceManager::CreateHeld(uint32_t _width, uint32_t _height, uint32_t _flags)
{
    CSurface* surface = nullptr;
    {
        // The record is made and its use counted in one stretch of the lock, so no collection can
        // come between and take a record that nobody uses yet. The lock is let go before the
        // renderer is called, which keeps to the lock order of the class.
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        surface = AllocateSurface(_width, _height, graphics::PF_A8R8G8B8, _flags);
        surface->AddUse();
    }
    // The holder takes over the use before the renderer is tried, so a failure needs no clean-up
    // of its own: Release gives the use back and the record leaves the pool.
    CHeldSurface held(this, surface);
    graphics::CRenderer* renderer = GetRenderer();
    if (renderer == nullptr || !renderer->CreateSurface(surface, false))
        held.Release();
    return held;
}

bool CResourceManager::ReleaseHeldSurface(CSurface* _surface)
{
    if (_surface == nullptr)
        return false;
    // The device texture goes only while no other thread is making one.
    graphics::CRendererLock renderer_lock(GetRenderer());
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // Found by comparing addresses, so a pointer to a record that is already gone is never
    // followed. The cost is a walk through the pool.
    const auto record = std::find_if(m_SurfacePool->begin(), m_SurfacePool->end(),
                                     [&](const CSurface& _record) { return &_record == _surface; });
    if (record == m_SurfacePool->end() || record->GetUseCount() <= 0)
        return false;
    record->ReleaseUse();
    // Others may have counted uses of their own; the record then stays, and goes after their last
    // use.
    if (record->GetUseCount() == 0)
        m_SurfacePool->erase(record);
    return true;
}

CHeldSurface::CHeldSurface(CResourceManager* _manager, CSurface* _surface)
    : m_Manager(_manager), m_Surface(_surface)
{
}

CHeldSurface::CHeldSurface(CHeldSurface&& _other) noexcept
    : m_Manager(_other.m_Manager), m_Surface(_other.m_Surface)
{
    // Emptied so that the destructor of the moved-from holder gives nothing back: one use is
    // returned once.
    _other.m_Manager = nullptr;
    _other.m_Surface = nullptr;
}

CHeldSurface& CHeldSurface::operator=(CHeldSurface&& _other) noexcept
{
    // Without this test, assigning a holder to itself would release its surface and leave it
    // empty.
    if (this != &_other)
    {
        Release();
        m_Manager = _other.m_Manager;
        m_Surface = _other.m_Surface;
        _other.m_Manager = nullptr;
        _other.m_Surface = nullptr;
    }
    return *this;
}

CHeldSurface::~CHeldSurface()
{
    Release();
}

void CHeldSurface::Release()
{
    // The manager is asked for anew each time, since it may have gone before the holder; the pool
    // went with it and there is nothing to give back.
    if (CResourceManager* manager = m_Manager.get(); manager != nullptr && m_Surface != nullptr)
        manager->ReleaseHeldSurface(m_Surface);
    // Cleared in every case, so that a second Release, or the destructor after one, does nothing.
    m_Manager = nullptr;
    m_Surface = nullptr;
}

CSurface* CResourceManager::CreateImageSurface(uint32_t _width, uint32_t _height, bool _mipmaps)
{
    CSurface* surface =
        AllocateSurface(_width, _height, graphics::PF_A8R8G8B8, _mipmaps ? uint32_t(CSurface::FlagMipmaps) : 0u);
    graphics::CRenderer* renderer = GetRenderer();
    return renderer != nullptr && renderer->CreateSurface(surface, false) ? surface : nullptr;
}

CSurface* CResourceManager::CreateSurfaceCopy(CSurface* _source)
{
    if (_source == nullptr)
        return nullptr;
    // The flags are taken over with size and format, so the copy of a render target is one too.
    // The copy has no name: GetSurfacePath gives an empty text for it.
    CSurface* copy = AllocateSurface(_source->GetWidth(), _source->GetHeight(), _source->GetFormat(), _source->GetFlags());
    graphics::CRenderer* renderer = GetRenderer();
    return renderer != nullptr && renderer->CreateSurfaceCopy(_source, copy) ? copy : nullptr;
}

CSurface* CResourceManager::CreateSurfaceCopy(CSurface* _source, int32_t _width, int32_t _height)
{
    if (_source == nullptr)
        return nullptr;
    CSurface* copy = AllocateSurface(_source->GetWidth(), _source->GetHeight(), _source->GetFormat(), _source->GetFlags());
    graphics::CRenderer* renderer = GetRenderer();
    return renderer != nullptr && renderer->CreateSurfaceCopy(_source, copy, _width, _height) ? copy : nullptr;
}

// Works in three steps: under the lock the destination becomes a plain copy that shares the
// source's surfaces, and these are listed; without the lock each is copied; under the lock again
// the pieces are pointed at the copies. Null arguments leave everything as it is and count as
// success.
bool CResourceManager::CreateTextureCopy(CAnimatedTexture* _destination, const CAnimatedTexture* _source)
{
    if (_destination == nullptr || _source == nullptr)
        return true;
    std::vector<CSurface*> sources;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        *_destination = *_source;
        _destination->FramesReplaced();
        for (const CAnimatedTexture::Frame& frame : _destination->m_Frames)
            for (uint32_t p = 0; p < frame.Texture.GetPieceCount(); ++p)
            {
                CSurface* surface = frame.Texture.GetSurface(p);
                // Frames cut from one sheet share its surface. Listing it once keeps a sheet of 16
                // frames from being copied 16 times.
                if (surface != nullptr && std::find(sources.begin(), sources.end(), surface) == sources.end())
                    sources.push_back(surface);
            }
    }
    // Each distinct surface is copied once, outside the lock: the renderer takes its own.
    std::map<CSurface*, CSurface*> copies;
    // The listed pointers stay good without the lock, because the destination's own pieces now
    // count uses of these surfaces.
    for (CSurface* surface : sources)
    {
        CSurface* copy = CreateSurfaceCopy(surface);
        if (copy != nullptr)
            copies[surface] = copy;
    }

    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    for (CAnimatedTexture::Frame& frame : _destination->m_Frames)
    {
        std::vector<CTexturePiece> pieces;
        for (uint32_t p = 0; p < frame.Texture.GetPieceCount(); ++p)
        {
            CTexturePiece piece(*frame.Texture.GetPiece(p));
            const auto copy = copies.find(piece.GetSurface());
            // A surface missing from the map could not be copied, and its piece goes on using the
            // original.
            if (copy != copies.end())
                piece.SetSurface(copy->second);
            pieces.push_back(piece);
        }
        // The frame's old bounds are passed on, so that it keeps its size even where its pieces do
        // not fill it.
        frame.Texture = CTexture::FromPieces(pieces, frame.Texture.GetRect());
    }
    return true;
}

}  // namespace oxel::core
