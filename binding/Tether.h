// The binding library: include this to register classes, functions and constants.
//
// Read first: every Lua value that stands for a compiled object is a record of one of three kinds.
// (A record is the CustomLuaVariable in the userdata's body; a token is the Liveness, a weak
// pointer, that a watched or checked record reads to learn that what it stands for went.)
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
// What keeps objects and records sound, each in one place (the file that decides it):
//  1. Records.cpp      the finaliser: a record of its own class alone, once; an owner deletes its
//                      object or gives back its count (CustomClass.h's Finalise<T> checks the type)
//  2. Policy.cpp       Adopt's ownership moves, which decide whether that finaliser deletes; a
//                      counted object's record keeps its count and moves only what it shows
//  3. CallGuard.cpp    deletions and counts given back only after the calls that run on the object
//                      (declared in CallGuard.h)
//  4. Records.cpp      a counted object whose destructor runs gets no record (RefuseDestroyed;
//                      Pins.h's AddRefOf reads the class's mark); a record __cast_unsafe makes
//                      (RecordKind::Unsafe) takes no count and owns nothing
//  5. CustomLuaVariable.h  the record's end state and its predicates; Records.cpp the one check
//                      of its tokens (CheckAliveOrMarkGone)
//  6. Records.cpp      a borrowed record's source kept reachable, in a weak-keyed table of its own
//  7. Records.cpp      a borrowed record watches its source's token, or the token the source makes
//                      at its first borrowed part, which the host keeps and the source's finaliser
//                      expires (Host.cpp: MakeRecordToken; Host.h: ExpireRecordToken); a borrowed record
//                      pushed without room for a token is remade with room (MakeRoomToWatch)
//  8. Records.cpp      an element of a list watches its element's token and its list's
//                      (PushWatched with Watches::TokenAndList)
//  9. framework/misc/GenericIterator.h  the framework's lists keep the tokens of their elements
//                      (CListVersion), which the checked records of their elements watch
// 10. Records.cpp      every allocation a record needs comes before it holds anything, and what it
//                      was made to hold (a count, a copy) is given back when Lua runs out of memory
// 11. Records.cpp      each class's metatable is the binding's own, kept in the registry; scripts
//                      get a public face of its operators, never the handlers that reach memory
// 12. Records.h        our records told from other userdata by their tag and size (GetRecord)
// 13. Records.cpp      each push makes a record of the binding's declared kind (the factory and its
//                      Results, declared in Records.h); the one exception, a lookup's miss, is
//                      framework/lua/RawCall.h's PushOwnInstead: a new object the script owns in
//                      place of the one empty value every miss would share; a found text that is
//                      present but empty gets one too, as it cannot be told from a miss's
// 14. CustomLuaVariable.h  a copy of a record (for one call) carries none of its tokens
// 15. MethodCache.cpp  the closures each record caches, which keep its userdata alive, and the
//                      record's own metatable whose "__index" is that cache, so the VM serves its
//                      lookups (ServeLookupsFromCache); both emptied by ForgetMethodClosures
// 16. Dispatch.cpp     routes of member names, kept (and the names anchored) only for names a
//                      class has
// 17. Host.h           temporaries built for one call, deleted when it ends
// 18. Host.h           texts lent to one call's arguments
// 19. ContainerRegistry.cpp  one entry per container scripts reach: its iterators' change count
//                      and end; the host holds the registry
// 20. ElementTokens.h  the tokens of single elements, expired as they leave or the container ends
// 21. ContainerRegistry.cpp  a count held on each element of a container of counted pointers
//                      (Pins.h takes them)
// 22. ContainerRegistry.cpp  an entry ends with its container, with the object it is a part of
//                      (that object's token), or with the last record it was reached through (the
//                      tokens records made); those gone are pruned now and again
// 23. framework/lua/RegisterMisc.cpp  the XML writer and its elements hold container entries: an
//                      element writes nothing once its writer or parent ended
// 24. Host.cpp         the host taken from the registry only when the entry names a live host of
//                      that state; reports formatted without the heap. A finaliser finds the host
//                      through its record's class (Records.cpp: HostOfRecord), which no script
//                      replaces
// 25. framework/lua/ScriptShare.cpp  objects a script makes that compiled holders share (textures,
//                      gameplay settings): the constructor makes them under a shared pointer whose
//                      share the registry keeps by the object's address for the record; the
//                      record's finaliser (ScriptShare.h: FinaliseShared) gives it back once no
//                      call runs on the object, and the object lives while any holder keeps one
// 26. framework/lua/RegisterCore.cpp and RegisterAnim.cpp  the two ownership moves made outside
//                      Policy.cpp: SettingsGroupPtrT takes over a group whose record owns it
//                      (CreateGroupPointer), and a clip object adopts a path its script owned
//                      (SetObjectPath); each clears the record's ownership first
// 27. framework/lua/Register*.cpp and game/RegisterGame.cpp  a borrowed part lives as long as its
//                      source: a member, or an element of a fixed array. Where a source drops a
//                      part while it lives (an entry of a map or list, a pooled text), the binding
//                      pushes a watched record instead (PushWatched: settings values, string-table
//                      texts, clip sounds, list elements, texture frames; RegisterGame.cpp's
//                      PushFieldPlayerProfile watches a field's profile data itself, which its
//                      profile may delete while the field plays) or a copy for the script
//                      (settings attribute and group names, timer names; RegisterGame.cpp's
//                      GetTableRecord, the record-table entries). A part read through a
//                      smart pointer, which may take another object while the part lives, keeps a
//                      counted record of the object it points to (Records.cpp: KeepSource)
// 28. CustomLuaVariable.h  a record of storage that other owners share (a settings value's pooled
//                      text, framework/lua/RegisterCore.cpp's PushValue) is read-only for good:
//                      Reflection.cpp's __const refuses to lift it, with a report, and a __cast or
//                      a __cast_unsafe of it passes the mark on
// 29. Dispatch.cpp     a constructor's ownership policy concerns only the object it takes:
//                      GenericClass::Construct skips the policy of a one-argument constructor
//                      whose argument's record reaches the parameter only through its pointee (a
//                      holder made from a holder) or by a conversion, as GenericClass.cpp's
//                      ConstructObjectFrom does for conversions; that record keeps its own share,
//                      and its script still owns it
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
