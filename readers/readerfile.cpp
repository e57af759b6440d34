#include "readers/readerfile.h"

#include "platform/db/dberror.h"
#include "platform/db/textgate.h"
#include "platform/text/textfile.h"

#include <QStringView>

namespace {

bool storable(const QString& value)
{
    try {
        db::RequireSendableText(value, u"the value");
    } catch (const db::DbError&) {
        return false;
    }
    return true;
}

qsizetype characters(const QString& value)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i].isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

// Cuts the text handed to it in pieces into values. It keeps no more of a
// value than a reader id can hold: blanks are held back until the text goes
// on after them (a value loses those at its ends), and a text that grows
// past the width is only marked, so that one line of any length costs
// nothing.
class ValueCutter {
public:
    ValueCutter(QString delimiter, const std::function<bool(const QStringList&)>& take)
        : m_delimiter(std::move(delimiter)), m_take(take)
    {
    }

    // False once take asked to stop.
    bool add(QStringView text)
    {
        for (const QChar c : text) {
            if (m_delimiter.isEmpty()) {
                if (c == u'\r' || c == u'\n') {
                    if (!endValue())
                        return false;
                } else {
                    addCharacter(c);
                }
                continue;
            }
            // The delimiter found as a split at it finds it: the characters
            // that could still begin it wait; the first of them goes to the
            // value as soon as they cannot.
            m_waiting += c;
            if (m_waiting == m_delimiter) {
                m_waiting.clear();
                if (!endValue())
                    return false;
                continue;
            }
            while (!m_waiting.isEmpty() && !m_delimiter.startsWith(m_waiting)) {
                addCharacter(m_waiting.front());
                m_waiting.remove(0, 1);
            }
        }
        return true;
    }

    // The last value, and the values not yet handed over.
    bool finish()
    {
        for (const QChar c : std::as_const(m_waiting))
            addCharacter(c);
        m_waiting.clear();
        if (!endValue())
            return false;
        return m_values.isEmpty() || hand();
    }

    const ReaderFileCount& count() const { return m_count; }

private:
    // Room for the widest value as UTF-16 (a character outside the BMP takes
    // two units) and one more, to tell a longer one.
    static constexpr qsizetype kRoom = 2 * kReaderValueWidth + 1;

    void addCharacter(QChar c)
    {
        if (m_tooLong)
            return;
        if (c.isSpace()) {
            if (m_value.isEmpty())
                return;
            if (m_value.size() + m_blanks.size() < kRoom)
                m_blanks += c;
            else
                ++m_blanksOver;
            return;
        }
        if (m_blanksOver > 0) {
            m_tooLong = true;
            return;
        }
        m_value += m_blanks;
        m_blanks.clear();
        m_value += c;
        if (m_value.size() >= kRoom)
            m_tooLong = true;
    }

    bool endValue()
    {
        const bool tooLong = m_tooLong;
        const QString value = m_value.toUpper();
        m_value.clear();
        m_blanks.clear();
        m_blanksOver = 0;
        m_tooLong = false;
        if (!tooLong && value.isEmpty())
            return true;
        if (tooLong || characters(value) > kReaderValueWidth || !storable(value)) {
            ++m_count.passedOver;
            return true;
        }
        m_values << value;
        ++m_count.values;
        return m_values.size() < kReaderFileValuesAtOnce || hand();
    }

    bool hand()
    {
        const bool goOn = m_take(m_values);
        m_values.clear();
        return goOn;
    }

    const QString m_delimiter;
    const std::function<bool(const QStringList&)>& m_take;
    QString m_waiting;
    QString m_value;
    QString m_blanks;
    qsizetype m_blanksOver = 0;
    bool m_tooLong = false;
    QStringList m_values;
    ReaderFileCount m_count;
};

}  // namespace

QStringList ReaderFileValues(const QString& text, const QString& delimiter)
{
    QStringList values;
    const std::function<bool(const QStringList&)> take = [&values](const QStringList& some) {
        values += some;
        return true;
    };
    ValueCutter cutter(delimiter, take);
    cutter.add(text);
    cutter.finish();
    return values;
}

std::optional<ReaderFileCount> ReadReaderFile(const QString& path, const QString& delimiter,
                                              const std::function<bool(const QStringList& values)>& take)
{
    ValueCutter cutter(delimiter, take);
    bool goOn = true;
    if (!text::ReadTextFileInPieces(path, [&](QStringView piece) { return goOn = cutter.add(piece); }))
        return std::nullopt;
    if (goOn)
        cutter.finish();
    return cutter.count();
}
