// Run-time modules: shared libraries that the program loads from its own folder by name.
#pragma once

#include "platform/win32/Types.h"

struct HINSTANCE__;
using HMODULE = HINSTANCE__*;

// A plain name ("d3d9.dll") names "<program folder>/d3d9.so": the extension is replaced and the
// search path is never used, so no library planted elsewhere is loaded. Null when the file is
// missing or does not load. "d3d9.dll" is reported missing with OXEL_NO_GL=1 and where the
// video driver has no OpenGL.
HMODULE LoadLibraryW(const wchar_t* _name);
// The address of an exported name, or null.
void* GetProcAddress(HMODULE _module, const char* _name);
BOOL FreeLibrary(HMODULE _module);

namespace platform {

// Whether the "d3d9.dll" module can draw here: OpenGL is not switched off with OXEL_NO_GL=1 and
// the video driver gives OpenGL contexts.
bool IsOpenGLUsable();
// Whether OXEL_NO_GL=1 switches OpenGL off.
bool IsOpenGLSwitchedOff();

}  // namespace platform
