/*
 * Sends the union card service's two queries through one shared helper. The helper builds the
 * request from the kind and id, fetches it with the hourglass shown, keeps the answer's first
 * group and checks its code field. QueryGeneralCert then drops the code and message from that
 * group, while QueryGeneralReader returns the group whole. Every failure path returns an empty
 * string: a busy control, a cancelled or failed fetch, or the service's code -1.
 */
#include "readers/unioncard.h"

#include "core/messages.h"
#include "core/readersettings.h"
#include "core/texthelpers.h"
#include "platform/net/inet.h"
#include "platform/net/textfetch.h"
#include "platform/runtime/strings.h"
#include "platform/ui/screen.h"
#include "readers/urlencode.h"

namespace {

// ok stays false on every early return, so a caller reads group only after checking ok.
struct UnionReply {
    bool ok = false;
    // The first group, trimmed.
    QString group;
};

// One request: the busy test, the fetch under the hourglass, the reply's
// first group; the failure title heads every error box.
UnionReply askUnionService(const QString& path, const QString& kind, const QString& id, net::InetControl& client,
                           const QString& failureTitle)
{
    UnionReply reply;
    // A control still busy with an earlier request is left alone: the reply comes back not ok,
    // with no message.
    if (client.StillExecuting())
        return reply;
    // With kind "0" and id "A1" the request is 0, 0x1F, A1, 0x1D, which UrlEncodeAnsi turns into
    // "0%1FA1%1D".
    const QString request = kind + kUnionFieldSep + id + kUnionGroupSep;
    const QString url = gstrGeneralUrl + path + UrlEncodeAnsi(request);
    Screen.SetMousePointer(vbHourglass);
    const net::TextAnswer answer = net::FetchText(client, url, gintGeneralTimeout);
    // The pointer is restored before any message box, on success and failure alike.
    Screen.SetMousePointer(vbDefault);
    if (!answer.ok) {
        // A cancelled fetch ends silently; only other failures show the reason under the title.
        if (answer.cancelled)
            return reply;
        LIB_ShowMsg(failureTitle + u'\n' + answer.failure, 0);
        return reply;
    }
    QString group = rt::Trim(answer.text);
    // Only the text before the first group separator is kept; an answer with no separator is taken
    // whole.
    const qsizetype end = group.indexOf(kUnionGroupSep);
    if (end >= 0)
        group.truncate(end);
    // rest is a working copy, so the group stored below still starts with the code and the
    // message.
    QString rest = group;
    const QString code = LIB_GetToken(rest, QString(kUnionFieldSep));
    const QString message = LIB_GetToken(rest, QString(kUnionFieldSep));
    // Only "-1" counts as a refusal; any other code, an empty one included, passes the group on.
    if (code == u"-1") {
        LIB_ShowMsg(failureTitle + u'\n' + message, 0);
        return reply;
    }
    reply.ok = true;
    reply.group = group;
    return reply;
}

}  // namespace

QString QueryGeneralCert(const QString& id, const QString& kind, net::InetControl& client)
{
    const UnionReply reply = askUnionService(QStringLiteral("/general/certsearch.php?strChr="), kind, id, client,
                                             QStringLiteral("E获取通用证信息失败!"));
    if (!reply.ok)
        return {};
    QString rest = reply.group;
    // These two tokens are the code and the message; the text left in rest is the data fields.
    LIB_GetToken(rest, QString(kUnionFieldSep));
    LIB_GetToken(rest, QString(kUnionFieldSep));
    return rest;
}

QString QueryGeneralReader(const QString& id, qint16 kind, net::InetControl& client)
{
    // The numeric kind is sent as decimal text, so kind 3 becomes "3".
    const UnionReply reply = askUnionService(QStringLiteral("/general/redrsearch.php?strChr="), QString::number(kind),
                                             id, client, QStringLiteral("E获取信息失败!"));
    return reply.ok ? reply.group : QString();
}
