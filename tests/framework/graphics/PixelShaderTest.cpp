// Pixel shaders where no Direct3D 9 device exists. The Direct3D 9 cases run on the real device
// (DX9GLTest.cpp).
#include "framework/graphics/PixelShader.h"

#include <gtest/gtest.h>

namespace oxel::graphics {
namespace {

// A device of another version that counts the compiles it is asked for.
class CVersionSevenDevice final : public CDX
{
public:
    // Goes up on each call of CompileShaderFromFile. That call also fails, so the shader handle
    // alone would look the same whether or not a compile was tried; this counter tells the two
    // apart.
    int Compiles = 0;

    // Reports a ready device, so a refusal to load cannot be put down to a missing Init.
    bool IsInitialized() override { return true; }
    int GetVersion() override { return 7; }
    misc::Vector<int> GetPixelShaderVersion() override { return misc::Vector<int>(-1, -1); }
    bool Init(HWND, uint32_t, uint32_t, bool, bool) override { return true; }
    void Release(bool) override {}
    // Gives a non-null pointer so that a null check on the device passes. It points at this object
    // and not at a real DXDevice, so nothing may call through it.
    DXDevice* GetDevice() override { return reinterpret_cast<DXDevice*>(this); }
    uint32_t GetTextureFilterCaps() override { return 0; }
    void EnumResolutions(ResolutionsT&) override {}
    HRESULT TestCooperativeLevel() override { return 0; }
    HRESULT CreateTexture(uint32_t, uint32_t, bool, uint32_t, DXTexture**) override { return -1; }
    HRESULT SetRenderTarget(DXTexture*) override { return 0; }
    DXSurface* GetBackBuffer() override { return nullptr; }
    bool BeginScene() override { return true; }
    bool EndScene() override { return true; }
    void SetDefaultRenderStates() override {}
    void GetDefaultStageStates(uint32_t*) override {}
    bool IsStageStateSupported(uint32_t) override { return false; }
    void SetRenderState(uint32_t, uint32_t) override {}
    HRESULT SetTextureStageState(uint32_t, uint32_t, uint32_t) override { return 0; }
    void SetTexture(uint32_t, DXTexture*) override {}
    void Clear(uint32_t) override {}
    HRESULT DrawPrimitiveUP(uint32_t, const void*, uint32_t, uint32_t, uint32_t) override { return 0; }
    HRESULT CompileShaderFromFile(const std::wstring&, const char*, const char*, ID3DXBuffer**, ID3DXBuffer**,
                                  ID3DXConstantTable**) override
    {
        ++Compiles;
        // A negative HRESULT means failure, and the three output pointers are left unwritten.
        return -1;
    }
    void SetPixelShader(DXPixelShader) override {}
    void ReleaseTexture(DXTexture*) override {}
    uint32_t GetLevelCount(DXTexture*) override { return 0; }
    // Writes a count of zero, so a caller that loops over the levels does not run on an
    // uninitialized count.
    void GetSurfaceLevels(DXTexture*, DXSurface**, uint32_t* _count) override { *_count = 0; }
    void LockTexture(DXTexture*, void**, uint32_t*, uint32_t*, int32_t*) override {}
    void UnlockTexture(DXTexture*) override {}
    void ReleaseSurface(DXSurface*) override {}
    void LockSurface(DXSurface*, void**, uint32_t*, uint32_t*, int32_t*) override {}
    void UnlockSurface(DXSurface*) override {}
    HRESULT GetDC(DXSurface*, HDC__**) override { return -1; }
    HRESULT ReleaseDC(DXSurface*, HDC__*) override { return -1; }
};

TEST(PixelShader, LoadsNothingWithoutADirect3DNineDevice)
{
    // The first half needs the global to be null, and the fatal check stops the test before it
    // would overwrite a device left there by another test.
    ASSERT_EQ(nullptr, g_DX);
    CPixelShader shader;
    shader.Load(L"scripts\\shaders\\color_to_offset.txt", "ps_main", "ps_2_0");
    EXPECT_EQ(nullptr, CPixelShader::FindDeviceHandle(&shader));

    CVersionSevenDevice device;
    // The global now points at a local object, so it must be set back to null before the test
    // returns. Only non-fatal EXPECT checks stand between here and that reset, because a failed
    // ASSERT would return early and leave a dangling pointer.
    g_DX = &device;
    shader.Load(L"scripts\\shaders\\color_to_offset.txt", "ps_main", "ps_2_0");
    EXPECT_EQ(0, device.Compiles);
    EXPECT_EQ(nullptr, CPixelShader::FindDeviceHandle(&shader));
    // Releasing and creating again must not bring up a handle either. The compile count was read
    // before this pair, so only the handle is checked after it.
    CPixelShader::ReleaseDeviceShaders();
    CPixelShader::CreateDeviceShaders();
    EXPECT_EQ(nullptr, CPixelShader::FindDeviceHandle(&shader));
    g_DX = nullptr;
    EXPECT_EQ(nullptr, CPixelShader::FindDeviceHandle(nullptr));
}

}  // namespace
}  // namespace oxel::graphics
