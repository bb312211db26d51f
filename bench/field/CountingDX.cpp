// The counting device: every operation goes to the wrapped one.
#include "bench/field/CountingDX.h"

namespace oxel::bench {

using namespace graphics;

// Forwards device calls unchanged to the device held in m_Inner and hands back its results, so a
// renderer can run on this wrapper without knowing it. The one piece of state of its own is
// DrawCalls, which DrawPrimitiveUP raises and nothing here sets back. m_Inner is used without a
// null check and is not owned, so it must be valid and outlive this object.
bool CCountingDX::IsInitialized() { return m_Inner->IsInitialized(); }
int CCountingDX::GetVersion() { return m_Inner->GetVersion(); }
misc::Vector<int> CCountingDX::GetPixelShaderVersion() { return m_Inner->GetPixelShaderVersion(); }
bool CCountingDX::Init(HWND _window, uint32_t _width, uint32_t _height, bool _fullscreen, bool _reset)
{
    return m_Inner->Init(_window, _width, _height, _fullscreen, _reset);
}
void CCountingDX::Release(bool _reset) { m_Inner->Release(_reset); }
// Hands out the wrapped device's own pointer, so drawing done directly on it bypasses DrawCalls.
DXDevice* CCountingDX::GetDevice() { return m_Inner->GetDevice(); }
uint32_t CCountingDX::GetTextureFilterCaps() { return m_Inner->GetTextureFilterCaps(); }
void CCountingDX::EnumResolutions(ResolutionsT& _resolutions) { m_Inner->EnumResolutions(_resolutions); }
HRESULT CCountingDX::TestCooperativeLevel() { return m_Inner->TestCooperativeLevel(); }
// The texture pointer comes back unwrapped. Textures made before this wrapper was installed, as
// the bench's resources are, therefore work through it as well.
HRESULT CCountingDX::CreateTexture(uint32_t _width, uint32_t _height, bool _render_target, uint32_t _levels,
                                   DXTexture** _texture)
{
    return m_Inner->CreateTexture(_width, _height, _render_target, _levels, _texture);
}
HRESULT CCountingDX::SetRenderTarget(DXTexture* _texture) { return m_Inner->SetRenderTarget(_texture); }
DXSurface* CCountingDX::GetBackBuffer() { return m_Inner->GetBackBuffer(); }
// A new scene does not restart the count, so a per-frame figure has to come from the difference of
// two readings.
bool CCountingDX::BeginScene() { return m_Inner->BeginScene(); }
bool CCountingDX::EndScene() { return m_Inner->EndScene(); }
void CCountingDX::SetDefaultRenderStates() { m_Inner->SetDefaultRenderStates(); }
void CCountingDX::SetRenderState(uint32_t _state, uint32_t _value) { m_Inner->SetRenderState(_state, _value); }
HRESULT CCountingDX::SetTextureStageState(uint32_t _stage, uint32_t _id, uint32_t _value)
{
    return m_Inner->SetTextureStageState(_stage, _id, _value);
}
void CCountingDX::SetTexture(uint32_t _stage, DXTexture* _texture) { m_Inner->SetTexture(_stage, _texture); }
void CCountingDX::Clear(uint32_t _color) { m_Inner->Clear(_color); }
HRESULT CCountingDX::DrawPrimitiveUP(uint32_t _type, const void* _vertices, uint32_t _count, uint32_t _format,
                                     uint32_t _stride)
{
    // Counts calls, not primitives: _count of 2 or 200 adds one either way. The step comes before
    // the forward, so a draw that returns a failure is counted too. With 500 before and 3700 after
    // 50 frames, the bench reports 3200 / 50 = 64 per frame.
    ++DrawCalls;
    return m_Inner->DrawPrimitiveUP(_type, _vertices, _count, _format, _stride);
}
HRESULT CCountingDX::CompileShaderFromFile(const std::wstring& _file, const char* _entry, const char* _profile,
                                           ID3DXBuffer** _code, ID3DXBuffer** _errors, ID3DXConstantTable** _constants)
{
    return m_Inner->CompileShaderFromFile(_file, _entry, _profile, _code, _errors, _constants);
}
void CCountingDX::SetPixelShader(DXPixelShader _shader) { m_Inner->SetPixelShader(_shader); }
void CCountingDX::ReleaseTexture(DXTexture* _texture) { m_Inner->ReleaseTexture(_texture); }
uint32_t CCountingDX::GetLevelCount(DXTexture* _texture) { return m_Inner->GetLevelCount(_texture); }
void CCountingDX::GetSurfaceLevels(DXTexture* _texture, DXSurface** _surfaces, uint32_t* _count)
{
    m_Inner->GetSurfaceLevels(_texture, _surfaces, _count);
}
// No lock is tracked here, so pairing this with UnlockTexture is left to the caller.
void CCountingDX::LockTexture(DXTexture* _texture, void** _bits, uint32_t* _width, uint32_t* _height, int32_t* _pitch)
{
    m_Inner->LockTexture(_texture, _bits, _width, _height, _pitch);
}
void CCountingDX::UnlockTexture(DXTexture* _texture) { m_Inner->UnlockTexture(_texture); }
void CCountingDX::ReleaseSurface(DXSurface* _surface) { m_Inner->ReleaseSurface(_surface); }
void CCountingDX::LockSurface(DXSurface* _surface, void** _bits, uint32_t* _width, uint32_t* _height, int32_t* _pitch)
{
    m_Inner->LockSurface(_surface, _bits, _width, _height, _pitch);
}
void CCountingDX::UnlockSurface(DXSurface* _surface) { m_Inner->UnlockSurface(_surface); }
HRESULT CCountingDX::GetDC(DXSurface* _surface, HDC__** _dc) { return m_Inner->GetDC(_surface, _dc); }
// Takes the same surface and handle that GetDC dealt with, since neither is translated on the way.
HRESULT CCountingDX::ReleaseDC(DXSurface* _surface, HDC__* _dc) { return m_Inner->ReleaseDC(_surface, _dc); }

}  // namespace oxel::bench
