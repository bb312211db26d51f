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

    // What it was asked. A benchmark turns Recording off to measure only its caller's work: calls
    // and draws are then answered as always but not kept.
    bool Recording = true;
    std::vector<Call> Calls;
    std::vector<Draw> Draws;
    std::vector<std::unique_ptr<Texture>> Textures;

    size_t CountCalls(const std::string& _name) const;
    std::vector<Call> CallsNamed(const std::string& _name) const;
    Texture* Find(graphics::DXTexture* _texture) const;
    void ClearRecords();

    OXEL_DX_DEVICE_OPERATIONS;
    void GetDefaultStageStates(uint32_t* _states) override;
    bool IsStageStateSupported(uint32_t _id) override;
    HRESULT GetSurfaceLevel(graphics::DXTexture* _texture, uint32_t _level, graphics::DXSurface** _surface) override;

private:
    struct Level
    {
        Texture* Owner;
        uint32_t Index;
    };
    void Record(const char* _name, uint64_t _a = 0, uint64_t _b = 0, uint64_t _c = 0);

    std::vector<std::unique_ptr<Level>> m_Levels;       // handed out as level surfaces
    graphics::CDX* m_Previous = nullptr;                // g_DX before Install
    int m_FakeDC = 0;                                   // its address is the context handed out
    bool m_Installed = false;
};

// A quad of the recorded draws: the box of its six vertices in window pixels (the renderer's
// half-pixel put back) and its texture's horizontal span.
struct DrawnQuad
{
    float Left, Top, Right, Bottom;
    float ULeft, URight;
};

// The quads of the draws, six vertices each, in order; vertices past a draw's last whole quad
// are left out.
std::vector<DrawnQuad> DrawnQuads(const std::vector<CRecordingDX::Draw>& _draws);

}  // namespace oxel::test
