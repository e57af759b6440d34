#include "platform/db/answerwatch.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Watched = db::AnswerWatch::Watched;

constexpr qint64 kNow = 1'000'000'000'000;

qint64 in(std::chrono::nanoseconds later)
{
    return kNow + later.count();
}

// The watcher wakes at the nearest deadline, so that a server that stops
// answering is given up at the bound the settings promise (statement_timeout
// plus tcp_user_timeout), not up to a tick later.
TEST(AnswerWatchSleep, the_watcher_wakes_at_the_nearest_deadline_and_looks_at_idle_sessions_within_a_quarter_bound)
{
    struct Case {
        const char* name;
        std::vector<Watched> waits;
        std::chrono::nanoseconds sleep;
    };
    const Case cases[] = {
        {"nobody waits", {}, 1000ms},
        {"a deadline sooner than the tick", {{in(300ms), 70000ms}}, 300ms},
        {"the nearest of two deadlines", {{in(700ms), 70000ms}, {in(250ms), 70000ms}}, 250ms},
        {"a deadline far off: the tick", {{in(60s), 70000ms}}, 1000ms},
        {"an idle session of a short bound", {{0, 600ms}}, 150ms},
        {"a wait given up already", {{-1, 600ms}, {in(90ms), 600ms}}, 90ms},
        {"a deadline all but reached: at least a millisecond", {{in(200us), 70000ms}}, 1ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(db::AnswerWatch::SleepFor(kNow, c.waits), c.sleep);
    }
}

}  // namespace
