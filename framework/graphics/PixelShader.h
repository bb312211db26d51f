// Pixel shaders compiled at run time from text files; only the Direct3D 9 device has them.
#pragma once

#include "framework/graphics/dx/DX.h"

#include <string>

class ID3DXBuffer;
class ID3DXConstantTable;

namespace oxel::graphics {

// Holds one shader's compiled code for its whole life. The device shader made from the code
// lives in a process-wide table, so the renderer can drop every device shader with the device
// and make them again from the kept code. Main thread only.
class CPixelShader
{
public:
    CPixelShader();
    virtual ~CPixelShader();
    CPixelShader(const CPixelShader&) = delete;
    CPixelShader& operator=(const CPixelShader&) = delete;

    // A failure leaves the shader without code and is logged; drawing goes on without it.
    void Load(const std::wstring& _file, const std::string& _entry, const std::string& _profile);
    void ReleaseShader();

    // 0 when the shader has no code, no table entry or no device shader at the moment.
    static DXPixelShader FindDeviceHandle(const CPixelShader* _shader);
    // Drops every device shader and keeps the code (the device is going away).
    static void ReleaseDeviceShaders();
    // Makes every device shader again from its code (the device was made anew).
    static void CreateDeviceShaders();

private:
    ID3DXBuffer* m_Code = nullptr;                  // one reference; null when nothing is loaded
    ID3DXConstantTable* m_ConstantTable = nullptr;  // one reference; null when nothing is loaded
};

}  // namespace oxel::graphics
