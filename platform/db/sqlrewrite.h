#pragma once

#include "platform/db/rowset.h"
#include "platform/db/sqltext.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace db {

// A statement in the client's Oracle dialect, turned into the backend's.
struct RewrittenStatement {
    enum class Kind { Query, Dml, Ddl, Other };

    QString original;       // what the client wrote (names of result columns come from it)
    std::shared_ptr<const SqlTokens> originalTokens;  // its tokens, read once
    QString text;           // what the backend runs
    Kind kind = Kind::Other;
    QString verb;           // first word, upper case ("SELECT", "DELETE", ...)
    QStringList bindNames;  // ":name" placeholders in order; each became "?"

    // A sequence statement that SQLite has no syntax for (CREATE/DROP SEQUENCE).
    struct SequenceStatement {
        bool create = true;
        QString name;       // upper case
        qint64 startWith = 1;
        qint64 incrementBy = 1;
    };
    std::optional<SequenceStatement> sequence;

    // PostgreSQL: the statement calls the layer's DUMP or UNISTR, which the
    // session must have created before it runs.
    bool callsLayerFunctions = false;

    // Columns of the outer select list written as DUMP(expr[, format]): the
    // backend selects expr and the layer dumps each value as it arrives
    // (oracle::Dump), which is many times faster than the server function.
    struct ClientDump {
        int column = 0;
        int format = 10;
    };
    std::vector<ClientDump> clientDumps;
};

// Rewrites the Oracle forms the client writes into what the backend runs:
//  - the empty literal '' becomes NULL (the server holds the empty text as NULL);
//  - a || b || c joins its operands skipping NULLs, NULL only when nothing is
//    left, as the server's concatenation does (the backends' || gives NULL
//    when any operand is NULL);
//  - name.nextval / name.currval become sequence calls;
//  - "rownum < n", "rownum <= n" and "rownum = n" joined by AND to a WHERE become
//    a LIMIT on that select; any other rownum becomes the row's number;
//  - FOR UPDATE [OF ...] [NOWAIT | WAIT n]: kept on PostgreSQL without OF and
//    WAIT (the lock timeout bounds every wait); dropped on SQLite, where the
//    transaction holds the write lock from its start;
//  - DUMP and UNISTR calls go to the layer's functions (pg_temp on PostgreSQL);
//    a DUMP that is a whole column of the outer select list, with a literal
//    format, is computed by the layer as the rows are fetched,
//    and the view NLS_DATABASE_PARAMETERS becomes the layer's table of values;
//  - CREATE TABLE ... PCTFREE n becomes WITH (fillfactor = 100 - n) on
//    PostgreSQL and is dropped on SQLite;
//  - a comparison written with a blank inside ("> =", "< =", "! =", "^ =")
//    becomes the operator, as the server reads it;
//  - on SQLite, the parentheses around the members of a compound select
//    ("(SELECT ...) UNION ALL (SELECT ...)") are dropped, or the member
//    becomes a derived table when its own ORDER BY or limit needs them; a
//    statement that opens with such a member is a query;
//  - MINUS becomes EXCEPT, "FROM dual" is dropped, TRUNCATE TABLE becomes DELETE
//    on SQLite, and the Oracle-only options of CREATE SEQUENCE are mapped.
// Throws DbError: ORA-01756 for an unterminated literal, ORA-00911 for a
// semicolon outside a literal (one statement per call).
RewrittenStatement RewriteStatement(const QString& sql, Backend backend);

}  // namespace db
