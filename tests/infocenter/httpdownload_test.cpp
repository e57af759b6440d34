/*
 * Drives a cHttpDownload queue against a scripted local HTTP server. Each test checks three
 * things: the exact sequence of StateChanged emissions, the files left in a temporary folder, and
 * the requests the server received. The fixture binds the queue to an InetControl and two timers,
 * and records every emission as a key, state, FileLength and DownloadLength tuple. runToEnd starts
 * a run and spins a local event loop until key-less state 8 arrives or a guard timer fires. Tests
 * cover duplicate keys, read sizes, failures, blocking items, time-outs, stopping, clearing, size
 * and time bounds, memory use on a large body, and ParseHttpUrl.
 */
#include "infocenter/cHttpDownload.h"
#include "core/config.h"
#include "platform/net/inet.h"
#include "platform/text/codepage.h"
#include "platform/ui/scriptedmessages.h"
#include "tests/support/fixtures.h"
#include "tests/support/httpserver.h"
#include "tests/support/peakmemory.h"
#include "tests/support/runtimeerrors.h"
#include "tests/support/str.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

using testsupport::HttpAnswer;
using Framing = HttpAnswer::Framing;

// One StateChanged: key, state, FileLength, DownloadLength.
using StateChange = std::tuple<std::string, int, qint64, qint64>;

using testsupport::Str;

// Each test gets a fresh server, control, timers, queue and temporary folder; destinations are
// files in that folder named after their keys.
class HttpDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        // Every test therefore runs on a port that does not fit a signed 16-bit value, so any
        // narrowing of the port would break all of them.
        ASSERT_GT(server.port(), 32767);
        ASSERT_TRUE(dir.isValid());
        // Init comes before any item is added or started; the queue keeps pointers to the
        // fixture's control and timers.
        queue.Init(&inet, &timeoutTimer, &retryTimer);
        // The queue is the context object, so this recording connection goes away with the queue;
        // the slot takes the 64-bit lengths the signal carries.
        QObject::connect(&queue, &cHttpDownload::StateChanged, &queue,
                         [this](const QString& key, qint32 state, qint64 fileLength, qint64 downloadLength) {
                             steps.emplace_back(Str(key), state, fileLength, downloadLength);
                         });
    }

    QString destination(const QString& name) const { return dir.path() + u'/' + name; }
    QByteArray readFile(const QString& name) const
    {
        QFile file(destination(name));
        // A missing file yields "<missing>", so it never compares equal to an expected body,
        // including an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    void add(const QString& key, const QByteArray& path, bool blocking = false, qint32 timeout = 0)
    {
        // The address is built on the scripted server and the port passed is the server's own; by
        // default an item is not blocking and has a time-out of 0.
        queue.AddHttpDownload(key, server.url(QString::fromLatin1(path)), destination(key), server.port(), blocking,
                              timeout);
    }
    // Runs the queue until it raises state 8, as its owner's event loop would.
    void runToEnd()
    {
        // Tests that already started the queue themselves are not restarted.
        if (!queue.StillExecuting())
            queue.StartDownload();
        QEventLoop loop;
        // The slot takes only the first two signal arguments, which Qt allows; with loop as
        // context the connection ends when runToEnd returns.
        QObject::connect(&queue, &cHttpDownload::StateChanged, &loop, [&loop](const QString&, qint32 state) {
            if (state == 8)
                loop.quit();
        });
        QTimer guard;
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        // After 90 seconds the loop quits anyway, so a stalled queue fails the assertion below
        // instead of hanging the suite.
        guard.start(90000);
        // A run that already finished inside StartDownload would never emit state 8 again, so exec
        // is skipped then.
        if (queue.StillExecuting())
            loop.exec();
        ASSERT_FALSE(queue.StillExecuting()) << "the queue did not finish";
    }

    testsupport::ScriptedHttpServer server;
    net::InetControl inet;
    QTimer timeoutTimer;
    QTimer retryTimer;
    cHttpDownload queue;
    QTemporaryDir dir;
    std::vector<StateChange> steps;
};

TEST_F(HttpDownloadTest, an_empty_queue_raises_nothing_and_a_stop_outside_a_run_does_nothing)
{
    // With no items, starting emits nothing, not even the key-less state 0 that opens every run
    // below.
    queue.StartDownload();
    queue.StopDownload();
    EXPECT_TRUE(steps.empty());
    EXPECT_FALSE(queue.StillExecuting());
    EXPECT_EQ(queue.CompletedCount(), 0);

    add(u"a"_qs, "/a");
    // A stop with an item queued but no run leaves the item in the list and sends no request.
    queue.StopDownload();
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(queue.DownloadListCount(), 1);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpDownloadTest, a_key_already_queued_is_refused_and_addresses_are_stored_with_their_slashes_turned)
{
    // The same check runs for an ordinary key and for an empty one, each time on a cleared list.
    for (const char16_t* key : {u"k", u""}) {
        queue.Clear();
        // The stored source turns its backslashes into slashes, and the destination turns its
        // slashes into backslashes, as the checks below expect.
        queue.AddHttpDownload(QString::fromUtf16(key), u"http:\\\\host\\a\\b.xml"_qs, u"C:/x/y/z.tmp"_qs, 80, false, 0);
        // The second add with the same key must raise error 11000 with the given description and
        // leave the first item's fields unchanged; items are indexed from 1.
        const auto error = testsupport::RaisedError([&] {
            queue.AddHttpDownload(QString::fromUtf16(key), u"http://other/"_qs, u"d"_qs, 81, true, 5);
        });
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->number(), 11000);
        EXPECT_EQ(Str(error->description()), "关键值重复");
        ASSERT_EQ(queue.DownloadListCount(), 1);
        EXPECT_EQ(Str(queue.Item(1).SrcUrl), "http://host/a/b.xml");
        EXPECT_EQ(Str(queue.Item(1).DesUrl), "C:\\x\\y\\z.tmp");
        EXPECT_EQ(queue.Item(1).Port, 80);
        EXPECT_FALSE(queue.Item(1).Async);
    }
    // "K" differs from "k" only by case and is accepted, so keys compare case-sensitively.
    queue.AddHttpDownload(u"K"_qs, u"http://h/"_qs, u"d"_qs, 80, false, 0);
    EXPECT_EQ(queue.DownloadListCount(), 2);
}

TEST_F(HttpDownloadTest, three_event_driven_items_report_their_states_in_order)
{
    // A second queue bound to the same control and timers takes none of it.
    cHttpDownload idle;
    idle.Init(&inet, &timeoutTimer, &retryTimer);
    std::vector<StateChange> idleSteps;
    QObject::connect(&idle, &cHttpDownload::StateChanged, &idle,
                     [&idleSteps](const QString& key, qint32 state, qint32 length, qint32 received) {
                         idleSteps.emplace_back(Str(key), state, length, received);
                     });
    server.answer("/1", {.body = "alpha"});
    server.answer("/2", {.body = "be"});
    server.answer("/3", {.body = "gam"});
    add(u"a"_qs, "/1");
    add(u"b"_qs, "/2");
    add(u"c"_qs, "/3", false, 30);
    runToEnd();
    // Per item: 1, then 2 with the length, a 3 per read with the bytes so far, a repeated 3 at the
    // final count, then 4. For example, "alpha" gives 2 at 5, then 3 at 5 twice.
    const std::vector<StateChange> expected = {
        {"", 0, 0, 0},
        {"a", 1, 0, 0}, {"a", 2, 5, 0}, {"a", 3, 5, 5}, {"a", 3, 5, 5}, {"a", 4, 5, 5},
        {"b", 1, 0, 0}, {"b", 2, 2, 0}, {"b", 3, 2, 2}, {"b", 3, 2, 2}, {"b", 4, 2, 2},
        {"c", 1, 0, 0}, {"c", 2, 3, 0}, {"c", 3, 3, 3}, {"c", 3, 3, 3}, {"c", 4, 3, 3},
        {"", 8, 0, 0},
    };
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(queue.CompletedCount(), 3);
    EXPECT_FALSE(queue.StillExecuting());
    EXPECT_EQ(readFile(u"a"_qs), "alpha");
    EXPECT_EQ(readFile(u"b"_qs), "be");
    EXPECT_EQ(readFile(u"c"_qs), "gam");
    // Item 3 is "c", whose 3-byte body "gam" sets FileLength to 3.
    EXPECT_EQ(queue.Item(3).FileLength, 3);
    // A finished run leaves neither timer running.
    EXPECT_FALSE(timeoutTimer.isActive());
    EXPECT_FALSE(retryTimer.isActive());
    EXPECT_TRUE(idleSteps.empty());
    ASSERT_EQ(server.requests().size(), 3u);
    EXPECT_EQ(server.requests()[0].method, "GET");
}

TEST_F(HttpDownloadTest, bodies_are_read_in_chunks_of_1024_bytes_with_or_without_a_length)
{
    QByteArray body(2049, 'x');
    // Letters cycling a to z make any misplaced or repeated 1024-byte read show in the file
    // comparison.
    for (int i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>('a' + i % 26);
    QByteArray longer(3000, 'y');
    struct Case {
        const char* name;
        HttpAnswer answer;
        QByteArray written;
        std::vector<StateChange> expected;
    } const cases[] = {
        {"with a length", {.body = body}, body,
         {{"", 0, 0, 0}, {"k", 1, 0, 0}, {"k", 2, 2049, 0}, {"k", 3, 2049, 1024}, {"k", 3, 2049, 2048},
          {"k", 3, 2049, 2049}, {"k", 3, 2049, 2049}, {"k", 4, 2049, 2049}, {"", 8, 0, 0}}},
        {"chunked, without a length", {.body = longer, .framing = Framing::Chunked, .pieceBytes = 700}, longer,
         {{"", 0, 0, 0}, {"k", 1, 0, 0}, {"k", 2, 0, 0}, {"k", 3, 0, 1024}, {"k", 3, 0, 2048}, {"k", 3, 0, 3000},
          {"k", 3, 0, 3000}, {"k", 4, 3000, 3000}, {"", 8, 0, 0}}},
        {"closed at its end, slowly", {.body = "slow body", .framing = Framing::CloseDelimited, .pieceBytes = 4,
          .pauseMs = 20}, "slow body",
         {{"", 0, 0, 0}, {"k", 1, 0, 0}, {"k", 2, 0, 0}, {"k", 3, 0, 9}, {"k", 3, 0, 9}, {"k", 4, 9, 9},
          {"", 8, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        steps.clear();
        queue.Clear();
        // An existing, longer destination is cut to the new body.
        {
            QFile old(destination(u"k"_qs));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write(QByteArray(5000, 'o'));
        }
        server.answer("/body", c.answer);
        add(u"k"_qs, "/body");
        runToEnd();
        EXPECT_EQ(steps, c.expected);
        EXPECT_EQ(readFile(u"k"_qs), c.written);
    }
}

TEST_F(HttpDownloadTest, an_error_status_or_another_scheme_fails_the_item_and_writes_nothing)
{
    server.answer("/missing", {.status = 404, .reason = "Not Found", .body = "<html>no</html>"});
    server.answer("/broken", {.status = 500, .reason = "Server Error", .body = "oops",
                              .framing = Framing::Chunked});
    server.answer("/ok", {.body = "fine"});
    add(u"m"_qs, "/missing");
    add(u"b"_qs, "/broken");
    queue.AddHttpDownload(u"f"_qs, u"ftp://127.0.0.1/x"_qs, destination(u"f"_qs), 21, false, 0);
    add(u"ok"_qs, "/ok");
    runToEnd();
    // Statuses 404 and 500 and the ftp address each go straight from 1 to 7 with no 2 or 3, and
    // the queue carries on to "ok".
    const std::vector<StateChange> expected = {
        {"", 0, 0, 0},  {"m", 1, 0, 0},  {"m", 7, 0, 0},  {"b", 1, 0, 0},  {"b", 7, 0, 0},
        {"f", 1, 0, 0}, {"f", 7, 0, 0},  {"ok", 1, 0, 0}, {"ok", 2, 4, 0}, {"ok", 3, 4, 4},
        {"ok", 3, 4, 4}, {"ok", 4, 4, 4}, {"", 8, 0, 0},
    };
    EXPECT_EQ(steps, expected);
    // A failed item creates no destination file.
    for (const char16_t* key : {u"m", u"b", u"f"})
        EXPECT_FALSE(QFileInfo::exists(destination(QString::fromUtf16(key))));
    // Three requests: m, b and ok; the ftp item never reaches the server.
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(HttpDownloadTest, blocking_items_store_an_answer_with_items_as_received_and_fail_one_without)
{
    // The code page's text for 借阅 and a byte it has no character for: the
    // file keeps the bytes; the lengths count the answer's characters.
    const QByteArray answer = "<items>" + text::ToCodePage(u"借阅"_qs) + "\xff</items>";
    // Counts the characters after decoding from the code page, which need not equal the answer's
    // byte size.
    const auto characters = static_cast<int>(text::FromCodePage(answer).size());
    server.answer("/list", {.body = answer});
    server.answer("/none", {.body = "<html>no list</html>"});
    server.answer("/chunked", {.body = "<items/><items></items>", .framing = Framing::Chunked, .pieceBytes = 5});
    // A blocking item's time-out of 5 does not change its steps here.
    add(u"l"_qs, "/list", true, 5);
    add(u"n"_qs, "/none", true, 0);
    add(u"c"_qs, "/chunked", true, 0);
    runToEnd();
    const std::vector<StateChange> expected = {
        {"", 0, 0, 0}, {"l", 1, 0, 0}, {"l", 4, characters, characters}, {"n", 1, 0, 0}, {"n", 7, 0, 0},
        {"c", 1, 0, 0}, {"c", 4, 23, 23}, {"", 8, 0, 0},
    };
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(readFile(u"l"_qs), answer);
    // The failed blocking item leaves no file.
    EXPECT_FALSE(QFileInfo::exists(destination(u"n"_qs)));
    EXPECT_EQ(readFile(u"c"_qs), "<items/><items></items>");
}

TEST_F(HttpDownloadTest, a_silent_server_times_out_on_the_tick_after_the_items_timeout)
{
    server.answer("/silent", {.framing = Framing::Silent});
    server.answer("/next", {.body = "n"});
    int ticks = 0;
    int ticksAtTimeout = -1;
    // Qt calls slots in connection order, so this counter is connected before the queue is bound
    // again.
    QObject::connect(&timeoutTimer, &QTimer::timeout, &queue, [&ticks] { ++ticks; });
    // Bound again, so that the queue sees each tick after it was counted.
    queue.Init(&inet, &timeoutTimer, &retryTimer);
    QObject::connect(&queue, &cHttpDownload::StateChanged, &queue,
                     [&](const QString&, qint32 state) {
                         // ticksAtTimeout keeps the tick count at the moment the item reports 5 or
                         // 6; only 6 arrives here.
                         if (state == 5 || state == 6)
                             ticksAtTimeout = ticks;
                     });
    add(u"s"_qs, "/silent", false, 3);
    add(u"n"_qs, "/next");
    runToEnd();
    const std::vector<StateChange> expected = {
        {"", 0, 0, 0}, {"s", 1, 0, 0}, {"s", 6, 0, 0}, {"n", 1, 0, 0}, {"n", 2, 1, 0},
        {"n", 3, 1, 1}, {"n", 3, 1, 1}, {"n", 4, 1, 1}, {"", 8, 0, 0},
    };
    EXPECT_EQ(steps, expected);
    // With a time-out of 3, the item ends on the fourth tick, one past its time-out.
    EXPECT_EQ(ticksAtTimeout, 4);
    // A timed-out item's FileLength is left at -1.
    EXPECT_EQ(queue.Item(1).FileLength, -1);
}

TEST_F(HttpDownloadTest, an_item_a_tick_cannot_start_is_reported_and_the_queue_goes_on)
{
    // The global message table is replaced with one row, and restored after the run.
    const SelectResult previousMessages = gvarMessages;
    // Only the ECM206 row is supplied, and one Ok answer is queued for a message with that code.
    gvarMessages = testsupport::MakeResult({u"msg_id"_qs, u"msg_content"_qs}, {{u"ECM206"_qs, u"系统运行错误！"_qs}});
    ui::ScriptedMessages messages;
    ui::ScopedMessageSeam installed{messages};
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ECM206"});
    server.answer("/silent", {.framing = Framing::Silent});
    server.answer("/list", {.body = "<items></items>"});
    server.answer("/next", {.body = "n"});
    add(u"s"_qs, "/silent", false, 1);
    // The blocking item's destination lies in a folder that does not exist.
    queue.AddHttpDownload(u"d"_qs, server.url(u"/list"_qs), destination(u"no/such/folder/d"_qs), server.port(), true,
                          0);
    add(u"n"_qs, "/next");
    runToEnd();
    // Restored before the expectations, so a failing check does not leave the table replaced for
    // later tests.
    gvarMessages = previousMessages;
    // The blocking item whose folder does not exist fails with 7 right after the time-out, and the
    // next item still completes.
    const std::vector<StateChange> expected = {
        {"", 0, 0, 0}, {"s", 1, 0, 0}, {"s", 6, 0, 0}, {"d", 1, 0, 0}, {"d", 7, 0, 0}, {"n", 1, 0, 0},
        {"n", 2, 1, 0}, {"n", 3, 1, 1}, {"n", 3, 1, 1}, {"n", 4, 1, 1}, {"", 8, 0, 0},
    };
    EXPECT_EQ(steps, expected);
    // Exactly one message is shown and the scripted seam records no problems.
    EXPECT_EQ(Str(messages.problems().join(u'\n')), "");
    EXPECT_EQ(messages.messages().size(), 1u);
}

TEST_F(HttpDownloadTest, an_item_without_a_timeout_still_ends_when_the_server_stays_silent)
{
    // With an idle limit of 300 ms on the control, a silent answer ends the item even though its
    // own time-out is 0.
    inet.setIdleLimitMs(300);
    server.answer("/silent", {.framing = Framing::Silent});
    server.answer("/next", {.body = "n"});
    add(u"s"_qs, "/silent", false, 0);
    add(u"n"_qs, "/next");
    runToEnd();
    ASSERT_GE(steps.size(), 4u);
    EXPECT_EQ(steps[1], StateChange("s", 1, 0, 0));
    // That ending is 7, not the 6 a time-out gives, and the next item starts after it.
    EXPECT_EQ(steps[2], StateChange("s", 7, 0, 0));
    EXPECT_EQ(steps[3], StateChange("n", 1, 0, 0));
    EXPECT_EQ(steps.back(), StateChange("", 8, 0, 0));
}

TEST_F(HttpDownloadTest, a_stopped_queue_sends_nothing_more)
{
    server.answer("/silent", {.framing = Framing::Silent});
    add(u"s"_qs, "/silent", false, 0);
    add(u"t"_qs, "/never");
    QSignalSpy received(&server, &testsupport::ScriptedHttpServer::requestReceived);
    // Starting by hand, without runToEnd, lets the test stop while the silent request is in
    // flight.
    queue.StartDownload();
    ASSERT_TRUE(received.wait(30000));
    // While the request waits, the retry timer is running.
    EXPECT_TRUE(retryTimer.isActive());
    queue.StopDownload();
    EXPECT_FALSE(queue.StillExecuting());
    EXPECT_FALSE(inet.StillExecuting());
    // The retry timer is the only way a request could go out again.
    EXPECT_FALSE(retryTimer.isActive());
    EXPECT_FALSE(timeoutTimer.isActive());
    // A stop emits no state 8; only the opening 0 and the silent item's 1 are recorded.
    const std::vector<StateChange> expected = {{"", 0, 0, 0}, {"s", 1, 0, 0}};
    EXPECT_EQ(steps, expected);
    // The second item "/never" is never requested.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(HttpDownloadTest, ports_above_32767_work_and_an_address_naming_its_port_keeps_it)
{
    server.answer("/p", {.body = "1"});
    // This address names no port, so the port argument, the server's port above 32767, is used.
    queue.AddHttpDownload(u"given"_qs, QStringLiteral("http://127.0.0.1/p"), destination(u"given"_qs), server.port(),
                          false, 0);
    // This address names the server's port, which is kept over the 80 passed here.
    queue.AddHttpDownload(u"own"_qs, server.url(u"/p"_qs), destination(u"own"_qs), 80, true, 0);
    // The expectations take the answers to "/p" in the order they were set, one per request.
    server.answer("/p", {.body = "<items>2</items>"});
    runToEnd();
    EXPECT_EQ(readFile(u"given"_qs), "1");
    EXPECT_EQ(readFile(u"own"_qs), "<items>2</items>");
    ASSERT_EQ(server.requests().size(), 2u);
}

TEST_F(HttpDownloadTest, clearing_a_running_queue_ends_it_without_reading_outside_its_items)
{
    server.answer("/1", {.body = "one"});
    add(u"a"_qs, "/1");
    add(u"b"_qs, "/2");
    // Clears the list from inside the first item's state 1, while the run is going.
    QObject::connect(&queue, &cHttpDownload::StateChanged, &queue, [this](const QString&, qint32 state) {
        if (state == 1)
            queue.Clear();
    });
    runToEnd();
    // The run still ends with state 8, and the second item is never requested.
    EXPECT_EQ(steps.back(), StateChange("", 8, 0, 0));
    EXPECT_EQ(queue.DownloadListCount(), 0);
    EXPECT_EQ(server.requests().size(), 1u);
}

// The steps of one item, without its chunks' state 3 (a long body has many).
std::vector<StateChange> WithoutChunks(const std::vector<StateChange>& steps)
{
    std::vector<StateChange> kept;
    for (const StateChange& step : steps) {
        if (std::get<1>(step) != 3)
            kept.push_back(step);
    }
    return kept;
}

TEST_F(HttpDownloadTest, hostile_servers_are_given_up_within_the_bounds_and_leave_the_destination_as_it_was)
{
    constexpr qint64 kEndless = HttpAnswer::kEndless;
    // Three GiB is 3221225472 bytes, past what a signed 32-bit length can hold.
    constexpr qint64 kThreeGiB = qint64{3} << 30;
    // What the last state 3 counted: none came, or some up to the bound.
    constexpr qint64 kNoChunk = -1;
    constexpr qint64 kSomeChunks = -2;
    const QByteArray shortBody(2048, 'x');
    struct Case {
        const char* name;
        HttpAnswer answer;
        qint64 sizeLimit;
        int timeLimitMs;
        // The steps but state 3, and the bytes the last state 3 counted.
        std::vector<StateChange> expected;
        qint64 lastCounted;
    } const cases[] = {
        {"an endless body closed by the server at its end",
         {.framing = Framing::CloseDelimited, .generatedBytes = kEndless}, qint64{1} << 20, kDownloadTimeLimitMs,
         {{"k", 1, 0, 0}, {"k", 2, 0, 0}, {"k", 7, 0, 0}}, kSomeChunks},
        {"an endless chunked body", {.framing = Framing::Chunked, .generatedBytes = kEndless}, qint64{1} << 20,
         kDownloadTimeLimitMs, {{"k", 1, 0, 0}, {"k", 2, 0, 0}, {"k", 7, 0, 0}}, kSomeChunks},
        // Time-out 0: no watch of the item's own; only the whole item's bound ends it.
        {"a byte every 20 seconds", {.framing = Framing::CloseDelimited, .pieceBytes = 1, .pauseMs = 20000,
          .generatedBytes = kEndless}, kDownloadSizeLimit, 300, {{"k", 1, 0, 0}, {"k", 7, 0, 0}}, kNoChunk},
        {"a length over the bound", {.generatedBytes = qint64{4} << 20}, qint64{1} << 20, kDownloadTimeLimitMs,
         {{"k", 1, 0, 0}, {"k", 7, 0, 0}}, kNoChunk},
        {"a chunked body over the bound", {.framing = Framing::Chunked, .generatedBytes = qint64{4} << 20},
         qint64{1} << 20, kDownloadTimeLimitMs, {{"k", 1, 0, 0}, {"k", 2, 0, 0}, {"k", 7, 0, 0}}, kSomeChunks},
        // A length past 2 GiB is taken as it is; the body that stops short of it is not whole.
        {"a short body that claims 3 GiB", {.body = shortBody, .claimedLength = kThreeGiB}, qint64{4} << 30,
         kDownloadTimeLimitMs, {{"k", 1, 0, 0}, {"k", 2, kThreeGiB, 0}, {"k", 7, 0, 0}}, 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        steps.clear();
        queue.Clear();
        // Each case sets its own size and time bounds on the queue before adding the items.
        queue.SetLimits(c.sizeLimit, c.timeLimitMs);
        {
            QFile old(destination(u"k"_qs));
            // Truncate makes the old page exactly "the page before" in every case.
            ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
            old.write("the page before");
        }
        server.answer("/hostile", c.answer);
        server.answer("/next", {.body = "n"});
        add(u"k"_qs, "/hostile");
        add(u"n"_qs, "/next");
        runToEnd();
        // Of the hostile item: its steps but state 3, and what its last state 3 counted.
        std::vector<StateChange> itemSteps;
        qint64 lastCounted = kNoChunk;
        for (const StateChange& step : WithoutChunks(steps)) {
            if (std::get<0>(step) == "k")
                itemSteps.push_back(step);
        }
        for (const StateChange& step : steps) {
            if (std::get<0>(step) == "k" && std::get<1>(step) == 3) {
                lastCounted = std::get<3>(step);
                // No count reported for the hostile item may pass the case's size bound.
                EXPECT_LE(lastCounted, c.sizeLimit);
            }
        }
        EXPECT_EQ(itemSteps, c.expected);
        if (c.lastCounted == kSomeChunks)
            EXPECT_GT(lastCounted, 0);
        else
            EXPECT_EQ(lastCounted, c.lastCounted);
        // The queue goes on with the next item.
        EXPECT_EQ(steps.back(), StateChange("", 8, 0, 0));
        EXPECT_EQ(readFile(u"n"_qs), "n");
        // The destination is the one before, and no part of the body is left beside it.
        EXPECT_EQ(readFile(u"k"_qs), "the page before");
        // The folder holds only k and n, hidden files included, so no partly written file remains.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{u"k"_qs, u"n"_qs}));
    }
}

TEST_F(HttpDownloadTest, a_large_body_goes_to_its_file_as_it_arrives_and_takes_the_destination_only_when_whole)
{
    // 96 MiB is 100663296 bytes, under the 128 MiB size bound set next.
    constexpr qint64 kBody = qint64{96} << 20;
    queue.SetLimits(qint64{128} << 20, kDownloadTimeLimitMs);
    // Only the steps but state 3, and the last count: recording a step per
    // chunk would itself cost memory.
    QObject::disconnect(&queue, &cHttpDownload::StateChanged, &queue, nullptr);
    qint64 lastCounted = 0;
    qint64 chunks = 0;
    bool destinationUntouched = true;
    QObject::connect(&queue, &cHttpDownload::StateChanged, &queue,
                     [&](const QString& key, qint32 state, qint64 fileLength, qint64 downloadLength) {
                         if (state != 3) {
                             steps.emplace_back(Str(key), state, fileLength, downloadLength);
                             return;
                         }
                         ++chunks;
                         lastCounted = downloadLength;
                         // Until the body is whole the destination keeps what it held.
                         if (chunks == 1000)
                             destinationUntouched = QFileInfo(destination(u"big"_qs)).size() == 3;
                     });
    {
        QFile old(destination(u"big"_qs));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    server.answer("/big", {.generatedBytes = kBody});
    add(u"big"_qs, "/big");
    testsupport::PeakMemoryWatch watch;
    ASSERT_TRUE(watch.usable());
    runToEnd();
    const qint64 grown = watch.grownBytes();
    const std::vector<StateChange> expected = {
        {"", 0, 0, 0}, {"big", 1, 0, 0}, {"big", 2, kBody, 0}, {"big", 4, kBody, kBody}, {"", 8, 0, 0}};
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(lastCounted, kBody);
    // 100663296 / 1024 = 98304 reads, plus the repeated final state 3, gives 98305.
    EXPECT_EQ(chunks, kBody / 1024 + 1);
    EXPECT_TRUE(destinationUntouched);
    EXPECT_EQ(QFileInfo(destination(u"big"_qs)).size(), kBody);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"big"_qs});
    // The body never waits whole in memory: a small part of it at most.
    EXPECT_LT(grown, kBody / 4) << "peak grew by " << grown << " bytes";
}

TEST(ParseHttpUrl, splits_host_path_and_port)
{
    struct Case {
        const char16_t* address;
        bool ok;
        const char* host;
        const char* path;
        qint32 port;
    } const cases[] = {
        {u" http://host/a/b?c ", true, "host", "a/b?c", 80},
        {u"HTTP://host:8080/", true, "host", "", 8080},
        {u"http://host:40000/x", true, "host", "x", 40000},
        {u"https://host/x", false, "", "", 0},
        {u"http://host", false, "", "", 0},
        {u"host/x", false, "", "", 0},
    };
    for (const Case& c : cases) {
        // The stale values show that a failed parse still resets host and path to empty and the
        // port to 0.
        QString host = u"stale"_qs;
        QString path = u"stale"_qs;
        qint32 port = -1;
        EXPECT_EQ(cHttpDownload::ParseHttpUrl(QString::fromUtf16(c.address), host, path, port), c.ok)
            << Str(QString::fromUtf16(c.address));
        EXPECT_EQ(Str(host), c.host);
        EXPECT_EQ(Str(path), c.path);
        EXPECT_EQ(port, c.port);
    }
}

}  // namespace
