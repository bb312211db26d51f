// A flying score.
#include "game/effects/visual/FlyScore.h"

#include "framework/core/Settings.h"
#include "framework/core/TimeManager.h"
#include "framework/misc/Assert.h"
#include "framework/misc/animation/Clip.h"
#include "framework/misc/animation/TextObject.h"
#include "game/misc/ClipTimes.h"
#include "game/misc/Constants.h"

#include <string>

namespace brim::effects::visual {

namespace {

struct FlyPrototype
{
    std::unique_ptr<oxel::misc::anim::CClip> Clip;
    std::vector<oxel::misc::Poly<4>> Contours;              // each key state's, as loaded
    float MaxTime = 0.0f;
};

// The clip's object "text", or none. Looked up at each use: reloading the clips (a script may ask
// for it) remakes the objects of every loaded clip, the prototype's too.
oxel::misc::anim::CTextObject* FindTextObject(const oxel::misc::anim::CClip& _clip)
{
    return dynamic_cast<oxel::misc::anim::CTextObject*>(_clip.FindObject("text"));
}

FlyPrototype& Prototype()
{
    static FlyPrototype prototype;
    return prototype;
}

}  // namespace

CFlyScore::CFlyScore(const std::wstring& _text, float _x, float _y, float _scale, oxel::core::CTimer* _parent)
    : CBaseVisualFieldEffect(_parent, Layer), m_Text{_text, oxel::misc::Vector<float>(_x, _y), _scale}
{
    FlyPrototype& prototype = Prototype();
    if (!prototype.Clip)
        return;
    // The prototype changes before each copy, so every score starts from the loaded contours.
    // Only the text needs the text object: a clip without one still plays.
    if (oxel::misc::anim::CTextObject* text_object = FindTextObject(*prototype.Clip))
    {
        text_object->SetText(_text);
        size_t index = 0;
        for (auto key = text_object->GetKeyStates(); !key.IsEnd() && index < prototype.Contours.size();
             key.Next(), ++index)
        {
            oxel::misc::Poly<4> contour = prototype.Contours[index];
            for (auto& point : contour.Points)
                point *= _scale;
            key.Get().State.Poly = contour;
        }
    }
    m_Clip = std::make_unique<oxel::misc::anim::CClip>(*prototype.Clip);
    m_Clip->SetPos(oxel::misc::Vector<float>(_x, _y));
    m_Clip->Play();
}

CFlyScore::~CFlyScore() = default;

void CFlyScore::Update()
{
    if (IsFinished())
        return;
    if (!m_Clip)
    {
        SetFinished(true);
        return;
    }
    m_Clip->Update();
    if (GetTimer() && GetTimer()->GetTime() > Prototype().MaxTime)
        SetFinished(true);
}

void CFlyScore::Draw(oxel::graphics::CRenderer* _renderer)
{
    if (!IsFinished() && m_Clip)
        m_Clip->Draw(_renderer);
}

void CFlyScore::LoadSettings()
{
    FlyPrototype& prototype = Prototype();
    prototype = FlyPrototype();
    const oxel::core::CSettingsGroup* fly_score_info = misc::GetConstants().GetChildRef(L"fly_score_options");
    if (!OXEL_ASSERT(fly_score_info))
        return;
    const std::wstring font = fly_score_info->GetStringValue(std::wstring(L"font"));
    auto clip = std::make_unique<oxel::misc::anim::CClip>();
    clip->Load(fly_score_info->GetStringValue(std::string("fly_clip_id")), true);
    clip->Stop();
    oxel::misc::anim::CTextObject* m_TextClip = FindTextObject(*clip);
    if (OXEL_ASSERT(m_TextClip))
    {
        if (!font.empty())
            m_TextClip->SetFont(font);
        for (auto key = m_TextClip->GetKeyStates(); !key.IsEnd(); key.Next())
            prototype.Contours.push_back(key.Get().State.Poly);
    }
    prototype.MaxTime = misc::GetClipsMaxTime(*clip);
    prototype.Clip = std::move(clip);
}

void CFlyScore::ReleaseSettings()
{
    Prototype() = FlyPrototype();
}

const oxel::misc::anim::CClip* CFlyScore::GetPrototype()
{
    return Prototype().Clip.get();
}

float CFlyScore::GetMaxTime()
{
    return Prototype().MaxTime;
}

}  // namespace brim::effects::visual
