/*
 * Cuts SQL text into tokens in one left-to-right scan, then records which tokens are significant
 * (neither blanks nor comments) and the parenthesis depth of each. Every accessor, word test and
 * matchingParen addresses tokens by that significant index, not by position in all(). A literal or
 * quoted name runs to its closing quote, a doubled quote staying inside; an unclosed one runs to
 * the end and sets the unterminated flag. SplitStatements reuses the tokenizer, so only semicolons
 * outside literals and comments cut a script, and IsReservedWord checks a word against a fixed
 * keyword set, case blind.
 */
#include "platform/db/sqltext.h"

#include <QSet>

#include <cstring>
#include <vector>

namespace db {

namespace {

bool isWordStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

// $ and # may follow the first character of a word but never start one, so "$x" is not read as a
// word.
bool isWordPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

bool isAsciiDigit(QChar c)
{
    // Only '0' to '9' count: digits of other scripts do not start a number.
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

}  // namespace

SqlTokens::SqlTokens(const QString& sql) : m_sql(sql)
{
    const qsizetype n = m_sql.size();
    // About a token in every three characters of a statement, blanks
    // included: room for them at once rather than growing step by step.
    m_tokens.reserve(static_cast<size_t>(n / 3 + 8));
    qsizetype i = 0;
    auto push = [this](SqlToken::Kind kind, qsizetype start, qsizetype end) {
        m_tokens.push_back(SqlToken{kind, start, end - start});
    };
    // Each branch moves i forward by at least one character, so the scan always ends.
    while (i < n) {
        const QChar c = m_sql.at(i);
        const qsizetype start = i;
        if (c.isSpace()) {
            while (i < n && m_sql.at(i).isSpace())
                ++i;
            push(SqlToken::Kind::Blank, start, i);
        } else if (c == u'-' && i + 1 < n && m_sql.at(i + 1) == u'-') {
            while (i < n && m_sql.at(i) != u'\n')
                ++i;
            push(SqlToken::Kind::Comment, start, i);
        } else if (c == u'/' && i + 1 < n && m_sql.at(i + 1) == u'*') {
            // An unclosed block comment swallows the rest of the text without setting the
            // unterminated flag.
            const qsizetype close = m_sql.indexOf(QLatin1String("*/"), i + 2);
            i = close < 0 ? n : close + 2;
            push(SqlToken::Kind::Comment, start, i);
        } else if (c == u'\'' || c == u'"') {
            ++i;
            bool closed = false;
            while (i < n) {
                // A doubled quote is an escaped quote: 'it''s' stays a single String token.
                if (m_sql.at(i) == c) {
                    if (i + 1 < n && m_sql.at(i + 1) == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                ++i;
            }
            if (!closed)
                m_unterminated = true;
            push(c == u'\'' ? SqlToken::Kind::String : SqlToken::Kind::QuotedName, start, i);
        } else if (isAsciiDigit(c) || (c == u'.' && i + 1 < n && isAsciiDigit(m_sql.at(i + 1)))) {
            while (i < n && isAsciiDigit(m_sql.at(i)))
                ++i;
            if (i < n && m_sql.at(i) == u'.') {
                ++i;
                while (i < n && isAsciiDigit(m_sql.at(i)))
                    ++i;
            }
            // The exponent is taken only when digits follow it: "1.5e-3" is one Number, but "1e"
            // is Number "1" and then Word "e".
            if (i < n && (m_sql.at(i) == u'e' || m_sql.at(i) == u'E')) {
                qsizetype j = i + 1;
                if (j < n && (m_sql.at(j) == u'+' || m_sql.at(j) == u'-'))
                    ++j;
                if (j < n && isAsciiDigit(m_sql.at(j))) {
                    i = j;
                    while (i < n && isAsciiDigit(m_sql.at(i)))
                        ++i;
                }
            }
            push(SqlToken::Kind::Number, start, i);
        } else if (isWordStart(c)) {
            while (i < n && isWordPart(m_sql.at(i)))
                ++i;
            push(SqlToken::Kind::Word, start, i);
        } else if (c == u':' && i + 1 < n && isWordStart(m_sql.at(i + 1))
                   && !(i > 0 && m_sql.at(i - 1) == u':')) {
            ++i;
            while (i < n && isWordPart(m_sql.at(i)))
                ++i;
            push(SqlToken::Kind::Bind, start, i);
        } else if (c == u'(') {
            push(SqlToken::Kind::OpenParen, start, ++i);
        } else if (c == u')') {
            push(SqlToken::Kind::CloseParen, start, ++i);
        } else if (c == u',') {
            push(SqlToken::Kind::Comma, start, ++i);
        } else if (c == u';') {
            push(SqlToken::Kind::Semicolon, start, ++i);
        } else if (c == u'.') {
            push(SqlToken::Kind::Dot, start, ++i);
        } else {
            // Two-character operators are matched before single ones; all of them begin with an
            // operator character, so an Other token is always one character long.
            static const QLatin1String pairs[] = {
                QLatin1String("||"), QLatin1String("<="), QLatin1String(">="), QLatin1String("<>"),
                QLatin1String("!="), QLatin1String("::"), QLatin1String("=>"), QLatin1String("^=")};
            qsizetype len = 1;
            for (const QLatin1String& p : pairs) {
                if (QStringView(m_sql).mid(i, 2) == p) {
                    len = 2;
                    break;
                }
            }
            // A character outside this list, such as '@' or '?', becomes an Other token.
            const bool isOp = QStringLiteral("+-*/=<>!|%^~:&").contains(c);
            i += len;
            push(isOp ? SqlToken::Kind::Operator : SqlToken::Kind::Other, start, i);
        }
    }

    // A closing parenthesis is lowered before its depth is recorded, so it shares its opener's
    // depth: in "f(a)", f, ( and ) are at 0 and a at 1. A surplus closing parenthesis leaves the
    // depth at 0 rather than going negative.
    int depth = 0;
    m_significant.reserve(m_tokens.size());
    m_depth.reserve(m_tokens.size());
    for (size_t t = 0; t < m_tokens.size(); ++t) {
        const SqlToken& token = m_tokens[t];
        if (token.kind == SqlToken::Kind::Blank || token.kind == SqlToken::Kind::Comment)
            continue;
        m_significant.push_back(t);
        if (token.kind == SqlToken::Kind::CloseParen && depth > 0)
            --depth;
        m_depth.push_back(depth);
        if (token.kind == SqlToken::Kind::OpenParen)
            ++depth;
    }
}

// Precondition: the token has the word's length, which isWord checks first; otherwise
// word.data()[k] would read past the word.
bool SqlTokens::sameWord(size_t i, QLatin1String word) const
{
    // ASCII letters compared by hand: Qt's case-blind comparison folds every
    // character through the Unicode tables, and was the costly part of
    // reading a statement. Anything else takes Qt's comparison, so a word
    // matches exactly what it matched before.
    const QStringView token = text(i);
    for (qsizetype k = 0; k < token.size(); ++k) {
        const char16_t a = token[k].unicode();
        const auto b = static_cast<uchar>(word.data()[k]);
        // One non-ASCII unit on either side hands the whole comparison to Qt, even when earlier
        // characters already matched.
        if (a >= 0x80 || b >= 0x80)
            return token.compare(word, Qt::CaseInsensitive) == 0;
        // Only A to Z are folded; every other ASCII character must match exactly.
        const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        if (lower(a) != lower(b))
            return false;
    }
    return true;
}

bool SqlTokens::isOperator(size_t i, QLatin1String op) const
{
    return i < count() && at(i).kind == SqlToken::Kind::Operator && text(i) == op;
}

// The first later CloseParen at the same depth closes it: in "(a(b))", the opener at index 0 has
// depth 0 and is closed at index 5. i must be below count(), since m_depth is read unchecked.
size_t SqlTokens::matchingParen(size_t i) const
{
    const int d = m_depth[i];
    for (size_t j = i + 1; j < count(); ++j) {
        if (at(j).kind == SqlToken::Kind::CloseParen && m_depth[j] == d)
            return j;
    }
    return count();
}

// The semicolons themselves are left out, and the text after the last one is taken too, so "a; ;b"
// gives "a" and "b".
QStringList SplitStatements(const QString& script)
{
    const SqlTokens tokens(script);
    QStringList statements;
    qsizetype start = 0;
    auto take = [&](qsizetype end) {
        // A statement made only of blanks and comments is no statement.
        const SqlTokens part(script.mid(start, end - start));
        if (part.count() > 0)
            statements.append(script.mid(start, end - start).trimmed());
    };
    for (const SqlToken& token : tokens.all()) {
        if (token.kind == SqlToken::Kind::Semicolon) {
            take(token.start);
            start = token.end();
        }
    }
    take(script.size());
    return statements;
}

bool IsReservedWord(QStringView word)
{
    static const QSet<QString> reserved = {
        QStringLiteral("SELECT"), QStringLiteral("FROM"), QStringLiteral("WHERE"), QStringLiteral("AND"),
        QStringLiteral("OR"), QStringLiteral("NOT"), QStringLiteral("AS"), QStringLiteral("IN"),
        QStringLiteral("IS"), QStringLiteral("LIKE"), QStringLiteral("BETWEEN"), QStringLiteral("ESCAPE"),
        QStringLiteral("EXISTS"), QStringLiteral("CASE"), QStringLiteral("WHEN"), QStringLiteral("THEN"),
        QStringLiteral("ELSE"), QStringLiteral("END"), QStringLiteral("ON"), QStringLiteral("USING"),
        QStringLiteral("JOIN"), QStringLiteral("LEFT"), QStringLiteral("RIGHT"), QStringLiteral("INNER"),
        QStringLiteral("OUTER"), QStringLiteral("FULL"), QStringLiteral("CROSS"), QStringLiteral("NATURAL"),
        QStringLiteral("GROUP"), QStringLiteral("ORDER"), QStringLiteral("BY"), QStringLiteral("HAVING"),
        QStringLiteral("UNION"), QStringLiteral("INTERSECT"), QStringLiteral("MINUS"), QStringLiteral("EXCEPT"),
        QStringLiteral("ALL"), QStringLiteral("DISTINCT"), QStringLiteral("ANY"), QStringLiteral("SOME"),
        QStringLiteral("FOR"), QStringLiteral("UPDATE"), QStringLiteral("NOWAIT"), QStringLiteral("WAIT"),
        QStringLiteral("SET"), QStringLiteral("VALUES"), QStringLiteral("INTO"), QStringLiteral("INSERT"),
        QStringLiteral("DELETE"), QStringLiteral("NULL"), QStringLiteral("ASC"), QStringLiteral("DESC"),
        QStringLiteral("LIMIT"), QStringLiteral("OFFSET"), QStringLiteral("WITH"), QStringLiteral("PRIOR"),
        QStringLiteral("CONNECT"), QStringLiteral("START"), QStringLiteral("OF"), QStringLiteral("OVER"),
    };
    // A word of ASCII letters, as nearly every word of a statement is, is
    // upper-cased in place: the copy and the Unicode upper-casing cost a
    // select a tenth of its reading. Any other goes the whole way, which
    // upper-cases a few letters outside ASCII into ASCII ones.
    constexpr qsizetype longest = 9;  // INTERSECT
    // Holds the ASCII upper-cased word; the scan stops at nine characters, so a longer word is
    // judged ASCII by its first nine alone.
    char upper[longest];
    const qsizetype n = word.size();
    bool ascii = true;
    for (qsizetype k = 0; k < n && k < longest && ascii; ++k) {
        const char16_t c = word[k].unicode();
        ascii = c < 0x80;
        upper[k] = static_cast<char>(c >= u'a' && c <= u'z' ? c - 32 : c);
    }
    // A non-ASCII word is copied, upper-cased through Unicode and looked up in the hashed set.
    if (!ascii)
        return reserved.contains(word.toString().toUpper());
    // No reserved word is longer than INTERSECT, so a longer ASCII word cannot match.
    if (n > longest)
        return false;
    // The same words, as plain bytes, compared without a hash of a copy.
    static const std::vector<QByteArray> plain = [] {
        std::vector<QByteArray> words;
        for (const QString& reservedWord : reserved)
            words.push_back(reservedWord.toLatin1());
        return words;
    }();
    for (const QByteArray& reservedWord : plain) {
        // Lengths are compared first, so memcmp only runs on words of equal size, comparing n
        // bytes of the upper-cased buffer.
        if (reservedWord.size() == n && std::memcmp(reservedWord.constData(), upper, static_cast<size_t>(n)) == 0)
            return true;
    }
    return false;
}

}  // namespace db
