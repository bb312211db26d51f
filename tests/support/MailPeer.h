// A scripted mail server for the mail client's tests and benchmarks.
#pragma once

#include "tests/support/ScriptedPeer.h"

#include <string>
#include <vector>

namespace oxel::test {

// How long a mail of tens of megabytes may take through a sanitizer build on a loaded machine.
constexpr uint32_t LargeMailTimeoutMs = 180000;

// What the server saw of one mail.
struct Mail
{
    std::vector<std::string> Commands;
    std::string Data;
};

// A server that accepts every mail; its EHLO reply is _ehlo_reply, written in the given blocks.
// Without _keep it drops the message's text as it comes.
inline CScriptedPeer::Script AcceptingServer(Mail& _mail, std::vector<std::string> _ehlo_reply, bool _keep = true)
{
    return [&_mail, _ehlo_reply, _keep](CPeerConnection& _connection) {
        _connection.Write("220 mail.example.com ready\r\n");
        _mail.Commands.push_back(_connection.ReadUntil("\r\n"));
        for (const std::string& block : _ehlo_reply)
        {
            _connection.Write(block);
            _connection.Pause(20);
        }
        _mail.Commands.push_back(_connection.ReadUntil("\r\n"));
        _connection.Write("250 ok\r\n");
        _mail.Commands.push_back(_connection.ReadUntil("\r\n"));
        _connection.Write("250 ok\r\n");
        _mail.Commands.push_back(_connection.ReadUntil("\r\n"));
        _connection.Write("354 go on\r\n");
        if (_keep)
            _mail.Data = _connection.ReadUntil("\r\n.\r\n");
        else if (!_connection.SkipUntil("\r\n.\r\n", LargeMailTimeoutMs))
            return;
        _connection.Write("250 queued\r\n");
        _mail.Commands.push_back(_connection.ReadUntil("\r\n"));
        _connection.Write("221 bye\r\n");
    };
}

}  // namespace oxel::test
