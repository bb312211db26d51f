// Timed changes of scene objects: the effect base, which ends at its first update, and the alpha
// effect, which fades one object in or out by its fade alpha.
#pragma once

#include "framework/core/TimeManager.h"
#include "framework/misc/RefCountedObj.h"
#include "scene/BaseSceneObject.h"

#include <boost/intrusive_ptr.hpp>

namespace zorn {

class CBaseEffect : public oxel::misc::CRefCountedObj
{
public:
    CBaseEffect() = default;
    ~CBaseEffect() override = default;

    // True while the effect runs, false once it has finished.
    virtual bool Update();
};

using CBaseEffectPtr = boost::intrusive_ptr<CBaseEffect>;

class CAlphaEffect : public CBaseEffect
{
public:
    // The effect's own timer starts at 0 under the parent timer, or under the root without one.
    // An effect without an object is reported and ends at its first update.
    CAlphaEffect(const CBaseSceneObjectPtr& _object, bool _fade_in, bool _keep_opaque, float _duration,
                 oxel::core::CTimer* _parent);
    ~CAlphaEffect() override;

    bool Update() override;

private:
    float m_Duration;                           // milliseconds of the fade
    bool m_FadeIn;                              // alpha 0 to 1; else 1 to 0
    bool m_KeepOpaque;                          // alpha 1 for the whole duration
    oxel::core::CTimerWrapper m_Timer;          // the effect's own; goes with it
    CBaseSceneObjectPtr m_Object;               // kept alive while the fade runs
};

}  // namespace zorn
