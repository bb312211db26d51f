// A drawing device that records what it is asked.
#include "tests/support/RecordingDX.h"

#include <algorithm>
#include <cstring>

namespace oxel::test {

namespace {
// Stands in for the drawing device: most operations note their name and numbers through Record,
// and the answers come from public fields that a test sets beforehand. A texture handle is the
// address of a Texture object, which Find looks up again, and a surface handle is the address of a
// Level that names its texture and level index. Releasing either kind of handle frees no memory,
// so uploaded pixels can still be read afterwards. Install puts the device into g_DX, and the
// destructor takes it out again. DrawnQuads works on the kept draws and turns their vertices back
// into boxes.
constexpr HRESULT InvalidCall = static_cast<HRESULT>(0x8876086C);
}

CRecordingDX::CRecordingDX() = default;

CRecordingDX::~CRecordingDX()
{
    // The earlier device comes back only while this one is still current; a device put into g_DX
    // later stays in place.
    if (m_Installed && graphics::g_DX == this)
        graphics::g_DX = m_Previous;
}

void CRecordingDX::Install()
{
    // The old pointer must be saved before it is overwritten, as the destructor restores it.
    m_Previous = graphics::g_DX;
    graphics::g_DX = this;
    m_Installed = true;
}

// The numbers are 64 bits wide so that handles cast to integers fit beside sizes and states.
void CRecordingDX::Record(const char* _name, uint64_t _a, uint64_t _b, uint64_t _c)
{
    if (!Recording)
        return;
    Calls.push_back(Call{_name, _a, _b, _c});
}

size_t CRecordingDX::CountCalls(const std::string& _name) const
{
    return static_cast<size_t>(
        std::count_if(Calls.begin(), Calls.end(), [&](const Call& _call) { return _call.Name == _name; }));
}

std::vector<CRecordingDX::Call> CRecordingDX::CallsNamed(const std::string& _name) const
{
    std::vector<Call> result;
    for (const Call& call : Calls)
        if (call.Name == _name)
            result.push_back(call);
    return result;
}

// Compares addresses without reading through the argument, so a null or foreign pointer just gives
// nullptr. A texture marked as released is still found.
CRecordingDX::Texture* CRecordingDX::Find(graphics::DXTexture* _texture) const
{
    for (const auto& texture : Textures)
        if (reinterpret_cast<graphics::DXTexture*>(texture.get()) == _texture)
            return texture.get();
    return nullptr;
}

// Textures and handed-out levels stay, so handles that the caller already holds keep working.
void CRecordingDX::ClearRecords()
{
    Calls.clear();
    Draws.clear();
}

bool CRecordingDX::IsInitialized()
{
    return Initialized;
}

int CRecordingDX::GetVersion()
{
    return Version;
}

bool CRecordingDX::Init(HWND, uint32_t _width, uint32_t _height, bool _fullscreen, bool _reset)
{
    // The last number packs both flags: 2 is fullscreen alone, 1 reset alone, 3 both and 0
    // neither.
    Record("Init", _width, _height, (_fullscreen ? 2u : 0u) | (_reset ? 1u : 0u));
    Initialized = InitResult;
    return InitResult;
}

void CRecordingDX::Release(bool _reset)
{
    Record("Release", _reset);
    Initialized = false;
}

misc::Vector<int> CRecordingDX::GetPixelShaderVersion()
{
    return misc::Vector<int>(-1, -1);
}

graphics::DXDevice* CRecordingDX::GetDevice()
{
    return nullptr;
}

void CRecordingDX::EnumResolutions(graphics::ResolutionsT& _resolutions)
{
    graphics::AddResolution(_resolutions, 1024, 768, 32);
}

graphics::DXSurface* CRecordingDX::GetBackBuffer()
{
    return nullptr;
}

void CRecordingDX::Clear(uint32_t _color)
{
    Record("Clear", _color);
}

HRESULT CRecordingDX::CompileShaderFromFile(const std::wstring&, const char*, const char*, ID3DXBuffer**,
                                            ID3DXBuffer**, ID3DXConstantTable**)
{
    return -1;
}

HRESULT CRecordingDX::GetDC(graphics::DXSurface* _surface, HDC__** _dc)
{
    Record("GetDC", reinterpret_cast<uintptr_t>(_surface));
    // The context is only the address of a member, there to be compared and handed back; it must
    // not reach real GDI calls. A failing DCResult gives a null context.
    if (_dc)
        *_dc = DCResult >= 0 ? reinterpret_cast<HDC__*>(&m_FakeDC) : nullptr;
    return DCResult;
}

HRESULT CRecordingDX::ReleaseDC(graphics::DXSurface* _surface, HDC__* _dc)
{
    Record("ReleaseDC", reinterpret_cast<uintptr_t>(_surface), reinterpret_cast<uintptr_t>(_dc));
    return DCResult;
}

HRESULT CRecordingDX::GetSurfaceLevel(graphics::DXTexture* _texture, uint32_t _level, graphics::DXSurface** _surface)
{
    Record("GetSurfaceLevel", reinterpret_cast<uintptr_t>(_texture), _level);
    *_surface = nullptr;
    Texture* texture = Find(_texture);
    // The bound is the number of levels held, not the number asked for: a texture asked for with 0
    // levels holds one, so level 0 succeeds and level 1 fails.
    if (texture == nullptr || _level >= texture->Pixels.size())
        return -1;
    // Each call makes a new Level, even for a level handed out before. Holding it by unique_ptr
    // keeps its address fixed when the vector grows.
    m_Levels.push_back(std::make_unique<Level>(Level{texture, _level}));
    *_surface = reinterpret_cast<graphics::DXSurface*>(m_Levels.back().get());
    return 0;
}

uint32_t CRecordingDX::GetTextureFilterCaps()
{
    return FilterCaps;
}

HRESULT CRecordingDX::TestCooperativeLevel()
{
    Record("TestCooperativeLevel");
    // An empty queue means success; otherwise each call uses up the front result, so a test can
    // script a lost device that comes back after some calls.
    if (CooperativeResults.empty())
        return 0;
    const HRESULT result = CooperativeResults.front();
    CooperativeResults.erase(CooperativeResults.begin());
    return result;
}

HRESULT CRecordingDX::CreateTexture(uint32_t _width, uint32_t _height, bool _render_target, uint32_t _levels,
                                    graphics::DXTexture** _texture)
{
    Record("CreateTexture", _width, _height, _levels);
    if (!CreateTextureResults.empty())
    {
        const HRESULT result = CreateTextureResults.front();
        CreateTextureResults.erase(CreateTextureResults.begin());
        // A failure leaves no texture behind and the caller's pointer unwritten. A queued success
        // is used up too, and the texture is then made as usual.
        if (result < 0)
            return result;
    }
    auto texture = std::make_unique<Texture>();
    texture->Width = _width;
    texture->Height = _height;
    texture->RenderTarget = _render_target;
    texture->Levels = _levels;
    const uint32_t count = std::max<uint32_t>(1, _levels);
    // Each level halves both sides but keeps at least one pixel: 8 by 2 with 4 levels gives 8x2,
    // 4x1, 2x1 and 1x1, that is 16, 4, 2 and 1 pixels, all zero at first.
    for (uint32_t level = 0; level < count; ++level)
        texture->Pixels.emplace_back(size_t(std::max(1u, _width >> level)) * std::max(1u, _height >> level), 0u);
    *_texture = reinterpret_cast<graphics::DXTexture*>(texture.get());
    // Moving the unique_ptr leaves the Texture where it is, so the handle written above stays
    // valid.
    Textures.push_back(std::move(texture));
    return 0;
}

HRESULT CRecordingDX::SetRenderTarget(graphics::DXTexture* _texture)
{
    Record("SetRenderTarget", reinterpret_cast<uintptr_t>(_texture));
    return 0;
}

bool CRecordingDX::BeginScene()
{
    Record("BeginScene");
    return BeginSceneResult;
}

bool CRecordingDX::EndScene()
{
    Record("EndScene");
    return true;
}

void CRecordingDX::SetDefaultRenderStates()
{
    Record("SetDefaultRenderStates");
}

void CRecordingDX::GetDefaultStageStates(uint32_t* _states)
{
    // The index is the state's id. The ids not listed are left as the caller had them, and the
    // array needs at least 19 elements.
    _states[1] = 4;
    _states[2] = 2;
    _states[3] = 1;
    _states[4] = 4;
    _states[5] = 2;
    _states[6] = 1;
    _states[13] = 3;
    _states[14] = 3;
    _states[16] = 2;
    _states[17] = 2;
    _states[18] = 1;
}

bool CRecordingDX::IsStageStateSupported(uint32_t _id)
{
    // Id 11 counts as supported although GetDefaultStageStates gives it no default.
    return (_id >= 1 && _id <= 6) || _id == 11 || _id == 13 || _id == 14 || _id == 16 || _id == 17 || _id == 18;
}

void CRecordingDX::SetRenderState(uint32_t _state, uint32_t _value)
{
    Record("SetRenderState", _state, _value);
}

HRESULT CRecordingDX::SetTextureStageState(uint32_t _stage, uint32_t _id, uint32_t _value)
{
    Record("SetTextureStageState", _stage, _id, _value);
    return 0;
}

void CRecordingDX::SetTexture(uint32_t _stage, graphics::DXTexture* _texture)
{
    Record("SetTexture", _stage, reinterpret_cast<uintptr_t>(_texture));
}

HRESULT CRecordingDX::DrawPrimitiveUP(uint32_t _type, const void* _vertices, uint32_t _count, uint32_t _format,
                                      uint32_t _stride)
{
    Record("DrawPrimitiveUP", _type, _count, _format);
    // The copy below relies on this check: only with this stride do _count vertices fill the
    // resized vector exactly. A refused call is still in Calls, but adds no draw.
    if (_stride != sizeof(graphics::RenderVertex))
        return InvalidCall;
    // Comes after the stride check, so a wrong stride fails with recording off as well.
    if (!Recording)
        return 0;
    Draw draw{_type, {}};
    draw.Vertices.resize(_count);
    std::memcpy(draw.Vertices.data(), _vertices, size_t(_count) * _stride);
    Draws.push_back(std::move(draw));
    return 0;
}

void CRecordingDX::SetPixelShader(graphics::DXPixelShader _shader)
{
    Record("SetPixelShader", reinterpret_cast<uintptr_t>(_shader));
}

void CRecordingDX::ReleaseTexture(graphics::DXTexture* _texture)
{
    Record("ReleaseTexture", reinterpret_cast<uintptr_t>(_texture));
    // Only marks the texture, so a test can check both that it was released and what it held.
    if (Texture* texture = Find(_texture))
        texture->Released = true;
}

uint32_t CRecordingDX::GetLevelCount(graphics::DXTexture* _texture)
{
    Texture* texture = Find(_texture);
    // Gives the number asked for at creation, so a texture made with 0 levels reports 0 although
    // it holds one.
    return texture != nullptr ? texture->Levels : 0;
}

void CRecordingDX::GetSurfaceLevels(graphics::DXTexture* _texture, graphics::DXSurface** _surfaces,
                                    uint32_t* _count)
{
    *_count = 0;
    Texture* texture = Find(_texture);
    if (texture == nullptr)
        return;
    // Level 0 is left out: a texture of 4 levels yields 3 surfaces, for levels 1 to 3. The
    // caller's array must have room for them.
    for (uint32_t level = 1; level < texture->Pixels.size(); ++level)
    {
        m_Levels.push_back(std::make_unique<Level>(Level{texture, level}));
        _surfaces[(*_count)++] = reinterpret_cast<graphics::DXSurface*>(m_Levels.back().get());
    }
}

void CRecordingDX::LockTexture(graphics::DXTexture* _texture, void** _bits, uint32_t* _width, uint32_t* _height,
                               int32_t* _pitch)
{
    Record("LockTexture");
    // Hands out level 0 itself, not a copy, so writes land directly in Pixels. An unknown texture
    // gives a null pointer and zero sizes.
    Texture* texture = Find(_texture);
    *_bits = texture != nullptr ? texture->Pixels[0].data() : nullptr;
    *_width = texture != nullptr ? texture->Width : 0;
    *_height = texture != nullptr ? texture->Height : 0;
    *_pitch = texture != nullptr ? static_cast<int32_t>(texture->Width * 4) : 0;
}

void CRecordingDX::UnlockTexture(graphics::DXTexture*)
{
    Record("UnlockTexture");
}

void CRecordingDX::ReleaseSurface(graphics::DXSurface* _surface)
{
    // The surface is read without a lookup, so it must be one that this device handed out. Its
    // Level stays in m_Levels until the device dies.
    Record("ReleaseSurface", reinterpret_cast<const Level*>(_surface)->Index);
}

void CRecordingDX::LockSurface(graphics::DXSurface* _surface, void** _bits, uint32_t* _width, uint32_t* _height,
                               int32_t* _pitch)
{
    const Level* level = reinterpret_cast<const Level*>(_surface);
    // The same halving as in CreateTexture, so the size matches the level's memory: level 5 of a
    // 64 by 16 texture is 2 by 1.
    const uint32_t width = std::max(1u, level->Owner->Width >> level->Index);
    const uint32_t height = std::max(1u, level->Owner->Height >> level->Index);
    Record("LockSurface", level->Index, width, height);
    *_bits = level->Owner->Pixels[level->Index].data();
    *_width = width;
    *_height = height;
    *_pitch = static_cast<int32_t>(width * 4);
}

void CRecordingDX::UnlockSurface(graphics::DXSurface*)
{
    Record("UnlockSurface");
}

std::vector<DrawnQuad> DrawnQuads(const std::vector<CRecordingDX::Draw>& _draws)
{
    std::vector<DrawnQuad> quads;
    for (const CRecordingDX::Draw& draw : _draws)
        for (size_t first = 0; first + 6 <= draw.Vertices.size(); first += 6)
        {
            // The smallest values start very high and the largest very low, so the first vertex
            // replaces them all.
            DrawnQuad quad{1e9f, 1e9f, -1e9f, -1e9f, 1e9f, -1e9f};
            for (size_t i = first; i < first + 6; ++i)
            {
                const graphics::RenderVertex& vertex = draw.Vertices[i];
                // A vertex at -0.5 stands for the window's edge, so it becomes 0 here.
                quad.Left = std::min(quad.Left, vertex.X + 0.5f);
                quad.Top = std::min(quad.Top, vertex.Y + 0.5f);
                quad.Right = std::max(quad.Right, vertex.X + 0.5f);
                quad.Bottom = std::max(quad.Bottom, vertex.Y + 0.5f);
                quad.ULeft = std::min(quad.ULeft, vertex.U);
                quad.URight = std::max(quad.URight, vertex.U);
            }
            quads.push_back(quad);
        }
    return quads;
}

}  // namespace oxel::test
