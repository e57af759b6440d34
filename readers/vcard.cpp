/*
 * Turns a scanned virtual card code into a card barcode by one of two routes. DecodeVCardCode
 * checks the mode-1 settings and calls QueryVCardService, which fetches the decoding service's
 * answer, reads the code and card number by position, and looks up the reader in reader_cert.
 * ExchangeVCardShared writes the code into the shared text from vcardShared and polls it through
 * gfnVCardWait until the local program answers or the polls run out. An empty return ends the
 * look-up; a message precedes it except after a cancelled fetch, a database error handed to
 * LIB_ErrorHandle, or an empty decoded barcode.
 */
#include "readers/vcard.h"

#include "core/libdb.h"
#include "core/messages.h"
#include "core/readersettings.h"
#include "core/sharedtext.h"
#include "platform/net/inet.h"
#include "platform/net/textfetch.h"
#include "platform/ui/screen.h"
#include "readers/urlencode.h"

#include <QThread>

#include <memory>

// The default wait blocks the calling thread for the whole interval.
std::function<void(int milliseconds)> gfnVCardWait = [](int milliseconds) {
    QThread::msleep(static_cast<unsigned long>(milliseconds));
};

namespace {

// Mode 1 accepts no code of any other length.
constexpr int kVCardLength = 18;
// Forty polls at 1000 ms each give the local program about 40 seconds.
constexpr int kPollCount = 40;
constexpr int kPollWaitMs = 1000;

struct VCardReply {
    QString code;
    QString cardNumber;
};

// The service's answer by position: {"code":...,"card_number":...} with its
// quotes and braces dropped, the first piece the code, the second the card
// number (empty when there is none).
VCardReply parseVCardReply(QString reply)
{
    // {"code":0,"card_number":"AB12"} becomes code:0,card_number:AB12, which splits into the code
    // "0" and the card number "AB12"; a comma inside a value would shift the pieces.
    reply = reply.trimmed().remove(u'"');
    reply = reply.trimmed().remove(u'{');
    reply = reply.trimmed().remove(u'}');
    const QStringList pieces = reply.split(u',');
    VCardReply parsed;
    // value() yields an empty string for a missing piece, so a one-piece answer gives an empty
    // card number.
    parsed.code = QString(pieces.value(0)).remove(QStringLiteral("code:")).trimmed();
    parsed.cardNumber = QString(pieces.value(1)).remove(QStringLiteral("card_number:")).trimmed();
    return parsed;
}

QString vcardMessage(const QString& code)
{
    if (code == u"-1")
        return QStringLiteral("E网络忙");
    if (code == u"10001")
        return QStringLiteral("E卡券未通过审核或已注销");
    if (code == u"10002")
        return QStringLiteral("E服务异常，请联系微校处理");
    if (code == u"10003")
        return QStringLiteral("Ecode校验不通过");
    return QStringLiteral("E未知错误：") + code;
}

// The shared text of the local decoding program, created or opened at the
// first exchange and again when the setting names another.
CSharedString& vcardShared()
{
    static std::unique_ptr<CSharedString> shared;
    static QString openedName;
    // An empty setting falls back to the fixed name; when the setting names another text, the
    // previous object is destroyed and replaced.
    const QString name = gstrVCardShared.isEmpty() ? QStringLiteral("VCardShared") : gstrVCardShared;
    if (!shared || name != openedName) {
        auto created = std::make_unique<CSharedString>();
        created->Create(name);
        shared = std::move(created);
        openedName = name;
    }
    return *shared;
}

}  // namespace

QString DecodeVCardCode(const QString& code, net::InetControl& inet)
{
    // All four tests must hold; the prefix is matched case-sensitively against the first four
    // characters.
    if (gstrVCardMode == u"1" && !gstrVCardServer.isEmpty() && code.size() == kVCardLength &&
        code.left(4) == gstrVCardPrefix)
        return QueryVCardService(code, inet);
    return code;
}

QString QueryVCardService(const QString& code, net::InetControl& inet)
{
    VCardReply reply;
    // A busy control is treated like the service's code -1, so the busy message shows and no
    // request is sent.
    if (inet.StillExecuting()) {
        reply.code = QStringLiteral("-1");
    } else {
        // The code is encoded, so that a scanned text cannot add parameters
        // or a fragment to the request.
        const QString url = gstrVCardServer + QStringLiteral("?auth_code=") + UrlEncodeAnsi(code);
        Screen.SetMousePointer(vbHourglass);
        const net::TextAnswer answer = net::FetchText(inet, url, gintGeneralTimeout);
        Screen.SetMousePointer(vbDefault);
        if (!answer.ok) {
            if (answer.cancelled)
                return {};
            LIB_ShowMsg(QStringLiteral("E虚拟卡解码失败：") + answer.failure, 0);
            return {};
        }
        reply = parseVCardReply(answer.text);
    }
    // Any code but "0", including the empty code of an unparsable answer, ends with vcardMessage's
    // text.
    if (reply.code != u"0") {
        LIB_ShowMsg(vcardMessage(reply.code), 0);
        return {};
    }
    // The card number is upper-cased before quoting, and the ordering puts the highest cert_flag
    // first and then the latest oper_date.
    gstrSQL = QStringLiteral(" select redr_cert_id from reader_cert ") + QStringLiteral(" where cert_id = ") +
              LIB_SqlQuoteLookup(reply.cardNumber.toUpper()) + QStringLiteral(" order by cert_flag desc,oper_date desc ");
    if (LIB_DB_Select(gstrSQL, gvarResult, 0) < 0) {
        LIB_ErrorHandle();
        return {};
    }
    if (gvarResult.RowCount() > 0)
        return gvarResult(2, 0).toText();
    LIB_ShowMsg(QStringLiteral("E未找到对应读者信息"), 0);
    return {};
}

bool VCardSharedApplies(const QString& code)
{
    // Length must exceed 20, and the server setting is compared upper-cased, so any letter case of
    // NEWCAP matches.
    return gintCardObjOn == 1 && code.size() > 20 && gstrVCardServer.toUpper() == u"NEWCAP";
}

QString ExchangeVCardShared(const QString& code)
{
    CSharedString& shared = vcardShared();
    // The program is expected to replace this text with a five-character keyword followed by its
    // payload.
    shared.setItem(code + QStringLiteral("QZ800"));
    for (int poll = 0; poll < kPollCount; ++poll) {
        const QString answer = shared.item();
        const QString keyword = answer.left(5);
        // The payload after QZ801 is returned even when it is empty.
        if (keyword == u"QZ801")
            return answer.mid(5);
        if (keyword == u"QZ804") {
            LIB_ShowMsg(QStringLiteral("E虚拟卡解码失败：") + answer.mid(5), 0);
            return {};
        }
        // These keywords hand the raw code back, so the look-up goes on with it undecoded.
        if (keyword == u"QZ000" || keyword == u"QZ001" || keyword == u"QZ999")
            return code;
        // Any other text, including the unanswered request itself, waits and polls again.
        gfnVCardWait(kPollWaitMs);
    }
    // The pending request is overwritten on time-out.
    shared.setItem(QStringLiteral("QZ804"));
    LIB_ShowMsg(QStringLiteral("E虚拟卡解码失败：超时"), 0);
    return code;
}
