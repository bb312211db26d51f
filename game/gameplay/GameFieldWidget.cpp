// The field widget.
#include "game/gameplay/GameFieldWidget.h"

#include "binding/CallGuard.h"
#include "framework/graphics/Renderer.h"
#include "framework/gui/WidgetFactory.h"
#include "framework/misc/Assert.h"
#include "framework/misc/RuntimeRandom.h"
#include "game/gameplay/GameField.h"
#include "platform/win32/Automation.h"

namespace brim {

namespace {

// Ties the field of a level to the widget tree: the widget owns the field, replaces it in
// InitGameField and passes it the mouse, the frame and the drawing. Mouse and frame calls hold a
// CallGuard, the counterpart of DeleteAfterCalls, so a field replaced in the middle of its own
// call outlives that call. Without a field the handlers do just the base widget's part.
const oxel::gui::WidgetRegistrar<CGameFieldWidget> GameWidgetRegistrar(L"game_widget");

// Presses are left out: they reach the field in the ordinary pass, after the children had their
// chance.
constexpr int FieldBroadcastMask = oxel::gui::CWidget::BroadcastOnMouseMove | oxel::gui::CWidget::BroadcastOnMouseUp;

}  // namespace

CGameFieldWidget::CGameFieldWidget() : CWidget(std::wstring(), 0, FieldBroadcastMask)
{
}

CGameFieldWidget::CGameFieldWidget(const std::wstring& /*_id*/, unsigned int /*_layer*/, int /*_broadcast_mask*/)
    : CGameFieldWidget()
{
}

// A field that a call still runs on (a script's, or the field's own frame) goes when that call
// has returned.
CGameFieldWidget::~CGameFieldWidget()
{
    tether::DeleteAfterCalls(std::move(m_GameField));
}

void CGameFieldWidget::InitGameField(const CMatchLevelInfo* _level_info, CBaseProfileData* _profile_data,
                                     std::shared_ptr<GameplaySettings> _settings, bool _restore)
{
    tether::DeleteAfterCalls(std::move(m_GameField));
    // A test's seed starts every level's refills alike, whatever ran before the level.
    uint32_t seed = 0;
    if (platform::ReadTestSeed(seed))
        oxel::misc::RuntimeSrand(seed);
    // Made after the seeding, so that draws from that generator in the constructor follow the seed
    // too.
    m_GameField = std::make_unique<CGameField>(_level_info, _profile_data, std::move(_settings), _restore);
    if (OXEL_ASSERT(m_GameField))
        m_GameField->SetOffsetOnGameWindow(GetOffset());
}

bool CGameFieldWidget::OnMouseMove(const oxel::misc::Vector<int>& _point, int _modifiers, bool _broadcast)
{
    const bool taken = CWidget::OnMouseMove(_point, _modifiers, _broadcast);
    // Taking the broadcast pass alone keeps one move from reaching the field twice.
    if (!taken && _broadcast && m_GameField)
    {
        tether::CallGuard guard(m_GameField.get());
        m_GameField->OnMouseMove(_point);
    }
    return true;
}

bool CGameFieldWidget::OnMouseDown(const oxel::misc::Vector<int>& _point, MouseButtons _button, int _modifiers,
                                   bool _broadcast)
{
    const bool taken = CWidget::OnMouseDown(_point, _button, _modifiers, _broadcast);
    if (!taken && !_broadcast && m_GameField)
    {
        tether::CallGuard guard(m_GameField.get());
        m_GameField->OnMouseDown(_point, static_cast<int>(_button));
    }
    return true;
}

bool CGameFieldWidget::OnMouseUp(const oxel::misc::Vector<int>& _point, MouseButtons _button, int _modifiers,
                                 bool _broadcast)
{
    // Goes to the field before the children and whether or not one of them takes it, so that a
    // release over a child is not lost.
    if (_broadcast && m_GameField)
    {
        tether::CallGuard guard(m_GameField.get());
        m_GameField->OnMouseUp();
    }
    CWidget::OnMouseUp(_point, _button, _modifiers, _broadcast);
    return true;
}

void CGameFieldWidget::DoDraw(oxel::graphics::CRenderer* _renderer) const
{
    {
        // The inner scope ends the guard before the children are drawn, so they do not inherit
        // render state the field changed.
        oxel::graphics::CRenderStateGuard state(_renderer);
        if (m_GameField)
            m_GameField->Draw(_renderer);
    }
    CWidget::DoDraw(_renderer);
}

void CGameFieldWidget::DoUpdate()
{
    if (!m_GameField)
        return;
    // A script run by the frame may start a new level through InitGameField, and the field must
    // then last until Update returns.
    tether::CallGuard guard(m_GameField.get());
    m_GameField->Update();
}

}  // namespace brim
