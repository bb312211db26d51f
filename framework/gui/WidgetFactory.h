// The process-wide factories that make widgets and GUI effects by type name.
#pragma once

#include <loki/Factory.h>
#include <loki/Functor.h>
#include <loki/Singleton.h>

#include <string>

namespace oxel::gui {

class CEffect;
class CWidget;

// Made at the first call and kept to the end of the process, so registrations made during
// static initialisation work whatever the order. The first registration of a name wins; an
// unknown name makes CreateObject throw the factory's error ("Unknown Type"). Main thread only.
using WidgetFactory = Loki::SingletonHolder<Loki::Factory<CWidget, std::wstring>, Loki::CreateUsingNew, Loki::NoDestroy>;
using EffectFactory = Loki::SingletonHolder<Loki::Factory<CEffect, std::wstring>, Loki::CreateUsingNew, Loki::NoDestroy>;
using WidgetFactoryError = Loki::DefaultFactoryError<std::wstring, CWidget>::Exception;
using EffectFactoryError = Loki::DefaultFactoryError<std::wstring, CEffect>::Exception;

// Registers T under a type name when constructed, usually as a static object beside T. The
// creator makes a T by its default constructor; the caller loads it.
template <typename T>
class WidgetRegistrar
{
public:
    explicit WidgetRegistrar(const std::wstring& _type_name)
    {
        WidgetFactory::Instance().Register(_type_name, &Create);
    }

private:
    static CWidget* Create() { return new T(); }
};

// The framework's own widget types, in their fixed order.
void RegisterStandardWidgets();

}  // namespace oxel::gui
