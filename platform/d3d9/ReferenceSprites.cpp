// A plain OpenGL sprite loop for the renderer's benchmark.
#include "platform/d3d9/ReferenceSprites.h"

#include "platform/d3d9/GLShader.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <vector>

namespace platform::d3d9 {

namespace {

// Draws a moving field of identical sprites as a speed yardstick, with as little work per frame as
// the job allows. Open builds a window, a context, one program, one texture and one vertex layout,
// and leaves them all bound; Frame relies on those bindings and only rebuilds the vertices,
// uploads, draws and swaps. Everything lives in one State object, whose presence also means that a
// reference on SDL's video subsystem is held. Close undoes any part of it, so Open calls it on
// failure and before a second start.
constexpr int SpriteSize = 32;

// The layout is 32 bytes: position at 0, diffuse at 16, specular at 20, texture coordinates at 24.
// Open passes these offsets as plain numbers, so both must change together.
struct Vertex
{
    float X, Y, Z, Rhw;
    uint32_t Diffuse;
    uint32_t Specular;
    float U, V;
};

// Half a pixel is added and y is flipped. On a 640 wide target x = -0.5 becomes 0 and lands on
// clip -1, while x = 639.5 lands on +1.
const char* const VertexText = R"(#version 330 core
layout(location = 0) in vec4 a_Position;
layout(location = 1) in vec4 a_Color;
layout(location = 2) in vec2 a_Uv;
uniform vec2 u_Target;
out vec4 v_Color;
out vec2 v_Uv;
void main()
{
    vec2 pixel = a_Position.xy + vec2(0.5);
    gl_Position = vec4(pixel.x / u_Target.x * 2.0 - 1.0, 1.0 - pixel.y / u_Target.y * 2.0, 0.0, 1.0);
    v_Color = a_Color;
    v_Uv = a_Uv;
}
)";

const char* const FragmentText = R"(#version 330 core
in vec4 v_Color;
in vec2 v_Uv;
uniform sampler2D u_Texture;
out vec4 o_Color;
void main()
{
    o_Color = texture(u_Texture, v_Uv) * v_Color;
}
)";

}  // namespace

struct CReferenceSprites::State
{
    SDL_Window* Window = nullptr;
    SDL_GLContext Context = nullptr;
    GLuint Program = 0;
    GLuint VertexArray = 0;
    GLuint Buffer = 0;
    GLuint Texture = 0;
    GLsync LastFrame = nullptr;                         // the end of the frame shown last
    std::vector<Vertex> Vertices;                       // rebuilt and uploaded every frame
    uint32_t Count = 0;
    int Width = 0;
    int Height = 0;
    uint32_t Frames = 0;
};

CReferenceSprites::CReferenceSprites() = default;

CReferenceSprites::~CReferenceSprites()
{
    Close();
}

bool CReferenceSprites::Open(int _width, int _height, uint32_t _count)
{
    Close();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    // Made only after SDL's video started, since Close gives that reference back whenever a state
    // exists.
    m_State = std::make_unique<State>();
    State& s = *m_State;
    s.Width = _width;
    s.Height = _height;
    s.Count = _count;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    s.Window = SDL_CreateWindow("reference", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, _width, _height,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (s.Window == nullptr)
    {
        Close();
        return false;
    }
    s.Context = SDL_GL_CreateContext(s.Window);
    if (s.Context == nullptr)
    {
        Close();
        return false;
    }
    SDL_GL_MakeCurrent(s.Window, s.Context);
    // No waiting for the display, or its refresh rate would cap the measured speed.
    SDL_GL_SetSwapInterval(0);

    const GLuint vertex = CompileShader(GL_VERTEX_SHADER, VertexText);
    const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, FragmentText);
    if (vertex == 0 || fragment == 0)
    {
        Close();
        return false;
    }
    s.Program = glCreateProgram();
    glAttachShader(s.Program, vertex);
    glAttachShader(s.Program, fragment);
    glLinkProgram(s.Program);
    // The shaders are still attached, so OpenGL only marks them here and frees them with the
    // program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    glUseProgram(s.Program);
    glUniform2f(glGetUniformLocation(s.Program, "u_Target"), static_cast<float>(_width), static_cast<float>(_height));
    glUniform1i(glGetUniformLocation(s.Program, "u_Texture"), 0);

    // A 32 by 32 sprite with a soft alpha edge.
    std::vector<uint32_t> pixels(SpriteSize * SpriteSize);
    // Only the top row and left column get alpha 0x80; the rest is opaque. The words are
    // 0xAARRGGBB, which GL_BGRA bytes match on a little-endian machine.
    for (int y = 0; y < SpriteSize; ++y)
        for (int x = 0; x < SpriteSize; ++x)
            pixels[y * SpriteSize + x] = (x == 0 || y == 0 ? 0x80u : 0xFFu) << 24 | 0x00C08040u;
    glGenTextures(1, &s.Texture);
    glBindTexture(GL_TEXTURE_2D, s.Texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, SpriteSize, SpriteSize, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);

    glGenVertexArrays(1, &s.VertexArray);
    glBindVertexArray(s.VertexArray);
    glGenBuffers(1, &s.Buffer);
    glBindBuffer(GL_ARRAY_BUFFER, s.Buffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(16));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(24));
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glViewport(0, 0, _width, _height);
    s.Vertices.reserve(size_t(_count) * 6);
    return glGetError() == GL_NO_ERROR;
}

void CReferenceSprites::Frame()
{
    if (!m_State || m_State->Context == nullptr)
        return;
    State& s = *m_State;
    // The same placement the renderer's benchmark uses: spread over the screen, moving per frame.
    s.Vertices.clear();
    for (uint32_t i = 0; i < s.Count; ++i)
    {
        // With a width of 640 the range is 608: sprite 7 of frame 0 gives 679 % 608 = 71, so x is
        // 70.5. Each frame moves it 3 pixels on. Both window sides must be greater than 32 for the
        // remainder to keep sprites inside.
        const float x = static_cast<float>((i * 97 + s.Frames * 3) % static_cast<uint32_t>(s.Width - SpriteSize)) - 0.5f;
        const float y = static_cast<float>((i * 61) % static_cast<uint32_t>(s.Height - SpriteSize)) - 0.5f;
        const float r = x + SpriteSize;
        const float b = y + SpriteSize;
        const uint32_t color = 0xFFFFFFFFu;
        s.Vertices.push_back({x, y, 0, 1, color, 0, 0, 0});
        s.Vertices.push_back({r, y, 0, 1, color, 0, 1, 0});
        s.Vertices.push_back({x, b, 0, 1, color, 0, 0, 1});
        s.Vertices.push_back({x, b, 0, 1, color, 0, 0, 1});
        s.Vertices.push_back({r, y, 0, 1, color, 0, 1, 0});
        s.Vertices.push_back({r, b, 0, 1, color, 0, 1, 1});
    }
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.Vertices.size() * sizeof(Vertex)), s.Vertices.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(s.Vertices.size()));
    SDL_GL_SwapWindow(s.Window);
    // At most one frame waits for the rasteriser, as the device paces its presents: a hidden
    // window's swap (an offscreen pbuffer's) neither submits nor waits, and the driver would
    // keep every frame queued, undrawn, with its memory growing.
    if (s.LastFrame != nullptr)
    {
        glClientWaitSync(s.LastFrame, GL_SYNC_FLUSH_COMMANDS_BIT, ~GLuint64(0));
        glDeleteSync(s.LastFrame);
    }
    // The wait above was for the frame before this one, so this fence is the only one left open.
    // The first frame finds no fence and does not wait.
    s.LastFrame = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    ++s.Frames;
}

void CReferenceSprites::Close()
{
    if (!m_State)
        return;
    State& s = *m_State;
    // Deleting OpenGL objects needs their context current. Names still zero after an early failure
    // are ignored by the delete calls, so a half-built state can be closed as well.
    if (s.Context != nullptr)
    {
        SDL_GL_MakeCurrent(s.Window, s.Context);
        glDeleteBuffers(1, &s.Buffer);
        glDeleteVertexArrays(1, &s.VertexArray);
        glDeleteTextures(1, &s.Texture);
        glDeleteProgram(s.Program);
        if (s.LastFrame != nullptr)
            glDeleteSync(s.LastFrame);
        SDL_GL_MakeCurrent(s.Window, nullptr);
        SDL_GL_DeleteContext(s.Context);
    }
    if (s.Window != nullptr)
        SDL_DestroyWindow(s.Window);
    m_State.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace platform::d3d9
