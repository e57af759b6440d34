/*
 * Parses an anonymous block of the form BEGIN name(arguments); END; into a ParsedCall, and refuses
 * anything else with a DbError. IsProcedureBlock only checks whether the text opens with the
 * keyword BEGIN. ParseProcedureBlock hands the text to a BlockReader, which walks it with one
 * cursor from start to end. Each reader step either consumes its token and moves the cursor on, or
 * calls refuse, which reports the line, column and symbol found at the cursor. So where the cursor
 * stands when a step fails decides the position that is reported.
 */
#include "platform/db/procedures/blockparser.h"

#include "platform/db/dberror.h"

namespace db {

namespace {

// Only space, tab, carriage return and line feed count as blanks; any other whitespace, such as a
// form feed, is reported as a symbol.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Only ASCII letters can open an identifier; digits, '_', '$' and '#' may follow a letter but
// never lead.
bool isIdentifierStart(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

bool isIdentifierPart(QChar c)
{
    const char16_t u = c.unicode();
    return isIdentifierStart(c) || (u >= u'0' && u <= u'9') || u == u'_' || u == u'$' || u == u'#';
}

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// The reader holds a reference to the text, not a copy, so the text must outlive it;
// ParseProcedureBlock keeps the text alive for the single read call.
class BlockReader {
public:
    explicit BlockReader(const QString& text) : m_text(text) {}

    // The argument list is optional, but once it is opened it needs at least one argument: for
    // "BEGIN x();" readArgument meets ')' and refuses at column 9.
    ParsedCall read()
    {
        ParsedCall call;
        skipBlanks();
        expectKeyword(QStringLiteral("BEGIN"));
        // Needed because expectKeyword accepts a non-identifier character right after the keyword,
        // so "BEGIN(" would otherwise get past it.
        if (atEnd() || !isBlank(peek()))
            refuse();
        skipBlanks();
        call.name = readName();
        skipBlanks();
        if (!atEnd() && peek() == u'(') {
            ++m_pos;
            skipBlanks();
            while (true) {
                call.arguments.push_back(readArgument());
                skipBlanks();
                if (!atEnd() && peek() == u',') {
                    ++m_pos;
                    skipBlanks();
                    continue;
                }
                if (!atEnd() && peek() == u')') {
                    ++m_pos;
                    break;
                }
                refuse();
            }
            skipBlanks();
        }
        expect(u';');
        skipBlanks();
        expectKeyword(QStringLiteral("END"));
        skipBlanks();
        expect(u';');
        skipBlanks();
        // Only blanks may follow the closing "END;", so a block holds exactly one call.
        if (!atEnd())
            refuse();
        return call;
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    QChar peek() const { return m_text.at(m_pos); }

    void skipBlanks()
    {
        while (!atEnd() && isBlank(peek()))
            ++m_pos;
    }

    // The reported symbol is the whole identifier or number run at the cursor, upper-cased, or
    // else the single character there; columns count from 1 after the last line feed before the
    // cursor.
    [[noreturn]] void refuse() const
    {
        QString symbol;
        if (atEnd()) {
            symbol = QStringLiteral("end-of-file");
        } else if (isIdentifierPart(peek())) {
            qsizetype end = m_pos;
            while (end < m_text.size() && isIdentifierPart(m_text.at(end)))
                ++end;
            symbol = m_text.mid(m_pos, end - m_pos).toUpper();
        } else {
            symbol = QString(peek());
        }
        const qsizetype lineStart = m_text.lastIndexOf(u'\n', m_pos - 1) + 1;
        const qsizetype line = m_text.left(m_pos).count(u'\n') + 1;
        throw DbError(ora::PlsqlCompilationError,
                      QStringLiteral("line %1, column %2: PLS-00103: Encountered the symbol \"%3\"")
                          .arg(line)
                          .arg(m_pos - lineStart + 1)
                          .arg(symbol));
    }

    void expect(QChar c)
    {
        if (atEnd() || peek() != c)
            refuse();
        ++m_pos;
    }

    // The comparison ignores case, so "Begin" and "end" pass; a keyword that runs on into a longer
    // word such as "ENDING" is refused with the cursor still at its start, so the whole word is
    // named.
    void expectKeyword(const QString& keyword)
    {
        if (m_pos + keyword.size() > m_text.size()
            || QStringView(m_text).mid(m_pos, keyword.size()).compare(keyword, Qt::CaseInsensitive) != 0)
            refuse();
        const qsizetype end = m_pos + keyword.size();
        if (end < m_text.size() && isIdentifierPart(m_text.at(end)))
            refuse();
        m_pos = end;
    }

    // The identifier is returned as written, with its case kept.
    QString readIdentifier()
    {
        if (atEnd() || !isIdentifierStart(peek()))
            refuse();
        const qsizetype start = m_pos;
        while (!atEnd() && isIdentifierPart(peek()))
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }

    // A name has at most three dotted parts. For "a.b.c.d", parts is 3 when the cursor reaches the
    // dot before d, so the refusal names ".".
    QString readName()
    {
        QString name = readIdentifier();
        for (int parts = 1; !atEnd() && peek() == u'.'; ++parts) {
            if (parts == 3)
                refuse();
            ++m_pos;
            name += u'.' + readIdentifier();
        }
        return name;
    }

    // The first character decides the kind of argument. A bare word other than NULL is refused
    // with the cursor set back to its start, so the error names the whole word.
    CallArgument readArgument()
    {
        if (atEnd())
            refuse();
        CallArgument argument;
        const QChar c = peek();
        if (c == u'\'') {
            argument.literal = readQuoted();
        } else if (c == u':') {
            ++m_pos;
            argument.isBind = true;
            argument.bindName = readIdentifier();
        } else if (isDigit(c) || c == u'+' || c == u'-' || c == u'.') {
            argument.literal = readNumber();
        } else if (isIdentifierStart(c)) {
            const qsizetype start = m_pos;
            const QString word = readIdentifier();
            if (word.compare(QLatin1String("NULL"), Qt::CaseInsensitive) != 0) {
                m_pos = start;
                refuse();
            }
            argument.literal = Variant::Null();
        } else {
            refuse();
        }
        return argument;
    }

    // Two apostrophes in a row stand for one inside the literal. An unterminated literal throws
    // its own error rather than calling refuse, so that error carries no line or column.
    Variant readQuoted()
    {
        ++m_pos;  // opening apostrophe
        QString value;
        while (true) {
            if (atEnd())
                throw DbError(ora::QuotedStringNotTerminated, QStringLiteral("quoted string not properly terminated"));
            const QChar c = peek();
            ++m_pos;
            if (c == u'\'') {
                if (!atEnd() && peek() == u'\'') {
                    value.append(u'\'');
                    ++m_pos;
                    continue;
                }
                break;
            }
            value.append(c);
        }
        // The server holds the empty text as NULL.
        return value.isEmpty() ? Variant::Null() : Variant(std::move(value));
    }

    Variant readNumber()
    {
        const qsizetype start = m_pos;
        if (peek() == u'+' || peek() == u'-')
            ++m_pos;
        bool digits = false;
        bool whole = true;
        while (!atEnd() && isDigit(peek())) {
            ++m_pos;
            digits = true;
        }
        if (!atEnd() && peek() == u'.') {
            whole = false;
            ++m_pos;
            while (!atEnd() && isDigit(peek())) {
                ++m_pos;
                digits = true;
            }
        }
        // With no digit on either side of the point, the cursor goes back to the start, so the
        // symbol reported is the sign or the point.
        if (!digits) {
            m_pos = start;
            refuse();
        }
        if (!atEnd() && (peek() == u'e' || peek() == u'E')) {
            whole = false;
            ++m_pos;
            if (!atEnd() && (peek() == u'+' || peek() == u'-'))
                ++m_pos;
            if (atEnd() || !isDigit(peek()))
                refuse();
            while (!atEnd() && isDigit(peek()))
                ++m_pos;
        }
        // A number that runs straight into an identifier character, such as "12abc", is refused at
        // the letter.
        if (!atEnd() && isIdentifierPart(peek()))
            refuse();
        const QString text = m_text.mid(start, m_pos - start);
        if (whole) {
            bool ok = false;
            const qint64 value = text.toLongLong(&ok);
            if (ok)
                return value;
        }
        return text.toDouble();
    }

    const QString& m_text;
    qsizetype m_pos = 0;
};

}  // namespace

// Looks only at the first word and never throws. "BEGINS" is not a block, but "BEGIN(" and "BEGIN
// garbage" are, and they fail later in ParseProcedureBlock.
bool IsProcedureBlock(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text.at(i)))
        ++i;
    const QLatin1String begin("BEGIN");
    if (text.size() - i < begin.size() || QStringView(text).mid(i, begin.size()).compare(begin, Qt::CaseInsensitive) != 0)
        return false;
    i += begin.size();
    return i == text.size() || !isIdentifierPart(text.at(i));
}

// Each call gets a fresh reader, so no cursor position carries over from one parse to the next.
ParsedCall ParseProcedureBlock(const QString& text)
{
    return BlockReader(text).read();
}

}  // namespace db
