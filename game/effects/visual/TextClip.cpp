// A text clip over the field.
#include "game/effects/visual/TextClip.h"

#include "framework/core/TimeManager.h"
#include "framework/misc/Assert.h"
#include "framework/misc/Poly.h"
#include "framework/misc/animation/Clip.h"
#include "framework/misc/animation/TextObject.h"
#include "game/effects/visual/ClipText.h"
#include "game/misc/ClipTimes.h"

#include <unordered_map>
#include <vector>

namespace brim::effects::visual {

namespace {

struct ClipRecord
{
    float MaxTime = 0.0f;
    std::unique_ptr<oxel::misc::anim::CClip> Clip;          // stopped
    std::vector<oxel::misc::Poly<4>> Contours;              // each key state's, as loaded
    std::wstring LoadedText;
};

// Records are never removed while the effects run: every text clip of an id starts from its
// prototype.
std::unordered_map<std::string, ClipRecord>& ClipsMap()
{
    static std::unordered_map<std::string, ClipRecord> m_ClipsMap;
    return m_ClipsMap;
}

}  // namespace

CTextClip::CTextClip(const std::string& _clip_id, const std::wstring& _text,
                     const oxel::misc::Vector<float>& _position, float _scale, oxel::core::CTimer* _parent)
    : CBaseVisualFieldEffect(_parent, Layer), m_ClipId(_clip_id), m_Text{_text, _position, _scale}
{
    auto& m_ClipsMap = ClipsMap();
    if (m_ClipsMap.find(_clip_id) == m_ClipsMap.end())
        AddClip(_clip_id);
    auto found = m_ClipsMap.find(_clip_id);
    if (found == m_ClipsMap.end())
        return;
    ClipRecord& record = found->second;
    // The prototype changes before the copy, so the copy carries the text and size. Without a
    // text the clip shows what it was loaded with, not what an earlier clip of its id showed.
    oxel::misc::anim::CTextObject* text_object = FindTextObject(*record.Clip);
    if (text_object && !_text.empty())
    {
        text_object->SetText(_text);
        ScaleContours(*text_object, record.Contours, _scale);
    }
    else if (text_object)
    {
        if (text_object->GetText() != record.LoadedText)
            text_object->SetText(record.LoadedText);
        ScaleContours(*text_object, record.Contours, 1.0f);
    }
    m_MaxTime = record.MaxTime;
    m_Clip = std::make_unique<oxel::misc::anim::CClip>(*record.Clip);
    m_Clip->SetPos(_position);
    m_Clip->Play();
}

CTextClip::~CTextClip() = default;

void CTextClip::Update()
{
    if (IsFinished())
        return;
    if (m_Clip)
        m_Clip->Update();
    if (!m_Clip || !GetTimer() || GetTimer()->GetTime() > m_MaxTime)
        SetFinished(true);
}

void CTextClip::Draw(oxel::graphics::CRenderer* _renderer)
{
    if (!IsFinished() && m_Clip && _renderer)
        m_Clip->Draw(_renderer);
}

void CTextClip::AddClip(const std::string& _clip_id)
{
    auto& m_ClipsMap = ClipsMap();
    if (!OXEL_ASSERT(m_ClipsMap.find(_clip_id) == m_ClipsMap.end()))
        return;
    ClipRecord record;
    record.Clip = std::make_unique<oxel::misc::anim::CClip>();
    record.Clip->Load(_clip_id, true);
    record.Clip->Stop();
    if (oxel::misc::anim::CTextObject* text_object = FindTextObject(*record.Clip))
    {
        record.LoadedText = text_object->GetText();
        record.Contours = GetContours(*text_object);
    }
    record.MaxTime = misc::GetClipsMaxTime(*record.Clip);
    m_ClipsMap.emplace(_clip_id, std::move(record));
}

void CTextClip::ReleaseClips()
{
    ClipsMap().clear();
}

const oxel::misc::anim::CClip* CTextClip::GetPrototype(const std::string& _clip_id)
{
    auto found = ClipsMap().find(_clip_id);
    return found == ClipsMap().end() ? nullptr : found->second.Clip.get();
}

}  // namespace brim::effects::visual
