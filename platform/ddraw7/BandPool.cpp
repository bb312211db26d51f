/*
 * Spreads the numbered bands of one job over waiting worker threads and the calling thread. They
 * take band numbers from a shared counter under one mutex, which is released while a band runs.
 * RunBands publishes the job, takes bands itself and waits for the rest; since job and counters
 * are shared, calls must not overlap.
 */
#include "platform/ddraw7/BandPool.h"

namespace platform::ddraw7 {

CBandPool::CBandPool(int _workers)
{
    for (int i = 0; i < _workers; ++i)
        m_Threads.emplace_back(&CBandPool::Work, this);
}

CBandPool::~CBandPool()
{
    {
        // Set under the lock, so a worker about to sleep cannot miss the wake-up.
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Stop = true;
    }
    m_Wake.notify_all();
    for (std::thread& thread : m_Threads)
        thread.join();
}

bool CBandPool::TakeBand(std::unique_lock<std::mutex>& _lock)
{
    if (m_Next >= m_Bands)
        return false;
    const int band = m_Next++;
    _lock.unlock();
    m_Job(m_Context, band);
    _lock.lock();
    if (++m_Finished == m_Bands)
        m_Done.notify_one();
    return true;
}

void CBandPool::RunBands(int _bands, Function _job, void* _context)
{
    std::unique_lock<std::mutex> lock(m_Lock);
    m_Job = _job;
    m_Context = _context;
    m_Bands = _bands;
    m_Next = 0;
    m_Finished = 0;
    if (!m_Threads.empty() && _bands > 1)
        m_Wake.notify_all();
    while (TakeBand(lock))
    {
    }
    // When no band is left to take, workers may still be running theirs, and _context must outlive
    // them.
    m_Done.wait(lock, [this] { return m_Finished == m_Bands; });
    m_Bands = 0;
    m_Next = 0;
    m_Job = nullptr;
    m_Context = nullptr;
}

void CBandPool::Work()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    for (;;)
    {
        m_Wake.wait(lock, [this] { return m_Stop || m_Next < m_Bands; });
        if (m_Stop)
            return;
        while (TakeBand(lock))
        {
        }
    }
}

}  // namespace platform::ddraw7
