#include "platform/db/answerwatch.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/socket.h>

namespace db {

namespace {

qint64 steadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// The one watching thread. A wait's deadline is set and cleared by its session
// without a lock (a statement costs two atomic stores); the thread looks at
// every deadline a few times per bound, wakes at the nearest one, and gives
// up, under its lock, on those that passed. A session that finds its wait
// given up takes the lock once, so that the socket is shut down before it
// goes on.
class AnswerWatcher {
public:
    static AnswerWatcher& Instance()
    {
        // Never destroyed: sessions held in static objects may outlive
        // every other static object, and the thread sleeps until the process ends.
        static AnswerWatcher* watcher = new AnswerWatcher;
        return *watcher;
    }

    void add(AnswerWatch::Wait* wait)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_waits.push_back(wait);
        }
        m_changed.notify_one();
    }

    void remove(AnswerWatch::Wait* wait)
    {
        const std::lock_guard lock(m_mutex);
        std::erase(m_waits, wait);
    }

    // Returns once the thread is done with a wait it gave up on.
    void settle()
    {
        const std::lock_guard lock(m_mutex);
    }

private:
    AnswerWatcher()
    {
        std::thread([this] { run(); }).detach();
    }

    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_waits.empty()) {
                m_changed.wait(lock);
                continue;
            }
            const qint64 now = steadyNow();
            std::vector<AnswerWatch::Watched> watched;
            watched.reserve(m_waits.size());
            for (AnswerWatch::Wait* wait : m_waits) {
                qint64 deadline = wait->m_deadline.load();
                if (deadline > 0 && now >= deadline
                    && wait->m_deadline.compare_exchange_strong(deadline, AnswerWatch::Wait::kGivenUp)) {
                    wait->m_gaveUp = true;
                    // The socket stays open (its session closes it); only its
                    // traffic ends, and with it the driver's wait.
                    ::shutdown(wait->m_socket, SHUT_RDWR);
                }
                watched.push_back({deadline, wait->m_bound});
            }
            m_changed.wait_for(lock, AnswerWatch::SleepFor(now, watched));
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<AnswerWatch::Wait*> m_waits;
};

std::chrono::nanoseconds AnswerWatch::SleepFor(qint64 now, const std::vector<Watched>& waits)
{
    std::chrono::nanoseconds sleep = std::chrono::milliseconds(1000);
    for (const Watched& wait : waits) {
        sleep = std::min<std::chrono::nanoseconds>(sleep, wait.bound / 4);
        if (wait.deadline > now)
            sleep = std::min(sleep, std::chrono::nanoseconds(wait.deadline - now));
    }
    return std::max<std::chrono::nanoseconds>(sleep, std::chrono::milliseconds(1));
}

std::unique_ptr<AnswerWatch::Wait> AnswerWatch::Watch(int socket, std::chrono::milliseconds bound)
{
    std::unique_ptr<Wait> wait(new Wait(socket, bound));
    AnswerWatcher::Instance().add(wait.get());
    return wait;
}

AnswerWatch::Wait::~Wait()
{
    AnswerWatcher::Instance().remove(this);
}

void AnswerWatch::Wait::Start()
{
    const qint64 deadline = steadyNow() + std::chrono::duration_cast<std::chrono::nanoseconds>(m_bound).count();
    qint64 current = m_deadline.load();
    // A wait given up stays so: the socket is shut down for good.
    while (current != kGivenUp && !m_deadline.compare_exchange_weak(current, deadline)) {
    }
}

void AnswerWatch::Wait::Stop()
{
    qint64 current = m_deadline.load();
    while (current != kGivenUp && !m_deadline.compare_exchange_weak(current, kIdle)) {
    }
    if (current == kGivenUp)
        AnswerWatcher::Instance().settle();
}

}  // namespace db
