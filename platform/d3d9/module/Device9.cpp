// The Direct3D 9 device over OpenGL.
#include "platform/d3d9/module/Device9.h"

#include "platform/d3d9/DeviceLoss.h"
#include "platform/d3d9/GLShader.h"
#include "platform/win32/WindowHandle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace platform::d3d9 {

namespace {

// Pre-transformed vertices: x and y are pixels of the target with Direct3D's pixel centres on
// whole numbers, so half a pixel is added before the mapping to OpenGL's centres. u_Target maps
// pixels to clip space with row 0 at framebuffer row 0: render targets and the back buffer keep
// their rows top to bottom, as Direct3D keeps them.
const char* const VertexShaderText = R"(#version 330 core
layout(location = 0) in vec4 a_Position;
layout(location = 1) in vec4 a_Diffuse;
layout(location = 2) in vec2 a_TexCoord;
uniform vec4 u_Target;
out vec4 v_Diffuse;
out vec2 v_TexCoord;
void main()
{
    float w = a_Position.w > 0.0 ? 1.0 / a_Position.w : 1.0;
    vec2 xy = (a_Position.xy + 0.5) * u_Target.xy + u_Target.zw;
    gl_Position = vec4(xy * w, (a_Position.z * 2.0 - 1.0) * w, w);
    v_Diffuse = a_Diffuse;
    v_TexCoord = a_TexCoord;
}
)";

// Texture stage 0 of the fixed-function pipeline, written out for one set-up of its operations
// and arguments. Without a texture the texture term is opaque white, so untextured draws show the
// diffuse colour.
std::string StageArgument(DWORD _argument)
{
    // The mask strips modifier bits before the comparison. Any argument other than the texture
    // reads the diffuse colour, which is also what the current colour means at stage 0.
    return (_argument & D3DTA_SELECTMASK) == D3DTA_TEXTURE ? "texel" : "v_Diffuse";
}

// Returns a GLSL expression over four channels; the caller picks rgb or alpha from it. Products
// and sums that can pass 1 are clamped: MODULATE4X of 0.5 and 0.75 is 1.5 and gives 1.0.
// Operations not listed fall back to the diffuse colour, and FixedKey must treat them alike.
std::string StageTerm(DWORD _operation, DWORD _argument1, DWORD _argument2)
{
    const std::string a1 = StageArgument(_argument1);
    const std::string a2 = StageArgument(_argument2);
    switch (_operation)
    {
    case D3DTOP_SELECTARG1: return a1;
    case D3DTOP_SELECTARG2: return a2;
    case D3DTOP_MODULATE: return a1 + " * " + a2;
    case D3DTOP_MODULATE2X: return "min(" + a1 + " * " + a2 + " * 2.0, 1.0)";
    case D3DTOP_MODULATE4X: return "min(" + a1 + " * " + a2 + " * 4.0, 1.0)";
    case D3DTOP_ADD: return "min(" + a1 + " + " + a2 + ", 1.0)";
    default: return "v_Diffuse";
    }
}

// With the default stage settings the colour is "texel * v_Diffuse" and the alpha is "texel", so
// the output takes rgb from the first and a from the second. Disabling the colour operation
// switches off the alpha operation too, and the diffuse colour passes through.
std::string FixedFragmentText(const DWORD* _stage, bool _has_texture)
{
    std::string color = "v_Diffuse";
    std::string alpha = "v_Diffuse";
    if (_stage[D3DTSS_COLOROP] != D3DTOP_DISABLE)
    {
        color = StageTerm(_stage[D3DTSS_COLOROP], _stage[D3DTSS_COLORARG1], _stage[D3DTSS_COLORARG2]);
        alpha = StageTerm(_stage[D3DTSS_ALPHAOP], _stage[D3DTSS_ALPHAARG1], _stage[D3DTSS_ALPHAARG2]);
    }
    std::string text = "#version 330 core\n"
                       "in vec4 v_Diffuse;\n"
                       "in vec2 v_TexCoord;\n"
                       "uniform sampler2D s0;\n"
                       "out vec4 o_Color;\n"
                       "void main()\n"
                       "{\n";
    // The texel is declared only when an expression names it, which keeps pure diffuse programs
    // free of a texture read.
    if (color.find("texel") != std::string::npos || alpha.find("texel") != std::string::npos)
        text += _has_texture ? "    vec4 texel = texture(s0, v_TexCoord);\n" : "    const vec4 texel = vec4(1.0);\n";
    // One expression for all four channels keeps the program simple enough for the rasteriser's
    // fast paths.
    if (color == alpha)
        text += "    o_Color = " + color + ";\n";
    else
        text += "    o_Color = vec4((" + color + ").rgb, (" + alpha + ").a);\n";
    return text + "}\n";
}

// The stage settings a fixed program depends on, packed; arguments only matter as texture or not.
uint32_t FixedKey(const DWORD* _stage, bool _has_texture)
{
    // Operations up to ADD (7) fit in three bits, below the argument flags. Larger ones all become
    // 0, as StageTerm gives them the same text.
    auto operation = [](DWORD _op) { return _op <= D3DTOP_ADD ? _op : 0u; };
    auto is_texture = [](DWORD _argument) { return (_argument & D3DTA_SELECTMASK) == D3DTA_TEXTURE ? 1u : 0u; };
    // A disabled stage yields one text whatever its arguments or texture, so one key serves them
    // all.
    if (_stage[D3DTSS_COLOROP] == D3DTOP_DISABLE)
        return D3DTOP_DISABLE;
    // The default stage with a texture gives 4 for MODULATE, 0x10 for a texture as first colour
    // argument, 0x200 for SELECTARG1, 0x1000 for a texture as first alpha argument and 0x10000 for
    // the bound texture: 0x11214. A setting that changes the text of FixedFragmentText needs its
    // own bits here, or a wrong program is taken from the cache.
    return operation(_stage[D3DTSS_COLOROP]) | is_texture(_stage[D3DTSS_COLORARG1]) << 4 |
           is_texture(_stage[D3DTSS_COLORARG2]) << 5 | operation(_stage[D3DTSS_ALPHAOP]) << 8 |
           is_texture(_stage[D3DTSS_ALPHAARG1]) << 12 | is_texture(_stage[D3DTSS_ALPHAARG2]) << 13 |
           (_has_texture ? 1u : 0u) << 16;
}

// Links a program and points its samplers at their texture units. It returns 0 on failure with the
// program deleted; the shaders stay the caller's. On success the new program is left in use, so
// callers must clear m_UsedProgram.
GLuint LinkProgram(GLuint _vertex, GLuint _fragment)
{
    const GLuint program = glCreateProgram();
    glAttachShader(program, _vertex);
    glAttachShader(program, _fragment);
    glLinkProgram(program);
    // Once detached, a fragment shader is really freed when the caller deletes it, and the shared
    // vertex shader does not gather attachments.
    glDetachShader(program, _vertex);
    glDetachShader(program, _fragment);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok)
    {
        glDeleteProgram(program);
        return 0;
    }
    // Shaders sample stage 0 as s0 and stage 1 as s1, as Direct3D numbers samplers.
    glUseProgram(program);
    // Sampler uniforms are stored in the program, so setting them once is enough. A program
    // without s0 or s1 gives location -1, which OpenGL ignores.
    glUniform1i(glGetUniformLocation(program, "s0"), 0);
    glUniform1i(glGetUniformLocation(program, "s1"), 1);
    return program;
}

// Factors not listed here blend as ONE.
GLenum BlendFactor(DWORD _blend)
{
    switch (_blend)
    {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
    }
}

// Modes not listed here wrap, which is also Direct3D's default.
GLint AddressMode(DWORD _address)
{
    switch (_address)
    {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
    }
}

// Vertices drawn for a primitive count.
UINT VertexCount(D3DPRIMITIVETYPE _type, UINT _primitives)
{
    switch (_type)
    {
    // Three primitives make 3 points, 6 vertices in a line list, 4 in a line strip, 9 in a
    // triangle list and 5 in a strip or fan. An unknown type gives 0; DrawPrimitiveUP refuses it
    // by its own range test.
    case D3DPT_POINTLIST: return _primitives;
    case D3DPT_LINELIST: return _primitives * 2;
    case D3DPT_LINESTRIP: return _primitives + 1;
    case D3DPT_TRIANGLELIST: return _primitives * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return _primitives + 2;
    default: return 0;
    }
}

GLenum PrimitiveMode(D3DPRIMITIVETYPE _type)
{
    switch (_type)
    {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

}  // namespace

// ---- pixel shaders ------------------------------------------------------------------------

CPixelShader9::CPixelShader9(std::shared_ptr<DeviceCore> _core, GLuint _program)
    : m_Core(std::move(_core))
    , m_Program(_program)
    , m_TargetUniform(glGetUniformLocation(_program, "u_Target"))
{
}

CPixelShader9::~CPixelShader9()
{
    // A last Release may come from any thread, but the name can only be deleted where the context
    // is current. Elsewhere it is queued for DeleteDeadObjects while the device lives; after that
    // the context has taken it along. The lock keeps Alive and the queue in step with the device's
    // destructor.
    std::lock_guard<std::recursive_mutex> lock(m_Core->Lock);
    if (m_Core->OnRenderThread())
        glDeleteProgram(m_Program);
    else if (m_Core->Alive)
        m_Core->DeadPrograms.push_back(m_Program);
}

ULONG CPixelShader9::AddRef()
{
    return ++m_References;
}

ULONG CPixelShader9::Release()
{
    const ULONG left = --m_References;
    if (left == 0)
        delete this;
    return left;
}

// ---- the device ---------------------------------------------------------------------------

HRESULT CDevice9::Create(HWND _window, D3DPRESENT_PARAMETERS* _parameters, IDirect3DDevice9** _device)
{
    // The out pointer is cleared before the other checks, so a failed call leaves null there and
    // not an old value.
    if (!_device || !_parameters)
        return D3DERR_INVALIDCALL;
    *_device = nullptr;
    if (!_window || !_window->SdlWindow)
        return D3DERR_INVALIDCALL;
    // Both the built-in shaders and the fixed programs are written for GLSL 3.30 core, so the
    // context must offer at least that.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GLContext context = SDL_GL_CreateContext(_window->SdlWindow);
    if (!context)
        return D3DERR_NOTAVAILABLE;
    CDevice9* device = new CDevice9(_window->SdlWindow, context);  // deleted by its last Release
    if (!device->SetUpObjects())
    {
        device->Release();
        return D3DERR_NOTAVAILABLE;
    }
    // This must follow SetUpObjects: choosing where the back buffer lives depends on
    // m_ClipControl, which is looked up there.
    const HRESULT result = device->ApplyPresentParameters(*_parameters);
    if (FAILED(result))
    {
        device->Release();
        return result;
    }
    *_device = device;
    return D3D_OK;
}

// The calling thread becomes the render thread, and methods that draw or change the target refuse
// to run on another one. The core is shared with the resources, so it outlives the device for as
// long as one of them is held.
CDevice9::CDevice9(SDL_Window* _window, SDL_GLContext _context)
    : m_Window(_window)
    , m_Context(_context)
    , m_Core(std::make_shared<DeviceCore>())
{
    m_Core->RenderThread = std::this_thread::get_id();
    // One slot for each texture stage and one more for the render target.
    m_Core->Bound.assign(StageCount + 1, nullptr);
    SDL_GL_MakeCurrent(m_Window, m_Context);
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(m_Window, &width, &height);
    const char* driver = SDL_GetCurrentVideoDriver();
    // SDL's offscreen driver draws to a buffer that does not follow the window's size. The first
    // size is kept so that WindowHasBackBufferSize can tell when the two have parted.
    m_FramebufferKeepsFirstSize = driver && std::strcmp(driver, "offscreen") == 0;
    m_FirstWidth = width;
    m_FirstHeight = height;
    m_BackBuffer = new CSurface9(m_Core, UINT(width), UINT(height));   // released in the destructor
    SetDefaultStates();
}

// The context is made current first because the deletions below need it, and it is deleted last.
// The program, shader, buffer and vertex array names not deleted here go with the context.
CDevice9::~CDevice9()
{
    SDL_GL_MakeCurrent(m_Window, m_Context);
    // Released before the queue is emptied, so a program name queued by this very call is still
    // deleted below.
    if (m_PixelShader)
        m_PixelShader->Release();
    {
        std::lock_guard<std::recursive_mutex> lock(m_Core->Lock);
        DeleteDeadObjects();
        // Set under the lock, after the queue is emptied: a resource released later on another
        // thread sees the flag and adds nothing to a queue that nobody will read.
        m_Core->Alive = false;                  // resources still alive drop their names with the context
        std::fill(m_Core->Bound.begin(), m_Core->Bound.end(), nullptr);
    }
    if (m_Cursor)
    {
        // The default cursor is put back first, so the one being freed is not in use.
        SDL_SetCursor(SDL_GetDefaultCursor());
        SDL_FreeCursor(m_Cursor);
    }
    m_Core->HasBackBuffer = false;
    if (m_FrameFence)
        glDeleteSync(m_FrameFence);
    glDeleteFramebuffers(1, &m_BackFramebuffer);
    glDeleteRenderbuffers(1, &m_BackColor);
    // This drops the device's own reference only; a caller of GetBackBuffer may still hold the
    // surface.
    m_BackBuffer->Release();
    SDL_GL_MakeCurrent(m_Window, nullptr);
    SDL_GL_DeleteContext(m_Context);
}

bool CDevice9::SetUpObjects()
{
    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // glClipControl is core from OpenGL 4.5 and an extension before that. It is optional: when it
    // cannot be had, the back buffer stays in a framebuffer of its own and Present flips it while
    // copying.
    bool clip_control = major > 4 || (major == 4 && minor >= 5);
    GLint extensions = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    for (GLint i = 0; i < extensions && !clip_control; ++i)
        clip_control = std::strcmp(reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i))),
                                   "GL_ARB_clip_control") == 0;
    if (clip_control)
        m_ClipControl = reinterpret_cast<PFNGLCLIPCONTROLPROC>(SDL_GL_GetProcAddress("glClipControl"));
    // Compiled once and linked into each fixed program and each pixel shader, so it must exist
    // before the FixedProgram calls below.
    m_VertexShader = CompileShader(GL_VERTEX_SHADER, VertexShaderText);
    if (!m_VertexShader)
        return false;
    // The default stage set-up, textured or not, is made now, so a context that cannot run it
    // fails here rather than at the first draw.
    if (!FixedProgram(true) || !FixedProgram(false))
        return false;
    glGenVertexArrays(1, &m_VertexArray);
    glGenBuffers(1, &m_VertexBuffer);
    // A core context draws only with a vertex array bound. This one and the buffer stay bound, and
    // ApplyVertexFormat writes its attributes into them.
    glBindVertexArray(m_VertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, m_VertexBuffer);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // Errors from any call above are still pending here, so one test covers the whole set-up.
    return glGetError() == GL_NO_ERROR;
}

ULONG CDevice9::AddRef()
{
    return ++m_References;
}

ULONG CDevice9::Release()
{
    const ULONG left = --m_References;
    if (left == 0)
        delete this;
    return left;
}

// Puts all recorded states back to their starting values; the constructor and Reset use it, so the
// program has to set its own states again after a reset. Nothing is sent to OpenGL here: blending,
// sampler and stage settings are compared and applied at the next draw.
void CDevice9::SetDefaultStates()
{
    std::fill(std::begin(m_RenderStates), std::end(m_RenderStates), 0);
    m_RenderStates[D3DRS_ZENABLE] = 1;
    m_RenderStates[D3DRS_ZWRITEENABLE] = 1;
    m_RenderStates[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    m_RenderStates[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    m_RenderStates[D3DRS_CULLMODE] = D3DCULL_CCW;
    m_RenderStates[D3DRS_CLIPPING] = 1;
    m_RenderStates[D3DRS_LIGHTING] = 1;
    for (DWORD stage = 0; stage < StageCount; ++stage)
    {
        DWORD* states = m_StageStates[stage];
        // These 33 and 14 entries are the same limits that SetTextureStageState and
        // SetSamplerState check; the three places must agree.
        std::fill(states, states + 33, 0);
        // Only stage 0 starts enabled: texture times diffuse for the colour, texture alone for the
        // alpha.
        states[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        states[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        states[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        states[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        states[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        states[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        states[D3DTSS_TEXCOORDINDEX] = stage;
        DWORD* samplers = m_SamplerStates[stage];
        std::fill(samplers, samplers + 14, 0);
        samplers[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        samplers[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        samplers[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        samplers[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        samplers[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    }
    // With no vertex format set, DrawPrimitiveUP fails until SetFVF names one with pre-transformed
    // positions.
    m_FVF = 0;
}

// Brings window, swap interval and back buffer in line with the parameters, for Create and Reset.
// The order matters: the window mode comes first since it can change the drawable size, then the
// back buffer gets its size, and only then is its place chosen, by comparing the two. A failure
// returns at once and leaves earlier steps done.
HRESULT CDevice9::ApplyPresentParameters(const D3DPRESENT_PARAMETERS& _parameters)
{
    if (_parameters.BackBufferFormat != D3DFMT_X8R8G8B8 && _parameters.BackBufferFormat != D3DFMT_A8R8G8B8 &&
        _parameters.BackBufferFormat != D3DFMT_UNKNOWN)
        return D3DERR_INVALIDCALL;
    if (!_parameters.Windowed)
    {
        // Full screen needs an explicit size, as there is no window size to fall back on.
        if (!_parameters.BackBufferWidth || !_parameters.BackBufferHeight)
            return D3DERR_INVALIDCALL;
        SDL_DisplayMode mode{};
        mode.format = SDL_PIXELFORMAT_RGB888;
        mode.w = int(_parameters.BackBufferWidth);
        mode.h = int(_parameters.BackBufferHeight);
        mode.refresh_rate = int(_parameters.FullScreen_RefreshRateInHz);
        if (SDL_SetWindowDisplayMode(m_Window, &mode) != 0 ||
            SDL_SetWindowFullscreen(m_Window, SDL_WINDOW_FULLSCREEN) != 0)
            return D3DERR_NOTAVAILABLE;
    }
    else if (SDL_GetWindowFlags(m_Window) & SDL_WINDOW_FULLSCREEN)
    {
        SDL_SetWindowFullscreen(m_Window, 0);
    }
    // Made current again after the window's mode may have changed, before any OpenGL call below.
    SDL_GL_MakeCurrent(m_Window, m_Context);
    // Pacing is the program's own job: an immediate interval never waits for the display.
    SDL_GL_SetSwapInterval(_parameters.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    UINT width = _parameters.BackBufferWidth;
    UINT height = _parameters.BackBufferHeight;
    if (_parameters.Windowed && (!width || !height))
    {
        int drawable_width = 0;
        int drawable_height = 0;
        SDL_GL_GetDrawableSize(m_Window, &drawable_width, &drawable_height);
        // Each side is filled in by itself: asking for 0 by 600 in an 800 by 500 window gives 800
        // by 600. The minimum of 1 keeps the storage valid for a window without area.
        width = width ? width : UINT(std::max(drawable_width, 1));
        height = height ? height : UINT(std::max(drawable_height, 1));
    }
    m_BackBuffer->SetSize(width, height);
    if (!MakeBackFramebuffer())
        return D3DERR_NOTAVAILABLE;
    // A new back buffer is also the target again, as Direct3D does after a reset.
    m_TargetIsBackBuffer = true;
    BindTarget();
    return D3D_OK;
}

// On a driver whose framebuffer keeps its first size, any move away from that size counts as a
// mismatch. A window started at 640 by 480 and resized to 800 by 600 fails here even for an 800 by
// 600 back buffer, since its real framebuffer is still the old one.
bool CDevice9::WindowHasBackBufferSize() const
{
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(m_Window, &width, &height);
    if (m_FramebufferKeepsFirstSize && (width != m_FirstWidth || height != m_FirstHeight))
        return false;
    return UINT(width) == m_BackBuffer->Width() && UINT(height) == m_BackBuffer->Height();
}

// Tells whether drawing can go straight into the window, which saves Present a copy. Clip control
// is required because rows are drawn top first while a window keeps its bottom row first. The test
// leaves framebuffer 0 bound, so the target has to be bound again afterwards.
bool CDevice9::WindowHoldsBackBuffer() const
{
    if (!m_ClipControl || !WindowHasBackBufferSize())
        return false;
    // Eight bits a colour and no alpha, as X8R8G8B8 keeps them; one sample a pixel.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLint bits[4] = {};
    const GLenum sizes[4] = {GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE,
                             GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE};
    for (int i = 0; i < 4; ++i)
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK_LEFT, sizes[i], &bits[i]);
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    // An error still pending from an earlier call also gives false, which only costs the copy in
    // Present.
    return glGetError() == GL_NO_ERROR && bits[0] == 8 && bits[1] == 8 && bits[2] == 8 && bits[3] == 0 &&
           samples == 0;
}

// Switches which end of the framebuffer clip y = -1 falls on. The origin is remembered to avoid
// needless driver calls, so m_ClipControl must not be called anywhere else. The depth range stays
// -1 to 1, which the vertex shader maps z to.
void CDevice9::SetClipOrigin(GLenum _origin)
{
    if (_origin == m_ClipOrigin || !m_ClipControl)
        return;
    m_ClipControl(_origin, GL_NEGATIVE_ONE_TO_ONE);
    m_ClipOrigin = _origin;
}

// Chooses the back buffer's home: the window itself, or a renderbuffer of its own. The back
// buffer's size must be set before. Both outcomes leave other framebuffers bound, so each caller
// follows with BindTarget.
bool CDevice9::MakeBackFramebuffer()
{
    if (WindowHoldsBackBuffer())
    {
        m_Core->BackFramebuffer = 0;
        m_Core->BackInWindow = true;
        m_Core->HasBackBuffer = true;
        return true;
    }
    m_Core->BackInWindow = false;
    // The names are made once and kept; only the storage below is made anew when the size changes.
    if (!m_BackFramebuffer)
        glGenFramebuffers(1, &m_BackFramebuffer);
    if (!m_BackColor)
        glGenRenderbuffers(1, &m_BackColor);
    glBindRenderbuffer(GL_RENDERBUFFER, m_BackColor);
    // No alpha channel, as in the window case, so destination alpha reads as one in both homes and
    // blending does not depend on the choice.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, GLsizei(m_BackBuffer->Width()), GLsizei(m_BackBuffer->Height()));
    glBindFramebuffer(GL_FRAMEBUFFER, m_BackFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_BackColor);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    m_Core->BackFramebuffer = m_BackFramebuffer;
    m_Core->HasBackBuffer = complete;
    return complete;
}

// A question that changes the state: the first test after a loss reports it and moves on, so the
// second can offer the reset. Once that stage is reached, the answer stays the same until a Reset
// succeeds.
HRESULT CDevice9::TestCooperativeLevel()
{
    switch (GetDeviceLossState())
    {
    case DeviceLossLost:
        SetDeviceLossState(DeviceLossNotReset);
        return D3DERR_DEVICELOST;
    case DeviceLossNotReset:
        return D3DERR_DEVICENOTRESET;
    default:
        return D3D_OK;
    }
}

// Everything that can refuse the reset is checked before anything is changed, so a refused call
// leaves bindings and states as they were. While the loss has not yet been reported by
// TestCooperativeLevel, the answer is still that the device is lost.
HRESULT CDevice9::Reset(D3DPRESENT_PARAMETERS* _parameters)
{
    if (!_parameters || !m_Core->OnRenderThread())
        return D3DERR_INVALIDCALL;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Core->Lock);
        // Render targets live in device memory, which a reset discards: they must be gone first.
        if (m_Core->DefaultPoolCount > 0)
            return D3DERR_INVALIDCALL;
        if (GetDeviceLossState() == DeviceLossLost)
            return D3DERR_DEVICELOST;
        // Bindings are dropped before the new back buffer is set up, so nothing from before the
        // reset is drawn with.
        std::fill(m_Core->Bound.begin(), m_Core->Bound.end(), nullptr);
        DeleteDeadObjects();
    }
    if (m_PixelShader)
    {
        m_PixelShader->Release();
        m_PixelShader = nullptr;
    }
    SetDefaultStates();
    // A scene left open when the device was lost must not block the next BeginScene.
    m_InScene = false;
    const HRESULT result = ApplyPresentParameters(*_parameters);
    // Only success ends the loss; after a failure the program can call Reset again.
    if (SUCCEEDED(result))
        SetDeviceLossState(DeviceLossNone);
    return result;
}

// Shows the back buffer, then waits for the frame before this one, so one frame can be drawn while
// the next is prepared. It is refused inside a scene, and during a loss nothing is shown.
HRESULT CDevice9::Present(const RECT*, const RECT*, HWND, const RGNDATA*)
{
    if (!m_Core->OnRenderThread() || m_InScene)
        return D3DERR_INVALIDCALL;
    if (GetDeviceLossState() != DeviceLossNone)
        return D3DERR_DEVICELOST;
    int drawable_width = 0;
    int drawable_height = 0;
    SDL_GL_GetDrawableSize(m_Window, &drawable_width, &drawable_height);
    const GLint width = GLint(m_BackBuffer->Width());
    const GLint height = GLint(m_BackBuffer->Height());
    // A back buffer that lives in the window is shown by the swap alone.
    if (!m_Core->BackInWindow)
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_BackFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // A blit is cut by the scissor rectangle, so the test must be off.
        glDisable(GL_SCISSOR_TEST);
        // Window rows run bottom to top; a window of another size shows the back buffer stretched.
        glBlitFramebuffer(0, 0, width, height, 0, drawable_height, drawable_width, 0, GL_COLOR_BUFFER_BIT,
                          (drawable_width == width && drawable_height == height) ? GL_NEAREST : GL_LINEAR);
    }
    SDL_GL_SwapWindow(m_Window);
    // The fence waited for belongs to the previous Present; this frame's fence replaces it below.
    // The first Present has none and goes straight on.
    if (m_FrameFence)
    {
        glClientWaitSync(m_FrameFence, GL_SYNC_FLUSH_COMMANDS_BIT, std::numeric_limits<GLuint64>::max());
        glDeleteSync(m_FrameFence);
    }
    m_FrameFence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // Sends the fence and the frame's commands off now, since the swap does not submit them on
    // every driver.
    glFlush();
    std::lock_guard<std::recursive_mutex> lock(m_Core->Lock);
    DeleteDeadObjects();
    // The copy above changed the framebuffer bindings, and deleting a bound framebuffer resets its
    // binding, so the target is bound last.
    BindTarget();
    return D3D_OK;
}

HRESULT CDevice9::GetBackBuffer(UINT _swap_chain, UINT _index, D3DBACKBUFFER_TYPE _type,
                                IDirect3DSurface9** _surface)
{
    if (!_surface)
        return D3DERR_INVALIDCALL;
    *_surface = nullptr;
    if (_swap_chain != 0 || _index != 0 || _type != D3DBACKBUFFER_TYPE_MONO)
        return D3DERR_INVALIDCALL;
    // The caller gets a reference of its own and must release it.
    m_BackBuffer->AddRef();
    *_surface = m_BackBuffer;
    return D3D_OK;
}

HRESULT CDevice9::CreateTexture(UINT _width, UINT _height, UINT _levels, DWORD _usage, D3DFORMAT _format,
                                D3DPOOL _pool, IDirect3DTexture9** _texture, HANDLE*)
{
    constexpr UINT MaxTextureSize = 8192;
    if (!_texture)
        return D3DERR_INVALIDCALL;
    *_texture = nullptr;
    const bool render_target = (_usage & D3DUSAGE_RENDERTARGET) != 0;
    if (!_width || !_height || _width > MaxTextureSize || _height > MaxTextureSize)
        return D3DERR_INVALIDCALL;
    if (_format != D3DFMT_A8R8G8B8 && _format != D3DFMT_X8R8G8B8)
        return D3DERR_INVALIDCALL;
    // Render targets must be in the default pool, as managed textures keep a copy in main memory
    // that drawing would not update.
    if ((_pool != D3DPOOL_DEFAULT && _pool != D3DPOOL_MANAGED) || (render_target && _pool != D3DPOOL_DEFAULT))
        return D3DERR_INVALIDCALL;
    // Counts the full mip chain by halving the longer side: 256 by 64 runs through 256, 128, 64
    // and so on down to 1, which is 9 levels. Zero or too many requested levels give the full
    // chain; a render target has one.
    UINT chain = 1;
    for (UINT size = std::max(_width, _height); size > 1; size /= 2)
        ++chain;
    UINT levels = (_levels == 0 || _levels > chain) ? chain : _levels;
    if (render_target)
        levels = 1;
    try
    {
        *_texture = new CTexture9(m_Core, _width, _height, levels, render_target);   // deleted by its last Release
    }
    catch (const std::bad_alloc&)
    {
        // The exception leaves before the assignment, so the caller's pointer is still the null
        // set above.
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

// Binds framebuffer, clip origin and viewport together for the current target. It is called after
// anything that may have changed one of them. Callers may already hold the lock, which is
// recursive for such nesting.
void CDevice9::BindTarget()
{
    std::lock_guard<std::recursive_mutex> lock(m_Core->Lock);
    CTexture9* texture = m_Core->Bound[BoundTarget];
    // When the target's slot is empty, drawing goes to the back buffer instead of following a null
    // pointer.
    if (m_TargetIsBackBuffer || !texture)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_Core->BackFramebuffer);
        // In the window row 0 must be the top row, so the origin is the upper left. A framebuffer
        // of its own stores row 0 first, and Present turns it over.
        SetClipOrigin(m_Core->BackInWindow ? GL_UPPER_LEFT : GL_LOWER_LEFT);
        glViewport(0, 0, GLsizei(m_BackBuffer->Width()), GLsizei(m_BackBuffer->Height()));
        return;
    }
    SetClipOrigin(GL_LOWER_LEFT);
    glBindFramebuffer(GL_FRAMEBUFFER, texture->Framebuffer());
    glViewport(0, 0, GLsizei(texture->Level(0)->Width()), GLsizei(texture->Level(0)->Height()));
}

// Accepts the back buffer or level 0 of a render-target texture; a refused surface leaves the old
// target in place. The surface must be one of this module's, since it is cast without a test. The
// slot holds a plain pointer, with no reference taken here.
HRESULT CDevice9::SetRenderTarget(DWORD _index, IDirect3DSurface9* _surface)
{
    if (_index != 0 || !_surface || !m_Core->OnRenderThread())
        return D3DERR_INVALIDCALL;
    CSurface9* surface = static_cast<CSurface9*>(_surface);
    std::lock_guard<std::recursive_mutex> lock(m_Core->Lock);
    if (surface->IsBackBuffer())
    {
        m_TargetIsBackBuffer = true;
        m_Core->Bound[BoundTarget] = nullptr;
    }
    else
    {
        if (!surface->Texture()->IsRenderTarget() || surface->Level() != 0)
            return D3DERR_INVALIDCALL;
        m_TargetIsBackBuffer = false;
        m_Core->Bound[BoundTarget] = surface->Texture();
    }
    BindTarget();
    return D3D_OK;
}

// Returns the same surface that BindTarget would draw to, including the fall back to the back
// buffer, with a reference added for the caller.
HRESULT CDevice9::GetRenderTarget(DWORD _index, IDirect3DSurface9** _surface)
{
    if (!_surface)
        return D3DERR_INVALIDCALL;
    *_surface = nullptr;
    if (_index != 0)
        return D3DERR_NOTFOUND;
    std::lock_guard<std::recursive_mutex> lock(m_Core->Lock);
    CTexture9* texture = m_Core->Bound[BoundTarget];
    IDirect3DSurface9* surface = (m_TargetIsBackBuffer || !texture) ? static_cast<IDirect3DSurface9*>(m_BackBuffer)
                                                                     : texture->Level(0);
    surface->AddRef();
    *_surface = surface;
    return D3D_OK;
}

HRESULT CDevice9::BeginScene()
{
    if (m_InScene || !m_Core->OnRenderThread())
        return D3DERR_INVALIDCALL;
    m_InScene = true;
    std::lock_guard<std::recursive_mutex> lock(m_Core->Lock);
    DeleteDeadObjects();
    // A window that changed its size no longer holds the back buffer: it moves to its own
    // framebuffer, from the frame that begins, and Present stretches it.
    if (m_Core->BackInWindow && !WindowHasBackBufferSize())
    {
        // The move goes one way: once out of the window, the back buffer returns there only when
        // Reset applies new parameters, even if the window gets its old size back.
        MakeBackFramebuffer();
        BindTarget();
    }
    return D3D_OK;
}

HRESULT CDevice9::EndScene()
{
    if (!m_InScene)
        return D3DERR_INVALIDCALL;
    // No flush here: on a software rasteriser a flush waits until the frame is drawn, so the next
    // frame could not overlap it. Swapping a window and reading pixels submit the work.
    m_InScene = false;
    return D3D_OK;
}

HRESULT CDevice9::Clear(DWORD _count, const void* _rects, DWORD _flags, DWORD _color, float, DWORD)
{
    if (!m_Core->OnRenderThread() || _count != 0 || _rects)
        return D3DERR_INVALIDCALL;              // only whole targets are cleared here
    // Depth and stencil alone are accepted without effect, as the targets here carry only colour.
    if (!(_flags & D3DCLEAR_TARGET))
        return D3D_OK;
    std::lock_guard<std::recursive_mutex> lock(m_Core->Lock);
    BindTarget();
    // Both the scissor and the colour mask would limit a clear, so they are opened to cover the
    // whole target.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The word is 0xAARRGGBB: 0x80FF4000 gives red 1.0, green about 0.25, blue 0 and alpha about
    // 0.5.
    glClearColor(float((_color >> 16) & 0xFF) / 255.0f, float((_color >> 8) & 0xFF) / 255.0f,
                 float(_color & 0xFF) / 255.0f, float(_color >> 24) / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!m_TargetIsBackBuffer && m_Core->Bound[BoundTarget])
        m_Core->Bound[BoundTarget]->MarkDrawn();
    return D3D_OK;
}

// Copies a part of the back buffer into a render-target texture without scaling. The target is
// bound again at the end because the copy needs its own read and draw framebuffers.
HRESULT CDevice9::StretchRect(IDirect3DSurface9* _source, const RECT* _source_rect, IDirect3DSurface9* _target,
                              const RECT* _target_rect, D3DTEXTUREFILTERTYPE)
{
    if (!m_Core->OnRenderThread() || !_source || !_target || !_source_rect || !_target_rect)
        return D3DERR_INVALIDCALL;
    CSurface9* source = static_cast<CSurface9*>(_source);
    CSurface9* target = static_cast<CSurface9*>(_target);
    const RECT& from = *_source_rect;
    const RECT& to = *_target_rect;
    // The source must be the back buffer and the target level 0 of a render-target texture. Both
    // rectangles must have the same size and lie inside their surfaces; an empty source is
    // refused, and through the equal sizes an empty target too.
    if (!source->IsBackBuffer() || target->IsBackBuffer() || !target->Texture()->IsRenderTarget() ||
        target->Level() != 0 || from.right - from.left != to.right - to.left ||
        from.bottom - from.top != to.bottom - to.top || from.left < 0 || from.top < 0 || from.left >= from.right ||
        from.top >= from.bottom || LONG(m_BackBuffer->Width()) < from.right ||
        LONG(m_BackBuffer->Height()) < from.bottom || to.left < 0 || to.top < 0 ||
        LONG(target->Width()) < to.right || LONG(target->Height()) < to.bottom)
        return D3DERR_INVALIDCALL;
    std::lock_guard<std::recursive_mutex> lock(m_Core->Lock);
    // Both keep their rows top to bottom, as they are drawn: no flip.
    const GLuint target_framebuffer = target->Texture()->Framebuffer();  // made on first use, bound then
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_Core->BackFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target_framebuffer);
    glDisable(GL_SCISSOR_TEST);
    // The window's rows run bottom to top: read upside down from there.
    const LONG height = LONG(m_BackBuffer->Height());
    // With a height of 480, rows 100 to 200 are read from 380 to 280 in the window. The swapped
    // order makes the blit turn them over, so the texture still gets row 100 first.
    const LONG top = m_Core->BackInWindow ? height - from.top : from.top;
    const LONG bottom = m_Core->BackInWindow ? height - from.bottom : from.bottom;
    glBlitFramebuffer(from.left, top, from.right, bottom, to.left, to.top, to.right, to.bottom, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    target->Texture()->MarkDrawn();
    BindTarget();
    return D3D_OK;
}

HRESULT CDevice9::SetRenderState(D3DRENDERSTATETYPE _state, DWORD _value)
{
    if (DWORD(_state) >= 256)
        return D3DERR_INVALIDCALL;
    // Kept for later: ApplyBlend reads the blend states at the next draw, and other states are
    // stored without being applied there.
    m_RenderStates[_state] = _value;
    return D3D_OK;
}

HRESULT CDevice9::SetTexture(DWORD _stage, IDirect3DTexture9* _texture)
{
    if (_stage >= StageCount)
        return D3DERR_INVALIDCALL;
    std::lock_guard<std::recursive_mutex> lock(m_Core->Lock);
    // Null empties the stage. The pointer is stored as it is, without a reference taken here, and
    // the texture is bound to OpenGL only when something is drawn.
    m_Core->Bound[_stage] = static_cast<CTexture9*>(_texture);
    return D3D_OK;
}

HRESULT CDevice9::SetTextureStageState(DWORD _stage, D3DTEXTURESTAGESTATETYPE _type, DWORD _value)
{
    if (_stage >= StageCount || DWORD(_type) >= 33)
        return D3DERR_INVALIDCALL;
    // The fixed programs are built from stage 0 alone; values for later stages are only stored.
    m_StageStates[_stage][_type] = _value;
    return D3D_OK;
}

HRESULT CDevice9::SetSamplerState(DWORD _sampler, D3DSAMPLERSTATETYPE _type, DWORD _value)
{
    if (_sampler >= StageCount || DWORD(_type) >= 14)
        return D3DERR_INVALIDCALL;
    m_SamplerStates[_sampler][_type] = _value;
    return D3D_OK;
}

// Direct3D keeps sampler states per stage, OpenGL per texture object, so each texture remembers
// what was last applied to it and only differences are sent. The texture must be bound to the
// active unit beforehand, which the caller does through Realize.
void CDevice9::ApplySampler(CTexture9& _texture, DWORD _stage)
{
    const DWORD* states = m_SamplerStates[_stage];
    DWORD* applied = _texture.AppliedSampler;
    if (applied[D3DSAMP_ADDRESSU] != states[D3DSAMP_ADDRESSU])
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, AddressMode(states[D3DSAMP_ADDRESSU]));
    if (applied[D3DSAMP_ADDRESSV] != states[D3DSAMP_ADDRESSV])
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, AddressMode(states[D3DSAMP_ADDRESSV]));
    if (applied[D3DSAMP_MAGFILTER] != states[D3DSAMP_MAGFILTER])
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                        states[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    if (applied[D3DSAMP_MINFILTER] != states[D3DSAMP_MINFILTER] ||
        applied[D3DSAMP_MIPFILTER] != states[D3DSAMP_MIPFILTER])
    {
        const bool linear = states[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
        // The mip filter counts only when there is more than one level. A linear minify filter
        // with a point mip filter gives GL_LINEAR_MIPMAP_NEAREST, but plain GL_LINEAR on a
        // single-level texture. Filters above linear are treated as linear.
        const DWORD mip = _texture.GetLevelCount() > 1 ? states[D3DSAMP_MIPFILTER] : D3DTEXF_NONE;
        GLint filter = linear ? GL_LINEAR : GL_NEAREST;
        if (mip == D3DTEXF_POINT)
            filter = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        else if (mip >= D3DTEXF_LINEAR)
            filter = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    }
    // Recorded in Direct3D's values, since the comparisons above are made with those.
    for (DWORD state : {D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV, D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER, D3DSAMP_MIPFILTER})
        applied[state] = states[state];
}

// Finds or builds the program for stage 0's current settings. Each distinct key is compiled once
// and kept; a failure is not stored and is tried again on the next request. The pointer leads into
// m_FixedVariants, which a later call may extend, so it should be used at once and not kept.
CDevice9::FixedVariant* CDevice9::FixedProgram(bool _has_texture)
{
    const uint32_t key = FixedKey(m_StageStates[0], _has_texture);
    for (FixedVariant& variant : m_FixedVariants)
        if (variant.Key == key)
            return &variant;
    const std::string text = FixedFragmentText(m_StageStates[0], _has_texture);
    const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, text.c_str());
    if (!fragment)
        return nullptr;
    const GLuint program = LinkProgram(m_VertexShader, fragment);
    glDeleteShader(fragment);
    m_UsedProgram = 0;                          // linking left the new program in use
    if (!program)
        return nullptr;
    // NaN equals nothing, itself included, so the first comparison in UseFixedProgram fails and
    // the mapping is uploaded.
    const float unset = std::numeric_limits<float>::quiet_NaN();
    m_FixedVariants.push_back({key, program, glGetUniformLocation(program, "u_Target"), {unset, unset, unset, unset}});
    return &m_FixedVariants.back();
}

// The program must be in use before the uniform is set, as glUniform4fv writes to the current one.
// The mapping is remembered per variant because uniforms belong to their program: switching
// between two programs on one target uploads nothing new.
void CDevice9::UseFixedProgram(FixedVariant& _variant, const float* _target)
{
    if (m_UsedProgram != _variant.Program)
    {
        glUseProgram(_variant.Program);
        m_UsedProgram = _variant.Program;
    }
    if (!std::equal(_target, _target + 4, _variant.Target))
    {
        glUniform4fv(_variant.TargetUniform, 1, _target);
        std::copy(_target, _target + 4, _variant.Target);
    }
}

void CDevice9::ApplyBlend()
{
    const int enabled = m_RenderStates[D3DRS_ALPHABLENDENABLE] ? 1 : 0;
    if (enabled != m_BlendEnabled)
    {
        if (enabled)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        m_BlendEnabled = enabled;
    }
    // Factors changed while blending is off are not lost; they are compared again once it is on.
    if (!enabled)
        return;
    // The alpha channel blends with the same factors as the colour, as Direct3D does.
    const GLenum source = BlendFactor(m_RenderStates[D3DRS_SRCBLEND]);
    const GLenum dest = BlendFactor(m_RenderStates[D3DRS_DESTBLEND]);
    if (source != m_BlendSource || dest != m_BlendDest)
    {
        glBlendFunc(source, dest);
        m_BlendSource = source;
        m_BlendDest = dest;
    }
}

// Attribute pointers name offsets in the vertex buffer, so they outlive its storage.
void CDevice9::ApplyVertexFormat(UINT _stride)
{
    // The pointers depend on nothing but format and stride, so repeated draws of one kind skip all
    // calls below.
    if (m_FVF == m_AppliedFVF && _stride == m_AppliedStride)
        return;
    m_AppliedFVF = m_FVF;
    m_AppliedStride = _stride;
    const UINT diffuse_offset = 16;             // after x, y, z, rhw
    // Colours come before the texture coordinates, so their offset depends on which are present:
    // 16 with neither, 20 with diffuse only, 24 with diffuse and specular. Specular is stepped
    // over and not read.
    UINT texture_offset = diffuse_offset;
    if (m_FVF & D3DFVF_DIFFUSE)
        texture_offset += 4;
    if (m_FVF & D3DFVF_SPECULAR)
        texture_offset += 4;
    glEnableVertexAttribArray(0);
    // The pointer refers to the buffer bound at this moment, so m_VertexBuffer must be bound
    // before this method is called.
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, GLsizei(_stride), nullptr);
    if (m_FVF & D3DFVF_DIFFUSE)
    {
        glEnableVertexAttribArray(1);
        // Colours are 0xAARRGGBB words: bytes blue, green, red, alpha in memory.
        glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(_stride),
                              reinterpret_cast<const void*>(uintptr_t(diffuse_offset)));
    }
    else
    {
        glDisableVertexAttribArray(1);
        // A disabled array supplies this constant to each vertex. White leaves the texture
        // unchanged when the two are multiplied.
        glVertexAttrib4f(1, 1.0f, 1.0f, 1.0f, 1.0f);
    }
    if (m_FVF & D3DFVF_TEX1)
    {
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, GLsizei(_stride),
                              reinterpret_cast<const void*>(uintptr_t(texture_offset)));
    }
    else
    {
        glDisableVertexAttribArray(2);
        glVertexAttrib2f(2, 0.0f, 0.0f);
    }
}

// Checks the call, rewrites lines, then brings OpenGL up to date in steps: target, blending,
// textures, program, vertices. States recorded by the setters take effect here. Only
// pre-transformed vertices are accepted.
HRESULT CDevice9::DrawPrimitiveUP(D3DPRIMITIVETYPE _type, UINT _primitive_count, const void* _data, UINT _stride)
{
    if (!m_Core->OnRenderThread() || !_data || (m_FVF & D3DFVF_XYZRHW) == 0)
        return D3DERR_INVALIDCALL;
    const UINT vertices = VertexCount(_type, _primitive_count);
    if (_type < D3DPT_POINTLIST || _type > D3DPT_TRIANGLEFAN)
        return D3DERR_INVALIDCALL;
    // The smallest vertex the format can have: with diffuse, specular and texture coordinates 16 +
    // 4 + 4 + 8 = 32 bytes. A larger stride is fine and its extra bytes are skipped.
    UINT size = 16;                              // x, y, z, rhw
    if (m_FVF & D3DFVF_DIFFUSE)
        size += 4;
    if (m_FVF & D3DFVF_SPECULAR)
        size += 4;
    if (m_FVF & D3DFVF_TEX1)
        size += 8;
    if (_stride < size)
        return D3DERR_INVALIDCALL;
    if (vertices == 0)
        return D3D_OK;

    // OpenGL lights the pixels whose centres a line passes after its start, up to its end; a
    // line drawn with Direct3D's rule lights those whose diamond it leaves, from the start's
    // pixel on. Half a pixel back along the major axis turns one into the other. Strips become
    // separate segments, as each may run along another axis.
    std::vector<uint8_t> segments;
    if (_type == D3DPT_LINELIST || _type == D3DPT_LINESTRIP)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(_data);
        // A strip of 3 lines has 4 vertices and becomes 3 segments with 6 vertices, the inner ones
        // copied twice.
        const UINT count = _type == D3DPT_LINELIST ? _primitive_count : vertices - 1;
        segments.resize(size_t(count) * 2 * _stride);
        for (UINT i = 0; i < count; ++i)
        {
            const UINT first = _type == D3DPT_LINELIST ? 2 * i : i;
            uint8_t* out = &segments[size_t(i) * 2 * _stride];
            // The two ends lie next to each other in lists and strips alike, so one copy takes
            // both.
            std::memcpy(out, bytes + size_t(first) * _stride, 2 * size_t(_stride));
            // Floats are copied out and back because the caller's stride need not keep them
            // aligned.
            float a[2], b[2];
            std::memcpy(a, out, sizeof(a));
            std::memcpy(b, out + _stride, sizeof(b));
            // A line from (10, 5) to (20, 5) runs along x and becomes 9.5 to 19.5. The shader's
            // half pixel makes that 10 to 20, which passes the centres 10.5 to 19.5 and lights
            // pixels 10 to 19. Exact diagonals count as running along x.
            const int axis = std::fabs(b[0] - a[0]) >= std::fabs(b[1] - a[1]) ? 0 : 1;
            a[axis] -= 0.5f;
            b[axis] -= 0.5f;
            std::memcpy(out, a, sizeof(a));
            std::memcpy(out + _stride, b, sizeof(b));
        }
        // From here on the data points into segments, which must therefore live until glBufferData
        // has copied it.
        _data = segments.data();
        _type = D3DPT_LINELIST;
        _primitive_count = count;
    }
    // Counted again, as a line strip has become a list with more vertices.
    const UINT drawn = VertexCount(_type, _primitive_count);

    std::lock_guard<std::recursive_mutex> lock(m_Core->Lock);
    // Old names are deleted before the target is bound, since deleting a bound framebuffer would
    // undo the binding.
    DeleteDeadObjects();
    BindTarget();
    CTexture9* target = m_TargetIsBackBuffer ? nullptr : m_Core->Bound[BoundTarget];
    float target_width = float(m_BackBuffer->Width());
    float target_height = float(m_BackBuffer->Height());
    if (target)
    {
        target_width = float(target->Level(0)->Width());
        target_height = float(target->Level(0)->Height());
    }

    ApplyBlend();

    for (DWORD stage = 0; stage < StageCount; ++stage)
    {
        glActiveTexture(GL_TEXTURE0 + stage);
        CTexture9* texture = m_Core->Bound[stage];
        // A texture that is the current target is not sampled, as reading what is being drawn is
        // undefined in OpenGL. Its stage is emptied and counts as untextured below.
        if (texture && texture != target)
        {
            texture->Realize();
            ApplySampler(*texture, stage);
        }
        else
        {
            glBindTexture(GL_TEXTURE_2D, 0);
        }
    }
    glActiveTexture(GL_TEXTURE0);
    const bool has_texture = m_Core->Bound[0] && m_Core->Bound[0] != target;

    // On a 640 wide target the scale is 0.003125: pixel 0 maps to 0.5 * 0.003125 - 1 = -0.998, and
    // pixel 639 to +0.998.
    const float mapping[4] = {2.0f / target_width, 2.0f / target_height, -1.0f, -1.0f};
    if (m_PixelShader)
    {
        // A pixel shader's program may be deleted and its name reused, so nothing of it is remembered.
        glUseProgram(m_PixelShader->Program());
        glUniform4fv(m_PixelShader->TargetUniform(), 1, mapping);
        // Forgetting the program makes the next fixed draw call glUseProgram again.
        m_UsedProgram = 0;
    }
    else
    {
        FixedVariant* variant = FixedProgram(has_texture);
        if (!variant)
            return D3DERR_INVALIDCALL;
        UseFixedProgram(*variant, mapping);
    }

    glBindBuffer(GL_ARRAY_BUFFER, m_VertexBuffer);
    // New storage each draw: the driver never waits for the previous draw to read the old one.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(drawn) * _stride, _data, GL_STREAM_DRAW);
    // Called with the buffer bound, which the attribute pointers take their source from.
    ApplyVertexFormat(_stride);
    glDrawArrays(PrimitiveMode(_type), 0, GLsizei(drawn));
    if (target)
        target->MarkDrawn();
    return D3D_OK;
}

// Any format is taken here; DrawPrimitiveUP checks it against the data.
HRESULT CDevice9::SetFVF(DWORD _fvf)
{
    m_FVF = _fvf;
    return D3D_OK;
}

HRESULT CDevice9::CreatePixelShader(const DWORD* _code, IDirect3DPixelShader9** _shader)
{
    if (!_shader)
        return D3DERR_INVALIDCALL;
    *_shader = nullptr;
    if (!_code || !m_Core->OnRenderThread())
        return D3DERR_INVALIDCALL;
    // The code is the shader's GLSL text, as our compiler hands it over.
    const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, reinterpret_cast<const char*>(_code));
    if (!fragment)
        return D3DERR_INVALIDCALL;
    const GLuint program = LinkProgram(m_VertexShader, fragment);
    glDeleteShader(fragment);
    m_UsedProgram = 0;                          // linking left the new program in use
    if (!program)
        return D3DERR_INVALIDCALL;
    *_shader = new CPixelShader9(m_Core, program);  // deleted by its last Release
    return D3D_OK;
}

// Null goes back to the fixed stage programs. The new shader gets its reference before the old one
// loses its own, so setting the shader that is already set cannot delete it.
HRESULT CDevice9::SetPixelShader(IDirect3DPixelShader9* _shader)
{
    CPixelShader9* shader = static_cast<CPixelShader9*>(_shader);
    if (shader)
        shader->AddRef();
    if (m_PixelShader)
        m_PixelShader->Release();
    m_PixelShader = shader;
    return D3D_OK;
}

HRESULT CDevice9::SetCursorProperties(UINT _hot_x, UINT _hot_y, IDirect3DSurface9* _image)
{
    if (!_image)
        return D3DERR_INVALIDCALL;
    D3DLOCKED_RECT locked{};
    if (FAILED(_image->LockRect(&locked, nullptr, 0)))
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc{};
    _image->GetDesc(&desc);
    // SDL only wraps the locked pixels here and does not copy them, so the image stays locked
    // until the cursor has been made from them.
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(locked.pBits, int(desc.Width), int(desc.Height), 32,
                                                              locked.Pitch, SDL_PIXELFORMAT_ARGB8888);
    SDL_Cursor* cursor = picture ? SDL_CreateColorCursor(picture, int(_hot_x), int(_hot_y)) : nullptr;
    if (picture)
        SDL_FreeSurface(picture);
    _image->UnlockRect();
    // A video driver without cursors (headless) has nothing to show: the picture is taken all
    // the same, as the device would.
    if (!cursor)
        return D3D_OK;
    // The new cursor is shown before the old one is freed, so the cursor in use is never the one
    // that goes.
    SDL_SetCursor(cursor);
    if (m_Cursor)
        SDL_FreeCursor(m_Cursor);
    m_Cursor = cursor;
    return D3D_OK;
}

// The system cursor follows the mouse by itself.
void CDevice9::SetCursorPosition(int, int, DWORD)
{
}

// Returns the visibility from before the call, so it has to be read before it is changed.
BOOL CDevice9::ShowCursor(BOOL _show)
{
    const int was_shown = SDL_ShowCursor(SDL_QUERY);
    SDL_ShowCursor(_show ? SDL_ENABLE : SDL_DISABLE);
    return was_shown == SDL_ENABLE ? TRUE : FALSE;
}

// Frees the names that resources released on other threads left behind. The caller must hold the
// core's lock and have the context current. It runs when a scene begins, at each draw and Present,
// on Reset and at the device's end, which keeps the queues short.
void CDevice9::DeleteDeadObjects()
{
    if (!m_Core->DeadTextures.empty())
    {
        glDeleteTextures(GLsizei(m_Core->DeadTextures.size()), m_Core->DeadTextures.data());
        m_Core->DeadTextures.clear();
    }
    if (!m_Core->DeadFramebuffers.empty())
    {
        glDeleteFramebuffers(GLsizei(m_Core->DeadFramebuffers.size()), m_Core->DeadFramebuffers.data());
        m_Core->DeadFramebuffers.clear();
    }
    for (GLuint program : m_Core->DeadPrograms)
        glDeleteProgram(program);
    m_Core->DeadPrograms.clear();
}

}  // namespace platform::d3d9
