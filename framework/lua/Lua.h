// The Lua host: one Lua state with the standard libraries and LuaFileSystem, found again by its
// id, which loads and runs scripts, reloads changed script files and shows script errors.
#pragma once

#include "binding/CallLuaFunction.h"
#include "binding/Host.h"
#include "framework/lua/LuaLink.h"
#include "framework/misc/Vector.h"

#include <memory>
#include <string>

struct lua_State;

namespace oxel::misc { class CFileWatcher; }

namespace oxel::lua {

// Main thread only, like the state it holds.
class CLua : public tether::CHost
{
public:
    // _watch: reload script files when they change on disk (while watching is switched on).
    // A non-empty id is registered unless another host already holds it: the first host keeps
    // the id, windows and widgets go on finding it, and that host reports the refusal.
    CLua(const std::wstring& _id, bool _watch);
    // Tells the links to it that it goes, gives up its own registry entry (never another
    // host's) and closes the state before the binding host goes.
    ~CLua() override;
    CLua(const CLua&) = delete;
    CLua& operator=(const CLua&) = delete;

    // Loads and runs a script file; failures are reported, not returned.
    void LoadScript(const std::wstring& _path);
    // Compiles and runs the text; true when both succeeded.
    bool Run(const std::string& _code);
    bool Run(const std::wstring& _code);
    // Reloads the script files that changed since they were last loaded.
    void CheckFileChanges();

    const std::wstring& GetId() const { return m_Id; }
    // Expires when the host begins to go.
    std::weak_ptr<const void> GetLiveness() const { return m_Alive; }

    // Shows the message on standard error, the "lua" channel and in a message box, and returns.
    void ReportError(const char* _format, ...) override __attribute__((format(printf, 2, 3)));
    // Shows the text whole: every byte on standard error, zero bytes as "\0" in the log and the box.
    void ReportText(const char* _text, size_t _length) override;
    // Reports the text a failed load or call left on top of the stack, and pops it.
    virtual void ReportLastError();

    // Calls a global function of this host by its dotted name. Positions go to Lua as copies of
    // "oxel.misc.FloatVector", objects as pointers Lua does not own (nil for null).
    void CallLuaFunction(const std::string& _name);
    // R is bool or std::string: the function's result, false or empty after a failure.
    template <class R, class... A>
    R CallLuaFunction(const std::string& _name, const A&... _arguments)
    {
        return tether::CallLuaFunction<R>(*this, _name, static_cast<int>(sizeof...(A)), _arguments...);
    }
    void CallLuaFunction(const std::string& _name, int _number);
    void CallLuaFunction(const std::string& _name, const std::string& _mood);
    // An object of any class registered in this host, and a number: the bonus offered by a
    // match ("effects_widget.AddBonusToCellByMatch": the cell and the bonus type).
    template <class T>
    void CallLuaFunction(const std::string& _name, T* _object, int _number)
    {
        tether::CallLuaFunction(*this, _name, 2, _object, _number);
    }
    // A number and a position: "effects_widget.AddFlyGem" (cap type), "AddMovesHint" (hint time).
    void CallLuaFunction(const std::string& _name, int _number, const misc::Vector<float>& _position);
    // A float and a position: "effects_widget.AddTimeBonus" (the time bonus value).
    void CallLuaFunction(const std::string& _name, float _number, const misc::Vector<float>& _position);
    // A name, a number and a flag: "achievements._ShowPopup" (id, progress, completed).
    void CallLuaFunction(const std::string& _name, const std::string& _text, int _number, bool _flag);

protected:
    // A host on a state made elsewhere, with the standard libraries still to open (a test's
    // state whose allocator can be made to fail); it closes the state as its own.
    CLua(const std::wstring& _id, bool _watch, lua_State* _state);

private:
    lua_State* m_LuaState;                          // the base's state; null once closed
    std::wstring m_Id;                              // may be empty
    std::shared_ptr<misc::CFileWatcher> m_Watcher;  // empty when the scripts are not watched
    std::shared_ptr<const void> m_Alive;            // what the links watch; reset first when the host goes
};

// Script records of a host read nil once it is gone.
std::weak_ptr<const void> TetherLiveness(const CLua* _host);


// The host registered under the id, or null; never creates one.
CLua* GetLua(const std::wstring& _id);

}  // namespace oxel::lua
