#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

namespace db {

// Gives up on a server that stops answering. libpq waits for an answer
// without end, and a server whose process is stopped or hung still looks
// alive to the network: its kernel answers keep-alives and acknowledges what
// is sent, and a statement timeout needs the server process to run. One
// thread watches the waits of every session; a wait that outlasts its bound
// has its socket shut down, so that the driver's wait ends as on a closed
// connection and the statement fails as the lost connection.
class AnswerWatch {
public:
    // One session's socket under watch, from Watch until it is destroyed,
    // which must be before the socket is closed.
    class Wait {
    public:
        ~Wait();
        Wait(const Wait&) = delete;
        Wait& operator=(const Wait&) = delete;

        // The session waits for an answer, or got one and waits for the next:
        // the bound runs from now.
        void Start();
        // The session waits no longer. Once this returns the watch no longer
        // touches the socket.
        void Stop();
        // The watch shut the socket down.
        bool GaveUp() const { return m_gaveUp.load(); }
        std::chrono::milliseconds Bound() const { return m_bound; }

    private:
        friend class AnswerWatch;
        friend class AnswerWatcher;
        Wait(int socket, std::chrono::milliseconds bound) : m_socket(socket), m_bound(bound) {}

        static constexpr qint64 kIdle = 0;
        static constexpr qint64 kGivenUp = -1;
        const int m_socket;
        const std::chrono::milliseconds m_bound;
        std::atomic<qint64> m_deadline{kIdle};  // steady clock, nanoseconds
        std::atomic<bool> m_gaveUp{false};
    };

    // Watches a connected socket; a wait on it is given up after bound.
    static std::unique_ptr<Wait> Watch(int socket, std::chrono::milliseconds bound);

    // How long the watching thread sleeps, at `now` (steady clock,
    // nanoseconds), over waits of the given deadlines (0: not waiting) and
    // bounds: until the nearest deadline, so that a wait is given up at its
    // bound and not a tick later; a session that starts waiting meanwhile is
    // looked at within a quarter of its bound. Never under 1 ms.
    struct Watched {
        qint64 deadline = 0;
        std::chrono::milliseconds bound{0};
    };
    static std::chrono::nanoseconds SleepFor(qint64 now, const std::vector<Watched>& waits);
};

}  // namespace db
