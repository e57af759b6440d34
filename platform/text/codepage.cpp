#include "platform/text/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace text {

namespace {

// What the code page gives for a character it cannot hold.
constexpr char kDefaultCharacter = '?';
// U+FFFD in UTF-8: what a byte sequence that is no character reads as.
constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD";

// How a refused piece of the input is passed over: the bytes it takes and
// what stands for it in the output.
struct Skip {
    qsizetype length;
    QByteArray replacement;
};

bool Between(uchar byte, uchar first, uchar last)
{
    return byte >= first && byte <= last;
}

// A character the code page lacks, in UTF-8: the whole character goes and the
// default character stands for it, one byte for the character as the code
// page's own conversion gives it.
Skip UnmappableCharacter(const char* at, qsizetype left)
{
    const auto lead = static_cast<uchar>(at[0]);
    qsizetype length = 1;
    if (Between(lead, 0xC0, 0xDF))
        length = 2;
    else if (Between(lead, 0xE0, 0xEF))
        length = 3;
    else if (Between(lead, 0xF0, 0xF7))
        length = 4;
    return {std::min(length, left), QByteArray(1, kDefaultCharacter)};
}

// A GB18030 byte sequence that is no character, or is cut short: it reads as
// one U+FFFD, and the bytes that cannot belong to it are read again, as the
// WHATWG decoder does. A lead byte and a digit followed by a byte that cannot
// go on with a four-byte code give up the lead alone, so the digit and what
// follows stay text ("\xC9" "14" reads "\uFFFD" "14"); a four-byte code no
// character has goes whole; a code cut short by the end of the bytes goes
// whole.
Skip InvalidSequence(const char* at, qsizetype left)
{
    auto byte = [&](qsizetype i) { return static_cast<uchar>(at[i]); };
    const auto replacement = QByteArray(kReplacementUtf8);
    if (left < 2 || !Between(byte(0), 0x81, 0xFE))
        return {1, replacement};
    if (Between(byte(1), 0x30, 0x39)) {
        if (left == 2)
            return {2, replacement};
        if (!Between(byte(2), 0x81, 0xFE))
            return {1, replacement};
        if (left == 3)
            return {3, replacement};
        return {Between(byte(3), 0x30, 0x39) ? 4 : 1, replacement};
    }
    // A two-byte code with no character: an ASCII second byte is read again
    // as itself, any other goes with the lead.
    return {byte(1) < 0x80 ? 1 : 2, replacement};
}

using SkipRule = Skip (*)(const char* at, qsizetype left);

// One converter per direction and thread: iconv descriptors keep state.
class Converter {
public:
    Converter(const char* to, const char* from, SkipRule skip) : m_cd(iconv_open(to, from)), m_skip(skip) {}
    ~Converter()
    {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    QByteArray convert(QByteArrayView input)
    {
        if (m_cd == reinterpret_cast<iconv_t>(-1) || input.isEmpty())
            return QByteArray();
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        QByteArray output(input.size() * 2 + 16, Qt::Uninitialized);
        char* in = const_cast<char*>(input.data());
        size_t inLeft = static_cast<size_t>(input.size());
        size_t produced = 0;
        while (inLeft > 0) {
            char* out = output.data() + produced;
            size_t outLeft = static_cast<size_t>(output.size()) - produced;
            const size_t rc = iconv(m_cd, &in, &inLeft, &out, &outLeft);
            produced = static_cast<size_t>(output.size()) - outLeft;
            if (rc != static_cast<size_t>(-1))
                break;
            if (errno == E2BIG) {
                output.resize(output.size() * 2);
                continue;
            }
            // EILSEQ or EINVAL: nothing is ever dropped without a trace.
            const Skip skip = m_skip(in, static_cast<qsizetype>(inLeft));
            const auto needed = produced + static_cast<size_t>(skip.replacement.size());
            if (needed > static_cast<size_t>(output.size()))
                output.resize(static_cast<qsizetype>(needed) * 2);
            std::copy(skip.replacement.cbegin(), skip.replacement.cend(), output.data() + produced);
            produced = needed;
            in += skip.length;
            inLeft -= static_cast<size_t>(skip.length);
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        output.resize(static_cast<qsizetype>(produced));
        return output;
    }

private:
    iconv_t m_cd;
    SkipRule m_skip;
};

// The one GB18030 mapping this program uses is the installed iconv's (on
// Debian 12 the 2022 one: U+FE10 to U+FE19 and U+9FB4 to U+9FBB have their
// two-byte codes, and the private-use characters those codes had before are
// lacking, so they become the default character).
Converter& toCodePage()
{
    thread_local Converter converter("GB18030", "UTF-8", UnmappableCharacter);
    return converter;
}

Converter& fromCodePage()
{
    thread_local Converter converter("UTF-8", "GB18030", InvalidSequence);
    return converter;
}

// UTF-8 of the text, each unpaired surrogate (no character at all) made the
// default character as the code page's conversion does.
QByteArray Utf8WithDefaultCharacters(const QString& text)
{
    bool lone = false;
    for (qsizetype i = 0; i < text.size() && !lone; ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (text.at(i).isSurrogate())
            lone = true;
    }
    if (!lone)
        return text.toUtf8();
    QString mended = text;
    for (qsizetype i = 0; i < mended.size(); ++i) {
        if (mended.at(i).isHighSurrogate() && i + 1 < mended.size() && mended.at(i + 1).isLowSurrogate())
            ++i;
        else if (mended.at(i).isSurrogate())
            mended[i] = QLatin1Char(kDefaultCharacter);
    }
    return mended.toUtf8();
}

// ASCII is the same one byte a character in the code page: text of ASCII
// alone (most of a record's directory and tags) needs no converter.
bool IsAscii(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

bool IsAscii(QByteArrayView bytes)
{
    for (const char byte : bytes) {
        if (static_cast<uchar>(byte) >= 0x80)
            return false;
    }
    return true;
}

}  // namespace

QByteArray ToCodePage(const QString& text)
{
    if (text.isEmpty())
        return QByteArray();
    if (IsAscii(text))
        return text.toLatin1();
    return toCodePage().convert(Utf8WithDefaultCharacters(text));
}

QString FromCodePage(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return QString();
    if (IsAscii(bytes))
        return QString::fromLatin1(bytes);
    const QByteArray utf8 = fromCodePage().convert(bytes);
    // QString::fromUtf8 takes a leading byte order mark for a mark of the
    // encoding and drops it; in code-page bytes it is a character of the text.
    static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
    if (utf8.startsWith(kByteOrderMark))
        return QChar(0xFEFF) + QString::fromUtf8(QByteArrayView(utf8).sliced(3));
    return QString::fromUtf8(utf8);
}

qsizetype CodePageLength(const QString& text)
{
    // ASCII takes one byte and every unified ideograph of the double-byte
    // range two; only other characters need the converter.
    qsizetype length = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            length += 1;
        else if (u >= 0x4E00 && u <= 0x9FA5)
            length += 2;
        else
            return ToCodePage(text).size();
    }
    return length;
}

}  // namespace text
