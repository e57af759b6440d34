/*
 * Fetches one text answer through the transfer control and turns its bytes into a QString.
 * FetchText refuses an address for which RequestUrl gives nothing, sets the time-out and the body
 * limit on the control, and only then calls OpenURL. A non-empty LastError marks the request as
 * failed, and the control's flags choose the reason. On success the body and LastContentType go to
 * DecodeAnswerText, which picks a decoder from the charset parameter.
 */
#include "platform/net/textfetch.h"

#include "platform/net/inet.h"
#include "platform/text/codepage.h"
#include "platform/text/textfile.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

namespace net {

namespace {

constexpr int kDefaultTimeoutSeconds = 30;

QString charsetOf(const QString& contentType)
{
    // The value runs up to a quote, semicolon or blank, so "text/plain; charset=\"GBK\"" yields
    // "GBK", which is lower-cased to "gbk" so the comparisons in DecodeAnswerText match in any
    // case.
    static const QRegularExpression charset(QStringLiteral(R"(charset\s*=\s*"?([^";\s]+))"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = charset.match(contentType);
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

}  // namespace

int FetchTimeoutSeconds(int setting)
{
    return setting > 0 ? setting : kDefaultTimeoutSeconds;
}

QString DecodeAnswerText(const QByteArray& body, const QString& contentType)
{
    const QString charset = charsetOf(contentType);
    if (charset == u"utf-8" || charset == u"utf8")
        return QString::fromUtf8(body);
    // The code page is GB18030, which reads every GBK and GB2312 text.
    if (charset == u"gbk" || charset == u"gb2312" || charset == u"gb18030" || charset == u"cp936")
        return text::FromCodePage(body);
    // Any other charset is tried by name with QStringDecoder. An unknown name falls through to
    // DecodeText, as a missing charset does.
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.toLatin1().constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return text::DecodeText(body);
}

TextAnswer FetchText(InetControl& control, const QString& address, int timeoutSeconds)
{
    TextAnswer answer;
    if (control.RequestUrl(address).isEmpty()) {
        answer.failure = QStringLiteral("服务地址未设置或无效：%1").arg(address);
        return answer;
    }
    // Both limits are set before OpenURL so that this request runs with them.
    control.setRequestTimeout(FetchTimeoutSeconds(timeoutSeconds));
    control.setBodyLimit(kTextAnswerLimit);
    const QByteArray body = control.OpenURL(address);
    if (!control.LastError().isEmpty()) {
        answer.cancelled = control.LastCancelled();
        // The order decides the reason when more than one flag is set: size first, then the
        // time-out, then the transport's own text.
        if (control.LastTooLarge())
            answer.failure = QStringLiteral("应答过长（超过%1字节）").arg(kTextAnswerLimit);
        else if (control.LastTimedOut())
            answer.failure = QStringLiteral("%1秒内没有应答").arg(control.RequestTimeout());
        else
            answer.failure = QStringLiteral("网络错误：%1").arg(control.LastError());
        return answer;
    }
    answer.ok = true;
    answer.text = DecodeAnswerText(body, control.LastContentType());
    return answer;
}

}  // namespace net
