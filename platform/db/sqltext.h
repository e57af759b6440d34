#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace db {

struct SqlToken {
    enum class Kind : quint8 {
        Blank, Comment, Word, QuotedName, String, Number, Bind,
        Operator, OpenParen, CloseParen, Comma, Semicolon, Dot, Other
    };
    Kind kind;
    qsizetype start;
    qsizetype length;
    qsizetype end() const { return start + length; }
};

// A statement cut into tokens. Literals, quoted names and comments are single
// tokens, so nothing inside them is ever taken for SQL.
class SqlTokens {
public:
    explicit SqlTokens(const QString& sql);

    const QString& sql() const { return m_sql; }
    const std::vector<SqlToken>& all() const { return m_tokens; }
    // Indexes into all() of the tokens that are neither blanks nor comments.
    const std::vector<size_t>& significant() const { return m_significant; }
    // Parenthesis depth of each significant token (an opening parenthesis has
    // the depth outside it, its contents one more).
    const std::vector<int>& depth() const { return m_depth; }
    bool hasUnterminatedLiteral() const { return m_unterminated; }

    // Accessors by significant index.
    size_t count() const { return m_significant.size(); }
    const SqlToken& at(size_t i) const { return m_tokens[m_significant[i]]; }
    QStringView text(size_t i) const { return QStringView(m_sql).mid(at(i).start, at(i).length); }
    // The length first: most words asked about are not the one at hand.
    bool isWord(size_t i, QLatin1String word) const
    {
        return i < count() && at(i).kind == SqlToken::Kind::Word && at(i).length == word.size() && sameWord(i, word);
    }
    bool isOperator(size_t i, QLatin1String op) const;
    bool isKind(size_t i, SqlToken::Kind kind) const { return i < count() && at(i).kind == kind; }
    // The significant index of the parenthesis closing the one at i, or count().
    size_t matchingParen(size_t i) const;

private:
    // The word at significant index i, of the same length, is this one, case blind.
    bool sameWord(size_t i, QLatin1String word) const;

    QString m_sql;
    std::vector<SqlToken> m_tokens;
    std::vector<size_t> m_significant;
    std::vector<int> m_depth;
    bool m_unterminated = false;
};

// The statements of a script, cut at the semicolons that stand outside
// literals, quoted names and comments; empty statements are dropped.
QStringList SplitStatements(const QString& script);

// The words that end an operand or a clause and are never a column or table alias.
bool IsReservedWord(QStringView word);

}  // namespace db
