// A drawing device that draws nothing and records what it is asked, for renderer logic tests.
// Textures are memory of their own size, so uploads and read-backs can be checked.
#pragma once

#include "framework/graphics/RenderVertex.h"
#include "framework/graphics/dx/DX.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace oxel::test {

class CRecordingDX : public graphics::CDX
{
public:
    // One call as the device saw it: its name and up to three numbers.
    struct Call
    {
        std::string Name;
        uint64_t A = 0;
        uint64_t B = 0;
        uint64_t C = 0;
    };
    struct Draw
    {
        uint32_t Type;
        std::vector<graphics::RenderVertex> Vertices;
    };
    struct Texture
    {
        uint32_t Width;
        uint32_t Height;
        bool RenderTarget;
        uint32_t Levels;                                // as asked
        std::vector<std::vector<uint32_t>> Pixels;      // level 0 first
        bool Released = false;
    };

    CRecordingDX();
    ~CRecordingDX() override;

    // Makes this the process's device (g_DX) for its lifetime.
    void Install();

    // What the device answers.
    int Version = 9;
    bool Initialized = false;
    bool InitResult = true;
    bool BeginSceneResult = true;
    std::vector<HRESULT> CooperativeResults;            // answered in turn, then 0
    std::vector<HRESULT> CreateTextureResults;          // answered in turn, then 0
    uint32_t FilterCaps = 0x20;
    HRESULT DCResult = -1;                              // GetDC and ReleaseDC; a context is handed out on success

    // What it was asked.
    std::vector<Call> Calls;
    std::vector<Draw> Draws;
    std::vector<std::unique_ptr<Texture>> Textures;

    size_t CountCalls(const std::string& _name) const;
    std::vector<Call> CallsNamed(const std::string& _name) const;
    Texture* Find(graphics::DXTexture* _texture) const;
    void ClearRecords();

    bool IsInitialized() override;
    int GetVersion() override;
    misc::Vector<int> GetPixelShaderVersion() override;
    graphics::DXDevice* GetDevice() override;
    void EnumResolutions(graphics::ResolutionsT& _resolutions) override;
    graphics::DXSurface* GetBackBuffer() override;
    void Clear(uint32_t _color) override;
    HRESULT CompileShaderFromFile(const std::wstring& _file, const char* _entry, const char* _profile,
                                  ID3DXBuffer** _code, ID3DXBuffer** _errors,
                                  ID3DXConstantTable** _constants) override;
    HRESULT GetDC(graphics::DXSurface* _surface, HDC__** _dc) override;
    HRESULT ReleaseDC(graphics::DXSurface* _surface, HDC__* _dc) override;
    HRESULT GetSurfaceLevel(graphics::DXTexture* _texture, uint32_t _level, graphics::DXSurface** _surface) override;
    bool Init(HWND _window, uint32_t _width, uint32_t _height, bool _fullscreen, bool _reset) override;
    void Release(bool _reset) override;
    uint32_t GetTextureFilterCaps() override;
    HRESULT TestCooperativeLevel() override;
    HRESULT CreateTexture(uint32_t _width, uint32_t _height, bool _render_target, uint32_t _levels,
                          graphics::DXTexture** _texture) override;
    HRESULT SetRenderTarget(graphics::DXTexture* _texture) override;
    bool BeginScene() override;
    bool EndScene() override;
    void SetDefaultRenderStates() override;
    void GetDefaultStageStates(uint32_t* _states) override;
    bool IsStageStateSupported(uint32_t _id) override;
    void SetRenderState(uint32_t _state, uint32_t _value) override;
    HRESULT SetTextureStageState(uint32_t _stage, uint32_t _id, uint32_t _value) override;
    void SetTexture(uint32_t _stage, graphics::DXTexture* _texture) override;
    HRESULT DrawPrimitiveUP(uint32_t _type, const void* _vertices, uint32_t _count, uint32_t _format,
                            uint32_t _stride) override;
    void SetPixelShader(graphics::DXPixelShader _shader) override;
    void ReleaseTexture(graphics::DXTexture* _texture) override;
    uint32_t GetLevelCount(graphics::DXTexture* _texture) override;
    void GetSurfaceLevels(graphics::DXTexture* _texture, graphics::DXSurface** _surfaces, uint32_t* _count) override;
    void LockTexture(graphics::DXTexture* _texture, void** _bits, uint32_t* _width, uint32_t* _height,
                     int32_t* _pitch) override;
    void UnlockTexture(graphics::DXTexture* _texture) override;
    void ReleaseSurface(graphics::DXSurface* _surface) override;
    void LockSurface(graphics::DXSurface* _surface, void** _bits, uint32_t* _width, uint32_t* _height,
                     int32_t* _pitch) override;
    void UnlockSurface(graphics::DXSurface* _surface) override;

private:
    struct Level
    {
        Texture* Owner;
        uint32_t Index;
    };
    void Record(const std::string& _name, uint64_t _a = 0, uint64_t _b = 0, uint64_t _c = 0);

    std::vector<std::unique_ptr<Level>> m_Levels;       // handed out as level surfaces
    graphics::CDX* m_Previous = nullptr;                // g_DX before Install
    int m_FakeDC = 0;                                   // its address is the context handed out
    bool m_Installed = false;
};

}  // namespace oxel::test
