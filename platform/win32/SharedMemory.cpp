// Stand-in for named page-file-backed mappings over POSIX shared memory.
#include "platform/win32/SharedMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool IsValidName(const std::string& _name)
{
    return !_name.empty() && _name.size() < 250 && _name.find('/') == std::string::npos;
}

}  // namespace

CSharedMemory::~CSharedMemory()
{
    if (m_Data)
        munmap(m_Data, m_Size);
}

bool CSharedMemory::Create(const std::string& _name, size_t _size)
{
    if (m_Data || !IsValidName(_name) || _size == 0)
        return false;
    const std::string name = "/" + _name;
    const int file = shm_open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (file < 0)
        return false;
    void* data = MAP_FAILED;
    if (fchmod(file, 0600) == 0 && ftruncate(file, static_cast<off_t>(_size)) == 0)
        data = mmap(nullptr, _size, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    close(file);
    if (data == MAP_FAILED)
    {
        shm_unlink(name.c_str());
        return false;
    }
    m_Data = data;
    m_Size = _size;
    m_Name = name;
    return true;
}

bool CSharedMemory::Open(const std::string& _name, size_t _size)
{
    if (m_Data || !IsValidName(_name) || _size == 0)
        return false;
    const std::string name = "/" + _name;
    const int file = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (file < 0)
        return false;
    struct stat status;
    void* data = MAP_FAILED;
    // A block of another user, or one too small to hold what the caller reads, is refused: a
    // mapping past the end of the object faults on the first access.
    if (fstat(file, &status) == 0 && status.st_uid == geteuid() && (status.st_mode & 077) == 0 &&
        static_cast<size_t>(status.st_size) >= _size)
        data = mmap(nullptr, _size, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    close(file);
    if (data == MAP_FAILED)
        return false;
    m_Data = data;
    m_Size = _size;
    m_Name = name;
    return true;
}

void CSharedMemory::Unlink()
{
    if (!m_Name.empty())
        shm_unlink(m_Name.c_str());
    m_Name.clear();
}

}  // namespace platform
