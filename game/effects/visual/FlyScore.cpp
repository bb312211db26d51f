// A flying score.
#include "game/effects/visual/FlyScore.h"

#include "framework/core/Settings.h"
#include "framework/core/TimeManager.h"
#include "framework/misc/Assert.h"
#include "framework/misc/animation/Clip.h"
#include "framework/misc/animation/TextObject.h"
#include "game/effects/visual/ClipText.h"
#include "game/misc/ClipTimes.h"
#include "game/misc/Constants.h"

#include <string>

namespace brim::effects::visual {

namespace {

// Shows a score by playing a copy of one shared clip, the prototype. LoadSettings builds it and
// notes its contours and longest period. Each new score writes its text and scaled contours into
// the prototype, copies it, and plays the copy until its own timer passes MaxTime. MaxTime is read
// from the prototype at each update, so replacing or releasing the prototype also changes when
// running scores end.
struct FlyPrototype
{
    std::unique_ptr<oxel::misc::anim::CClip> Clip;
    std::vector<oxel::misc::Poly<4>> Contours;              // each key state's, as loaded
    float MaxTime = 0.0f;
};

// A local static is built at first use, so the order in which other statics are set up does not
// matter.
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
        ScaleContours(*text_object, prototype.Contours, _scale);
    }
    m_Clip = std::make_unique<oxel::misc::anim::CClip>(*prototype.Clip);
    // Position and playback are set on the copy alone; the prototype stays stopped.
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
    // The test is strict: a score whose timer stands exactly at MaxTime still shows for that
    // frame.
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
    // Cleared first, so a load that fails below leaves no old clip, contours or time in use.
    prototype = FlyPrototype();
    const oxel::core::CSettingsGroup* fly_score_info = misc::GetConstants().GetChildRef(L"fly_score_options");
    if (!OXEL_ASSERT(fly_score_info))
        return;
    const std::wstring font = fly_score_info->GetStringValue(std::wstring(L"font"));
    auto clip = std::make_unique<oxel::misc::anim::CClip>();
    clip->Load(fly_score_info->GetStringValue(std::string("fly_clip_id")), true);
    clip->Stop();
    oxel::misc::anim::CTextObject* text_object = FindTextObject(*clip);
    if (text_object == nullptr)
    {
        // Reported as the prototype's text clip, which is looked up at each use rather than kept.
        oxel::misc::Assert("m_TextClip", __FILE__, __LINE__);
    }
    else
    {
        if (!font.empty())
            text_object->SetFont(font);
        // The snapshot has to be taken here, before any score is made: the constructor overwrites
        // these contours with scaled ones.
        prototype.Contours = GetContours(*text_object);
    }
    prototype.MaxTime = misc::GetClipsMaxTime(*clip);
    prototype.Clip = std::move(clip);
}

void CFlyScore::ReleaseSettings()
{
    Prototype() = FlyPrototype();
}

// Borrowed: the pointer ends with the next LoadSettings or ReleaseSettings.
const oxel::misc::anim::CClip* CFlyScore::GetPrototype()
{
    return Prototype().Clip.get();
}

float CFlyScore::GetMaxTime()
{
    return Prototype().MaxTime;
}

}  // namespace brim::effects::visual
