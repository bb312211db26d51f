// The socket layer's test seams held for one test: host lookups that never reach the system
// (answered with 127.0.0.1, or never answered at all) and lookup sleeps that only count.
#pragma once

#include "platform/winsock/Winsock.h"
#include "tests/support/Wait.h"

#include <arpa/inet.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace oxel::test {

// Answers every lookup with 127.0.0.1 (or fails the names in _unknown), and remembers the names.
class CLoopbackResolver
{
public:
    explicit CLoopbackResolver(std::vector<std::string> _unknown = {}) : m_Unknown(std::move(_unknown))
    {
        platform::winsock::SetResolver([this](const std::string& _name, uint32_t& _address, int& _error) {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Names.push_back(_name);
            for (const std::string& unknown : m_Unknown)
                if (unknown == _name)
                {
                    _error = WSAHOST_NOT_FOUND;
                    return false;
                }
            _address = htonl(INADDR_LOOPBACK);
            return true;
        });
    }
    ~CLoopbackResolver()
    {
        platform::winsock::SetResolver(nullptr);
        // A helper may still hold a copy of the resolver that points here.
        WaitUntil([] { return platform::winsock::RunningLookups() == 0; });
    }
    std::vector<std::string> Names() const
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Names;
    }

private:
    std::vector<std::string> m_Unknown;
    mutable std::mutex m_Lock;                  // guards m_Names; helpers write it
    std::vector<std::string> m_Names;
};

// Lookups that stay silent until the object dies.
class CSilentResolver
{
public:
    CSilentResolver()
    {
        platform::winsock::SetResolver([this](const std::string&, uint32_t&, int& _error) {
            std::unique_lock<std::mutex> lock(m_Lock);
            m_Released.wait_for(lock, std::chrono::milliseconds(WithinTestDeadline(WaitTimeoutMs)), [this] { return m_Release; });
            _error = WSAHOST_NOT_FOUND;
            return false;
        });
    }
    ~CSilentResolver()
    {
        platform::winsock::SetResolver(nullptr);
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Release = true;
        }
        m_Released.notify_all();
        WaitUntil([] { return platform::winsock::RunningLookups() == 0; });
    }

private:
    std::mutex m_Lock;                          // guards m_Release
    std::condition_variable m_Released;
    bool m_Release = false;
};

// Lookup sleeps that return at once and are only counted.
class CCountedLookupSleeps
{
public:
    CCountedLookupSleeps()
    {
        platform::winsock::SetLookupSleeper([this](uint32_t _ms, const platform::winsock::CWakeEvent*) {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Steps.push_back(_ms);
        });
    }
    ~CCountedLookupSleeps() { platform::winsock::SetLookupSleeper(nullptr); }
    std::vector<uint32_t> Steps() const
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Steps;
    }

private:
    mutable std::mutex m_Lock;                  // guards m_Steps
    std::vector<uint32_t> m_Steps;
};

}  // namespace oxel::test
