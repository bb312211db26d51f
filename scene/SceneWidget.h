// The widget that shows one scene: drawn clipped on black, updated every frame, and the pointer
// turned into focus changes and object scripts. The object scripts are compiled once per object
// and kind into global functions of the host "main" and started as threads by the scripts.
#pragma once

#include "framework/gui/Widget.h"
#include "scene/Scene.h"

#include <boost/intrusive_ptr.hpp>

#include <string>

namespace zorn {

// Main thread only.
class CSceneWidget : public oxel::gui::CWidget
{
public:
    CSceneWidget();
    ~CSceneWidget() override;

    // The children first; then the first object of the content list, else the first area, under
    // the pointer becomes the level's focused object; off every one but within the widget, none.
    bool OnMouseMove(const oxel::misc::Vector<int>& _point, int _modifiers, bool _broadcast) override;
    // A press that the children leave is always taken.
    bool OnMouseDown(const oxel::misc::Vector<int>& _point, MouseButtons _button, int _modifiers,
                     bool _broadcast) override;
    // The scene clipped to its rectangle on opaque black, then the children over it unclipped.
    void DoDraw(oxel::graphics::CRenderer* _renderer) const override;
    void DoUpdate() override;

    // The widget takes the scene's size plus its insets; the scene's origin lies at the left and
    // top insets. Null shows none.
    void SetScene(CScene* _scene);
    CScene* GetScene() const { return m_Scene.get(); }
    std::wstring GetSceneId() const;
    bool IsDead() const { return m_Dead; }

    // Starts the click script of what lies under the pointer; true when something was hit or
    // the point lies within the widget.
    bool ProcessMouseDown(const oxel::misc::Vector<int>& _point, MouseButtons _button, int _modifiers,
                          bool _broadcast);
    // The position is not used.
    void RunMouseCickScript(CBaseSceneObject* _object, const oxel::misc::Vector<float>& _position);
    static void RunMouseEnterScript(CBaseSceneObject* _object);
    static void RunMouseLeaveScript(CBaseSceneObject* _object);
    // Compiles the object's (or its group's) script of the kind once, then has the scripts start
    // it as a thread. Nothing starts without the hosts, without an object, while its group is
    // disabled, or when the script does not compile.
    static void RunObjectScript(int _kind, CBaseSceneObject* _object, bool _click);
    // Forgets every compiled name; the numbering starts at 0 again.
    static void ClearScriptCache();

private:
    // The object or area under the widget-local point, by the hit rules; null when none.
    CBaseSceneObject* HitObject(const oxel::misc::Vector<int>& _point) const;
    bool WithinWidget(const oxel::misc::Vector<int>& _point) const;

    CScenePtr m_Scene;
    oxel::misc::Vector<float> m_SceneOffset;    // the scene's origin in the widget
    bool m_Dead = false;
};

using CSceneWidgetPtr = boost::intrusive_ptr<CSceneWidget>;

}  // namespace zorn
