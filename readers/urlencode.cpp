/*
 * Percent-encodes text after converting it to the workstation code page, keeping only ASCII
 * letters and digits literal.
 */
#include "readers/urlencode.h"

#include "platform/text/codepage.h"

QString UrlEncodeAnsi(const QString& text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray bytes = text::ToCodePage(text);
    QString encoded;
    encoded.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // The byte is compared unsigned, so code-page bytes above 0x7F never pass as letters.
        if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')) {
            encoded += QChar(byte);
        } else if (byte == ' ') {
            encoded += u'+';
        } else {
            encoded += u'%';
            // The high nibble gives the first digit and the low nibble the second: byte 0xE9
            // becomes "%E9".
            encoded += QChar(kHex[byte >> 4]);
            encoded += QChar(kHex[byte & 0x0F]);
        }
    }
    return encoded;
}
