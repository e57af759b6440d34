// The virtual card step of the reader information window: a scanned code
// turned into a card barcode by the decoding service (mode "1") or by the
// local decoding program through the shared text (mode "2"), before the card
// barcode look-up.

#include "core/sharedtext.h"
#include "platform/net/inet.h"
#include "platform/net/textfetch.h"
#include "platform/ui/grid.h"
#include "readers/frmRedrInfo.h"
#include "readers/vcard.h"
#include "tests/readers/readerfixture.h"
#include "tests/support/httpserver.h"
#include "tests/support/peakmemory.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTcpServer>
#include <QTest>

#include <functional>

namespace readertest {
namespace {

const QString kPrefix = QStringLiteral("VC01");
// 18 characters that start with the prefix.
const QString kCode = QStringLiteral("VC0112345678901234");

class VirtualCard : public ReaderFixture {
public:
    void SetUp() override
    {
        ReaderFixture::SetUp();
        ASSERT_TRUE(server.isListening());
        // Every test here that decodes to RV1 expects the look-up to give card V2.
        library.AddReader({.certId = "RV1", .name = "虚卡", .cards = {{"V1", "1", -100}, {"V2", "1", -5}}});
        library.AddReader({.certId = "RV2", .name = "无卡"});
        // With its certificate rows deleted, RV2 is a reader without any card. Decoding to it ends
        // in 未找到对应读者信息.
        database.run({"DELETE FROM reader_cert WHERE cert_id = 'RV2'"});
    }
    void TearDown() override
    {
        if (info)
            LIB_UnloadForm(info);
        gstrVCardServer.clear();
        gstrVCardPrefix.clear();
        gstrVCardShared.clear();
        gintCardObjOn = 0;
        gintGeneralTimeout = 0;
        // savedWait was taken when the fixture was built, before SharedVirtualCard's SetUp
        // replaced the wait, so the original wait comes back here.
        gfnVCardWait = savedWait;
        ReaderFixture::TearDown();
    }

    void modeOne()
    {
        gstrVCardMode = QStringLiteral("1");
        // Mode "1" sends the scanned code to this path as auth_code.
        gstrVCardServer = server.url(QStringLiteral("/decode"));
        gstrVCardPrefix = kPrefix;
    }
    void answerDecode(const QByteArray& body) { server.answer("/decode", {.body = body}); }

    frmRedrInfo& window()
    {
        if (!info) {
            // An empty certificate id opens the window on no reader, so the list shows only what a
            // scan finds.
            gstrRedrCertId.clear();
            info = new frmRedrInfo;
            info->pInitialize();
            info->show();
        }
        return *info;
    }
    // The scanned text into the box under the card barcode entry, and Enter.
    void scan(const QString& text)
    {
        window().cboQuery->setCurrentIndex(0);
        window().txtQuery->setText(text);
        QTest::keyClick(window().txtQuery, Qt::Key_Return);
    }
    // The reader ids the list shows.
    QStringList listed() const
    {
        QStringList ids;
        // Row 0 is skipped, and the reader id is read from column 2 of each later row.
        for (int row = 1; row < info->vsRedrInfo->Rows(); ++row)
            ids << info->vsRedrInfo->TextMatrix(row, 2);
        return ids;
    }

    testsupport::ScriptedHttpServer server;
    QPointer<frmRedrInfo> info;
    std::function<void(int)> savedWait = gfnVCardWait;
};

TEST_F(VirtualCard, only_an_eighteen_character_code_with_the_prefix_goes_to_the_service_in_mode_one)
{
    struct Case {
        const char* label;
        QString mode;
        bool server;
        QString code;
        bool asked;
    };
    const Case cases[] = {
        {"off", QString(), true, kCode, false},
        {"mode 0", QStringLiteral("0"), true, kCode, false},
        {"no server", QStringLiteral("1"), false, kCode, false},
        {"17 characters", QStringLiteral("1"), true, kCode.left(17), false},
        {"19 characters", QStringLiteral("1"), true, kCode + QStringLiteral("5"), false},
        {"another prefix", QStringLiteral("1"), true, QStringLiteral("VC02") + kCode.mid(4), false},
        {"18 with the prefix", QStringLiteral("1"), true, kCode, true},
    };
    net::InetControl inet;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        answerDecode(R"({"code":0,"card_number":"RV1"})");
        const size_t before = server.requests().size();
        gstrVCardMode = c.mode;
        gstrVCardServer = c.server ? server.url(QStringLiteral("/decode")) : QString();
        gstrVCardPrefix = kPrefix;
        const QString result = DecodeVCardCode(c.code, inet);
        // Only the last case sends a request. Every other case must return the scanned code
        // unchanged and send nothing.
        EXPECT_EQ(server.requests().size() - before, c.asked ? 1u : 0u);
        EXPECT_EQ(result, c.asked ? QStringLiteral("V2") : c.code);
    }
    EXPECT_EQ(Str(server.requests().back().target), "/decode?auth_code=VC0112345678901234");
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(VirtualCard, a_decoded_reader_id_in_lower_case_finds_the_current_card_and_the_reader)
{
    modeOne();
    // The spaces and line end around the JSON are ignored, and the lower-case id "rv1" still finds
    // RV1. The lower-case scanned code still passes the prefix and length check.
    answerDecode(" {\"code\": 0, \"card_number\": \"rv1\"}\r\n");
    scan(kCode.toLower());
    // The box is replaced by the card barcode, which the card barcode look-up then uses.
    EXPECT_EQ(Str(window().txtQuery->text()), "V2");
    EXPECT_EQ(listed(), QStringList{QStringLiteral("RV1")});
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(VirtualCard, the_service_refusals_show_their_message_and_end_the_lookup)
{
    struct Case {
        QByteArray reply;
        const char* text;
    };
    // Codes -1, 10001, 10002 and 10003 have fixed texts. Any other code shows 未知错误： followed by
    // the code, and an empty reply shows it with nothing after. Code 0 for a reader without cards,
    // or without a card_number, reads as not found.
    const Case cases[] = {
        {R"({"code":-1,"card_number":""})", "网络忙"},
        {R"({"code":10001,"card_number":""})", "卡券未通过审核或已注销"},
        {R"({"code":10002})", "服务异常，请联系微校处理"},
        {R"({"code":10003,"card_number":"x"})", "code校验不通过"},
        {R"({"code":42,"card_number":"x"})", "未知错误：42"},
        {"", "未知错误："},
        {R"({"code":0,"card_number":"RV2"})", "未找到对应读者信息"},
        {R"({"code":0})", "未找到对应读者信息"},
    };
    modeOne();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        answerDecode(c.reply);
        messages.queueAnswer(ui::MessageAnswer::Ok, {.text = QString::fromUtf8(c.text)});
        scan(kCode);
        // Every refusal is an error message and leaves the list empty.
        EXPECT_EQ(messages.messages().back().icon, ui::MessageIcon::Error);
        EXPECT_TRUE(listed().isEmpty());
    }
}

// A card number with a NUL names no reader (no stored id can hold it): the
// service's answer reads as one without a card, whatever the NUL's place.
TEST_F(VirtualCard, a_card_number_holding_a_nul_finds_no_reader)
{
    modeOne();
    // The reader and reader_cert rows are read before and after the scans, so the test fails if a
    // look-up changed any row.
    auto tables = [this] {
        return testsupport::QueryText(*session, QStringLiteral("SELECT * FROM reader ORDER BY cert_id")) +
               testsupport::QueryText(*session, QStringLiteral("SELECT * FROM reader_cert ORDER BY redr_cert_id"));
    };
    const std::string before = tables();
    const QByteArray nul(1, '\0');
    // The NUL is placed first, in the middle and last.
    for (const QByteArray& number : {nul + "RV1", "R" + nul + "V1", "RV1" + nul}) {
        SCOPED_TRACE(number.toHex().toStdString());
        answerDecode(R"({"code":0,"card_number":")" + number + R"("})");
        messages.queueAnswer(ui::MessageAnswer::Ok, {.text = QStringLiteral("未找到对应读者信息")});
        scan(kCode);
        // Each queued answer must be used, and nothing unexpected may be reported.
        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(messages.problems().join(u'\n').toStdString(), "");
        EXPECT_EQ(messages.messages().back().icon, ui::MessageIcon::Error);
        EXPECT_TRUE(listed().isEmpty());
    }
    EXPECT_EQ(tables(), before);
}

TEST_F(VirtualCard, the_code_is_encoded_so_that_it_cannot_add_to_the_request)
{
    modeOne();
    answerDecode(R"({"code":0,"card_number":"RV1"})");
    net::InetControl inet;
    // This is 18 characters with the prefix, so it goes to the service. The '&', '=' and '#' must
    // be escaped so that they stay inside auth_code's value.
    const QString code = QStringLiteral("VC01&a=1#b23456789");
    ASSERT_EQ(code.size(), 18);
    EXPECT_EQ(Str(DecodeVCardCode(code, inet)), "V2");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(Str(server.requests()[0].target), "/decode?auth_code=VC01%26a%3D1%23b23456789");
}

TEST_F(VirtualCard, a_busy_control_is_network_busy_and_a_failed_request_is_reported)
{
    modeOne();
    net::InetControl inet;
    // One byte every 20 ms keeps the control busy while requestReceived runs the second query.
    server.answer("/slow", {.body = "late", .pieceBytes = 1, .pauseMs = 20});
    QString during = QStringLiteral("unset");
    messages.queueAnswer(ui::MessageAnswer::Ok, {.text = QStringLiteral("网络忙")});
    const auto connection = QObject::connect(&server, &testsupport::ScriptedHttpServer::requestReceived, &server,
                                    [&] { during = QueryVCardService(kCode, inet); });
    EXPECT_TRUE(net::FetchText(inet, server.url(QStringLiteral("/slow")), 0).ok);
    QObject::disconnect(connection);
    // The query on the busy control returns empty after showing 网络忙, and sends no request of its
    // own.
    EXPECT_EQ(during, QString());
    EXPECT_EQ(server.requests().size(), 1u);

    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // The port was listened on and then closed, so the decoding request is refused and reported
    // under 虚拟卡解码失败：.
    gstrVCardServer = QStringLiteral("http://127.0.0.1:%1/decode").arg(closed.serverPort());
    closed.close();
    messages.queueAnswer(ui::MessageAnswer::Ok);
    scan(kCode);
    ASSERT_EQ(messages.messages().size(), 2u);
    EXPECT_TRUE(messages.messages()[1].text.startsWith(QStringLiteral("虚拟卡解码失败：网络错误：")))
        << Str(messages.messages()[1].text);
    EXPECT_TRUE(listed().isEmpty());
}

TEST_F(VirtualCard, a_reply_longer_than_any_card_answer_is_refused_with_its_reason_and_costs_little_memory)
{
    modeOne();
    // 50 MB in chunks: no length announces it, so it is counted as it comes.
    server.answer("/decode", {.framing = testsupport::HttpAnswer::Framing::Chunked,
                              .generatedBytes = qint64{50} << 20});
    net::InetControl inet;
    messages.queueAnswer(ui::MessageAnswer::Ok);
    testsupport::PeakMemoryWatch watch;
    ASSERT_TRUE(watch.usable());
    EXPECT_EQ(Str(QueryVCardService(kCode, inet)), "");
    const qint64 grown = watch.grownBytes();
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].icon, ui::MessageIcon::Error);
    EXPECT_EQ(Str(messages.messages()[0].text), "虚拟卡解码失败：应答过长（超过1048576字节）");
    // The peak must grow by less than 16 MiB, far below the 50 MiB sent.
    EXPECT_LT(grown, qint64{16} << 20) << "peak grew by " << grown << " bytes";
}

TEST_F(VirtualCard, closing_the_window_while_the_service_is_asked_ends_the_enter_handling)
{
    modeOne();
    server.answer("/decode", {.body = R"({"code":0,"card_number":"RV1"})", .pieceBytes = 2, .pauseMs = 20});
    window();
    // The window closes as soon as the decoding request reaches the server, that is, while the
    // Enter handling waits for the reply.
    QObject::connect(&server, &testsupport::ScriptedHttpServer::requestReceived, info.data(), [this] { info->close(); });
    // The handling itself, not a key click: the box the key would be
    // released on goes with the window.
    info->cboQuery->setCurrentIndex(0);
    info->txtQuery->setText(kCode);
    // 13 is the Enter key code that the handler takes.
    int keyAscii = 13;
    info->txtQuery_KeyPress(keyAscii);
    EXPECT_TRUE(!info || info->IsUnloaded());
    // Running deferred deletes lets a pending deletion of the window happen before the test checks
    // that no message appeared.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(messages.messages().empty());
}

// Mode "2": the local decoding program, played by the wait between two polls.
class SharedVirtualCard : public VirtualCard {
public:
    void SetUp() override
    {
        VirtualCard::SetUp();
        gstrVCardMode = QStringLiteral("2");
        // A later case shows that "NEWCAP" also counts as this server, while "OLDCAP" does not.
        gstrVCardServer = QStringLiteral("newCap");
        gintCardObjOn = 1;
        static int number = 0;
        // The process id and a counter give each test its own shared-text name.
        gstrVCardShared = QStringLiteral("r6-vcard-%1-%2").arg(QCoreApplication::applicationPid()).arg(++number);
        program.Create(gstrVCardShared);
        // The wait stands in for the program. It records each wait and each request ending in
        // QZ800, then writes the answer, if there is one, into the shared text.
        gfnVCardWait = [this](int milliseconds) {
            waits << milliseconds;
            const QString request = program.item();
            if (request.endsWith(QStringLiteral("QZ800")))
                requests << request;
            if (!answer.isNull())
                program.setItem(answer);
        };
    }

    CSharedString program;
    QString answer;  // null: the program never answers
    QList<int> waits;
    QStringList requests;
};

const QString kLongCode = QStringLiteral("NC0123456789012345678");  // 21 characters

TEST_F(SharedVirtualCard, the_program_s_answer_decides_what_is_looked_up)
{
    ASSERT_EQ(kLongCode.size(), 21);
    struct Case {
        const char* label;
        QString answer;
        const char* message;      // "" none; a code or a text
        QStringList listed;
    };
    // QZ801 is followed by the card barcode to look up, and QZ801 alone gives nothing and says
    // nothing. QZ804 shows the text after it under 虚拟卡解码失败：. QZ000 and QZ999 both end in the
    // ELT205 message.
    const Case cases[] = {
        {"decoded", QStringLiteral("QZ801V2"), "", {QStringLiteral("RV1")}},
        {"decoded to nothing", QStringLiteral("QZ801"), "", {}},
        {"refused", QStringLiteral("QZ804卡已停用"), "虚拟卡解码失败：卡已停用", {}},
        {"program state", QStringLiteral("QZ000"), "ELT205", {}},
        {"program state 999", QStringLiteral("QZ999"), "ELT205", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        answer = c.answer;
        waits.clear();
        requests.clear();
        const QString message = QString::fromUtf8(c.message);
        if (message.startsWith(u"ELT"))
            messages.queueAnswer(ui::MessageAnswer::Ok, {.code = message});
        else if (!message.isEmpty())
            messages.queueAnswer(ui::MessageAnswer::Ok, {.text = message});
        const size_t before = messages.messages().size();
        // The code is scanned in lower case, but the request must carry it in upper case followed
        // by QZ800.
        scan(kLongCode.toLower());
        EXPECT_EQ(requests, QStringList{kLongCode + QStringLiteral("QZ800")});
        // A single wait of 1000 ms is enough, because the answer is written on the first poll.
        EXPECT_EQ(waits, QList<int>{1000});
        EXPECT_EQ(messages.messages().size() - before, message.isEmpty() ? 0u : 1u);
        EXPECT_EQ(listed(), c.listed);
        // The list is cut back to its heading row so that the next case starts empty.
        if (info)
            info->vsRedrInfo->SetRows(1);
    }
}

TEST_F(SharedVirtualCard, a_program_that_never_answers_times_out_after_forty_waits_and_the_code_is_looked_up)
{
    messages.queueAnswer(ui::MessageAnswer::Ok, {.text = QStringLiteral("虚拟卡解码失败：超时")});
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = QStringLiteral("ELT205")});
    scan(kLongCode);
    // Forty waits of 1000 ms pass with no answer, and then QZ804 is written to the shared text.
    EXPECT_EQ(waits, QList<int>(40, 1000));
    EXPECT_EQ(Str(program.item()), "QZ804");
    // Two messages appear: the time-out, then ELT205 from looking up the scanned code itself.
    EXPECT_EQ(messages.messages().size(), 2u);
}

TEST_F(SharedVirtualCard, a_text_of_twenty_characters_or_without_the_switches_is_not_exchanged)
{
    struct Case {
        const char* label;
        QString code;
        qint16 cardObjOn;
        QString server;
    };
    const Case cases[] = {
        {"20 characters", kLongCode.left(20), 1, QStringLiteral("NEWCAP")},
        {"the card object off", kLongCode, 0, QStringLiteral("NEWCAP")},
        {"another server", kLongCode, 1, QStringLiteral("OLDCAP")},
    };
    answer = QStringLiteral("QZ801V2");
    program.setItem(QStringLiteral("untouched"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        gintCardObjOn = c.cardObjOn;
        gstrVCardServer = c.server;
        messages.queueAnswer(ui::MessageAnswer::Ok, {.code = QStringLiteral("ELT205")});
        scan(c.code);
        // No case waits or writes the shared text, and the box keeps the scanned code for the
        // look-up.
        EXPECT_TRUE(waits.isEmpty());
        EXPECT_EQ(Str(program.item()), "untouched");
        EXPECT_EQ(Str(window().txtQuery->text()), Str(c.code));
    }
}

}  // namespace
}  // namespace readertest
