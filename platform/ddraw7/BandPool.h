// Worker threads of the software device: the bands of one drawing call run on them and on the
// calling thread, which returns when every band is drawn.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::ddraw7 {

class CBandPool
{
public:
    explicit CBandPool(int _workers);           // threads besides the caller; 0: the caller alone
    ~CBandPool();                               // joins the threads
    CBandPool(const CBandPool&) = delete;
    CBandPool& operator=(const CBandPool&) = delete;

    int Threads() const { return int(m_Threads.size()) + 1; }

    // Calls _job(band) once for each band of [0, _bands), in any order and on any of the threads.
    template <class Job>
    void Run(int _bands, Job& _job)
    {
        RunBands(_bands, [](void* _context, int _band) { (*static_cast<Job*>(_context))(_band); }, &_job);
    }

private:
    using Function = void (*)(void* _context, int _band);

    void RunBands(int _bands, Function _job, void* _context);
    void Work();
    bool TakeBand(std::unique_lock<std::mutex>& _lock);  // runs the next band, false when none is left

    std::mutex m_Lock;
    std::condition_variable m_Wake;             // bands to take, or the end
    std::condition_variable m_Done;             // the last band of a call finished
    Function m_Job = nullptr;
    void* m_Context = nullptr;
    int m_Bands = 0;
    int m_Next = 0;                             // the next band to take
    int m_Finished = 0;
    bool m_Stop = false;
    std::vector<std::thread> m_Threads;
};

}  // namespace platform::ddraw7
