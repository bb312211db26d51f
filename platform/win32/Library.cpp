// Run-time modules over dlopen, from the program's own folder only.
#include "platform/win32/Library.h"

#include "platform/win32/Text.h"
#include "platform/winhttp/WinHttp.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

// The folder of the running executable, with a trailing slash; empty when unknown.
std::string ProgramFolder()
{
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0)
        return std::string();
    path.resize(size_t(length));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Whether the video driver can give OpenGL contexts at all (SDL's "dummy" driver cannot). Once
// it can, the probe keeps its hold on the video subsystem and the OpenGL library for the rest of
// the process: the device made next uses that same library, which would otherwise be unloaded
// here and loaded again, a large share of start-up (the driver is big to map and relocate).
bool OpenGLUsable()
{
    static bool held = false;                   // main thread only, as SDL's video calls are
    if (held)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    held = SDL_GL_LoadLibrary(nullptr) == 0;
    if (!held)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return held;
}

}  // namespace

namespace platform {

bool IsOpenGLSwitchedOff()
{
    const char* no_gl = std::getenv("OXEL_NO_GL");
    return no_gl && std::strcmp(no_gl, "1") == 0;
}

bool IsOpenGLUsable()
{
    return !IsOpenGLSwitchedOff() && OpenGLUsable();
}

}  // namespace platform

HMODULE LoadLibraryW(const wchar_t* _name)
{
    if (!_name || !*_name)
        return nullptr;
    std::string name = platform::ToUtf8(_name);
    // Only plain names: a name with a folder in it could reach outside the program's folder.
    if (name.find_first_of("/\\") != std::string::npos || name == "." || name == "..")
        return nullptr;
    // The Direct3D 9 module draws through OpenGL: where that cannot work, it is as if missing.
    if (strcasecmp(name.c_str(), "d3d9.dll") == 0 && !platform::IsOpenGLUsable())
        return nullptr;
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    const std::string folder = ProgramFolder();
    if (folder.empty())
        return nullptr;
    const std::string path = folder + name + ".so";
    return static_cast<HMODULE>(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
}

void* GetProcAddress(HMODULE _module, const char* _name)
{
    if (!_module || !_name)
        return nullptr;
    // The HTTP library is part of the platform layer, not a file of its own.
    if (platform::winhttp::IsModule(_module))
        return platform::winhttp::EntryPoint(_name);
    return dlsym(_module, _name);
}

BOOL FreeLibrary(HMODULE _module)
{
    if (!_module || platform::winhttp::IsModule(_module))
        return FALSE;
    return dlclose(_module) == 0 ? TRUE : FALSE;
}
