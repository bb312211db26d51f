// N live particles per frame at 1024 by 768 on the OpenGL device: one burst that outlives the
// run, with spin, size and colour rates, gravity, wind and a 16 by 16 additive sprite, updated
// and drawn through CParticleSystem; against a plain loop doing the same arithmetic on a plain
// array and appending the same quads straight into the renderer's batch. Prints frames per
// second, processor time per frame and the ratios.
//
// Run from the build's bin folder (the device module lies there).
#include "bench/support/DeviceBench.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/Settings.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/ParticleSystem.h"
#include "framework/graphics/RenderCache.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/Texture.h"
#include "framework/misc/MathUtils.h"
#include "framework/misc/Matrix.h"
#include "platform/win32/Folders.h"
#include "platform/win32/Path.h"

#include <png.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace oxel;
using namespace oxel::bench;

// The stage's falloff formula writes half of this size as a literal 8, so the two have to change
// together.
constexpr int ParticleSize = 16;
constexpr int WarmUpFrames = 10;
constexpr float FrameMs = 16.0f;

// ParticleSystem files its measurements as the first side and PlainLoop as the second, both under
// the particle count, so a pair belongs together only when the counts match.
CComparison g_Results("particles", "system", "plain");

// The emitter of both loops; the plain loop draws its particles from the same ranges.
std::string Description(int64_t _count)
{
    // Emission and the live limit take the same count, so one burst can fill the system. Each life
    // is 100,000,000 ms, and at 16 ms a frame even its midpoint lies 3,125,000 frames away, so no
    // particle dies or changes phase in a run of ordinary length.
    const std::string count = std::to_string(_count);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Particles><particle id=\"bench\" tex_id=\"sprite\" "
           "flags=\"" + std::to_string(0x1000 | 0x200 | 0x100000) + "\" emission=\"" + count +
           "\" max_life_particles=\"" + count + "\" life_time_min=\"100000000\" life_time_max=\"100000000\" "
           "pos=\"512 384\" emiter_size=\"960 700\" start_speed_min=\"5\" start_speed_max=\"20\" spread=\"6.28\" "
           "grav_min=\"2\" grav_max=\"4\" wind_min=\"1\" wind_max=\"2\" wind_direction=\"3.1\" "
           "size=\"1 1.5 0.5 0.2 0.1\" spin=\"0 2 4 0.1 0.1\" start_color=\"#255 255 200 100\" "
           "mid_color=\"#200 255 120 60\" end_color=\"#100 200 80 40\" var_color=\"#0 10 10 10\" "
           "base_var_color=\"#0 0 0 0\"/></Particles>";
}

// The window, the device and a resource manager that knows the sprite "sprite", in a folder of
// its own that holds the sprite and the particle description.
struct Stage
{
    std::filesystem::path Folder;
    CDeviceStage Device;
    // Stays null when the device fails to open, so callers must look at Error before they use it.
    CBenchApplication* Application = nullptr;
    // Empty means that the stage is ready.
    std::string Error;

    // Writes the files first, then moves the working directory to them, because the XML files and
    // the sprite are loaded by relative names. A failure is left in Error instead of being thrown.
    explicit Stage(int64_t _count)
    {
        // The clock's tick count in the name gives each stage a separate folder when benchmarks
        // follow one another.
        Folder = std::filesystem::temp_directory_path() / ("oxel_particle_bench_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(Folder);
        std::vector<uint32_t> pixels(ParticleSize * ParticleSize);
        for (int y = 0; y < ParticleSize; ++y)
            for (int x = 0; x < ParticleSize; ++x)
            {
                // Distance of the pixel's centre from the sprite's centre, in radii. Pixel (7, 7)
                // gives 0.088 and alpha 232. Corner (0, 0) gives 1.33, which would turn the alpha
                // negative, so it is held at 0 before the unsigned cast.
                const float d = std::hypot(float(x) + 0.5f - 8.0f, float(y) + 0.5f - 8.0f) / 8.0f;
                pixels[size_t(y * ParticleSize + x)] = uint32_t(std::max(0.0f, 1.0f - d) * 255.0f) << 24 | 0xFFFFFFu;
            }
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = ParticleSize;
        image.height = ParticleSize;
        image.format = PNG_FORMAT_BGRA;
        png_image_write_to_file(&image, (Folder / "sprite.png").c_str(), 0, pixels.data(), 0, nullptr);
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete before they are loaded below.
        std::ofstream(Folder / "resources.xml")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Resources><image id=\"sprite\" file=\"sprite.png\"/></Resources>";
        std::ofstream(Folder / "particle.xml") << Description(_count);
        SetCurrentDirectoryW(platform::FromOsPath(Folder.string()).c_str());

        if (!Device.Open(9))
        {
            Error = Device.GetError();
            return;
        }
        Application = &Device.GetApplication();
        Application->SetResourceManager(std::make_unique<core::CResourceManager>());
        Application->GetSettings().LoadXml(L"resources.xml");
        Application->GetSettings().LoadXml(L"particle.xml");
        Application->GetResourceManager()->LoadResources(Application->GetSettings().GetChild(L"Resources"));
        Application->GetResourceManager()->LoadImagesOfGroup(Application->GetSettings().GetChild(L"Resources"));
        // PlainLoop follows the texture's pointers without checks, so a missing sprite has to be
        // reported here.
        if (!Application->GetResourceManager()->GetTexture(L"sprite"))
            Error = "no sprite";
    }

    ~Stage()
    {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }
};

void ParticleSystem(benchmark::State& _state)
{
    Stage stage(_state.range(0));
    if (!stage.Error.empty())
    {
        _state.SkipWithError(stage.Error.c_str());
        return;
    }
    graphics::CRenderer* renderer = stage.Application->GetRenderer();
    graphics::CParticleSystem system;
    system.Load(stage.Application->GetSettings().GetChild(L"Particles").GetFirstChild());
    // Emits the burst before measuring starts, so the timed frames only move and draw particles.
    // The count is then checked, since a short burst would be compared with a plain loop that has
    // more work.
    system.Update(FrameMs);
    if (system.GetLifeParticlesCount() != uint32_t(_state.range(0)))
    {
        _state.SkipWithError("the burst is short");
        return;
    }
    g_Results.AddFirst(_state.range(0), Measure(_state, WarmUpFrames, [&] {
        system.Update(FrameMs);
        if (!renderer->BeginScene())
            return;
        system.Render(renderer);
        renderer->EndScene();
    }));
}

// The particle record of the plain loop: what the system keeps, in a plain array.
struct PlainParticle
{
    // Spin1 and Size1 are rates per millisecond for the first half of the life, Spin2 and Size2
    // for the second. RotationAngle is the angle Rotation was last built for, not the current one.
    float Angle, RotationAngle, Spin1, Spin2, Size, Size1, Size2, Gravity, Wind, Radial, Tangential, Life, Age;
    // The channels are held as red, green, alpha, blue. Color1 and Color2 are their rates in the
    // two halves of the life.
    float Color[4], Color1[4], Color2[4];
    // OX and OY keep the point of emission, from which the radial and tangential directions are
    // taken.
    float X, Y, VX, VY, OX, OY;
    misc::Matrix<float> Rotation;
};

void PlainLoop(benchmark::State& _state)
{
    Stage stage(_state.range(0));
    if (!stage.Error.empty())
    {
        _state.SkipWithError(stage.Error.c_str());
        return;
    }
    graphics::CRenderer* renderer = stage.Application->GetRenderer();
    graphics::CSurface* surface =
        stage.Application->GetResourceManager()->GetTexture(L"sprite")->GetTexture(0.0f)->GetSurface(0);
    using misc::RandomRange;
    std::vector<PlainParticle> particles(size_t(_state.range(0)));
    for (PlainParticle& p : particles)
    {
        // Half of the life in milliseconds, the span over which each rate below runs from one key
        // value to the next.
        const float half = 50000000.0f;
        p = PlainParticle{};
        // The emitter's area around its centre: 512 plus or minus 480 across, and 384 plus or
        // minus 350 down.
        p.X = p.OX = RandomRange(32.0f, 992.0f);
        p.Y = p.OY = RandomRange(34.0f, 734.0f);
        p.Radial = 0.0f;
        p.Gravity = RandomRange(2.0f, 4.0f);
        p.Wind = RandomRange(1.0f, 2.0f);
        p.Tangential = 0.0f;
        const float angle = RandomRange(-3.14f, 3.14f);
        const float speed = RandomRange(5.0f, 20.0f);
        // Angle 0 points up the screen, as y grows downwards: a speed of 10 gives the velocity (0,
        // -10).
        p.VX = std::sin(angle) * speed;
        p.VY = -std::cos(angle) * speed;
        p.Life = 100000000.0f;
        const float start[4] = {255.0f, 200.0f, 255.0f, 100.0f}, mid[4] = {255.0f, 120.0f, 200.0f, 60.0f},
                    end[4] = {200.0f, 80.0f, 100.0f, 40.0f};
        for (int c = 0; c < 4; ++c)
        {
            p.Color[c] = start[c];
            // Alpha goes from 255 to 200 in the first half, which is about -0.0000011 per
            // millisecond.
            p.Color1[c] = (mid[c] - start[c]) / half;
            p.Color2[c] = (end[c] - mid[c]) / half;
        }
        p.Size = RandomRange(1.0f, 1.1f);
        p.Size1 = (1.5f - p.Size) / half;
        p.Size2 = -1.0f / half;
        // Both angles start equal and the matrix is built from them below, so the first frame
        // finds a valid rotation.
        p.Angle = p.RotationAngle = RandomRange(0.0f, 0.2f);
        p.Spin1 = (2.0f - p.Angle) / half;
        p.Spin2 = 2.0f / half;
        p.Rotation = misc::MatrixRotation(p.Angle);
    }
    const float wind_x = std::cos(3.1f), wind_y = std::sin(3.1f);
    std::vector<graphics::RenderVertex> quad(6);
    graphics::CRenderCache* batch = renderer->GetBatch();

    g_Results.AddSecond(_state.range(0), Measure(_state, WarmUpFrames, [&] {
        // Age and the rates count in milliseconds, velocities and accelerations in seconds, hence
        // the two steps.
        const float dt = FrameMs;
        const float s = dt / 1000.0f;
        for (PlainParticle& p : particles)
        {
            p.Age += dt;
            const bool first = p.Age < p.Life / 2.0f;
            p.Angle += (first ? p.Spin1 : p.Spin2) * dt;
            p.Size += (first ? p.Size1 : p.Size2) * dt;
            for (int c = 0; c < 4; ++c)
                p.Color[c] += (first ? p.Color1[c] : p.Color2[c]) * dt;
            // The matrix is rebuilt only after the angle has drifted by 0.0001. At about
            // 0.00000064 a frame that is roughly every 156 frames.
            if (std::fabs(p.RotationAngle - p.Angle) > 0.0001f)
            {
                p.Rotation = misc::MatrixRotation(p.Angle);
                p.RotationAngle = p.Angle;
            }
            float ux = p.X - p.OX, uy = p.Y - p.OY;
            const float inv = misc::InvSqrt(ux * ux + uy * uy);
            ux *= inv;
            uy *= inv;
            // The tangential pull acts along (-uy, ux), the radial direction turned by a quarter.
            p.VX += (ux * p.Radial - uy * p.Tangential + wind_x * p.Wind) * s;
            p.VY += (uy * p.Radial + ux * p.Tangential + wind_y * p.Wind) * s;
            p.VY += p.Gravity * s;
            // The position uses the velocity just updated, so this frame's wind and gravity
            // already count.
            p.X += p.VX * s;
            p.Y += p.VY * s;
        }
        if (!renderer->BeginScene())
            return;
        batch->SetAlphaBlend(true);
        batch->SetTexture(0, surface->GetDeviceTexture());
        // Runs from the last particle to the first. The test comes before the decrement, so the
        // unsigned index stops after 0 and an empty array draws nothing.
        for (size_t i = particles.size(); i-- > 0;)
        {
            const PlainParticle& p = particles[i];
            const float half = float(ParticleSize) * p.Size / 2.0f;
            // Clamping keeps a channel from spilling into its neighbour or going negative before
            // the cast. The start colour packs to 0xFFFFC864.
            const uint32_t color = uint32_t(std::clamp(p.Color[2], 0.0f, 255.0f)) << 24 |
                                   uint32_t(std::clamp(p.Color[0], 0.0f, 255.0f)) << 16 |
                                   uint32_t(std::clamp(p.Color[1], 0.0f, 255.0f)) << 8 |
                                   uint32_t(std::clamp(p.Color[3], 0.0f, 255.0f));
            const float c = p.Rotation.M[0], sn = p.Rotation.M[1];
            const float corners[4][4] = {{-half, -half, 0, 0}, {half, -half, 1, 0}, {-half, half, 0, 1}, {half, half, 1, 1}};
            graphics::RenderVertex v[4];
            // Rotates each corner about the particle's centre, then shifts it by half a pixel.
            // Unrotated at (100, 50) with half 8, the first corner lands at (91.5, 41.5) and the
            // last at (107.5, 57.5).
            for (int k = 0; k < 4; ++k)
                v[k] = graphics::RenderVertex{p.X + corners[k][0] * c - corners[k][1] * sn - 0.5f,
                                              p.Y + corners[k][0] * sn + corners[k][1] * c - 0.5f,
                                              0.0f, 1.0f, color, 0, corners[k][2], corners[k][3]};
            // Two triangles, 0-1-2 and 2-1-3, share the diagonal between corners 1 and 2.
            quad[0] = v[0];
            quad[1] = v[1];
            quad[2] = v[2];
            quad[3] = v[2];
            quad[4] = v[1];
            quad[5] = v[3];
            batch->AddTriangles(graphics::PrimitiveTriangleList, quad.data(), 6);
        }
        renderer->EndScene();
    }));
}

// Keep these counts equal to PlainLoop's, or a result is left without its counterpart.
BENCHMARK(ParticleSystem)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainLoop)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, g_Results);
}
