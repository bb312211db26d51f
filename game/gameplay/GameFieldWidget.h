// The widget that owns and shows the field of the level being played: it makes the field when a
// level starts, forwards the mouse to it, runs its frame and draws it under its children.
#pragma once

#include "framework/gui/Widget.h"

#include <memory>
#include <string>

namespace brim {

class CBaseProfileData;
class CGameField;
class CMatchLevelInfo;
struct GameplaySettings;

// Made by the widget factory as "game_widget". Main thread only.
class CGameFieldWidget : public oxel::gui::CWidget
{
public:
    CGameFieldWidget();
    // The factory's form; the arguments are not used.
    CGameFieldWidget(const std::wstring& _id, unsigned int _layer, int _broadcast_mask);
    ~CGameFieldWidget() override;

    // Replaces the field by a new one of the level. The level, profile data and settings are not
    // owned and must outlive the field. The old field lives on until every call on it (its own
    // frame or mouse handling, a script's call of one of its methods) has returned.
    void InitGameField(const CMatchLevelInfo* _level_info, CBaseProfileData* _profile_data,
                       std::shared_ptr<GameplaySettings> _settings, bool _restore);
    // Null until the first InitGameField.
    CGameField* GetGameField() const { return m_GameField.get(); }

    // Points in the widget's space, which is the field's. Moves and releases reach the field in
    // the broadcast pass, wherever the pointer is; presses where a child did not take them.
    bool OnMouseMove(const oxel::misc::Vector<int>& _point, int _modifiers, bool _broadcast) override;
    bool OnMouseDown(const oxel::misc::Vector<int>& _point, MouseButtons _button, int _modifiers,
                     bool _broadcast) override;
    bool OnMouseUp(const oxel::misc::Vector<int>& _point, MouseButtons _button, int _modifiers,
                   bool _broadcast) override;
    // The field, then the children over it.
    void DoDraw(oxel::graphics::CRenderer* _renderer) const override;
    // The field's frame.
    void DoUpdate() override;

private:
    std::unique_ptr<CGameField> m_GameField;
};

}  // namespace brim
