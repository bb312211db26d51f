// The GUI unit's network clients as scripts see them: their rows in "oxel.gui", and a download
// started by a script under a window whose handler table hears it end.
#include "framework/lua/RegisterFramework.h"

#include "binding/CallLuaFunction.h"
#include "framework/gui/Window.h"
#include "framework/gui/net/BaseHTTPClient.h"
#include "framework/gui/net/SMTPClient.h"
#include "framework/gui/net/SocketHTTPClient.h"
#include "framework/gui/net/WinHTTPClient.h"
#include "framework/lua/Lua.h"
#include "tests/framework/lua/ApiTable.h"
#include "tests/support/HTTPPeer.h"
#include "tests/support/NetSeams.h"
#include "tests/support/ResourceFixture.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <boost/intrusive_ptr.hpp>

#include <gtest/gtest.h>

#include <lua.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace oxel::lua {
namespace {

using namespace test;   // the table's row makers
using gui::CSMTPClient;
using gui::CSocketHTTPClient;
using gui::CWinHTTPClient;
using std::wstring;

// The network clients of "oxel.gui" as scripts must find them.
const ApiRow NetRows[] = {
    Class("oxel.gui.CBaseHTTPClient", "oxel.gui.CWidget"),
    Ctor<const wstring&, bool>("oxel.gui.CBaseHTTPClient"),
    Constant("oxel.gui.CBaseHTTPClient.StateConnecting", 0),
    Constant("oxel.gui.CBaseHTTPClient.StateConnectingFailed", 1),
    Constant("oxel.gui.CBaseHTTPClient.StateConnectingSuccessful", 2),
    Constant("oxel.gui.CBaseHTTPClient.StateTransferring", 3),
    Constant("oxel.gui.CBaseHTTPClient.StateTransferringFailed", 4),
    Constant("oxel.gui.CBaseHTTPClient.StateTransferringSuccessful", 5),
    Constant("oxel.gui.CBaseHTTPClient.StateCancelled", 6),
    Method<const wstring&, const wstring&, bool>("oxel.gui.CBaseHTTPClient.Get", NonConst, "void"),
    Method<const wstring&, const wstring&, const wstring&, bool>("oxel.gui.CBaseHTTPClient.Post", NonConst, "void"),
    Method<>("oxel.gui.CBaseHTTPClient.Abort", NonConst, "void"),
    Method<bool>("oxel.gui.CBaseHTTPClient.Pause", NonConst, "void"),
    Method<>("oxel.gui.CBaseHTTPClient.GetState", Const, "int"),
    Method<>("oxel.gui.CBaseHTTPClient.GetProgress", Const, "float"),
    Class("oxel.gui.CSocketHTTPClient", "oxel.gui.CBaseHTTPClient"),
    Ctor<const wstring&, bool>("oxel.gui.CSocketHTTPClient"),
    Class("oxel.gui.CSocketHTTPClientPtrT", "oxel.gui.CSocketHTTPClient"),
    Ctor<CSocketHTTPClient*>("oxel.gui.CSocketHTTPClientPtrT"),
    Method<>("oxel.gui.CSocketHTTPClientPtrT.get", Const, "CSocketHTTPClient*"),
    Method<boost::intrusive_ptr<CSocketHTTPClient>&>("oxel.gui.CSocketHTTPClientPtrT.swap", NonConst, "void"),
    Class("oxel.gui.CWinHTTPClient", "oxel.gui.CBaseHTTPClient"),
    Ctor<const wstring&, bool>("oxel.gui.CWinHTTPClient"),
    Class("oxel.gui.CWinHTTPClientPtrT", "oxel.gui.CWinHTTPClient"),
    Ctor<CWinHTTPClient*>("oxel.gui.CWinHTTPClientPtrT"),
    Method<>("oxel.gui.CWinHTTPClientPtrT.get", Const, "CWinHTTPClient*"),
    Method<boost::intrusive_ptr<CWinHTTPClient>&>("oxel.gui.CWinHTTPClientPtrT.swap", NonConst, "void"),
    Function<const wstring&, bool>("oxel.gui.CreateHTTPClient", "CBaseHTTPClient*"),
    Class("oxel.gui.CSMTPClient", "oxel.gui.CWidget"),
    Ctor<const wstring&>("oxel.gui.CSMTPClient"),
    Constant("oxel.gui.CSMTPClient.StateConnecting", 0),
    Constant("oxel.gui.CSMTPClient.StateConnectingFailed", 1),
    Constant("oxel.gui.CSMTPClient.StateConnectingSuccessful", 2),
    Constant("oxel.gui.CSMTPClient.StateTransferring", 3),
    Constant("oxel.gui.CSMTPClient.StateTransferringFailed", 4),
    Constant("oxel.gui.CSMTPClient.StateTransferringSuccessful", 5),
    Constant("oxel.gui.CSMTPClient.StateCancelled", 6),
    Method<const wstring&, const wstring&, const wstring&, const wstring&, const wstring&, const wstring&>(
        "oxel.gui.CSMTPClient.Send", NonConst, "void"),
    Method<>("oxel.gui.CSMTPClient.Abort", NonConst, "void"),
    Method<bool>("oxel.gui.CSMTPClient.Pause", NonConst, "void"),
    Method<>("oxel.gui.CSMTPClient.GetState", Const, "int"),
    Method<>("oxel.gui.CSMTPClient.GetProgress", Const, "float"),
    Class("oxel.gui.CSMTPClientPtrT", "oxel.gui.CSMTPClient"),
    Ctor<CSMTPClient*>("oxel.gui.CSMTPClientPtrT"),
    Method<>("oxel.gui.CSMTPClientPtrT.get", Const, "CSMTPClient*"),
    Method<boost::intrusive_ptr<CSMTPClient>&>("oxel.gui.CSMTPClientPtrT.swap", NonConst, "void"),
};

// The client classes' own tables with their Lua bases; the rest of "oxel.gui" has no rows here.
const std::pair<const char*, const char*> NetTables[] = {
    {"oxel.gui.CBaseHTTPClient", "oxel.gui.CWidget"},
    {"oxel.gui.CSocketHTTPClient", "oxel.gui.CBaseHTTPClient"},
    {"oxel.gui.CSocketHTTPClientPtrT", "oxel.gui.CSocketHTTPClient"},
    {"oxel.gui.CWinHTTPClient", "oxel.gui.CBaseHTTPClient"},
    {"oxel.gui.CWinHTTPClientPtrT", "oxel.gui.CWinHTTPClient"},
    {"oxel.gui.CSMTPClient", "oxel.gui.CWidget"},
    {"oxel.gui.CSMTPClientPtrT", "oxel.gui.CSMTPClient"},
};

class RegisterGuiNet : public test::CResourceFixture
{
protected:
    void SetUp() override
    {
        test::CResourceFixture::SetUp();
        MakeManager();
        Lua = std::make_unique<CLua>(L"ui", false);
        RegisterFrameworkApi(*Lua);
    }

    void TearDown() override
    {
        Lua.reset();
        test::CResourceFixture::TearDown();
    }

    // The text of "result" after the chunk, "<error>" when it failed.
    std::string Evaluate(const std::string& _chunk)
    {
        return test::EvaluateResult(*Lua, _chunk);
    }

    std::unique_ptr<CLua> Lua;
};

TEST_F(RegisterGuiNet, TheClientClassesHoldTheirRowsAndNothingElse)
{
    // A class table carries copies of its base's constants: those are the base's rows, not its own.
    const auto inherited = [&](const std::string& _failure, const std::string& _table, const std::string& _base) {
        const std::string prefix = "extra: " + _table + ".";
        if (_failure.compare(0, prefix.size(), prefix) != 0)
            return false;
        const std::string name = _failure.substr(prefix.size());
        return Evaluate("local name = '" + name + "' result = tostring(" + _base + "[name] ~= nil and " + _base +
                        "[name] == " + _table + "[name])") == "true";
    };
    std::set<std::string> failures;
    for (const auto& [table, base] : NetTables)
        for (const std::string& failure : CheckApi(*Lua, table, NetRows))
            if (!inherited(failure, table, base))
                failures.insert(failure);
    EXPECT_TRUE(failures.empty()) << JoinLines({failures.begin(), failures.end()});
}

TEST_F(RegisterGuiNet, SampleArgumentsReachTheirOwnForm)
{
    const std::map<std::string, std::string> samples = {
        {"std.wstring", "std.wstring('ab')"},
        {"oxel.gui.CSocketHTTPClientPtrT", "oxel.gui.CSocketHTTPClientPtrT(oxel.gui.CSocketHTTPClient('h', false))"},
        {"oxel.gui.CWinHTTPClientPtrT", "oxel.gui.CWinHTTPClientPtrT(oxel.gui.CWinHTTPClient('h', false))"},
        {"oxel.gui.CSMTPClientPtrT", "oxel.gui.CSMTPClientPtrT(oxel.gui.CSMTPClient('m'))"},
    };
    const std::vector<std::string> failures = CheckPicks(*Lua, NetRows, samples);
    EXPECT_TRUE(failures.empty()) << JoinLines(failures);
}

TEST_F(RegisterGuiNet, ScriptMadeClientsStartIdleAndShareTheStateNumbers)
{
    struct Case
    {
        const char* Chunk;
        const char* Expected;
    };
    const Case cases[] = {
        // The derived HTTP class inherits the numbers that the mail client declares again.
        {"local g = oxel.gui result = g.CSocketHTTPClient.StateConnectingFailed .. g.CSocketHTTPClient.StateCancelled "
         ".. g.CSMTPClient.StateConnectingFailed .. g.CSMTPClient.StateCancelled",
         "1616"},
        {"local c = oxel.gui.CSocketHTTPClient('http', true) "
         "result = c.GetId().c_str() .. ' ' .. c.GetLayer() .. ' ' .. c.GetBroadcastMask() .. ' ' .. c.GetState() "
         ".. ' ' .. c.GetProgress()",
         "http 0 0 0 0"},
        {"local c = oxel.gui.CWinHTTPClient('win', false) "
         "result = c.GetId().c_str() .. ' ' .. c.GetState() .. ' ' .. c.StateTransferringSuccessful",
         "win 0 5"},
        {"local c = oxel.gui.CSMTPClient('mail') result = c.GetId().c_str() .. ' ' .. c.GetState()", "mail 0"},
        // Handed to a tree through the widget pointer, the clients live on as its children.
        {"local w = oxel.gui.CWidget('holder', 0, 0) "
         "w.AddWidget(oxel.gui.CWidgetPtrT(oxel.gui.CSocketHTTPClient('http', false))) "
         "w.AddWidget(oxel.gui.CWidgetPtrT(oxel.gui.CSMTPClient('mail'))) collectgarbage() collectgarbage() "
         "local http = __cast(w.GetWidget('http', false).get(), oxel.gui.CSocketHTTPClient) "
         "local mail = __cast(w.GetWidget('mail', false).get(), oxel.gui.CSMTPClient) "
         "http.Abort() mail.Pause(true) "
         "result = http.GetId().c_str() .. ' ' .. http.GetState() .. ' ' .. mail.GetId().c_str() .. ' ' .. "
         "mail.GetState()",
         "http 0 mail 0"},
        // Handed over in their own smart pointers, which Lua still owns and lets go of.
        {"local w = oxel.gui.CWidget('holder', 0, 0) "
         "local s = oxel.gui.CSocketHTTPClientPtrT(oxel.gui.CSocketHTTPClient('socket', false)) "
         "local h = oxel.gui.CWinHTTPClientPtrT(oxel.gui.CWinHTTPClient('win', false)) "
         "w.AddWidget(s) w.AddWidget(h) s = nil h = nil collectgarbage() collectgarbage() "
         "local socket = __cast(w.GetWidget('socket', false).get(), oxel.gui.CSocketHTTPClient) "
         "local win = __cast(w.GetWidget('win', false).get(), oxel.gui.CWinHTTPClient) "
         "result = socket.GetId().c_str() .. ' ' .. socket.GetState() .. ' ' .. win.GetId().c_str()",
         "socket 0 win"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Chunk);
        EXPECT_EQ(c.Expected, Evaluate(c.Chunk));
    }
}

TEST_F(RegisterGuiNet, WithoutTheSystemLibraryAScriptMadeWinHTTPClientCannotConnect)
{
    test::CScopedVariable absent("OXEL_NO_WINHTTP", "1");
    const std::string file = (Folder.Path() / "never.txt").string();
    EXPECT_EQ("1 oxel.gui.CSocketHTTPClient",
              Evaluate("local c = oxel.gui.CWinHTTPClient('win', false) c.Get('http://127.0.0.1:9/x', '" + file +
                       "', false) local made = oxel.gui.CreateHTTPClient('made', false) "
                       "result = c.GetState() .. ' ' .. __get_type(__cast(made, oxel.gui.CSocketHTTPClient)) "
                       "oxel.gui.CWidgetPtrT(made)"));   // the pointer owns the factory's client and lets it go
    EXPECT_FALSE(std::filesystem::exists(Folder.Path() / "never.txt"));
}

TEST_F(RegisterGuiNet, AFactoryClientUnderAWindowDownloadsAndTheHandlerTableHearsItEnd)
{
    const std::string body = "a file served on the loopback\r\nin two lines\n";
    test::CLoopbackResolver resolver;
    test::CScriptedPeer peer([&](test::CPeerConnection& _connection) {
        _connection.ReadUntil("\r\n\r\n");
        _connection.Write(test::Response("200 OK", "Content-Length: " + std::to_string(body.size()) + "\r\n", body));
    });
    ASSERT_TRUE(Lua->Run(R"(
        reports = ""
        handlers = {}
        function handlers.DoUpdate(window) end
        function handlers.OnChildAction(window, action, child)
            reports = reports .. tostring(action) .. " " .. tostring(child.GetId()) .. " " .. client.GetState() .. ";"
        end
        function Start(window, url, file)
            client = oxel.gui.CreateHTTPClient("download", false)
            window.AddWidget(oxel.gui.CWidgetPtrT(client))
            client.Get(url, file, true)
        end
        function Reports() return reports end
    )"));
    const std::filesystem::path file = Folder.Path() / "download.bin";
    const std::string url = "http://127.0.0.1:" + std::to_string(peer.Port()) + "/file";

    boost::intrusive_ptr<gui::CWindow> window(new gui::CWindow());
    window->Load(LoadSettings(R"(<window lua="ui" lua_overload_table="handlers"/>)"), LoadSettings("<GUITemplates/>"));
    ASSERT_EQ(Lua.get(), window->GetLua());
    tether::CallLuaFunction(*Lua, "Start", 3, window.get(), url, file.string());

    std::string reports;
    const bool ended = test::WaitUntil([&] {
        window->Update();
        reports = tether::CallLuaFunction<std::string>(*Lua, "Reports", 0);
        return reports.find("changed download 5;") != std::string::npos;
    });
    ASSERT_TRUE(ended) << "the handler table heard: " << reports;
    // Every report is the client's "changed", and the last one carries the end.
    for (size_t start = 0; start < reports.size(); start = reports.find(';', start) + 1)
        EXPECT_EQ(0u, reports.compare(start, 17, "changed download ")) << reports;
    EXPECT_EQ(reports.size() - 19, reports.rfind("changed download 5;")) << reports;

    std::ifstream stream(file, std::ios::binary);
    EXPECT_EQ(body, std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()));
    EXPECT_EQ("5 1 oxel.gui.CBaseHTTPClient true",
              Evaluate("result = client.GetState() .. ' ' .. client.GetProgress() .. ' ' .. __get_type(client) .. ' ' "
                       ".. tostring(__cast(client, oxel.gui.CWinHTTPClient) ~= nil)"));
    ASSERT_TRUE(Lua->Run("client = nil"));
    window.reset();   // the tree held the only reference: the client goes with it
}

}  // namespace
}  // namespace oxel::lua
