/*
 * Works out, from a query's tokens alone, the column names the server gives its result.
 * OuterSelectList splits the outermost select list into token ranges at depth-0 commas, and itemOf
 * takes a trailing alias off each range. OracleColumnName then turns each item into a name.
 * OracleColumnNames ties these together and gives nothing when the list cannot be read or its
 * length differs from the result's column count.
 */
#include "platform/db/selectlist.h"

namespace db {

namespace {

using Kind = SqlToken::Kind;

// Keywords cannot end an operand, so an implicit alias is taken only after a token that can: END
// closes a CASE, and NULL is a value.
bool endsOperand(const SqlTokens& t, size_t i)
{
    const Kind k = t.at(i).kind;
    if (k == Kind::Word)
        return !IsReservedWord(t.text(i)) || t.isWord(i, QLatin1String("END")) || t.isWord(i, QLatin1String("NULL"));
    return k == Kind::QuotedName || k == Kind::Number || k == Kind::String || k == Kind::CloseParen;
}

SelectItem itemOf(const SqlTokens& t, size_t first, size_t last)
{
    SelectItem item{first, last, {}, false};
    if (last > first) {
        const Kind k = t.at(last).kind;
        const bool nameToken = (k == Kind::Word && !IsReservedWord(t.text(last))) || k == Kind::QuotedName;
        // A name right after a dot is the column of a qualified reference ("t.col"), not an alias.
        if (nameToken && t.at(last - 1).kind != Kind::Dot) {
            // "sum(x) AS total" ends the expression two tokens back; "a.b c" ends it one back,
            // since b ends an operand.
            if (t.isWord(last - 1, QLatin1String("AS"))) {
                item.last = last - 2;
            } else if (endsOperand(t, last - 1)) {
                item.last = last - 1;
            }
            if (item.last != last) {
                item.aliasQuoted = k == Kind::QuotedName;
                QString alias = t.text(last).toString();
                if (item.aliasQuoted)
                    alias = alias.mid(1, alias.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
                item.alias = alias;
            }
        }
    }
    return item;
}

}  // namespace

std::optional<std::vector<SelectItem>> OuterSelectList(const SqlTokens& t)
{
    size_t select = t.count();
    for (size_t i = 0; i < t.count(); ++i) {
        // Only a depth-0 SELECT counts, so a SELECT inside parentheses (a WITH's table, a
        // subquery) is skipped.
        if (t.depth()[i] == 0 && t.isWord(i, QLatin1String("SELECT"))) {
            select = i;
            break;
        }
    }
    if (select == t.count())
        return std::nullopt;
    size_t i = select + 1;
    if (t.isWord(i, QLatin1String("DISTINCT")) || t.isWord(i, QLatin1String("ALL")) || t.isWord(i, QLatin1String("UNIQUE")))
        ++i;
    std::vector<SelectItem> items;
    size_t start = i;
    // The loop runs one past the last token, so a list that ends with the text still closes its
    // last item.
    for (; i <= t.count(); ++i) {
        const bool atEnd = i == t.count() || (t.depth()[i] == 0 && t.isWord(i, QLatin1String("FROM")))
                           || (t.depth()[i] == 0 && t.at(i).kind == Kind::Semicolon);
        const bool comma = !atEnd && t.depth()[i] == 0 && t.at(i).kind == Kind::Comma;
        if (!atEnd && !comma) {
            if (t.at(i).kind == Kind::Operator && t.text(i) == u"*") {
                // "*" alone or "t.*": the columns come from the tables.
                const bool star = i == start || t.at(i - 1).kind == Kind::Dot;
                if (star)
                    return std::nullopt;
            }
            continue;
        }
        // An empty item, as in "SELECT a,, b" or "SELECT FROM t", leaves the list unreadable.
        if (i == start)
            return std::nullopt;
        items.push_back(itemOf(t, start, i - 1));
        start = i + 1;
        if (atEnd)
            break;
    }
    return items;
}

QString OracleColumnName(const SqlTokens& t, const SelectItem& item)
{
    if (!item.alias.isEmpty())
        return item.aliasQuoted ? item.alias : item.alias.toUpper();
    // A plain column reference, qualified or not, is named after the column.
    bool plain = true;
    for (size_t i = item.first; i <= item.last; ++i) {
        // A plain reference has names at even offsets and dots at odd ones.
        const bool expectName = (i - item.first) % 2 == 0;
        const Kind k = t.at(i).kind;
        if (expectName ? !(k == Kind::Word || k == Kind::QuotedName) : k != Kind::Dot) {
            plain = false;
            break;
        }
    }
    // An even span ends on a name, as in s.t.c; a quoted last part keeps its case.
    if (plain && (item.last - item.first) % 2 == 0) {
        const QStringView last = t.text(item.last);
        if (t.at(item.last).kind == Kind::QuotedName)
            return last.mid(1, last.size() - 2).toString();
        return last.toString().toUpper();
    }
    // Otherwise the tokens are joined without the blanks between them: "nvl(a, 0)" becomes
    // "NVL(A,0)".
    QString name;
    for (size_t i = item.first; i <= item.last; ++i)
        name += t.text(i);
    return name.toUpper();
}

std::optional<QStringList> OracleColumnNames(const SqlTokens& tokens, int columnCount)
{
    const auto items = OuterSelectList(tokens);
    if (!items || static_cast<int>(items->size()) != columnCount)
        return std::nullopt;
    QStringList names;
    for (const SelectItem& item : *items)
        names.append(OracleColumnName(tokens, item));
    return names;
}

}  // namespace db
