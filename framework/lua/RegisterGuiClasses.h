// The class declarations of the GUI unit ("oxel.gui"), made in three files and put in their
// order by RegisterGui.cpp: the widget and window bases, the simple widgets, and the containers,
// editors and tools.
#pragma once

#include "binding/Tether.h"
#include "framework/lua/PointerClass.h"

#include <boost/intrusive_ptr.hpp>

#include <typeinfo>
#include <utility>

namespace oxel::gui::script {

using tether::impl::CustomClass;
using tether::impl::Declarator;
using tether::impl::GenericClass;

using oxel::lua::DeclarePointer;

template <class T, auto Make, class... A>
void* CreateBy(lua_State* _state, tether::CHost& _host, int _first)
{
    tether::impl::SlotsFor<A...> slots;
    if (!slots.Fetch(_host, _state, _first))
        return nullptr;
    return slots.Apply([](auto&&... _arguments) -> void* {
        return static_cast<T*>(Make(std::forward<decltype(_arguments)>(_arguments)...));
    });
}

// A script constructor made by a function rather than by T's own constructor: for arguments
// that T takes in another form (a read-only font, an empty id).
template <class T, auto Make, class... A>
void AddFactory(CustomClass<T>* _class)
{
    _class->AddConstructor(new tether::impl::ConstructorDescriptor(
        &typeid(T), tether::impl::ArgPack<A...>::Sig, &CreateBy<T, Make, A...>, nullptr, false));
}

// The simple widgets, each class with its members and constants.
GenericClass* DeclareImageWidget();
GenericClass* DeclareLabelWidget();
GenericClass* DeclareClipWidget();
GenericClass* DeclareButtonWidget();
GenericClass* DeclareCheckboxWidget();
GenericClass* DeclareToolTipHelperWidget();
GenericClass* DeclareScrollWidget();
GenericClass* DeclareSliderWidget();
GenericClass* DeclareFlashWidget();
GenericClass* DeclareRadioButtonGroupWidget();
GenericClass* DeclareProgressBarWidget();
GenericClass* DeclareToolbarWidget();
GenericClass* DeclareLuaWidget();

// The containers, editors and tools; the tree and the time line with their nested declarators
// ("CTreeWidget", "CTimeLineWidget") to merge right after them.
GenericClass* DeclareComboBoxWidget();
GenericClass* DeclareEditWidget();
GenericClass* DeclareListWidget();
GenericClass* DeclareTableWidget();
GenericClass* DeclareTabWidget();
GenericClass* DeclareTreeWidget();
Declarator* DeclareTreeWidgetNested();
GenericClass* DeclareTransformationWidget();
GenericClass* DeclareTimeLineWidget();
Declarator* DeclareTimeLineWidgetNested();

}  // namespace oxel::gui::script
