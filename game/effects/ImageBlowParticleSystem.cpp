// The shards of an image blow.
#include "game/effects/ImageBlowParticleSystem.h"

#include "framework/core/Application.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/Settings.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/RenderCache.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/Texture.h"
#include "framework/graphics/dx/DX.h"
#include "framework/misc/Assert.h"
#include "framework/misc/Color.h"
#include "framework/misc/MathUtils.h"

#include <algorithm>
#include <cmath>

namespace brim::effects {

namespace {

using oxel::misc::Matrix;
using oxel::misc::Vector;

// The unit vector along _v; zero for the zero vector.
Vector<float> Unit(const Vector<float>& _v)
{
    const float length_sqr = _v.ModSqr();
    // Written as a negated comparison so that a NaN length also gives the zero vector instead of
    // reaching the division.
    if (!(length_sqr > 0.0f))
        return Vector<float>();
    const float length = std::sqrt(length_sqr);
    return Vector<float>(_v.X / length, _v.Y / length);
}

// The change of the angle a rotation is rebuilt for.
constexpr float AngleThreshold = 0.0001f;

}  // namespace

// Gives the index table and the rotations valid values before the first Start.
CImageBlowParticleSystem::CImageBlowParticleSystem()
{
    for (int i = 0; i < ShardsCount; ++i)
    {
        m_Index[i] = i;
        m_Shards[i].Rotation = oxel::misc::MatrixIdentity();
    }
}

// Reads the blow's ranges from the particle description with this id. Everything is reset first,
// so a second load keeps nothing of the first. Without a description the life times stay 0, and
// every shard then dies at its first update.
void CImageBlowParticleSystem::LoadParameters(const std::wstring& _particle_id)
{
    m_StartSpeedMin = m_StartSpeedMax = 0.0f;
    m_RadialAccelerationMin = m_RadialAccelerationMax = 0.0f;
    m_TangentialAccelerationMin = m_TangentialAccelerationMax = 0.0f;
    m_GravityMin = m_GravityMax = 0.0f;
    m_WindMin = m_WindMax = 0.0f;
    m_LifeTimeMin = m_LifeTimeMax = 0.0f;
    m_StartAlpha = m_EndAlpha = 255.0f;
    m_SpinStart = m_SpinEnd = 0.0f;
    m_Flags = 0;
    m_WindAngle = 0.0f;
    m_WindDirection = Vector<float>(1.0f, 0.0f);

    const oxel::core::CSettingsGroup* particles =
        oxel::core::g_Application ? oxel::core::g_Application->GetSettings().GetChildRef(L"Particles") : nullptr;
    const oxel::core::CSettingsGroup* description =
        particles ? particles->GetChildByAttributeRef(L"particle", L"id", _particle_id, true) : nullptr;
    if (!description)
        return;
    const oxel::core::CSettingsGroup& d = *description;
    // The angle is in radians, as it goes straight into the cosine and sine; the unit vector is
    // worked out once here, so Update only scales it by each shard's wind.
    m_WindAngle = d.GetFloatValue(L"wind_direction");
    m_WindDirection = Vector<float>(std::cos(m_WindAngle), std::sin(m_WindAngle));
    m_StartSpeedMin = d.GetFloatValue(L"start_speed_min");
    m_StartSpeedMax = d.GetFloatValue(L"start_speed_max");
    m_LifeTimeMin = d.GetFloatValue(L"life_time_min");
    m_LifeTimeMax = d.GetFloatValue(L"life_time_max");
    m_GravityMin = d.GetFloatValue(L"grav_min");
    m_GravityMax = d.GetFloatValue(L"grav_max");
    m_WindMin = d.GetFloatValue(L"wind_min");
    m_WindMax = d.GetFloatValue(L"wind_max");
    m_RadialAccelerationMin = d.GetFloatValue(L"rad_acc_min");
    m_RadialAccelerationMax = d.GetFloatValue(L"rad_acc_max");
    m_TangentialAccelerationMin = d.GetFloatValue(L"tang_acc_min");
    m_TangentialAccelerationMax = d.GetFloatValue(L"tang_acc_max");
    float spin[5] = {};
    // Only elements 0 and 2 of the five are used, as the start and end angles.
    d.ReadValue(L"spin", spin);
    m_SpinStart = spin[0];
    m_SpinEnd = spin[2];
    // Only the alpha of the two colours matters to the shards. A missing colour keeps the 255 set
    // above, so without both keys the shards do not fade.
    if (d.IsValue(L"start_color"))
        m_StartAlpha = static_cast<float>(d.GetColorValue(L"start_color").Alpha);
    if (d.IsValue(L"end_color"))
        m_EndAlpha = static_cast<float>(d.GetColorValue(L"end_color").Alpha);
    m_Flags = static_cast<uint32_t>(d.GetIntValue(L"flags"));
}

// Picks the image to be cut up. When the texture is not found it returns false and leaves the
// previous image in place. The surface is that of the first piece of the frame at time 0, the same
// piece that Start cuts, so the texture coordinates fit it.
bool CImageBlowParticleSystem::SetImage(const std::wstring& _image_id)
{
    oxel::core::CResourceManager* resources =
        oxel::core::g_Application ? oxel::core::g_Application->GetResourceManager() : nullptr;
    oxel::graphics::CAnimatedTexture* texture = resources ? resources->GetTexture(_image_id) : nullptr;
    if (!texture)
        return false;
    m_MainAnimatedTexture = texture;
    const oxel::graphics::CTexture* frame = texture->GetTexture(0.0f);
    m_MainSurface = frame && frame->GetPieceCount() > 0 ? frame->GetSurface(0) : nullptr;
    return true;
}

// Cuts the image into triangles and gives each its random motion. The piece is divided into a grid
// of quarter steps, with two triangles per grid cell. Parameters and image have to be set before
// the call, because every random range and texture coordinate is fixed here for the whole blow.
void CImageBlowParticleSystem::Start()
{
    const oxel::graphics::CTexture* frame = m_MainAnimatedTexture ? m_MainAnimatedTexture->GetTexture(0.0f) : nullptr;
    const oxel::graphics::CTexturePiece* piece = frame ? frame->GetPiece(0) : nullptr;
    if (!OXEL_ASSERT(m_MainAnimatedTexture) || !piece)
    {
        // Nothing to cut: the blow is over at once.
        m_LiveStart = m_LiveEnd = 0;
        // With both live bounds at 0, Update has nothing to walk and DrawRange returns early.
        return;
    }
    if (oxel::core::CTimer* timer = m_Timer.Get())
        timer->SetTime(0.0f);
    m_Age = 0.0f;

    const float w = static_cast<float>(piece->Rect.Width);
    const float h = static_cast<float>(piece->Rect.Height);
    // The piece's offset marks its middle, so half the size is taken off to reach the corner: a
    // width of 80 at offset 0 starts at -40.
    const float x0 = static_cast<float>(piece->Offset.X) - w / 2.0f;
    const float y0 = static_cast<float>(piece->Offset.Y) - h / 2.0f;
    const float tu0 = piece->TexLeft;
    const float tv0 = piece->TexTop;
    const float tu_step = (piece->TexRight - piece->TexLeft) / 4.0f;
    const float tv_step = (piece->TexBottom - piece->TexTop) / 4.0f;
    // One offset for the whole blow, so that the shards do not all fly straight from the centre.
    const Vector<float> offset(oxel::misc::RandomRange(-0.2f, 0.2f), oxel::misc::RandomRange(-0.2f, 0.2f));
    const bool wind = (m_Flags & FlagWind) != 0;

    for (int i = 0; i < ShardsCount; ++i)
    {
        BlowShard& shard = m_Shards[i];
        // Shard 13 belongs to cell 6, which is row 1, column 2. Being odd it has e = 0 and the
        // corners (2, 1), (3, 1) and (2, 2), in grid steps; shard 12 has (3, 2) in place of the
        // first.
        const int cell = i / 2;
        const int row = cell / 4;
        const int column = cell % 4;
        const int e = i % 2 == 0 ? 1 : 0;
        // Even shards the lower-right half of the cell, odd ones the upper-left half.
        const float corners[3][2] = {{float(column + e), float(row + e)},
                                     {float(column + 1), float(row)},
                                     {float(column), float(row + 1)}};
        Vector<float> centroid;
        for (int k = 0; k < 3; ++k)
        {
            shard.Local[k] = Vector<float>(x0 + corners[k][0] * w / 4.0f, y0 + corners[k][1] * h / 4.0f);
            centroid += shard.Local[k];
            // The texture coordinates are final here, while the position and colour are
            // placeholders that DrawRange overwrites at each draw.
            shard.Vertices[k] = oxel::graphics::RenderVertex{0.0f, 0.0f, 0.0f, 1.0f, 0xFFFFFFFFu, 0,
                                                             tu0 + corners[k][0] * tu_step,
                                                             tv0 + corners[k][1] * tv_step};
        }
        shard.Centroid = Vector<float>(centroid.X / 3.0f, centroid.Y / 3.0f);

        shard.Age = 0.0f;
        shard.Displacement = Vector<float>();
        shard.RadialAcceleration = oxel::misc::RandomRange(m_RadialAccelerationMin, m_RadialAccelerationMax);
        shard.Gravity = oxel::misc::RandomRange(m_GravityMin, m_GravityMax);
        shard.TangentialAcceleration =
            oxel::misc::RandomRange(m_TangentialAccelerationMin, m_TangentialAccelerationMax);
        shard.LifeTime = oxel::misc::RandomRange(m_LifeTimeMin, m_LifeTimeMax);
        shard.Wind = wind ? oxel::misc::RandomRange(m_WindMin, m_WindMax) : 0.0f;
        // The shard flies away from the local origin through its own centroid, shifted by the
        // common offset. If the sum is the zero vector, the shard starts at rest.
        shard.Velocity = Unit(shard.Centroid + offset) * oxel::misc::RandomRange(m_StartSpeedMin, m_StartSpeedMax);
        shard.Angle = m_SpinStart;
        shard.LastAngle = m_SpinStart;
        // A shard without a life dies at its first update: nothing divides by it.
        const bool lives = shard.LifeTime > 0.0f;
        // Speeds of angle and alpha are per millisecond, unlike the velocities, which are per
        // second. A spin from 0 to 3 over a life of 600 ms gives 0.005 per millisecond.
        shard.AngularSpeed = lives ? (m_SpinEnd - m_SpinStart) / shard.LifeTime : 0.0f;
        // Turns about half of the shards the other way, so these move from the start angle by the
        // same amount in the opposite direction.
        if (oxel::misc::Random() > 0.5f)
            shard.AngularSpeed = -shard.AngularSpeed;
        shard.Alpha = m_StartAlpha;
        shard.AlphaSpeed = lives ? (m_EndAlpha - m_StartAlpha) / shard.LifeTime : 0.0f;
        // Matches the LastAngle set above, so the first draw rebuilds the matrix only if the shard
        // has turned by then.
        shard.Rotation = oxel::misc::MatrixRotation(shard.Angle);
        m_Index[i] = i;
    }
    m_LiveStart = 0;
    m_LiveEnd = ShardsCount;
}

// Removes the shard at a position by moving another live index into its place, so the live
// positions stay one unbroken range. Positions from Split upwards shrink the range at its end,
// lower ones at its start. The position is a reference because the caller's walk depends on the
// side: with 5 below Split and live positions starting at 3, a death at 5 copies entry 3 there,
// moves the start to 4 and goes on at 6.
void CImageBlowParticleSystem::Kill(int& _position)
{
    if (_position >= Split)
    {
        // The last live over-shard takes the place; it has not moved this frame yet.
        m_Index[_position] = m_Index[m_LiveEnd - 1];
        --m_LiveEnd;
    }
    else
    {
        // The first live under-shard takes the place; it has moved already.
        m_Index[_position] = m_Index[m_LiveStart];
        ++m_LiveStart;
        ++_position;
    }
}

// Moves the live shards on by _dt milliseconds. The walk goes upwards through the index table and
// must do so, since Kill relies on lower positions being finished and higher ones still waiting.
// After a kill the loop continues without its own step, as Kill has already left the position at
// the next shard to handle.
void CImageBlowParticleSystem::Update(float _dt)
{
    const oxel::graphics::CRenderer* renderer =
        oxel::core::g_Application ? oxel::core::g_Application->GetRenderer() : nullptr;
    const float display_height = renderer ? static_cast<float>(renderer->GetHeight()) : 0.0f;
    const float s = _dt / 1000.0f;
    const bool wind = (m_Flags & FlagWind) != 0;
    int position = m_LiveStart;
    while (position < m_LiveEnd)
    {
        BlowShard& shard = m_Shards[m_Index[position]];
        shard.Age += _dt;
        // Tests the first vertex as the last draw left it, in window pixels. Start sets it to 0,
        // so a shard that has not been drawn yet never counts as below the display.
        const bool below = renderer && shard.Vertices[0].Y > display_height;
        if (shard.Age > shard.LifeTime || !(shard.LifeTime > 0.0f) || below)
        {
            Kill(position);
            continue;
        }
        // The rotation follows the angle where it is drawn: a blow that is never drawn builds none.
        shard.Angle += shard.AngularSpeed * _dt;
        shard.Alpha += shard.AlphaSpeed * _dt;
        // The direction from the origin to the shard's displacement drives both accelerations: the
        // radial one acts along it and the tangential one at a right angle to it. When the two
        // points coincide the direction is zero, and neither acts.
        const Vector<float> r = Unit(shard.Displacement - m_Origin);
        Vector<float> acceleration = r * shard.RadialAcceleration +
                                     Vector<float>(-r.Y, r.X) * shard.TangentialAcceleration;
        if (wind)
            acceleration += m_WindDirection * shard.Wind;
        shard.Velocity += acceleration * s;
        // Gravity does not depend on a flag, unlike the wind. With gravity 100 and a step of 20
        // ms, the vertical speed grows by 2, and the next line moves the shard by 0.04 from that
        // gain.
        shard.Velocity.Y += shard.Gravity * s;
        shard.Displacement += shard.Velocity * s;
        ++position;
    }
    m_Age += _dt;
}

// Draws the shards at positions _from up to but not including _to. These are places in the index
// table, not shard numbers, and the range is not cut to the live bounds, so the caller has to keep
// it inside them. Drawing also refreshes the rotations and vertices, and Update later reads the
// vertices for its display test.
void CImageBlowParticleSystem::DrawRange(oxel::graphics::CRenderer* _renderer, int _from, int _to)
{
    if (!_renderer || m_LiveEnd == 0 || _from >= _to)
        return;
    oxel::graphics::CRenderCache* cache = _renderer->GetBatch();
    if (!cache)
        return;
    cache->SetAlphaBlend(false);
    cache->SetTexture(0, m_MainSurface ? m_MainSurface->GetDeviceTexture() : nullptr);

    // The vertices go to the batch in window pixels.
    const Vector<float>& scale = _renderer->GetScale();
    const Vector<float> offset = _renderer->GetActiveRectOffset();
    // Points multiply from the left, so the factors apply in reading order: the renderer's
    // transform, then the scale, then the offset of the active rectangle.
    const Matrix<float> window =
        _renderer->GetMatrix() * oxel::misc::MatrixScale(scale.X, scale.Y) * oxel::misc::MatrixTranslation(offset.X, offset.Y);
    const oxel::graphics::Color current = _renderer->GetColor();
    for (int position = _from; position < _to; ++position)
    {
        BlowShard& shard = m_Shards[m_Index[position]];
        // Compares with the angle of the last rebuild, not of the last frame, so a slow spin adds
        // up until it passes the threshold instead of being lost.
        if (std::fabs(shard.Angle - shard.LastAngle) > AngleThreshold)
        {
            shard.Rotation = oxel::misc::MatrixRotation(shard.Angle);
            shard.LastAngle = shard.Angle;
        }
        const Vector<float> to = shard.Centroid + shard.Displacement;
        // Moves the centroid to zero, turns the shard there and then carries it to its flown
        // position; with the rotation first, the shard would circle the image's origin instead of
        // spinning about itself.
        const Matrix<float> matrix = oxel::misc::MatrixTranslation(-shard.Centroid.X, -shard.Centroid.Y) *
                                     shard.Rotation * oxel::misc::MatrixTranslation(to.X, to.Y) * window;
        // The alpha runs on linearly and is clamped only here, so a value of -3.2 is drawn as 0
        // and one of 260 as 255.
        const int alpha = std::clamp(oxel::misc::TruncateToInteger<int>(shard.Alpha), 0, 255);
        const uint32_t color = static_cast<uint32_t>((oxel::graphics::Color(alpha, 255, 255, 255) * current).ToARGB());
        for (int k = 0; k < 3; ++k)
        {
            const Vector<float> p = shard.Local[k] * matrix;
            // The half pixel lines texels up with pixel centres, as older Direct3D expects for
            // vertices given in window coordinates.
            shard.Vertices[k].X = p.X - 0.5f;
            shard.Vertices[k].Y = p.Y - 0.5f;
            shard.Vertices[k].Diffuse = color;
        }
        cache->AddTriangles(oxel::graphics::PrimitiveTriangleList, shard.Vertices, 3);
    }
}

}  // namespace brim::effects
