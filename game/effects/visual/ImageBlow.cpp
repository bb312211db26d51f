// An image blow.
#include "game/effects/visual/ImageBlow.h"

#include "framework/core/Application.h"
#include "framework/core/TimeManager.h"
#include "framework/graphics/Renderer.h"

namespace brim::effects::visual {

namespace {

// Bursts an image into shards around a point, using a copy of one prototype particle system made
// by LoadSettings. The constructor gives the copy its timer, image and parameters and starts it.
// Update advances it by that timer's frame delta until it is finished. DrawUnderCaps and Draw
// share DrawHalf, each showing one half of the same system, so the caps can be drawn between them.
const char* const PrototypeParticleId = "cap_blow";
const wchar_t* const PrototypeImageId = L"caps_green_cap01";

// Widens char by char, which suits ASCII ids; a multi-byte character would come out as several.
std::wstring Widen(const std::string& _text)
{
    return std::wstring(_text.begin(), _text.end());
}

}  // namespace

std::unique_ptr<CImageBlowParticleSystem> CImageBlow::m_Prototype;

CImageBlow::CImageBlow(float _x, float _y, const std::wstring& _image_id, const std::string& _particle_id,
                       oxel::core::CTimer* _parent)
    : CBaseVisualFieldEffect(_parent, Layer),
      m_X(_x),
      m_Y(_y),
      m_ImageId(_image_id),
      m_ParticleId(_particle_id),
      m_Translation(oxel::misc::MatrixTranslation(_x, _y))
{
    if (!m_Prototype)
        return;
    m_System = std::make_unique<CImageBlowParticleSystem>(*m_Prototype);
    // The shards' timer hangs under _parent, or under the time manager when there is no parent.
    // With neither it stays null, and Update then passes a delta of 0.
    oxel::core::CTimer* timer = nullptr;
    if (_parent)
        timer = _parent->AttachTimer(std::wstring());
    else if (oxel::core::g_Application)
        timer = oxel::core::g_Application->GetTimeManager().AttachTimer(std::wstring(), nullptr);
    m_System->SetTimer(timer);
    // An unknown image keeps the prototype's.
    m_System->SetImage(_image_id);
    // The prototype already holds the parameters of "cap_blow", so other ids alone need a load.
    if (_particle_id != PrototypeParticleId)
        m_System->LoadParameters(Widen(_particle_id));
    // Started last, once timer, image and parameters are in place.
    m_System->Start();
}

void CImageBlow::Update()
{
    if (IsFinished())
        return;
    if (!m_System)
    {
        SetFinished(true);
        return;
    }
    const oxel::core::CTimer* timer = m_System->GetTimer();
    m_System->Update(timer ? timer->GetFrameDelta() : 0.0f);
    if (m_System->IsFinished())
        SetFinished(true);
}

void CImageBlow::DrawHalf(oxel::graphics::CRenderer* _renderer, bool _over)
{
    if (IsFinished() || !m_System || !_renderer)
        return;
    oxel::graphics::CRenderStateGuard guard(_renderer);
    _renderer->ApplyMatrix(m_Translation);
    if (_over)
        m_System->DrawOver(_renderer);
    else
        m_System->DrawUnder(_renderer);
}

void CImageBlow::DrawUnderCaps(oxel::graphics::CRenderer* _renderer)
{
    DrawHalf(_renderer, false);
}

void CImageBlow::Draw(oxel::graphics::CRenderer* _renderer)
{
    DrawHalf(_renderer, true);
}

// Blows already running own their copies, so a new prototype, or its release, leaves them as they
// are.
void CImageBlow::LoadSettings()
{
    m_Prototype = std::make_unique<CImageBlowParticleSystem>();
    m_Prototype->LoadParameters(Widen(PrototypeParticleId));
    m_Prototype->SetImage(PrototypeImageId);
}

void CImageBlow::ReleaseSettings()
{
    m_Prototype.reset();
}

}  // namespace brim::effects::visual
