#include "platform/text/codepage.h"

#include <iconv.h>

#include <cerrno>

namespace text {

namespace {

// One converter per direction and thread: iconv descriptors keep state.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    QByteArray convert(const QByteArray& input)
    {
        if (m_cd == reinterpret_cast<iconv_t>(-1) || input.isEmpty())
            return QByteArray();
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        QByteArray output(input.size() * 2 + 16, Qt::Uninitialized);
        char* in = const_cast<char*>(input.constData());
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
            } else {
                // A byte or character the other side cannot hold: skip it, as the
                // platform's conversion replaces it, and go on.
                ++in;
                --inLeft;
            }
        }
        output.resize(static_cast<qsizetype>(produced));
        return output;
    }

private:
    iconv_t m_cd;
};

Converter& toCodePage()
{
    thread_local Converter converter("GB18030", "UTF-8");
    return converter;
}

Converter& fromCodePage()
{
    thread_local Converter converter("UTF-8", "GB18030");
    return converter;
}

}  // namespace

QByteArray ToCodePage(const QString& text)
{
    return toCodePage().convert(text.toUtf8());
}

QString FromCodePage(const QByteArray& bytes)
{
    return QString::fromUtf8(fromCodePage().convert(bytes));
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
