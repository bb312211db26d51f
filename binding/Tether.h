// The binding library: include this to register classes, functions and constants.
//
// Read first: every Lua value that stands for a compiled object is a record of one of three kinds.
//   owner     Lua made the object or took it over; the record's finaliser deletes it (gives back
//             its count, when counted), once no call runs on it (tether::DeleteAfterCalls).
//   borrowed  a part of another record's object (a reference or pointer result); the binding
//             keeps that source record reachable while the part is, out of scripts' reach.
//   checked   an object that compiled code owns and may delete: its TetherLiveness token.
// The one check: a record that holds a token reads nil, reported once, when the token expired.
// A borrowed record copies its source's token; a source without one makes one at its first
// borrowed part and expires it in its finaliser.
// Every binding pushes what it gives back through the impl::Results it is handed, made with the
// binding's declared kind and source, so the record pushed is always that kind; each push makes
// a record of its own, so what a script does to one record is never seen through another.
// The host is found in the state's registry and each class's metatable in the binding's own
// registry copy: the globals scripts see ("___TETHER_HOST_PTR", the metatables' table) are theirs.
//
// What keeps objects and records sound, each in one place:
//   Records.cpp       the finaliser (owned, counted), the record's end state, tokens of sources
//                     and the table that keeps a borrowed record's source reachable
//   CallGuard.h       deletions and counts given back after the calls that run on the object
//   MethodCache.cpp   the closures each record caches, which keep its userdata alive
//   Host.h            temporaries built for one call, texts lent to one call's arguments, and one
//                     entry per container scripts reach: its iterators' state, element tokens and
//                     pins (Containers.h, ElementTokens.h, Pins.h), ended with it or its object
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
