// Stand-in for named page-file-backed mappings: POSIX shared memory, private to this user (0600).
#pragma once

#include <cstddef>
#include <string>

namespace platform {

class CSharedMemory
{
public:
    CSharedMemory() = default;
    ~CSharedMemory();                           // unmaps; the name stays until Unlink
    CSharedMemory(const CSharedMemory&) = delete;
    CSharedMemory& operator=(const CSharedMemory&) = delete;

    // Creates a new zero-filled block of _size bytes under the name (without a leading '/');
    // fails when the name exists.
    bool Create(const std::string& _name, size_t _size);
    // Maps an existing block of this user; fails when it is smaller than _size.
    bool Open(const std::string& _name, size_t _size);
    // Removes the name; the mappings stay valid.
    void Unlink();

    void* Data() const { return m_Data; }
    size_t Size() const { return m_Size; }

private:
    void* m_Data = nullptr;
    size_t m_Size = 0;
    std::string m_Name;                         // with the leading '/'
};

}  // namespace platform
