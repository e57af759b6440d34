// The union card client and the union card window "通用证信息" against a
// local union service: the query encoding, the requests and replies, the four
// pages, and the service failing, being slow or unreachable.

#include "core/formhelpers.h"
#include "core/readerpassword.h"
#include "platform/net/inet.h"
#include "platform/net/textfetch.h"
#include "platform/text/codepage.h"
#include "platform/text/inifile.h"
#include "platform/ui/colors.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/grid.h"
#include "platform/ui/tabstrip.h"
#include "readers/frmGeneralInfo.h"
#include "readers/frmRedrInfo.h"
#include "readers/unioncard.h"
#include "readers/urlencode.h"
#include "tests/readers/readerfixture.h"
#include "tests/support/httpserver.h"

#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace readertest {
namespace {

// Replies from the union service use these three control characters: F separates fields, R
// separates records, and G ends the reply. Requests carry F and G as %1F and %1D.
const QString F(1, QChar(0x1F));
const QString R(1, QChar(0x1E));
const QString G(1, QChar(0x1D));

// The fields joined by the unit separator.
QString Fields(const QStringList& fields)
{
    // For example, {"A", "B"} gives "A", F, "B". That is the form QueryGeneralCert returns once it
    // has dropped the reply's code and message.
    return fields.join(F);
}

TEST(UrlEncodeAnsi, keeps_ascii_letters_and_digits_and_escapes_every_other_byte)
{
    struct Case {
        QString text;
        const char* encoded;
    };
    // The expected escape is built from the character's own code-page bytes, so the test holds for
    // whatever two bytes the code page gives it. The assertion stops the test if the character is
    // not two bytes.
    const QByteArray chinese = text::ToCodePage(QStringLiteral("王"));
    ASSERT_EQ(chinese.size(), 2);
    // Each byte becomes two zero-padded hex digits, and toUpper makes them upper case, giving the
    // form "%XX%YY" that UrlEncodeAnsi must match.
    const QString chineseEncoded =
        QStringLiteral("%%1%%2").arg(static_cast<unsigned char>(chinese[0]), 2, 16, QChar(u'0')).arg(
            static_cast<unsigned char>(chinese[1]), 2, 16, QChar(u'0')).toUpper();
    // ASCII letters and digits pass through, and a space becomes '+'. Every other byte, even "-",
    // "_", "." and "~", becomes %XX in upper case. An empty text encodes to an empty text.
    const Case cases[] = {
        {QStringLiteral("aZ09"), "aZ09"},
        {QStringLiteral("a b"), "a+b"},
        {QStringLiteral("-"), "%2D"},
        {QStringLiteral("_"), "%5F"},
        {QStringLiteral("."), "%2E"},
        {QStringLiteral("~"), "%7E"},
        {QStringLiteral("\n"), "%0A"},
        {QStringLiteral("CERT_ID"), "CERT%5FID"},
        {QString(), ""},
        {QStringLiteral("&x=1#"), "%26x%3D1%23"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.text));
        EXPECT_EQ(Str(UrlEncodeAnsi(c.text)), c.encoded);
    }
    EXPECT_EQ(UrlEncodeAnsi(QStringLiteral("王")), chineseEncoded);
    // The two escaped bytes of the character come first, then '+' for the space, then the digit as
    // it is.
    EXPECT_EQ(UrlEncodeAnsi(QStringLiteral("王 1")), chineseEncoded + QStringLiteral("+1"));
}

class UnionService : public ReaderFixture {
public:
    void SetUp() override
    {
        ReaderFixture::SetUp();
        ASSERT_TRUE(server.isListening());
        // An empty path gives the server's base URL. The client appends paths such as
        // /general/certsearch.php to it.
        gstrGeneralUrl = server.url(QString());
        // A page nobody scripted is answered empty: it stays as it was.
        server.setFallback({.body = QByteArray()});
        // The worker's grid font, as the main window reads it at start-up.
        gstrFontSize = QStringLiteral("9");
    }
    // The globals are cleared so that the next test starts without a union reader, a time-out or a
    // font. A time-out of 0 means the 30-second default, as the transport test checks.
    void TearDown() override
    {
        if (info)
            LIB_UnloadForm(info);
        gstrGeneralInfoCertId.clear();
        gintGeneralTimeout = 0;
        gstrFontSize.clear();
        ReaderFixture::TearDown();
    }

    // The detail reply: code 1, a message, then the fields.
    static QByteArray detailReply(const QStringList& fields)
    {
        // For example, {"A", "B"} becomes "1", F, "ok", F, "A", F, "B", G in UTF-8. The client
        // checks the leading code and strips it and the message.
        return (Fields(QStringList{"1", "ok"} + fields) + G).toUtf8();
    }
    // These are 27 fields f0 to f26. The detail page names the reader state from field 21 and the
    // card state from field 25, so only those two fields are replaced.
    static QStringList detailFields(const QString& readerState, const QString& cardState)
    {
        QStringList fields;
        for (int i = 0; i < 27; ++i)
            fields << QStringLiteral("f%1").arg(i);
        fields[21] = readerState;
        fields[25] = cardState;
        return fields;
    }
    // A list reply: the count, a message, the records.
    static QByteArray listReply(const QString& count, const QList<QStringList>& records)
    {
        QStringList texts;
        for (const QStringList& record : records)
            texts << Fields(record);
        // With no records this is "0", F, "共有记录", F, G. The first test expects the client to
        // return it without the trailing G.
        return (count + F + QStringLiteral("共有记录") + F + texts.join(R) + G).toUtf8();
    }
    // A loan, loan-history or fine record of n fields; field `at` set.
    static QStringList record(int n, const QString& id, int at = -1, const QString& value = {})
    {
        QStringList fields;
        for (int i = 0; i < n; ++i)
            fields << QStringLiteral("%1.%2").arg(id).arg(i);
        if (at >= 0)
            fields[at] = value;
        return fields;
    }

    // The reader information window on a union card reader; 通用证 opens the
    // union window, whose handler runs inside its modal loop.
    void openUnion(const std::function<void(frmGeneralInfo&)>& handler)
    {
        // The reader window is built once per test. A second openUnion reuses it, as the test that
        // closes the window during a slow reply does.
        if (!info) {
            // The requests checked below carry U123 as the id for this code02.
            library.AddReader({.certId = "RG1", .name = "通用", .code02 = "U123-"});
            gstrRedrCertId = QStringLiteral("RG1");
            info = new frmRedrInfo;
            info->pInitialize();
            info->show();
        }
        ASSERT_TRUE(info->GeneralEnabled());
        // The handler runs when the frmGeneralInfo dialog enters its modal loop. If the handler
        // has not unloaded the window, this lambda unloads it so that the Click below can return.
        messages.queueModal([handler](QDialog& dialog) {
            auto& window = dynamic_cast<frmGeneralInfo&>(dialog);
            handler(window);
            if (!window.IsUnloaded())
                window.Unload();
        }, QStringLiteral("frmGeneralInfo"));
        info->tbStandard->Item(QStringLiteral("General")).Click();
    }

    // These are the texts of every detail box, in index order. The detail test expects 27 of them.
    static QStringList boxes(const frmGeneralInfo& window)
    {
        QStringList texts;
        for (QLineEdit* box : window.txtGeneral)
            texts << box->text();
        return texts;
    }
    // Column 0 is skipped. Field i of a record is therefore compared with column i+1, so field 12
    // sits under 应还日期 in column 13.
    static QStringList gridRow(const ui::Grid& grid, int row)
    {
        QStringList texts;
        for (int col = 1; col <= grid.MaxCols(); ++col)
            texts << grid.TextMatrix(row, col);
        return texts;
    }
    // A row's colour is read from column 1 alone.
    static qint32 rowColour(const ui::Grid& grid, int row) { return grid.CellForeColor(row, 1); }

    testsupport::ScriptedHttpServer server;
    QPointer<frmRedrInfo> info;
};

TEST_F(UnionService, a_request_carries_the_encoded_kind_and_id_and_a_busy_client_sends_nothing)
{
    server.answer("/general/certsearch.php", {.body = detailReply({"A", "B"})});
    server.answer("/general/redrsearch.php", {.body = listReply("0", {})});
    net::InetControl client;
    // The detail reply loses its code "1" and its message. Only the fields remain.
    EXPECT_EQ(QueryGeneralCert(QStringLiteral("123"), QStringLiteral("CERT_ID"), client), Fields({"A", "B"}));
    EXPECT_EQ(QueryGeneralReader(QStringLiteral("王1"), 3, client),
              QStringLiteral("0") + F + QStringLiteral("共有记录") + F);
    ASSERT_EQ(server.requests().size(), 2u);
    // The URL layer sends the unreserved "_" of CERT%5FID as itself, which
    // means the same to every server.
    EXPECT_EQ(server.requests()[0].target.toStdString(), "/general/certsearch.php?strChr=CERT_ID%1F123%1D");
    // The kind comes first (3 here), then %1F, then the id encoded by UrlEncodeAnsi, then %1D.
    EXPECT_EQ(server.requests()[1].target, "/general/redrsearch.php?strChr=3%1F" +
                                                UrlEncodeAnsi(QStringLiteral("王1")).toLatin1() + "%1D");

    // While a request runs, a second one returns at once and sends nothing.
    server.answer("/general/certsearch.php", {.body = detailReply({"slow"}), .pieceBytes = 2, .pauseMs = 50});
    QString second = QStringLiteral("unset");
    QObject::connect(&server, &testsupport::ScriptedHttpServer::requestReceived, &server,
            [&] { second = QueryGeneralReader(QStringLiteral("1"), 1, client); });
    EXPECT_EQ(QueryGeneralCert(QStringLiteral("1"), QStringLiteral("CERT_ID"), client), QStringLiteral("slow"));
    EXPECT_EQ(second, QString());
    EXPECT_EQ(server.requests().size(), 3u);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(UnionService, a_reply_is_trimmed_cut_at_its_group_end_and_code_minus_one_shows_the_message)
{
    net::InetControl client;
    // The spaces around the reply are trimmed and everything after G is dropped. Then the code "1"
    // and the message "m" are stripped, which leaves x and y.
    server.answer("/general/certsearch.php",
                  {.body = ("  " + Fields({"1", "m", "x", "y"}) + G + "ignored" + F + "z  ").toUtf8()});
    EXPECT_EQ(QueryGeneralCert(QStringLiteral("1"), QStringLiteral("CERT_ID"), client), Fields({"x", "y"}));
    struct Case {
        const char* path;
        QString text;
    };
    const Case cases[] = {
        {"/general/certsearch.php", QStringLiteral("获取通用证信息失败!\n没有此读者")},
        {"/general/redrsearch.php", QStringLiteral("获取信息失败!\n没有此读者")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Code -1 makes the reply's second field the message, shown under the caption with an
        // error icon. The query then returns empty, and the data field after the message is
        // ignored.
        server.answer(c.path, {.body = (Fields({"-1", "没有此读者", "data"}) + G).toUtf8()});
        messages.queueAnswer(ui::MessageAnswer::Ok, {.text = c.text});
        // The path decides which query runs: the detail query for certsearch, the list query for
        // redrsearch.
        const QString result = QByteArray(c.path).contains("cert")
                                   ? QueryGeneralCert(QStringLiteral("1"), QStringLiteral("CERT_ID"), client)
                                   : QueryGeneralReader(QStringLiteral("1"), 1, client);
        EXPECT_EQ(result, QString());
        EXPECT_EQ(messages.messages().back().icon, ui::MessageIcon::Error);
    }
}

TEST_F(UnionService, the_answer_is_read_in_its_charset_else_as_the_client_reads_text_files)
{
    const QString text = QStringLiteral("王五");
    struct Case {
        const char* label;
        QByteArray body;
        QByteArray contentType;
    };
    // Without a charset, both the UTF-8 bytes and the code-page bytes of the same text must come
    // back as that text. With a charset, the named one is used, quoted or not.
    const Case cases[] = {
        {"utf-8 without a charset", text.toUtf8(), "text/plain"},
        {"the code page without a charset", text::ToCodePage(text), "text/html"},
        {"gbk named", text::ToCodePage(text), "text/html; charset=GBK"},
        {"utf-8 named", text.toUtf8(), "text/plain;charset=\"utf-8\""},
    };
    net::InetControl client;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        server.answer("/t", {.body = c.body, .headers = {{"Content-Type", c.contentType}}});
        // Passing 0 here means the default time-out, which FetchTimeoutSeconds(0) gives as 30
        // seconds.
        const net::TextAnswer answer = net::FetchText(client, server.url(QStringLiteral("/t")), 0);
        EXPECT_TRUE(answer.ok);
        EXPECT_EQ(answer.text, text);
    }
}

TEST_F(UnionService, transport_failures_fail_the_request_with_their_reason)
{
    // A port that was listened on and then closed has nothing behind it, so a connection to it is
    // refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString refused = QStringLiteral("http://127.0.0.1:%1/x").arg(closed.serverPort());
    closed.close();
    // A Silent answer accepts the request and never replies, so only the 1-second time-out ends
    // it.
    server.answer("/silent", {.framing = testsupport::HttpAnswer::Framing::Silent});
    net::InetControl client;
    struct Case {
        const char* label;
        QString address;
        const char* failureStart;
    };
    const Case cases[] = {
        {"no address", QStringLiteral("/general/certsearch.php?strChr=1"), "服务地址未设置或无效"},
        {"refused", refused, "网络错误："},
        {"time-out", server.url(QStringLiteral("/silent")), "1秒内没有应答"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const net::TextAnswer answer = net::FetchText(client, c.address, 1);
        EXPECT_FALSE(answer.ok);
        EXPECT_TRUE(answer.failure.startsWith(QString::fromUtf8(c.failureStart))) << Str(answer.failure);
        // After each kind of failure the client is idle again. A client left executing would make
        // every later request return at once, as the busy case of the first test shows.
        EXPECT_FALSE(client.StillExecuting());
    }
    // 0 selects the 30-second default. A positive value is used as it is.
    EXPECT_EQ(net::FetchTimeoutSeconds(0), 30);
    EXPECT_EQ(net::FetchTimeoutSeconds(5), 5);
}

TEST_F(UnionService, the_detail_page_fills_its_boxes_masks_the_password_and_names_the_states)
{
    struct Case {
        const char* label;
        QStringList fields;
        const char* readerState;
        const char* cardState;
        int filled;  // boxes 0 .. filled-1 get their field
    };
    // This gives 29 fields. The two beyond the 27 boxes must be ignored.
    QStringList more = detailFields("1", "1");
    more << "extra27" << "extra28";
    // State 1 reads 有效 for both states. For state 2 the reader reads 注销 and the card reads 挂失.
    // Anything that is not a number, the empty text included, reads 注销, as do states that are
    // missing because the reply has only 10 fields.
    const Case cases[] = {
        {"27 fields, both valid", detailFields("1", "1"), "有效", "有效", 27},
        {"state 2", detailFields("2", "2"), "注销", "挂失", 27},
        {"states that are no number", detailFields("x", ""), "注销", "注销", 27},
        {"more than 27 fields", more, "有效", "有效", 27},
        {"fewer fields", detailFields("1", "1").mid(0, 10), "注销", "注销", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        server.answer("/general/certsearch.php", {.body = detailReply(c.fields)});
        QStringList shown;
        openUnion([&](frmGeneralInfo& window) {
            EXPECT_EQ(Str(window.windowTitle()), "通用证信息");
            // The union window opens on tab index 1, whose detail frame fraInfo[0] is visible.
            EXPECT_EQ(window.tabGeneral->SelectedIndex(), 1);
            EXPECT_TRUE(window.fraInfo[0]->isVisible());
            shown = boxes(window);
        });
        ASSERT_EQ(shown.size(), 27);
        for (int i = 0; i < 27; ++i) {
            // Boxes 16, 21 and 25 are checked separately below, because their text is not the
            // field itself.
            if (i == 16 || i == 21 || i == 25)
                continue;
            EXPECT_EQ(shown[i], i < c.filled ? c.fields[i] : QString()) << "box " << i;
        }
        // Field 16 is shown as kReaderPasswordMask whenever the reply has it. When the reply is
        // too short to hold it, the box is empty.
        EXPECT_EQ(shown[16], c.filled > 16 ? kReaderPasswordMask : QString());
        EXPECT_EQ(Str(shown[21]), c.readerState);
        EXPECT_EQ(Str(shown[25]), c.cardState);
    }
    EXPECT_EQ(Str(server.requests().back().target), "/general/certsearch.php?strChr=CERT_ID%1FU123%1D");
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(UnionService, an_empty_detail_answer_leaves_the_boxes)
{
    // Answers queued for one path are used in order. The first fills the boxes when the window
    // opens, and the second answers the re-selection of tab 1 inside the handler.
    server.answer("/general/certsearch.php", {.body = detailReply(detailFields("1", "1"))});
    server.answer("/general/certsearch.php", {.body = (Fields({"-1", "停用"}) + G).toUtf8()});
    openUnion([&](frmGeneralInfo& window) {
        EXPECT_EQ(Str(window.txtGeneral[0]->text()), "f0");
        messages.queueAnswer(ui::MessageAnswer::Ok, {.text = QStringLiteral("获取通用证信息失败!\n停用")});
        // Re-selecting the detail tab asks the service again. The -1 reply shows its message and
        // yields an empty answer, and the boxes, states included, keep what the first reply put
        // there.
        window.tabGeneral->Select(1);
        EXPECT_EQ(Str(window.txtGeneral[0]->text()), "f0");
        EXPECT_EQ(Str(window.txtGeneral[21]->text()), "有效");
    });
}

TEST_F(UnionService, the_list_pages_fill_their_grids_and_colour_overdue_loans_and_open_fines)
{
    // The server's date is 2026-12-01.
    server.answer("/general/redrsearch.php",
                  {.body = listReply("3", {record(15, "a", 12, "2026-11-30"), record(15, "b", 12, "2026-12-01"),
                                           record(17, "c", 12, "2026-11-01")})});
    server.answer("/general/redrsearch.php",
                  {.body = listReply("2", {record(15, "h"), record(14, "i")})});
    server.answer("/general/redrsearch.php",
                  {.body = listReply("2.6", {record(17, "d", 15, "0"), record(17, "e", 15, "1")})});
    openUnion([&](frmGeneralInfo& window) {
        window.tabGeneral->Select(2);
        EXPECT_TRUE(window.fraInfo[1]->isVisible());
        const ui::Grid& lend = *window.spdLend;
        ASSERT_EQ(lend.MaxRows(), 3);
        EXPECT_EQ(lend.MaxCols(), 15);
        // The hidden column 5 still holds its text, since gridRow reads it.
        EXPECT_TRUE(lend.ColHidden(5));
        EXPECT_EQ(Str(lend.TextMatrix(0, 13)), "应还日期");
        EXPECT_EQ(gridRow(lend, 1), record(15, "a", 12, "2026-11-30"));
        EXPECT_EQ(rowColour(lend, 1), ui::vbRed);
        EXPECT_EQ(rowColour(lend, 2), ui::vbBlack);
        // The extra fields of an oversized record fall outside the grid.
        EXPECT_EQ(gridRow(lend, 3), record(17, "c", 12, "2026-11-01").mid(0, 15));
        EXPECT_EQ(rowColour(lend, 3), ui::vbRed);

        window.tabGeneral->Select(3);
        const ui::Grid& hist = *window.spdLendHist;
        ASSERT_EQ(hist.MaxRows(), 2);
        EXPECT_EQ(hist.MaxCols(), 14);
        // The history grid has 14 columns, so a 15-field record loses its last field and a
        // 14-field record fits exactly.
        EXPECT_EQ(gridRow(hist, 1), record(15, "h").mid(0, 14));
        EXPECT_EQ(gridRow(hist, 2), record(14, "i"));
        // History rows are not painted. They keep the grid's default text colour, which is the
        // same as the loan grid's.
        EXPECT_EQ(rowColour(hist, 1), lend.ForeColor());

        window.tabGeneral->Select(4);
        const ui::Grid& debt = *window.spdDebt;
        // 2.6 read as a number and rounded: three rows, the last empty.
        ASSERT_EQ(debt.MaxRows(), 3);
        EXPECT_EQ(Str(debt.TextMatrix(0, 16)), "处理状态");
        EXPECT_EQ(gridRow(debt, 1), record(17, "d", 15, "0"));
        EXPECT_EQ(rowColour(debt, 1), ui::vbRed);
        EXPECT_EQ(rowColour(debt, 2), ui::vbBlack);
        EXPECT_EQ(gridRow(debt, 3), QStringList(17, QString()));
    });
    // There are four requests: the detail request on opening, then kinds 1, 2 and 3 for tabs 2, 3
    // and 4.
    ASSERT_EQ(server.requests().size(), 4u);
    EXPECT_EQ(Str(server.requests()[1].target), "/general/redrsearch.php?strChr=1%1FU123%1D");
    EXPECT_EQ(Str(server.requests()[2].target), "/general/redrsearch.php?strChr=2%1FU123%1D");
    EXPECT_EQ(Str(server.requests()[3].target), "/general/redrsearch.php?strChr=3%1FU123%1D");
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(UnionService, a_count_that_is_no_number_or_zero_and_an_error_leave_the_page_empty)
{
    struct Case {
        const char* label;
        QByteArray body;
        QString message;
    };
    const Case cases[] = {
        {"no number", listReply("many", {record(15, "a")}), {}},
        {"zero", listReply("0", {record(15, "a")}), {}},
        {"service error", (Fields({"-1", "服务停止"}) + G).toUtf8(), QStringLiteral("获取信息失败!\n服务停止")},
        {"empty answer", QByteArray(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The first answer puts an "old" row in the loan grid, so that the second answer visibly
        // empties it. The detail request on each opening matches no script, and the fallback's
        // empty body leaves the boxes without a message.
        server.answer("/general/redrsearch.php", {.body = listReply("1", {record(15, "old")})});
        server.answer("/general/redrsearch.php", {.body = c.body});
        openUnion([&](frmGeneralInfo& window) {
            window.tabGeneral->Select(2);
            ASSERT_EQ(window.spdLend->MaxRows(), 1);
            if (!c.message.isEmpty())
                messages.queueAnswer(ui::MessageAnswer::Ok, {.text = c.message});
            // Re-selecting tab 2 asks again, and each case must leave zero rows. That includes a
            // zero or non-numeric count even when records follow it.
            window.tabGeneral->Select(2);
            EXPECT_EQ(window.spdLend->MaxRows(), 0);
        });
    }
}

TEST_F(UnionService, a_click_while_a_page_is_still_read_empties_its_grid_and_says_nothing)
{
    // The first answer fills the fine tab. The second, slowed to 4-byte pieces, answers the loan
    // tab.
    server.answer("/general/redrsearch.php", {.body = listReply("1", {record(17, "d")})});
    server.answer("/general/redrsearch.php",
                  {.body = listReply("1", {record(15, "slow")}), .pieceBytes = 4, .pauseMs = 20});
    openUnion([&](frmGeneralInfo& window) {
        window.tabGeneral->Select(4);
        ASSERT_EQ(window.spdDebt->MaxRows(), 1);
        // When the loan request reaches the server, tab 4 is clicked while that read is still
        // running. The nested click must empty the fine grid without a request or a message, and
        // the loan read then completes with its row.
        QMetaObject::Connection during = QObject::connect(&server, &testsupport::ScriptedHttpServer::requestReceived,
                                                 &window, [&] { window.tabGeneral->Select(4); });
        window.tabGeneral->Select(2);
        // Disconnecting stops later requests from clicking tab 4 again.
        QObject::disconnect(during);
        EXPECT_EQ(window.spdDebt->MaxRows(), 0);
        ASSERT_EQ(window.spdLend->MaxRows(), 1);
        EXPECT_EQ(Str(window.spdLend->TextMatrix(1, 1)), "slow.0");
    });
    // There are three requests: the detail on opening, tab 4 and tab 2. The nested click sent
    // none.
    EXPECT_EQ(server.requests().size(), 3u);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(UnionService, an_unreachable_or_silent_service_is_reported_and_the_window_stays_usable)
{
    gintGeneralTimeout = 1;
    server.answer("/general/certsearch.php", {.framing = testsupport::HttpAnswer::Framing::Silent});
    // The silent detail request fails when the window opens, so its message is queued before
    // openUnion.
    messages.queueAnswer(ui::MessageAnswer::Ok, {.text = QStringLiteral("获取通用证信息失败!\n1秒内没有应答")});
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    openUnion([&](frmGeneralInfo& window) {
        EXPECT_EQ(Str(window.txtGeneral[0]->text()), "");
        gstrGeneralUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);
        // An answer queued without text accepts any message. The texts are checked by prefix after
        // the window closes.
        messages.queueAnswer(ui::MessageAnswer::Ok);
        window.tabGeneral->Select(3);
        EXPECT_EQ(window.spdLendHist->MaxRows(), 0);
        // An empty service address fails before connecting and gives the "not set or invalid"
        // message.
        gstrGeneralUrl.clear();
        messages.queueAnswer(ui::MessageAnswer::Ok);
        window.tabGeneral->Select(4);
        EXPECT_EQ(window.spdDebt->MaxRows(), 0);
    });
    ASSERT_EQ(messages.messages().size(), 3u);
    EXPECT_TRUE(messages.messages()[1].text.startsWith(QStringLiteral("获取信息失败!\n网络错误：")))
        << Str(messages.messages()[1].text);
    EXPECT_TRUE(messages.messages()[2].text.startsWith(QStringLiteral("获取信息失败!\n服务地址未设置或无效：")))
        << Str(messages.messages()[2].text);
}

TEST_F(UnionService, closing_the_window_during_a_slow_reply_touches_nothing_after_it)
{
    server.answer("/general/redrsearch.php",
                  {.body = listReply("1", {record(15, "late")}), .pieceBytes = 4, .pauseMs = 20});
    QPointer<frmGeneralInfo> closed;
    openUnion([&](frmGeneralInfo& window) {
        closed = &window;
        // The window is unloaded as soon as the loan request arrives, so the reply lands after the
        // close.
        QObject::connect(&server, &testsupport::ScriptedHttpServer::requestReceived, &window,
                [&window] { window.Unload(); });
        window.tabGeneral->Select(2);
        EXPECT_TRUE(window.IsUnloaded());
        // The late row must not reach the grid of the closed window.
        EXPECT_EQ(window.spdLend->MaxRows(), 0);
    });
    // The window may already be destroyed, in which case the pointer is null, or it may be merely
    // unloaded.
    EXPECT_TRUE(!closed || closed->IsUnloaded());
    // The reader window goes on: the button opens a fresh union window.
    server.answer("/general/certsearch.php", {.body = detailReply(detailFields("1", "1"))});
    openUnion([&](frmGeneralInfo& window) { EXPECT_EQ(Str(window.txtGeneral[2]->text()), "f2"); });
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(UnionService, escape_closes_the_union_window)
{
    server.answer("/general/certsearch.php", {.body = detailReply(detailFields("1", "1"))});
    QPointer<frmGeneralInfo> shown;
    openUnion([&](frmGeneralInfo& window) {
        shown = &window;
        // After Escape unloads the window, the check in openUnion's handler skips its own Unload.
        QTest::keyClick(window.txtGeneral[0], Qt::Key_Escape);
        EXPECT_TRUE(window.IsUnloaded());
    });
}

TEST(ReaderSettings, the_shared_text_name_and_the_request_time_out_come_from_the_reader_section)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("vorlex.ini"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Both values are read from the [READER] section.
        file.write("[READER]\ngstrVCardShared=CampusCard\ngintGeneralTimeout=12\n");
    }
    ReadReaderSettings(text::IniFile(path));
    EXPECT_EQ(Str(gstrVCardShared), "CampusCard");
    EXPECT_EQ(gintGeneralTimeout, 12);
    // A missing file resets both values to empty and 0, so nothing from the earlier read survives.
    ReadReaderSettings(text::IniFile(folder.filePath(QStringLiteral("missing.ini"))));
    EXPECT_EQ(Str(gstrVCardShared), "");
    EXPECT_EQ(gintGeneralTimeout, 0);
}

}  // namespace
}  // namespace readertest
