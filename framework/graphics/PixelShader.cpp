// Pixel shaders compiled at run time from text files.
#include "framework/graphics/PixelShader.h"

#include "framework/core/LogClient.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3dx9/D3DX9.h"
#include "platform/win32/Folders.h"
#include "platform/win32/Path.h"
#include "platform/win32/Text.h"

#include <map>

namespace oxel::graphics {

namespace {

// Compiled code -> its device shader (one reference, or null while the device has none).
// Main thread only, like the shaders themselves.
std::map<ID3DXBuffer*, IDirect3DPixelShader9*>& DeviceShaders()
{
    // The key is the code pointer, and the table holds no reference to the code itself. The owning
    // CPixelShader must therefore erase its entry before it releases the code.
    static std::map<ID3DXBuffer*, IDirect3DPixelShader9*> table;
    return table;
}

// The Direct3D 9 device, when that is the device and it exists.
IDirect3DDevice9* Direct3DDevice()
{
    if (!g_DX || g_DX->GetVersion() != 9)
        return nullptr;
    // The cast is unchecked, so the version test above has to come first: for another version the
    // pointer would be used as a Direct3D 9 device.
    return reinterpret_cast<IDirect3DDevice9*>(g_DX->GetDevice());
}

// The caller takes over the one reference in the result. A failure is logged and gives null.
IDirect3DPixelShader9* MakeDeviceShader(IDirect3DDevice9* _device, ID3DXBuffer* _code)
{
    IDirect3DPixelShader9* shader = nullptr;
    if (FAILED(_device->CreatePixelShader(static_cast<const DWORD*>(_code->GetBufferPointer()), &shader)))
    {
        GetLog().LogString(core::CLogClient::Error, L"CreatePixelShader failed");
        return nullptr;
    }
    return shader;
}

}  // namespace

CPixelShader::CPixelShader() = default;

CPixelShader::~CPixelShader()
{
    ReleaseShader();
}

void CPixelShader::Load(const std::wstring& _file, const std::string& _entry, const std::string& _profile)
{
    // Releasing first means that each early return below leaves the shader empty, not holding the
    // previous code.
    ReleaseShader();
    IDirect3DDevice9* device = Direct3DDevice();
    if (!device)
        return;

    std::wstring path = _file;
    if (PathIsRelativeW(_file.c_str()))
    {
        wchar_t folder[MAX_PATH];
        // On success the length leaves out the terminator; when the buffer is too small it is the
        // size needed, with the terminator. A value of MAX_PATH or more thus means that no usable
        // folder was written.
        const DWORD length = GetCurrentDirectoryW(MAX_PATH, folder);
        // A folder that does not fit is refused rather than cut: a cut path names another file.
        if (length == 0 || length >= MAX_PATH)
            return;
        path.assign(folder, length);
        PathAppendW(path, _file);
    }

    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    ID3DXConstantTable* constants = nullptr;
    const HRESULT result =
        g_DX->CompileShaderFromFile(path, _entry.c_str(), _profile.c_str(), &code, &errors, &constants);
    if (FAILED(result))
    {
        // The compiler may fail without any text, for instance when the file cannot be opened, so
        // the buffer is optional.
        if (errors)
        {
            const char* text = static_cast<const char*>(errors->GetBufferPointer());
            GetLog().LogString(core::CLogClient::Error, L"LoadShader failed: " + platform::FromUtf8(text ? text : ""));
            errors->Release();
        }
        if (code)
            code->Release();
        if (constants)
            constants->Release();
        return;
    }
    if (errors)
        errors->Release();
    // Success without code counts as nothing loaded, so the constants are given back too.
    if (!code)
    {
        if (constants)
            constants->Release();
        return;
    }
    // The references from the compiler move into the members, so no AddRef is needed;
    // ReleaseShader gives them back.
    m_Code = code;
    m_ConstantTable = constants;
    if (IDirect3DPixelShader9* shader = MakeDeviceShader(device, m_Code))
        DeviceShaders()[m_Code] = shader;
}

void CPixelShader::ReleaseShader()
{
    if (m_ConstantTable)
        m_ConstantTable->Release();
    m_ConstantTable = nullptr;
    if (!m_Code)
        return;
    // The entry goes before the code is released. Otherwise a later buffer at the same address
    // would find this old device shader.
    auto entry = DeviceShaders().find(m_Code);
    if (entry != DeviceShaders().end())
    {
        if (entry->second)
            entry->second->Release();
        DeviceShaders().erase(entry);
    }
    m_Code->Release();
    m_Code = nullptr;
}

DXPixelShader CPixelShader::FindDeviceHandle(const CPixelShader* _shader)
{
    if (!_shader || !_shader->m_Code)
        return nullptr;
    auto entry = DeviceShaders().find(_shader->m_Code);
    if (entry == DeviceShaders().end())
        return nullptr;
    // The handle is borrowed, without a reference of its own, and is good only until the device
    // shader is released.
    return reinterpret_cast<DXPixelShader>(entry->second);
}

void CPixelShader::ReleaseDeviceShaders()
{
    if (!g_DX || g_DX->GetVersion() != 9)
        return;
    for (auto& entry : DeviceShaders())
    {
        if (entry.second)
            entry.second->Release();
        // The entry stays with a null shader, as its key tells CreateDeviceShaders which code to
        // build from.
        entry.second = nullptr;
    }
}

void CPixelShader::CreateDeviceShaders()
{
    IDirect3DDevice9* device = Direct3DDevice();
    if (!device)
        return;
    for (auto& entry : DeviceShaders())
    {
        // Releasing here lets the call be repeated without leaking. If the making fails, null is
        // stored and the next call tries again.
        if (entry.second)
            entry.second->Release();
        entry.second = MakeDeviceShader(device, entry.first);
    }
}

}  // namespace oxel::graphics
