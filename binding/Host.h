// The binding host: owns every registered item, keeps the registries through which calls from
// Lua find their targets, and installs items into one Lua state.
#pragma once

#include "binding/ContainerRegistry.h"
#include "binding/NameString.h"
#include "binding/PointerMap.h"
#include "binding/Signature.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

struct lua_State;

namespace tether {

class CHost;

namespace impl {

class Declarator;
class StateScope;
class GenericClass;
class GenericFunction;
class ImplicitCreatedHolder;

// The overloads of one full name, with the host that owns them; bound closures point at it.
struct FunctionEntry
{
    CHost* Host = nullptr;
    std::vector<GenericFunction*> Overloads;   // owned, in registration order
    // By argument count, the overload a call goes to directly: the only one of that count,
    // when it has no policy (else null).
    GenericFunction* Direct[DirectCounts] = {};
};

// The text classes whose parameters take a Lua string as a text the host lends (see TextArg).
template <class T>
constexpr bool IsTextClass = std::is_same_v<T, std::string> || std::is_same_v<T, std::wstring>;

// Texts lent to the arguments of bound calls, one per argument, and given back when the call
// ends. A call made while another's texts are lent (from a script the other one runs) gets
// texts of its own. Each text keeps its buffer for the next call.
template <class Text>
class TextLender
{
public:
    size_t GetLent() const { return m_Lent; }
    Text& Lend()
    {
        if (m_Lent == m_Texts.size())
            m_Texts.push_back(std::make_unique<Text>());
        return *m_Texts[m_Lent++];
    }
    // Gives back every text lent since _mark, in whatever order a call's arguments end.
    void GiveBack(size_t _mark) { m_Lent = _mark < m_Lent ? _mark : m_Lent; }

private:
    std::vector<std::unique_ptr<Text>> m_Texts;   // the texts never move
    size_t m_Lent = 0;
};

}  // namespace impl

// The text with each zero byte written as the two characters "\0", for ends that take C strings.
std::string EscapeZeroBytes(const char* _text, size_t _length);

class CHost
{
public:
    // Installs the reflection functions and the host's own address into the state's globals.
    explicit CHost(lua_State* _state);
    CHost(const CHost&) = delete;
    CHost& operator=(const CHost&) = delete;
    // The state must be closed first: the finalisers of the objects Lua holds use the classes.
    virtual ~CHost();

    // Three ways to tell of an error; a path of the library takes the one it needs.
    //
    // ReportError: the host's own error operation, for a script's mistake in a call from Lua
    // whose path goes on sensibly either way. This host raises the message as a Lua error; a
    // derived host may show it and return instead (the Lua host does).
    virtual void ReportError(const char* _format, ...) __attribute__((format(printf, 2, 3)));
    // Report: shows the message and returns in every host, for an error met where no script
    // call is there to stop: a call into Lua from compiled code. The message goes to ReportError
    // in a protected call; when that raises (this host's does), it is written to standard error.
    void Report(const char* _format, ...) __attribute__((format(printf, 2, 3)));
    // RaiseError: raises the message as a Lua error on the thread of the running entry in every
    // host and never returns, for a call that cannot give its results: the script's pcall gets
    // the text.
    [[noreturn]] void RaiseError(const char* _format, ...) __attribute__((format(printf, 2, 3)));
    // Reports a text as it is, zero bytes included (a script's error message), and returns in
    // every host. This host hands it to Report with each zero byte shown as "\0"; a host that
    // shows texts itself overrides it to keep every byte.
    virtual void ReportText(const char* _text, size_t _length);

    lua_State* GetLuaState() const { return m_State; }
    static CHost* FromState(lua_State* _state);

    // Takes the declarator over: its classes, then its functions, then its constants.
    void Insert(impl::Declarator* _declarator);

    impl::GenericClass* FindClassByType(impl::TypeId _type) const { return m_ClassesByType.Find(_type); }
    // Every class and function taken in, for checks over the whole registry.
    const std::map<impl::NameString, impl::GenericClass*, impl::NameLess>& GetClasses() const
    {
        return m_ClassesByName;
    }
    const std::map<impl::NameString, impl::FunctionEntry, impl::NameLess>& GetFunctions() const
    {
        return m_Functions;
    }
    impl::GenericClass* FindClassByName(const char* _full_name) const;

    // Objects built implicitly for one call, released by the dispatcher when the call ends.
    void PushTemporary(impl::ImplicitCreatedHolder* _holder);
    size_t GetTemporaryCount() const { return m_Temporaries.size(); }
    void ReleaseTemporaries(size_t _mark);

    // The texts lent to text arguments of one class.
    template <class Text>
    impl::TextLender<Text>& Texts()
    {
        if constexpr (std::is_same_v<Text, std::string>)
            return m_NarrowTexts;
        else
            return m_WideTexts;
    }

    // The overloads of the function whose full name is the Lua string at _index, or null.
    const std::vector<impl::GenericFunction*>* FindFunctions(lua_State* _state, int _index) const;

    // Counts insertions; what was found by walking the classes before holds only within one count.
    uint32_t GetGeneration() const { return m_Generation; }
    // Keeps the Lua string at _index alive as long as the state, so that its address stays its identity.
    void AnchorString(lua_State* _state, int _index);

    // The containers that scripts reach (see ContainerRegistry). _through: the record at that
    // index of _state a container is reached through (none for a container whose end is reported).
    std::shared_ptr<impl::ContainerState> TrackContainer(const void* _container, lua_State* _state = nullptr,
                                                         int _through = 0);
    impl::ContainerState* Tracked(const void* _container) { return m_Containers.Tracked(_container); }
    void NoteContainerChanged(const void* _container) { m_Containers.Changed(_container); }
    size_t GetContainerCount() const { return m_Containers.GetCount(); }
    void ContainerGone(const void* _container) { m_Containers.Gone(_container); }
    void RenewElementPins(const void* _container, std::vector<void*> _objects, void (*_release)(void*))
    {
        m_Containers.RenewPins(_container, std::move(_objects), _release);
    }

    // The token a record without one of its own makes for the records borrowed from it, made at
    // the first need and expired by the record's finaliser.
    std::weak_ptr<const void> MakeRecordToken(const void* _record);
    void ExpireRecordToken(const void* _record) { m_RecordTokens.erase(_record); }

private:
    friend class impl::StateScope;

    // The state reports and raises go to: the running entry's thread, else the host's own.
    lua_State* ReportState() const { return m_CurrentState ? m_CurrentState : m_State; }
    void InsertClass(impl::GenericClass* _class);
    void InsertFunction(impl::GenericFunction* _function);

    impl::PointerMap<impl::GenericClass> m_ClassesByType;   // not owning
    std::map<impl::NameString, impl::GenericClass*, impl::NameLess> m_ClassesByName;   // not owning
    std::vector<std::unique_ptr<impl::GenericClass>> m_OwnedClasses;   // also those replaced by type
    std::map<impl::NameString, impl::FunctionEntry, impl::NameLess> m_Functions;
    std::vector<impl::ImplicitCreatedHolder*> m_Temporaries;   // owned, used as a stack
    impl::TextLender<std::string> m_NarrowTexts;
    impl::TextLender<std::wstring> m_WideTexts;
    impl::ContainerRegistry m_Containers;
    std::unordered_map<const void*, std::shared_ptr<const void>> m_RecordTokens;
    uint32_t m_Generation = 0;
    lua_State* m_State;                     // not owned
    lua_State* m_CurrentState = nullptr;    // the thread of the running entry, when one runs
};

namespace impl {

// Makes reports of the host raise on the thread that runs the current entry (a coroutine may).
class StateScope
{
public:
    StateScope(CHost& _host, lua_State* _state) : m_Host(_host), m_Previous(_host.m_CurrentState)
    {
        _host.m_CurrentState = _state;
    }
    ~StateScope() { m_Host.m_CurrentState = m_Previous; }
    StateScope(const StateScope&) = delete;
    StateScope& operator=(const StateScope&) = delete;

private:
    CHost& m_Host;
    lua_State* m_Previous;
};

}  // namespace impl

// A new declarator with the given prefix (may be empty).
impl::Declarator* Declare(const char* _prefix);

// Pushes the value at a dotted path from the globals and returns true, or pushes nothing.
bool GetGlobalByPath(lua_State* _state, const std::string& _path);

}  // namespace tether
