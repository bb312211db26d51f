// The binding library: include this to register classes, functions and constants.
//
//   auto* widget = new tether::impl::CustomClass<CWidget>("CWidget");
//   widget->Constructor<const wchar_t*>()
//       ->Base<CBaseWidget>()                            // a real base, registered before
//       ->Method("GetName", &CWidget::GetName)           // overloads: static_cast the pointer
//       ->GlobalMethod("Describe", &DescribeWidget)      // a free function, the object first
//       ->Property("Visible", &CWidget::m_Visible)
//       ->Constant("FlagHidden", FlagHidden)
//       ->Operator(tether::impl::OperatorEq, &CWidget::operator==);
//   host.Insert(tether::Declare("oxel")->Merge(tether::Declare("gui")
//       ->AddClass(widget)
//       ->AddFunction(tether::Function("GetLog", &GetLog))
//       ->AddFunction(tether::Function("Attach", &Attach, tether::Adopt(1)))
//       ->Merge(tether::DeclareContainer<SelectedNodesT>("SelectedNodesT"))));
//
// Items take over the policies given to them; a pointer holder class uses UpCast<Pointee>().
#pragma once

#include "binding/Containers.h"
#include "binding/CustomClass.h"
#include "binding/Declarator.h"
#include "binding/Host.h"
