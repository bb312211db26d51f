// A field for the bonus effects: the fixture's field with the bonus groups put into its
// constants and a few composite effects, stepped by hand so that nothing refills the field.
#pragma once

#include "framework/core/Settings.h"
#include "game/effects/BaseFieldEffect.h"
#include "game/effects/visual/CompositeParticleEffect.h"
#include "tests/game/support/FieldFixture.h"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace brim::test {

class CBonusFixture : public CFieldFixture
{
protected:
    CBonusFixture()
    {
        SetStartField(QuietRows());
        MakeField();
    }

    // Each child of _groups replaces the constants' child of its name.
    void SetConstants(const std::string& _groups)
    {
        WriteFile("bonus_constants.xml", "<Extra>" + _groups + "</Extra>");
        oxel::core::CSettings& settings = Application.GetSettings();
        ASSERT_TRUE(settings.LoadXml(L"bonus_constants.xml"));
        oxel::core::CSettingsGroup* constants = settings.GetChildRef(L"Constants");
        oxel::core::CSettingsGroup* extra = settings.GetChildRef(L"Extra");
        ASSERT_TRUE(constants && extra);
        for (const boost::shared_ptr<oxel::core::CSettingsGroup>& child :
             std::vector<boost::shared_ptr<oxel::core::CSettingsGroup>>(extra->GetChildren()))
        {
            while (oxel::core::CSettingsGroup* old = constants->GetChildRef(child->GetName()))
                constants->RemoveChild(old);
            constants->AddChild(child);
        }
        settings.RemoveChild(extra);
    }

    void RemoveConstants(const std::wstring& _name)
    {
        oxel::core::CSettingsGroup* constants = Application.GetSettings().GetChildRef(L"Constants");
        while (oxel::core::CSettingsGroup* old = constants ? constants->GetChildRef(_name) : nullptr)
            constants->RemoveChild(old);
    }

    // The composites of the names, each with one system of an id the library does not have.
    void SetComposites(const std::vector<std::string>& _names)
    {
        std::string text = "<Effects>";
        for (const std::string& name : _names)
            text += "<composite id=\"" + name + "\"><particle particle_id=\"none\"/></composite>";
        WriteFile("bonus_effects.xml", text + "</Effects>");
        oxel::core::CSettings& settings = Application.GetSettings();
        while (oxel::core::CSettingsGroup* old = settings.GetChildRef(L"Effects"))
            settings.RemoveChild(old);
        ASSERT_TRUE(settings.LoadXml(L"bonus_effects.xml"));
    }

    // Time moves for the timers and the one effect, not for the field.
    void Step(effects::CBaseFieldEffect& _effect, float _ms)
    {
        Clock.Advance(_ms);
        Application.GetTimeManager().Update();
        _effect.Update();
    }

    // The field's composites of the name.
    int CountComposites(const std::string& _name)
    {
        int count = 0;
        for (const auto* effect : Field().GetEffectLists().GetVisualEffects())
        {
            const auto* composite = dynamic_cast<const effects::visual::CCompositeParticleEffect*>(effect);
            count += composite && composite->GetName() == _name ? 1 : 0;
        }
        return count;
    }

    template <typename T>
    int CountEffects()
    {
        int count = 0;
        for (const effects::CBaseFieldEffect* effect : Field().GetEffectLists().GetEffects())
            count += dynamic_cast<const T*>(effect) ? 1 : 0;
        return count;
    }
};

}  // namespace brim::test
