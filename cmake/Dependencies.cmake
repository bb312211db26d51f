# Third-party libraries, all from Debian 12 packages (tools/install-deps.sh installs them).

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)
find_package(CURL REQUIRED)
find_package(Boost REQUIRED)
find_package(SDL2 REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)

# Debian's C++ build of Lua 5.1: a Lua error unwinds C++ frames and runs their destructors.
pkg_check_modules(LUA51 REQUIRED IMPORTED_TARGET lua5.1-c++)
add_library(lua51 INTERFACE)
target_link_libraries(lua51 INTERFACE PkgConfig::LUA51)

# LuaFileSystem, linked directly so that only one Lua is linked.
find_library(LFS51_LIBRARY NAMES liblua5.1-filesystem.a lua5.1-filesystem REQUIRED)
add_library(lfs51 INTERFACE)
target_link_libraries(lfs51 INTERFACE ${LFS51_LIBRARY} lua51)

# TinyXML (Debian's header forces TIXML_USE_STL).
find_library(TINYXML_LIBRARY NAMES tinyxml REQUIRED)
add_library(tinyxml INTERFACE)
target_link_libraries(tinyxml INTERFACE ${TINYXML_LIBRARY})
target_compile_definitions(tinyxml INTERFACE TIXML_USE_STL)

# Loki has no pkg-config file.
find_library(LOKI_LIBRARY NAMES loki REQUIRED)
add_library(loki INTERFACE)
target_link_libraries(loki INTERFACE ${LOKI_LIBRARY})

# libsndfile decodes the sounds (WAV, Ogg Vorbis, FLAC, MP3); the sound module and the tools use it.
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
