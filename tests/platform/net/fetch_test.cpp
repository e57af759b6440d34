// What a server may send the fetches that take a whole answer: the browser
// pane's page and a service's text answer (the card and union card look-ups).
// An answer past the bound is refused as soon as it is known, and costs no
// more memory than the bound.

#include "platform/net/inet.h"
#include "platform/net/textfetch.h"
#include "platform/ui/browserpane.h"
#include "tests/support/httpserver.h"
#include "tests/support/peakmemory.h"
#include "tests/support/str.h"

#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

using testsupport::HttpAnswer;
using Framing = HttpAnswer::Framing;

using testsupport::Str;

struct HostileServer {
    const char* name;
    HttpAnswer answer;
};

const HostileServer kHostileServers[] = {
    {"a length over the bound", {.generatedBytes = qint64{64} << 20}},
    {"a chunked body over the bound", {.framing = Framing::Chunked, .generatedBytes = qint64{64} << 20}},
    {"an endless body", {.framing = Framing::CloseDelimited, .generatedBytes = HttpAnswer::kEndless}},
};

TEST(FetchBounds, the_browser_pane_refuses_a_page_over_its_bound_and_shows_nothing)
{
    for (const HostileServer& hostile : kHostileServers) {
        SCOPED_TRACE(hostile.name);
        testsupport::ScriptedHttpServer server;
        ASSERT_TRUE(server.isListening());
        server.answer("/page", hostile.answer);
        QWidget window;
        auto* pane = new ui::BrowserPane(&window);
        testsupport::PeakMemoryWatch watch;
        ASSERT_TRUE(watch.usable());
        EXPECT_FALSE(pane->Navigate(server.url(u"/page"_qs)));
        const qint64 grown = watch.grownBytes();
        EXPECT_EQ(Str(pane->LastError()), "answer larger than 16777216 bytes");
        EXPECT_EQ(Str(pane->View()->toPlainText()), "");
        // At most the bound's worth of body was ever held.
        EXPECT_LT(grown, qint64{48} << 20) << "peak grew by " << grown << " bytes";
    }
}

TEST(FetchBounds, a_text_answer_over_its_bound_is_refused_before_it_is_decoded)
{
    for (const HostileServer& hostile : kHostileServers) {
        SCOPED_TRACE(hostile.name);
        testsupport::ScriptedHttpServer server;
        ASSERT_TRUE(server.isListening());
        server.answer("/service", hostile.answer);
        net::InetControl control;
        testsupport::PeakMemoryWatch watch;
        ASSERT_TRUE(watch.usable());
        const net::TextAnswer answer = net::FetchText(control, server.url(u"/service"_qs), 0);
        const qint64 grown = watch.grownBytes();
        EXPECT_FALSE(answer.ok);
        EXPECT_FALSE(answer.cancelled);
        EXPECT_EQ(Str(answer.failure), "应答过长（超过1048576字节）");
        EXPECT_TRUE(answer.text.isEmpty());
        EXPECT_FALSE(control.StillExecuting());
        EXPECT_LT(grown, qint64{16} << 20) << "peak grew by " << grown << " bytes";
    }
}

}  // namespace
