/*
 * Turns one Oracle-dialect statement into text for SQLite or PostgreSQL without re-tokenizing.
 * RewriteStatement tokenizes the SQL, rejects unterminated literals and semicolons, and hands the
 * tokens to a Rewriter. Rewriter::run classifies the statement and handles sequence DDL on its
 * own. Otherwise it applies statement-wide rules (TRUNCATE, PCTFREE, client-side DUMP, compound
 * members), then the || chains, then a pass over each token. Each rule only records an Edit of
 * character offsets into the original text, so later rules still see the original tokens and
 * indices. apply() splices all edits in one pass, and the sets m_concatenated and
 * m_clientDumpWords let a later pass skip tokens an earlier rule already covered.
 */
#include "platform/db/sqlrewrite.h"

#include "platform/db/dberror.h"
#include "platform/db/oraclefunctions.h"
#include "platform/db/selectlist.h"
#include "platform/db/sqltext.h"

#include <QSet>

#include <algorithm>

namespace db {

namespace {

using Kind = SqlToken::Kind;

// A change to the original text: characters from start up to, but not including, end become
// replacement. When start equals end, it is a pure insertion before the character at start.
struct Edit {
    qsizetype start;
    qsizetype end;
    QString replacement;
};

// Keeps a reference to the tokens, so it must not outlive them. RewriteStatement makes one per
// call and owns the tokens for the whole run.
class Rewriter {
public:
    Rewriter(const SqlTokens& tokens, Backend backend) : t(tokens), m_backend(backend) {}

    // The order of the passes matters. Sequence DDL returns early with its own text, and the
    // client dumps are found before the token pass so that pass skips their DUMP words. The
    // concatenation pass comes before the token pass so its insertions precede others at the same
    // offset.
    RewrittenStatement run()
    {
        RewrittenStatement out;
        out.original = t.sql();
        classify(out);
        m_kind = out.kind;
        if (out.kind == RewrittenStatement::Kind::Ddl && rewriteSequenceDdl(out))
            return out;
        // TRUNCATE TABLE x becomes DELETE FROM x on SQLite. The statement stays classified as Ddl
        // because its verb is TRUNCATE.
        if (m_backend == Backend::Sqlite && t.isWord(0, QLatin1String("TRUNCATE")) && t.isWord(1, QLatin1String("TABLE")))
            replaceTokens(0, 1, QStringLiteral("DELETE FROM"));
        if (out.kind == RewrittenStatement::Kind::Ddl && t.isWord(0, QLatin1String("CREATE"))
            && t.isWord(1, QLatin1String("TABLE")))
            rewriteTableStorage();

        if (out.kind == RewrittenStatement::Kind::Query) {
            // Must precede the token loop. Otherwise rewriteWord would not find the DUMP word in
            // m_clientDumpWords, and on PostgreSQL it would rename it to pg_temp.dump although its
            // call was already taken apart.
            findClientDumps(out);
            if (m_backend == Backend::Sqlite)
                unwrapCompoundMembers();
        }

        // Concatenations first: their closing parenthesis must come before
        // anything else inserted at the same place.
        for (size_t i = 0; i < t.count(); ++i) {
            // For a || b || c, the call at the first operator consumes both operators and marks
            // them. When the loop reaches the second one, it skips it.
            if (t.isOperator(i, QLatin1String("||")) && !m_concatenated.contains(i))
                rewriteConcatenation(i);
        }
        for (size_t i = 0; i < t.count(); ++i) {
            const SqlToken& token = t.at(i);
            switch (token.kind) {
            case Kind::String:
                // Only the bare literal '' has two characters. It becomes NULL, which is how the
                // server reads an empty string.
                if (token.length == 2)
                    replaceTokens(i, i, QStringLiteral("NULL"));
                break;
            case Kind::Bind:
                // The name is kept without its leading marker character, in order of appearance. A
                // bind used twice is appended twice, so bindNames lines up one-to-one with the ?
                // placeholders.
                out.bindNames.append(t.text(i).mid(1).toString());
                replaceTokens(i, i, QStringLiteral("?"));
                break;
            case Kind::Word:
                // rewriteWord returns the last token it consumed, so the loop resumes after a
                // rewritten run such as seq.NEXTVAL or FOR UPDATE ... NOWAIT.
                i = rewriteWord(i);
                break;
            case Kind::Operator:
                // Returns the index of the '=' it joined, so that token is not looked at again.
                i = joinSpacedComparison(i);
                break;
            default:
                break;
            }
        }
        out.text = apply();
        out.callsLayerFunctions = m_callsLayerFunctions;
        return out;
    }

private:
    // Takes the verb from the first word after any leading open parentheses. "((SELECT ..." gives
    // verb SELECT and kind Query. "(INSERT ..." clears the verb and leaves the kind as it was.
    void classify(RewrittenStatement& out) const
    {
        // A compound select may open with its first member in parentheses.
        size_t first = 0;
        while (t.isKind(first, Kind::OpenParen))
            ++first;
        // When every token is an open parenthesis, first reaches count and nothing is classified.
        if (first >= t.count() || t.at(first).kind != Kind::Word)
            return;
        out.verb = t.text(first).toString().toUpper();
        if (first > 0 && out.verb != QLatin1String("SELECT") && out.verb != QLatin1String("WITH")) {
            out.verb.clear();
            return;
        }
        static const QStringList queries = {QStringLiteral("SELECT"), QStringLiteral("WITH")};
        static const QStringList dml = {QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE"),
                                        QStringLiteral("MERGE")};
        static const QStringList ddl = {QStringLiteral("CREATE"), QStringLiteral("DROP"), QStringLiteral("ALTER"),
                                        QStringLiteral("TRUNCATE"), QStringLiteral("RENAME"), QStringLiteral("COMMENT"),
                                        QStringLiteral("GRANT"), QStringLiteral("REVOKE")};
        if (queries.contains(out.verb))
            out.kind = RewrittenStatement::Kind::Query;
        else if (dml.contains(out.verb))
            out.kind = RewrittenStatement::Kind::Dml;
        else if (ddl.contains(out.verb))
            out.kind = RewrittenStatement::Kind::Ddl;
    }

    // CREATE SEQUENCE and DROP SEQUENCE: SQLite gets them as data of the layer's
    // sequence table; PostgreSQL gets its spelling of Oracle's options.
    bool rewriteSequenceDdl(RewrittenStatement& out)
    {
        const bool create = t.isWord(0, QLatin1String("CREATE"));
        // Needs a plain word as the name at index 2. A quoted name returns false and falls through
        // to the general rules.
        if (!(create || t.isWord(0, QLatin1String("DROP"))) || !t.isWord(1, QLatin1String("SEQUENCE"))
            || !t.isKind(2, Kind::Word))
            return false;
        // On SQLite, the statement text stays as written. The caller gets the upper-cased name
        // plus START WITH and INCREMENT BY, and any option not found keeps SequenceStatement's
        // default.
        if (m_backend == Backend::Sqlite) {
            RewrittenStatement::SequenceStatement s;
            s.create = create;
            s.name = t.text(2).toString().toUpper();
            for (size_t i = 3; i < t.count(); ++i) {
                // A negative value arrives as a '-' operator token and a number token. "INCREMENT
                // BY -5" looks at the '-', then the '5', and yields -5.
                auto numberAfter = [&](size_t k) -> std::optional<qint64> {
                    qint64 sign = 1;
                    if (t.isOperator(k, QLatin1String("-"))) {
                        sign = -1;
                        ++k;
                    }
                    if (!t.isKind(k, Kind::Number))
                        return std::nullopt;
                    return sign * t.text(k).toLongLong();
                };
                if (t.isWord(i, QLatin1String("START")) && t.isWord(i + 1, QLatin1String("WITH"))) {
                    if (auto v = numberAfter(i + 2))
                        s.startWith = *v;
                } else if (t.isWord(i, QLatin1String("INCREMENT")) && t.isWord(i + 1, QLatin1String("BY"))) {
                    if (auto v = numberAfter(i + 2))
                        s.incrementBy = *v;
                }
            }
            out.sequence = s;
            out.text = t.sql();
            return true;
        }
        // On PostgreSQL, NOCACHE, ORDER and NOORDER are dropped. The joined NO... keywords are
        // split into PostgreSQL's two-word forms. Every other option is passed through.
        for (size_t i = 3; i < t.count(); ++i) {
            if (t.isWord(i, QLatin1String("NOCACHE")) || t.isWord(i, QLatin1String("ORDER"))
                || t.isWord(i, QLatin1String("NOORDER")))
                replaceTokens(i, i, QString());
            else if (t.isWord(i, QLatin1String("NOCYCLE")))
                replaceTokens(i, i, QStringLiteral("NO CYCLE"));
            else if (t.isWord(i, QLatin1String("NOMAXVALUE")))
                replaceTokens(i, i, QStringLiteral("NO MAXVALUE"));
            else if (t.isWord(i, QLatin1String("NOMINVALUE")))
                replaceTokens(i, i, QStringLiteral("NO MINVALUE"));
        }
        out.text = apply();
        return true;
    }

    // CREATE TABLE ... PCTFREE n: Oracle's room kept free in each block for
    // rows rewritten in place. PostgreSQL spells it fillfactor 100 - n, and
    // then an update that changes no indexed column (a queue's places moving
    // up) stays on its page and leaves the indexes alone; SQLite has no such
    // setting.
    void rewriteTableStorage()
    {
        for (size_t i = 2; i + 1 < t.count(); ++i) {
            // Only a PCTFREE at depth 0 counts, so words inside the column list are never taken
            // for it. "PCTFREE 20" becomes "WITH (fillfactor = 80)" on PostgreSQL; on SQLite the
            // two tokens are removed.
            if (t.depth()[i] != 0 || !t.isWord(i, QLatin1String("PCTFREE")) || !t.isKind(i + 1, Kind::Number))
                continue;
            const int kept = t.text(i + 1).toInt();
            replaceTokens(i, i + 1,
                          m_backend == Backend::Postgres ? QStringLiteral("WITH (fillfactor = %1)").arg(100 - kept)
                                                         : QString());
        }
    }

    size_t rewriteWord(size_t i)
    {
        // name.nextval / name.currval
        // [schema.]name.nextval and name.currval
        const size_t afterName = t.isKind(i + 1, Kind::Dot) && t.isKind(i + 2, Kind::Word) && t.isKind(i + 3, Kind::Dot) ? i + 2 : i;
        if (t.isKind(afterName + 1, Kind::Dot)
            && (t.isWord(afterName + 2, QLatin1String("NEXTVAL")) || t.isWord(afterName + 2, QLatin1String("CURRVAL")))) {
            const bool next = t.isWord(afterName + 2, QLatin1String("NEXTVAL"));
            const QString name = t.text(afterName).toString();
            QString call;
            if (m_backend == Backend::Postgres) {
                const QString qualified = afterName == i ? name : t.text(i).toString() + u'.' + name;
                call = QStringLiteral("%1('%2')").arg(next ? QLatin1String("nextval") : QLatin1String("currval"), qualified);
            } else {
                // One file holds one schema: the owner's name is dropped.
                call = QStringLiteral("%1('%2')").arg(next ? QLatin1String("ora_nextval") : QLatin1String("ora_currval"), name.toUpper());
            }
            // PostgreSQL keeps the schema and the written case: nextval('hr.seq'). SQLite gets
            // ora_nextval('SEQ'). The whole run through NEXTVAL/CURRVAL is replaced, and its last
            // token is returned.
            replaceTokens(i, afterName + 2, call);
            return afterName + 2;
        }
        // A word after a dot is the member part of a qualified name, such as t.rownum. It is left
        // as written.
        if (i > 0 && t.isKind(i - 1, Kind::Dot))
            return i;
        if (t.isWord(i, QLatin1String("MINUS"))) {
            replaceTokens(i, i, QStringLiteral("EXCEPT"));
            return i;
        }
        // This DUMP's "DUMP(" is already replaced by findClientDumps. A second edit here would
        // overlap it.
        if (m_clientDumpWords.contains(i))
            return i;
        if (m_backend == Backend::Postgres && t.isKind(i + 1, Kind::OpenParen)
            && (t.isWord(i, QLatin1String("DUMP")) || t.isWord(i, QLatin1String("UNISTR")))) {
            // A session's own functions are found only by their schema's name.
            replaceTokens(i, i, QStringLiteral("pg_temp.") + t.text(i).toString().toLower());
            m_callsLayerFunctions = true;
            return i;
        }
        // An unqualified view name becomes the table expression from
        // oracle::NlsDatabaseParametersTable. A name followed by a dot is the qualifier of a
        // column and is not touched, and neither is the name inside DDL.
        if (t.isWord(i, QLatin1String("NLS_DATABASE_PARAMETERS")) && !t.isKind(i + 1, Kind::Dot)
            && m_kind != RewrittenStatement::Kind::Ddl) {
            // A derived table needs a name on PostgreSQL; the view's own serves
            // unless the statement gives one.
            const bool aliased = t.isWord(i + 1, QLatin1String("AS")) || isName(i + 1);
            replaceTokens(i, i, oracle::NlsDatabaseParametersTable()
                                    + (aliased ? QString() : QStringLiteral(" nls_database_parameters")));
            return i;
        }
        // FROM DUAL is removed only when the clause ends right after it. "FROM dual d" and "FROM
        // dual, t" keep it. Returning i + 1 skips DUAL.
        if (t.isWord(i, QLatin1String("FROM")) && t.isWord(i + 1, QLatin1String("DUAL")) && endsClause(i + 2)) {
            replaceTokens(i, i + 1, QString());
            return i + 1;
        }
        if (t.isWord(i, QLatin1String("FOR")) && t.isWord(i + 1, QLatin1String("UPDATE")))
            return rewriteForUpdate(i);
        if (t.isWord(i, QLatin1String("ROWNUM")))
            return rewriteRownum(i);
        if (m_backend == Backend::Postgres && t.isWord(i, QLatin1String("LIKE")))
            noLikeEscape(i);
        return i;
    }

    // The server reads a comparison written with a blank inside it ("> =",
    // "< =", "! =", "^ =") as the operator; neither backend does.
    size_t joinSpacedComparison(size_t i)
    {
        // "> =" becomes ">=" by replacing both tokens with the first token's text plus '='.
        const bool opens = t.isOperator(i, QLatin1String(">")) || t.isOperator(i, QLatin1String("<"))
                           || t.isOperator(i, QLatin1String("!")) || t.isOperator(i, QLatin1String("^"));
        if (!opens || !t.isOperator(i + 1, QLatin1String("=")))
            return i;
        replaceTokens(i, i + 1, t.text(i).toString() + u'=');
        return i + 1;
    }

    // SQLite takes no parentheses around the members of a compound select
    // ("(SELECT ...) UNION ALL (SELECT ...)"), which the server and PostgreSQL
    // take. A member that is a plain select loses them; one whose own ORDER
    // BY, limit or rownum needs them becomes a derived table instead.
    void unwrapCompoundMembers()
    {
        // Looks at each "(SELECT" and "(WITH", and acts only when it is a member of a set
        // operation at its own depth.
        for (size_t open = 0; open < t.count(); ++open) {
            if (!t.isKind(open, Kind::OpenParen)
                || !(t.isWord(open + 1, QLatin1String("SELECT")) || t.isWord(open + 1, QLatin1String("WITH"))))
                continue;
            const size_t close = t.matchingParen(open);
            if (close >= t.count())
                continue;
            // True when the parenthesis follows UNION, INTERSECT, MINUS or EXCEPT (or their
            // ALL/DISTINCT tail) at the same depth.
            const bool afterOperator = open > 0 && isSetOperatorTail(open - 1) && t.depth()[open - 1] == t.depth()[open];
            // A first member opens the statement or a parenthesis of its own;
            // "IN (SELECT ...) UNION" is no member.
            const bool beforeOperator = isSetOperator(close + 1) && t.depth()[close + 1] == t.depth()[close]
                                        && (open == 0 || t.isKind(open - 1, Kind::OpenParen));
            if (!afterOperator && !beforeOperator)
                continue;
            const int inner = t.depth()[open] + 1;
            bool ownTail = false;
            for (size_t i = open + 1; i < close && !ownTail; ++i) {
                // A ROWNUM anywhere inside, even nested deeper, forces the derived table. ORDER
                // BY, LIMIT, FETCH and OFFSET count only at the member's own level.
                ownTail = t.isWord(i, QLatin1String("ROWNUM"))
                          || (t.depth()[i] == inner
                              && ((t.isWord(i, QLatin1String("ORDER")) && t.isWord(i + 1, QLatin1String("BY")))
                                  || t.isWord(i, QLatin1String("LIMIT")) || t.isWord(i, QLatin1String("FETCH"))
                                  || t.isWord(i, QLatin1String("OFFSET"))));
            }
            // "(SELECT ... ORDER BY x)" becomes "SELECT * FROM (SELECT ... ORDER BY x)
            // ora_member1". The counter is shared with the rownum rule, so derived-table names
            // never repeat within one statement.
            if (ownTail) {
                const qsizetype start = t.at(open).start;
                m_edits.push_back({start, start, QStringLiteral("SELECT * FROM ")});
                m_edits.push_back({t.at(close).end(), t.at(close).end(), QStringLiteral(" ora_member%1").arg(++m_derivedTables)});
            } else {
                // Spaces, not empty text, keep the neighbours apart: "ALL(SELECT" would otherwise
                // become "ALLSELECT".
                replaceTokens(open, open, QStringLiteral(" "));
                replaceTokens(close, close, QStringLiteral(" "));
            }
        }
    }

    // PostgreSQL's LIKE takes "\" for an escape character unless the pattern
    // names its own; the server the client was written for (and SQLite) has
    // none. Without ESCAPE '' a worker's "\" in a search would find other
    // rows on one backend than on the other.
    void noLikeEscape(size_t like)
    {
        // Finds the end of the pattern: one primary, extended over ||, +, -, * and / at the LIKE's
        // depth. "name LIKE :p || '%'" ends at '%', and " ESCAPE ''" goes after it. Nothing is
        // added when the pattern cannot be delimited or already has an ESCAPE.
        const int d = t.depth()[like];
        size_t end = primaryEnd(like + 1);
        while (end != None && t.depth()[end] == d
               && (t.isOperator(end + 1, QLatin1String("||")) || t.isOperator(end + 1, QLatin1String("+"))
                   || t.isOperator(end + 1, QLatin1String("-")) || t.isOperator(end + 1, QLatin1String("*"))
                   || t.isOperator(end + 1, QLatin1String("/"))))
            end = primaryEnd(end + 2);
        if (end == None || t.isWord(end + 1, QLatin1String("ESCAPE")))
            return;
        m_edits.push_back({t.at(end).end(), t.at(end).end(), QStringLiteral(" ESCAPE ''")});
    }

    // DUMP(expr[, format]) as a whole column of the outer select: the backend
    // selects expr alone and the layer dumps the values it fetches. Left to
    // the server wherever the value itself could matter to the statement:
    // grouping, set operators, an ORDER BY that may name the column by
    // position or alias or that DISTINCT restricts, a format the server
    // must refuse, a concatenation inside (its rewriting edits the same
    // places).
    void findClientDumps(RewrittenStatement& out)
    {
        // Most selects dump nothing: a column written DUMP( is looked for
        // before the select list is taken apart.
        bool dumps = false;
        for (size_t i = 0; i + 1 < t.count() && !dumps; ++i)
            dumps = t.depth()[i] == 0 && t.isWord(i, QLatin1String("DUMP")) && t.isKind(i + 1, Kind::OpenParen);
        if (!dumps)
            return;
        // Without a select list that can be split into items, no column is dumped by the client.
        const auto items = OuterSelectList(t);
        if (!items)
            return;
        std::optional<size_t> orderBy;
        bool distinct = false;
        for (size_t i = 0; i < t.count(); ++i) {
            if (t.depth()[i] != 0)
                continue;
            // Any of these words at depth 0, including a leading WITH clause, leaves every DUMP to
            // the server.
            if (t.isWord(i, QLatin1String("GROUP")) || t.isWord(i, QLatin1String("UNION"))
                || t.isWord(i, QLatin1String("INTERSECT")) || t.isWord(i, QLatin1String("MINUS"))
                || t.isWord(i, QLatin1String("EXCEPT")) || t.isWord(i, QLatin1String("CONNECT"))
                || t.isWord(i, QLatin1String("WITH")))
                return;
            if (t.isWord(i, QLatin1String("DISTINCT")) || t.isWord(i, QLatin1String("UNIQUE")))
                distinct = true;
            if (t.isWord(i, QLatin1String("ORDER")) && t.isWord(i + 1, QLatin1String("BY")))
                orderBy = i;
        }
        QSet<QString> aliases;
        for (const SelectItem& item : *items) {
            if (!item.alias.isEmpty())
                aliases.insert(item.alias.toUpper());
        }
        if (orderBy) {
            if (distinct)
                return;
            // Scans from after ORDER BY to the statement's end. Any top-level number, select-list
            // alias or quoted name there may refer to a column, so the whole rewrite is given up.
            for (size_t i = *orderBy + 2; i < t.count(); ++i) {
                if (t.depth()[i] == 0
                    && (t.isKind(i, Kind::Number) || (t.isKind(i, Kind::Word) && aliases.contains(t.text(i).toString().toUpper()))
                        || t.isKind(i, Kind::QuotedName)))
                    return;
            }
        }
        for (size_t c = 0; c < items->size(); ++c) {
            const SelectItem& item = (*items)[c];
            const size_t open = item.first + 1;
            // The item must be exactly DUMP( ... ), whose matching parenthesis is the item's last
            // token, with at least one token between the parentheses.
            if (!t.isWord(item.first, QLatin1String("DUMP")) || !t.isKind(open, Kind::OpenParen)
                || t.matchingParen(open) != item.last || item.last < open + 2)
                continue;
            const int inner = t.depth()[open] + 1;
            std::optional<size_t> comma;
            bool concatenates = false;
            for (size_t i = open + 1; i < item.last; ++i) {
                if (t.isOperator(i, QLatin1String("||")))
                    concatenates = true;
                if (t.depth()[i] == inner && t.isKind(i, Kind::Comma)) {
                    if (comma)
                        concatenates = true;  // a third argument: the server's error
                    comma = i;
                }
            }
            // A comma right after the opening parenthesis means an empty first argument, which is
            // left to the server.
            if (concatenates || comma == open + 1)
                continue;
            int format = oracle::kDefaultDumpFormat;
            if (comma) {
                // The format must be a single number token that is directly followed by the
                // closing parenthesis.
                if (*comma + 2 != item.last || !t.isKind(*comma + 1, Kind::Number))
                    continue;
                bool ok = false;
                format = t.text(*comma + 1).toInt(&ok);
                const int radix = format % 1000;
                // Accepted formats are 8, 10, 16, 1008, 1010 and 1016. For 1016, the radix is 16
                // and the format equals radix + 1000, so it passes. For 2016, the radix is 16 but
                // the format is neither 16 nor 1016, so it is refused.
                if (!ok || !(radix == 8 || radix == 10 || radix == 16) || !(format == radix || format == radix + 1000))
                    continue;
            }
            // "DUMP(col, 16)" keeps only "col": "DUMP(" and ", 16)" are removed. Without a format,
            // only the closing parenthesis goes.
            replaceTokens(item.first, open, QString());
            replaceTokens(comma ? *comma : item.last, item.last, QString());
            m_clientDumpWords.insert(item.first);
            // c is the item's 0-based position in the outer select list, which is how the layer
            // finds the fetched column to dump.
            out.clientDumps.push_back({static_cast<int>(c), format});
        }
    }

    // True when the significant token at i ends the current clause.
    bool endsClause(size_t i) const
    {
        // Running off the end of the tokens counts as the end of the clause.
        if (i >= t.count())
            return true;
        const SqlToken& token = t.at(i);
        if (token.kind == Kind::CloseParen || token.kind == Kind::Semicolon)
            return true;
        if (token.kind != Kind::Word)
            return false;
        static const QLatin1String enders[] = {
            QLatin1String("WHERE"), QLatin1String("ORDER"), QLatin1String("GROUP"), QLatin1String("HAVING"),
            QLatin1String("UNION"), QLatin1String("INTERSECT"), QLatin1String("MINUS"), QLatin1String("EXCEPT"),
            QLatin1String("FOR"), QLatin1String("CONNECT"), QLatin1String("START")};
        return std::any_of(std::begin(enders), std::end(enders), [&](QLatin1String w) { return t.isWord(i, w); });
    }

    // Parses FOR UPDATE [OF list] [NOWAIT | WAIT n | SKIP LOCKED]. A 0 in ofStart or waitStart
    // means absent; both sit at least two tokens after FOR, so neither is ever 0 when present.
    size_t rewriteForUpdate(size_t forIndex)
    {
        size_t i = forIndex + 2;
        size_t ofStart = 0, ofEnd = 0;
        if (t.isWord(i, QLatin1String("OF"))) {
            ofStart = i++;
            while (i < t.count() && (t.at(i).kind == Kind::Word || t.at(i).kind == Kind::QuotedName || t.at(i).kind == Kind::Dot
                                     || t.at(i).kind == Kind::Comma)
                   && !t.isWord(i, QLatin1String("NOWAIT")) && !t.isWord(i, QLatin1String("WAIT"))
                   && !t.isWord(i, QLatin1String("SKIP")))
                ++i;
            ofEnd = i - 1;
        }
        size_t last = i - 1;
        size_t waitStart = 0, waitEnd = 0;
        if (t.isWord(i, QLatin1String("NOWAIT"))) {
            last = i++;
        } else if (t.isWord(i, QLatin1String("WAIT")) && t.isKind(i + 1, Kind::Number)) {
            waitStart = i;
            waitEnd = i + 1;
            last = i + 1;
            i += 2;
        } else if (t.isWord(i, QLatin1String("SKIP")) && t.isWord(i + 1, QLatin1String("LOCKED"))) {
            last = i + 1;
            i += 2;
        }
        if (m_backend == Backend::Sqlite) {
            // SQLite has no row locks, so the whole clause from FOR to its last option is removed.
            replaceTokens(forIndex, last, QString());
        } else {
            // PostgreSQL keeps FOR UPDATE, NOWAIT and SKIP LOCKED. It drops the OF list, which on
            // PostgreSQL names tables rather than the columns the server takes, and the WAIT n
            // timeout, which it has no form for.
            if (ofStart)
                replaceTokens(ofStart, ofEnd, QString());
            if (waitStart)
                replaceTokens(waitStart, waitEnd, QString());
        }
        return last;
    }

    // The select that a rownum limit belongs to ends at the first of these at its depth.
    size_t scopeEnd(size_t from, int depth) const
    {
        // Returns the first token that leaves the depth or ends the select at it. When there is
        // none, it returns count, which callers map to the end of the text.
        for (size_t i = from; i < t.count(); ++i) {
            if (t.depth()[i] < depth)
                return i;
            if (t.depth()[i] != depth)
                continue;
            if (t.at(i).kind == Kind::CloseParen || t.at(i).kind == Kind::Semicolon)
                return i;
            if ((t.isWord(i, QLatin1String("FOR")) && t.isWord(i + 1, QLatin1String("UPDATE")))
                || t.isWord(i, QLatin1String("UNION")) || t.isWord(i, QLatin1String("INTERSECT"))
                || t.isWord(i, QLatin1String("MINUS")) || t.isWord(i, QLatin1String("EXCEPT")))
                return i;
        }
        return t.count();
    }

    size_t rewriteRownum(size_t i)
    {
        const int depth = t.depth()[i];
        // rownum OP n, or n OP rownum
        size_t first = i, last = i;
        std::optional<qint64> limit;
        auto wholeNumber = [&](size_t k) -> std::optional<qint64> {
            if (!t.isKind(k, Kind::Number) || t.text(k).contains(u'.'))
                return std::nullopt;
            return t.text(k).toLongLong();
        };
        // "rownum < 10" gives 9, "rownum <= 10" gives 10, and "rownum = 1" gives 1. Any other
        // equality gives 0. "rownum > 5" sets no limit and falls through to the value form.
        if (auto n = wholeNumber(i + 2)) {
            if (t.isOperator(i + 1, QLatin1String("<")))
                limit = *n - 1;
            else if (t.isOperator(i + 1, QLatin1String("<=")))
                limit = *n;
            else if (t.isOperator(i + 1, QLatin1String("=")))
                limit = *n == 1 ? 1 : 0;  // rownum = 2 holds for no row at all
            if (limit)
                last = i + 2;
        }
        // "5 > rownum AND 1 = b": a number after rownum need not be its operand.
        if (!limit && i >= 2) {
            // The mirrored forms: "10 > rownum" gives 9 and "10 >= rownum" gives 10. first moves
            // to the number so the whole condition can be removed.
            if (auto m = wholeNumber(i - 2)) {
                first = i - 2;
                if (t.isOperator(i - 1, QLatin1String(">")))
                    limit = *m - 1;
                else if (t.isOperator(i - 1, QLatin1String(">=")))
                    limit = *m;
                else if (t.isOperator(i - 1, QLatin1String("=")))
                    limit = *m == 1 ? 1 : 0;
            }
        }
        // The condition becomes a LIMIT only when a token at its depth precedes it and no OR
        // shares its WHERE. Otherwise ROWNUM is rewritten as a value.
        if (limit && first > 0 && t.depth()[first - 1] == depth && !orInSameWhere(first, depth)) {
            const size_t before = first - 1;
            const size_t after = last + 1;
            const bool afterIsAnd = t.isWord(after, QLatin1String("AND")) && t.depth()[after] == depth;
            const bool afterEnds = after >= t.count() || t.depth()[after] < depth || endsClause(after);
            bool removed = false;
            // "WHERE a = 1 AND rownum <= 5 AND b = 2" becomes "WHERE a = 1 AND b = 2". The
            // preceding AND is removed together with the condition.
            if (t.isWord(before, QLatin1String("AND")) && (afterIsAnd || afterEnds)) {
                replaceTokens(before, last, QString());
                removed = true;
            } else if (t.isWord(before, QLatin1String("WHERE"))) {
                // "WHERE rownum <= 5 AND b = 2" removes the condition and the AND after it,
                // keeping WHERE. When the clause ends right after the condition, WHERE goes too.
                if (afterIsAnd)
                    replaceTokens(first, after, QString());
                else if (afterEnds)
                    replaceTokens(before, last, QString());
                removed = afterIsAnd || afterEnds;
            }
            if (removed) {
                const size_t end = scopeEnd(last + 1, depth);
                const qsizetype at = end < t.count() ? t.at(end).start : t.sql().size();
                // std::max turns "rownum < 0", whose limit is -1, into LIMIT 0 rather than a
                // negative limit.
                const QString limitText = QStringLiteral(" LIMIT %1").arg(std::max<qint64>(*limit, 0));
                const size_t select = selectStart(first, depth);
                // The select is one branch of a set operation when its scope ends at a set
                // operator or its SELECT follows one. That branch is wrapped as "SELECT * FROM
                // (... LIMIT n) ora_rownumN".
                if (select < t.count() && (isSetOperator(end) || (select > 0 && isSetOperatorTail(select - 1)))) {
                    // One branch of a UNION: its limit belongs to it alone, and
                    // neither backend takes a LIMIT before the operator.
                    const qsizetype start = t.at(select).start;
                    m_edits.push_back({start, start, QStringLiteral("SELECT * FROM (")});
                    m_edits.push_back({at, at, limitText + QStringLiteral(") ora_rownum%1 ").arg(++m_derivedTables)});
                } else {
                    m_edits.push_back({at, at, limitText + u' '});
                }
                // After "WHERE rownum ... AND", the AND was consumed, so its index is returned to
                // keep the loop from acting on it again.
                return afterIsAnd && t.isWord(before, QLatin1String("WHERE")) ? after : last;
            }
        }
        // rownum as a value: the row's number in the result.
        replaceTokens(i, i, QStringLiteral("(row_number() over ())"));
        return i;
    }

    // Whether token i can close an operand, which decides whether a following + or - is a binary
    // operator or a sign. A non-reserved word is a name; NULL and a CASE's END also close one.
    bool endsOperand(size_t i) const
    {
        switch (t.at(i).kind) {
        case Kind::Word:
            return !IsReservedWord(t.text(i)) || t.isWord(i, QLatin1String("NULL")) || t.isWord(i, QLatin1String("END"));
        case Kind::QuotedName:
        case Kind::Number:
        case Kind::String:
        case Kind::CloseParen:
        case Kind::Bind:
            return true;
        default:
            return false;
        }
    }

    bool isName(size_t i) const
    {
        return i < t.count() && (t.at(i).kind == Kind::QuotedName
                                 || (t.at(i).kind == Kind::Word && !IsReservedWord(t.text(i))));
    }

    // Returned by primaryStart and primaryEnd when no primary can be delimited.
    static constexpr size_t None = size_t(-1);

    // The first token of the primary expression that ends at token j.
    size_t primaryStart(size_t j) const
    {
        const int d = t.depth()[j];
        size_t s = None;
        if (t.at(j).kind == Kind::CloseParen) {
            size_t open = j;
            while (open > 0 && !(t.at(open).kind == Kind::OpenParen && t.depth()[open] == d))
                --open;
            if (t.at(open).kind != Kind::OpenParen)
                return None;
            s = open;
            if (open > 0 && isName(open - 1))
                s = open - 1;  // a function call
        } else if (t.isWord(j, QLatin1String("END"))) {
            int nesting = 0;
            for (size_t k = j + 1; k-- > 0;) {
                if (t.depth()[k] != d)
                    continue;
                if (t.isWord(k, QLatin1String("END")))
                    ++nesting;
                else if (t.isWord(k, QLatin1String("CASE")) && --nesting == 0) {
                    s = k;
                    break;
                }
            }
            if (s == None)
                return None;
        } else if (isName(j) || t.isWord(j, QLatin1String("NULL")) || t.at(j).kind == Kind::String
                   || t.at(j).kind == Kind::Number || t.at(j).kind == Kind::Bind) {
            s = j;
        } else {
            return None;
        }
        while (s >= 2 && t.isKind(s - 1, Kind::Dot) && isName(s - 2))
            s -= 2;
        // A sign before it that follows no operand is the primary's own.
        if (s >= 1 && (t.isOperator(s - 1, QLatin1String("-")) || t.isOperator(s - 1, QLatin1String("+")))
            && (s == 1 || !endsOperand(s - 2)))
            --s;
        return s;
    }

    // The last token of the primary expression that starts at token j.
    size_t primaryEnd(size_t j) const
    {
        if (j >= t.count())
            return None;
        if (t.isOperator(j, QLatin1String("-")) || t.isOperator(j, QLatin1String("+")))
            ++j;
        if (j >= t.count())
            return None;
        const int d = t.depth()[j];
        size_t e = j;
        if (t.isWord(j, QLatin1String("CASE"))) {
            int nesting = 0;
            for (e = j; e < t.count(); ++e) {
                if (t.depth()[e] != d)
                    continue;
                if (t.isWord(e, QLatin1String("CASE")))
                    ++nesting;
                else if (t.isWord(e, QLatin1String("END")) && --nesting == 0)
                    break;
            }
            return e < t.count() ? e : None;
        }
        if (t.at(j).kind == Kind::OpenParen)
            return t.matchingParen(j) < t.count() ? t.matchingParen(j) : None;
        if (t.at(j).kind == Kind::String || t.at(j).kind == Kind::Number || t.at(j).kind == Kind::Bind
            || t.isWord(j, QLatin1String("NULL")))
            return j;
        if (!isName(j))
            return None;
        while (t.isKind(e + 1, Kind::Dot) && isName(e + 2))
            e += 2;
        if (t.isKind(e + 1, Kind::OpenParen)) {
            e = t.matchingParen(e + 1);
            if (e >= t.count())
                return None;
        }
        return e;
    }

    // An operand of || is everything that binds at least as tightly: on its
    // left also + and - (the server gives them the same precedence and reads
    // left to right), on its right only * and /.
    void rewriteConcatenation(size_t first)
    {
        const int d = t.depth()[first];
        if (first == 0)
            return;
        // The left operand may take in + - * / chains, but only where endsOperand shows the
        // operator is binary.
        size_t start = primaryStart(first - 1);
        while (start != None && start >= 2 && t.depth()[start - 1] == d
               && (t.isOperator(start - 1, QLatin1String("+")) || t.isOperator(start - 1, QLatin1String("-"))
                   || t.isOperator(start - 1, QLatin1String("*")) || t.isOperator(start - 1, QLatin1String("/")))
               && endsOperand(start - 2))
            start = primaryStart(start - 2);
        if (start == None)
            return;
        std::vector<size_t> operators;
        std::vector<std::pair<size_t, size_t>> operands;
        operands.emplace_back(start, first - 1);
        size_t op = first;
        size_t end = None;
        while (true) {
            const size_t operandStart = op + 1;
            // "a + b || c * d || e" gives the operands (a + b), (c * d) and (e), and the operators
            // at both ||. When any operand cannot be delimited, nothing is recorded and the chain
            // is left as written.
            end = primaryEnd(operandStart);
            while (end != None && t.depth()[end] >= d
                   && (t.isOperator(end + 1, QLatin1String("*")) || t.isOperator(end + 1, QLatin1String("/"))))
                end = primaryEnd(end + 2);
            if (end == None)
                return;
            operators.push_back(op);
            operands.emplace_back(operandStart, end);
            if (t.isOperator(end + 1, QLatin1String("||")) && t.depth()[end + 1] == d)
                op = end + 1;
            else
                break;
        }
        for (size_t o : operators)
            m_concatenated.insert(o);

        const qsizetype open = t.at(start).start;
        const qsizetype close = t.at(end).end();
        // On PostgreSQL, nullif(concat(...), '') turns an empty result into NULL, as the server
        // reads an empty string. On SQLite the whole chain goes to ora_concat.
        m_edits.push_back({open, open, m_backend == Backend::Postgres ? QStringLiteral("nullif(concat(")
                                                                        : QStringLiteral("ora_concat(")});
        for (size_t o : operators)
            replaceTokens(o, o, QStringLiteral(","));
        if (m_backend == Backend::Postgres) {
            // concat() takes any type, so a bound value alone would have none.
            for (const auto& [a, b] : operands) {
                // "CAST(" shares its offset with the bind's own "?" replacement. apply puts the
                // insertion first, giving "CAST(? AS text)".
                if (a == b && t.at(a).kind == Kind::Bind) {
                    m_edits.push_back({t.at(a).start, t.at(a).start, QStringLiteral("CAST(")});
                    m_edits.push_back({t.at(a).end(), t.at(a).end(), QStringLiteral(" AS text)")});
                }
            }
        }
        m_edits.push_back({close, close, m_backend == Backend::Postgres ? QStringLiteral("), '')") : QStringLiteral(")")});
    }

    // The SELECT that begins the select a token at this depth belongs to.
    size_t selectStart(size_t from, int depth) const
    {
        for (size_t i = from; i-- > 0;) {
            if (t.depth()[i] < depth)
                break;
            if (t.depth()[i] == depth && t.isWord(i, QLatin1String("SELECT")))
                return i;
        }
        return t.count();
    }

    bool isSetOperator(size_t i) const
    {
        return t.isWord(i, QLatin1String("UNION")) || t.isWord(i, QLatin1String("INTERSECT"))
               || t.isWord(i, QLatin1String("MINUS")) || t.isWord(i, QLatin1String("EXCEPT"));
    }

    // The last token of a set operator ("UNION", "ALL" of "UNION ALL").
    bool isSetOperatorTail(size_t i) const
    {
        // Matches UNION, INTERSECT, MINUS or EXCEPT, or an ALL or DISTINCT right after one.
        return isSetOperator(i) || (t.isWord(i, QLatin1String("ALL")) && i > 0 && isSetOperator(i - 1))
               || (t.isWord(i, QLatin1String("DISTINCT")) && i > 0 && isSetOperator(i - 1));
    }

    // A rownum condition under an OR cannot become a limit of the whole select.
    bool orInSameWhere(size_t from, int depth) const
    {
        // Finds this select's WHERE by walking back. If the depth drops first, there is no WHERE
        // at this level and the answer is false.
        size_t where = from;
        while (where > 0 && !(t.depth()[where] == depth && t.isWord(where, QLatin1String("WHERE")))) {
            if (t.depth()[where] < depth)
                return false;
            --where;
        }
        const size_t end = scopeEnd(from, depth);
        // Looks for an OR at the same depth from the WHERE up to the clause's end. "WHERE a = 1 OR
        // rownum < 5" is true, so that rownum stays a value.
        for (size_t i = where; i < end; ++i) {
            if (t.depth()[i] == depth && t.isWord(i, QLatin1String("OR")))
                return true;
            if (i > where && t.depth()[i] == depth && endsClause(i))
                break;
        }
        return false;
    }

    void replaceTokens(size_t first, size_t last, const QString& replacement)
    {
        // Spans from the first token's start to the last token's end, so whitespace and comments
        // between the tokens are replaced too.
        m_edits.push_back({t.at(first).start, t.at(last).end(), replacement});
    }

    QString apply()
    {
        // At one position, insertions go before the replacement that starts there.
        std::stable_sort(m_edits.begin(), m_edits.end(), [](const Edit& a, const Edit& b) {
            if (a.start != b.start)
                return a.start < b.start;
            return (a.start == a.end) && (b.start != b.end);
        });
        QString out;
        out.reserve(t.sql().size() + 32);
        qsizetype pos = 0;
        for (const Edit& e : m_edits) {
            // An edit starting inside an already applied replacement is dropped. An insertion
            // exactly at pos still applies.
            if (e.start < pos)
                continue;  // overlapping edits cannot arise from the rules above; keep the first
            out.append(QStringView(t.sql()).mid(pos, e.start - pos));
            out.append(e.replacement);
            pos = e.end;
        }
        out.append(QStringView(t.sql()).mid(pos));
        return out;
    }

    const SqlTokens& t;
    Backend m_backend;
    std::vector<Edit> m_edits;
    // Indices of || operators already folded into a chain, so the concatenation pass skips them.
    QSet<size_t> m_concatenated;
    // Indices of DUMP words whose calls findClientDumps removed, so rewriteWord leaves them alone.
    QSet<size_t> m_clientDumpWords;
    // Numbers the ora_member and ora_rownum derived tables together.
    int m_derivedTables = 0;
    // The statement's kind, kept for rewriteWord, which must not rewrite the view name inside DDL.
    RewrittenStatement::Kind m_kind = RewrittenStatement::Kind::Other;
    bool m_callsLayerFunctions = false;
};

}  // namespace

// Tokens are held in a shared_ptr that is stored in the result as originalTokens, so they outlive
// the Rewriter that only references them.
RewrittenStatement RewriteStatement(const QString& sql, Backend backend)
{
    auto shared = std::make_shared<const SqlTokens>(sql);
    const SqlTokens& tokens = *shared;
    if (tokens.hasUnterminatedLiteral())
        throw DbError(ora::QuotedStringNotTerminated, QStringLiteral("quoted string not properly terminated"));
    // One statement per call, as the server takes it: a semicolon outside a
    // literal would let a second statement ride along.
    for (size_t i = 0; i < tokens.count(); ++i) {
        // Any semicolon outside a literal is rejected, even a lone trailing one, with the server's
        // invalid-character error.
        if (tokens.at(i).kind == SqlToken::Kind::Semicolon)
            throw DbError(ora::InvalidCharacter, QStringLiteral("invalid character"));
    }
    RewrittenStatement statement = Rewriter(tokens, backend).run();
    statement.originalTokens = std::move(shared);
    return statement;
}

}  // namespace db
