/*
 * Checks db::RewriteStatement, which takes one statement in the server's dialect and a Backend and
 * returns a RewrittenStatement whose text, bind names, kind, verb, sequence record, client dumps
 * and layer-function flag the cases pin down. Most tests hold a table of input and expected text
 * and run every row on Sqlite and on Postgres. Expected and actual text are both passed through
 * Squeezed so that the blanks left by removed or inserted words do not count. Other tests read the
 * structured fields, or expect a db::DbError carrying a given ORA number. The tests share no
 * state, so they can run in any order.
 */
#include "platform/db/sqlrewrite.h"

#include "platform/db/dberror.h"
#include "platform/db/oraclefunctions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using db::Backend;
using db::RewriteStatement;
using db::RewrittenStatement;

// The rewrite leaves blanks where it removes or inserts words; only the words
// and their order matter to the backend.
std::string Squeezed(const QString& sql)
{
    // simplified() trims both ends and turns each run of whitespace, newlines included, into one
    // space. For example, "VALUES ( NULL ,  'x' )" becomes "VALUES ( NULL , 'x' )" here and
    // "VALUES (NULL, 'x')" after the three replacements.
    QString out = sql.simplified();
    // Only a blank before ")" or ",", or after "(", is dropped; a blank after a comma stays, so
    // expected texts keep ", ". The replacements also reach inside literals, but both sides of
    // every comparison pass through here alike.
    out.replace(QLatin1String(" )"), QLatin1String(")"));
    out.replace(QLatin1String("( "), QLatin1String("("));
    out.replace(QLatin1String(" ,"), QLatin1String(","));
    return out.toStdString();
}

// Labels failure messages only; every value other than Sqlite prints as postgresql.
const char* BackendName(Backend backend)
{
    return backend == Backend::Sqlite ? "sqlite" : "postgresql";
}

// One row for a form that both backends get in the same words; the UTF-16 literals become QString
// only where a row is used.
struct CommonCase {
    const char16_t* sql;
    const char16_t* expected;
};

// Forms both backends get in the same words.
TEST(RewriteStatement, turns_oracle_forms_into_the_same_text_on_both_backends)
{
    // Worked rownum numbers: rownum counts from 1, so "rownum < 5" keeps 4 rows (LIMIT 4) and
    // "rownum <= 5" keeps 5. "rownum = 1" is LIMIT 1, while "= 2" matches no row and gives LIMIT
    // 0, as do bounds below 1. A bound that is a bind, a decimal or an expression keeps the
    // comparison against row_number(). Each limited branch of a compound is wrapped as a derived
    // table, named ora_rownum1, ora_rownum2 in the order of the branches. Dual goes only where it
    // stands alone: dual_copy and an aliased "dual d" stay.
    const std::vector<CommonCase> cases = {
        // The server holds the empty text as NULL; doubled apostrophes are text.
        {u"INSERT INTO loan VALUES ('', 'O''Brien', '''', 'x')",
         u"INSERT INTO loan VALUES (NULL, 'O''Brien', '''', 'x')"},
        {u"UPDATE reader SET note = '' WHERE id = 1", u"UPDATE reader SET note = NULL WHERE id = 1"},
        {u"SELECT SYSDATE FROM dual", u"SELECT SYSDATE"},
        {u"SELECT 1 FROM DUAL WHERE 1 = 1", u"SELECT 1 WHERE 1 = 1"},
        {u"SELECT a, (SELECT 1 FROM Dual) FROM t", u"SELECT a, (SELECT 1) FROM t"},
        {u"SELECT a FROM dual_copy", u"SELECT a FROM dual_copy"},
        {u"SELECT a FROM dual d", u"SELECT a FROM dual d"},
        {u"SELECT a FROM t MINUS SELECT a FROM u", u"SELECT a FROM t EXCEPT SELECT a FROM u"},
        {u"SELECT t.minus FROM t", u"SELECT t.minus FROM t"},

        // rownum limits joined by AND to the WHERE of their select.
        {u"SELECT a FROM t WHERE rownum <= 5", u"SELECT a FROM t LIMIT 5"},
        {u"SELECT a FROM t WHERE rownum < 5", u"SELECT a FROM t LIMIT 4"},
        {u"SELECT a FROM t WHERE ROWNUM = 1", u"SELECT a FROM t LIMIT 1"},
        {u"SELECT a FROM t WHERE rownum = 2", u"SELECT a FROM t LIMIT 0"},
        {u"SELECT a FROM t WHERE rownum < 1", u"SELECT a FROM t LIMIT 0"},
        {u"SELECT a FROM t WHERE rownum < 0", u"SELECT a FROM t LIMIT 0"},
        {u"SELECT a FROM t WHERE 5 > rownum", u"SELECT a FROM t LIMIT 4"},
        {u"SELECT a FROM t WHERE 5 >= rownum", u"SELECT a FROM t LIMIT 5"},
        {u"SELECT a FROM t WHERE 1 = rownum", u"SELECT a FROM t LIMIT 1"},
        {u"SELECT a FROM t WHERE 2 = rownum", u"SELECT a FROM t LIMIT 0"},
        {u"SELECT a FROM t WHERE b = 1 AND rownum <= 3", u"SELECT a FROM t WHERE b = 1 LIMIT 3"},
        {u"SELECT a FROM t WHERE rownum <= 3 AND b = 1", u"SELECT a FROM t WHERE b = 1 LIMIT 3"},
        {u"SELECT a FROM t WHERE b = 1 AND rownum <= 3 AND c = 2", u"SELECT a FROM t WHERE b = 1 AND c = 2 LIMIT 3"},
        {u"SELECT a FROM t WHERE b = 1 AND 3 >= rownum AND c = 2", u"SELECT a FROM t WHERE b = 1 AND c = 2 LIMIT 3"},
        {u"SELECT a FROM t WHERE 3 >= rownum AND 1 = b", u"SELECT a FROM t WHERE 1 = b LIMIT 3"},
        {u"SELECT a FROM t WHERE rownum <= 3 AND 1 = b", u"SELECT a FROM t WHERE 1 = b LIMIT 3"},
        {u"SELECT a FROM t WHERE (b = 1 OR c = 2) AND rownum <= 3", u"SELECT a FROM t WHERE (b = 1 OR c = 2) LIMIT 3"},
        {u"SELECT * FROM (SELECT a FROM t ORDER BY a) WHERE rownum <= 10",
         u"SELECT * FROM (SELECT a FROM t ORDER BY a) LIMIT 10"},
        // The limit belongs to the subquery it stands in, not to the outer select.
        {u"SELECT a FROM u WHERE a IN (SELECT b FROM t WHERE rownum = 1) AND c = 2",
         u"SELECT a FROM u WHERE a IN (SELECT b FROM t LIMIT 1) AND c = 2"},
        {u"SELECT a FROM u WHERE EXISTS (SELECT 1 FROM t WHERE t.a = u.a AND rownum = 1)",
         u"SELECT a FROM u WHERE EXISTS (SELECT 1 FROM t WHERE t.a = u.a LIMIT 1)"},
        {u"SELECT 1 FROM dual WHERE rownum = 1", u"SELECT 1 LIMIT 1"},

        // Any other rownum is the row's number.
        {u"SELECT rownum, a FROM t", u"SELECT (row_number() over ()), a FROM t"},
        {u"SELECT a FROM t WHERE rownum <= 5 OR b = 1", u"SELECT a FROM t WHERE (row_number() over ()) <= 5 OR b = 1"},
        {u"SELECT a FROM t WHERE rownum <= :n", u"SELECT a FROM t WHERE (row_number() over ()) <= ?"},
        {u"SELECT a FROM t WHERE rownum <= 2.5", u"SELECT a FROM t WHERE (row_number() over ()) <= 2.5"},
        {u"SELECT a FROM t WHERE rownum <= 5 - 1", u"SELECT a FROM t WHERE (row_number() over ()) <= 5 - 1"},
        {u"SELECT a FROM t WHERE (rownum <= 5)", u"SELECT a FROM t WHERE ((row_number() over ()) <= 5)"},
        // Under an OR the condition limits only some rows: no limit of the whole select.
        {u"SELECT a FROM t WHERE b = 1 OR c = 2 AND rownum <= 3",
         u"SELECT a FROM t WHERE b = 1 OR c = 2 AND (row_number() over ()) <= 3"},

        // In a compound query the limit belongs to its own branch.
        {u"SELECT a FROM t WHERE rownum <= 2 UNION SELECT a FROM u",
         u"SELECT * FROM (SELECT a FROM t LIMIT 2) ora_rownum1 UNION SELECT a FROM u"},
        {u"SELECT a FROM t UNION ALL SELECT a FROM u WHERE rownum = 1",
         u"SELECT a FROM t UNION ALL SELECT * FROM (SELECT a FROM u LIMIT 1) ora_rownum1"},
        {u"SELECT a FROM t WHERE rownum = 1 MINUS SELECT a FROM u WHERE b = '' AND rownum < 3",
         u"SELECT * FROM (SELECT a FROM t LIMIT 1) ora_rownum1 EXCEPT SELECT * FROM (SELECT a FROM u WHERE b = NULL LIMIT 2) ora_rownum2"},
        {u"SELECT x FROM v WHERE x IN (SELECT a FROM t WHERE rownum = 1 UNION SELECT a FROM u)",
         u"SELECT x FROM v WHERE x IN (SELECT * FROM (SELECT a FROM t LIMIT 1) ora_rownum1 UNION SELECT a FROM u)"},

        // Comments and quoted names are never rewritten.
        {u"SELECT \"rownum\", \"MINUS\" /* rownum <= 5 '' s.nextval :b */ FROM t -- FROM dual :c",
         u"SELECT \"rownum\", \"MINUS\" /* rownum <= 5 '' s.nextval :b */ FROM t -- FROM dual :c"},
    };
    // The backend loop is outermost, so each failure message names the backend it ran on before
    // the statement.
    for (const Backend backend : {Backend::Sqlite, Backend::Postgres}) {
        for (const CommonCase& c : cases) {
            const QString sql = QString::fromUtf16(c.sql);
            // The message streams the original SQL, not the squeezed form, so a failure shows the
            // statement as written in the table.
            EXPECT_EQ(Squeezed(RewriteStatement(sql, backend).text), Squeezed(QString::fromUtf16(c.expected)))
                << BackendName(backend) << ": " << sql.toStdString();
        }
    }
}

// One row for a form whose text differs by backend; sqlite and postgres hold what each backend
// should receive.
struct BackendCase {
    const char16_t* sql;
    const char16_t* sqlite;
    const char16_t* postgres;
};

TEST(RewriteStatement, turns_oracle_forms_into_each_backend_s_own)
{
    // Sequences: SQLite gets ora_nextval or ora_currval with the name upper-cased and any schema
    // dropped, so 'lib.seq_loan' becomes 'SEQ_LOAN'. PostgreSQL gets nextval or currval with the
    // name as written, schema and case kept. PostgreSQL keeps FOR UPDATE, NOWAIT and SKIP LOCKED
    // but loses the OF list and WAIT n; SQLite loses the whole lock clause. PCTFREE p becomes
    // fillfactor 100 - p, so 30 gives 70 and 10 gives 90. A column named pctfree is left alone.
    const std::vector<BackendCase> cases = {
        {u"SELECT seq_loan.nextval FROM dual", u"SELECT ora_nextval('SEQ_LOAN')", u"SELECT nextval('seq_loan')"},
        {u"INSERT INTO loan (id, reader) VALUES (Seq_Loan.NEXTVAL, :reader)",
         u"INSERT INTO loan (id, reader) VALUES (ora_nextval('SEQ_LOAN'), ?)",
         u"INSERT INTO loan (id, reader) VALUES (nextval('Seq_Loan'), ?)"},
        {u"SELECT seq_loan.currval FROM dual", u"SELECT ora_currval('SEQ_LOAN')", u"SELECT currval('seq_loan')"},
        {u"SELECT lib.seq_loan.nextval FROM dual", u"SELECT ora_nextval('SEQ_LOAN')", u"SELECT nextval('lib.seq_loan')"},

        // SQLite holds the write lock from the transaction's start; PostgreSQL's
        // lock timeout bounds every wait, so only OF and WAIT n go there.
        {u"SELECT a FROM t WHERE id = 1 FOR UPDATE", u"SELECT a FROM t WHERE id = 1",
         u"SELECT a FROM t WHERE id = 1 FOR UPDATE"},
        {u"SELECT a FROM t WHERE id = 1 FOR UPDATE NOWAIT", u"SELECT a FROM t WHERE id = 1",
         u"SELECT a FROM t WHERE id = 1 FOR UPDATE NOWAIT"},
        {u"SELECT a FROM t WHERE id = 1 for update wait 5", u"SELECT a FROM t WHERE id = 1",
         u"SELECT a FROM t WHERE id = 1 for update"},
        {u"SELECT a FROM t WHERE id = 1 FOR UPDATE OF a NOWAIT", u"SELECT a FROM t WHERE id = 1",
         u"SELECT a FROM t WHERE id = 1 FOR UPDATE NOWAIT"},
        {u"SELECT a FROM t WHERE id = 1 FOR UPDATE OF t.a, t.\"B\" WAIT 3", u"SELECT a FROM t WHERE id = 1",
         u"SELECT a FROM t WHERE id = 1 FOR UPDATE"},
        {u"SELECT a FROM t WHERE id = 1 FOR UPDATE OF a", u"SELECT a FROM t WHERE id = 1",
         u"SELECT a FROM t WHERE id = 1 FOR UPDATE"},
        {u"SELECT a FROM t FOR UPDATE SKIP LOCKED", u"SELECT a FROM t", u"SELECT a FROM t FOR UPDATE SKIP LOCKED"},
        // The limit goes before the lock clause, where both backends want it.
        {u"SELECT a FROM t WHERE b = 1 AND rownum = 1 FOR UPDATE OF a WAIT 2",
         u"SELECT a FROM t WHERE b = 1 LIMIT 1", u"SELECT a FROM t WHERE b = 1 LIMIT 1 FOR UPDATE"},
        {u"SELECT a FROM t WHERE rownum <= 2 FOR UPDATE NOWAIT", u"SELECT a FROM t LIMIT 2",
         u"SELECT a FROM t LIMIT 2 FOR UPDATE NOWAIT"},

        {u"TRUNCATE TABLE loan_history", u"DELETE FROM loan_history", u"TRUNCATE TABLE loan_history"},
        {u"truncate table loan_history", u"DELETE FROM loan_history", u"truncate table loan_history"},

        // Room kept free in each block: only PostgreSQL has it, as fillfactor.
        {u"CREATE TABLE q (a int, b varchar(2)) PCTFREE 30", u"CREATE TABLE q (a int, b varchar(2))",
         u"CREATE TABLE q (a int, b varchar(2)) WITH (fillfactor = 70)"},
        {u"create table q (pctfree int) pctfree 10", u"create table q (pctfree int)",
         u"create table q (pctfree int) WITH (fillfactor = 90)"},
        {u"SELECT pctfree FROM q", u"SELECT pctfree FROM q", u"SELECT pctfree FROM q"},
    };
    // Each row calls RewriteStatement twice from the same text, once per backend, so one row
    // checks both spellings.
    for (const BackendCase& c : cases) {
        const QString sql = QString::fromUtf16(c.sql);
        EXPECT_EQ(Squeezed(RewriteStatement(sql, Backend::Sqlite).text), Squeezed(QString::fromUtf16(c.sqlite)))
            << "sqlite: " << sql.toStdString();
        EXPECT_EQ(Squeezed(RewriteStatement(sql, Backend::Postgres).text), Squeezed(QString::fromUtf16(c.postgres)))
            << "postgresql: " << sql.toStdString();
    }
}

TEST(RewriteStatement, joins_concatenations_as_the_server_does_whatever_their_operands)
{
    // Each case in the SQLite spelling; PostgreSQL gets nullif(concat(...), '').
    const std::vector<CommonCase> cases = {
        {u"SELECT a || b FROM t", u"SELECT ora_concat(a, b) FROM t"},
        {u"SELECT a.LOG_DATE || ' ' || a.LOG_TIME, b.LOG_NAME FROM LOG_DETL a",
         u"SELECT ora_concat(a.LOG_DATE, ' ', a.LOG_TIME), b.LOG_NAME FROM LOG_DETL a"},
        {u"DELETE FROM h WHERE prop_no_f || cert_id_f IN (SELECT prop_no || cert_id FROM r) AND ret_date IS NULL",
         u"DELETE FROM h WHERE ora_concat(prop_no_f, cert_id_f) IN (SELECT ora_concat(prop_no, cert_id) FROM r) "
         u"AND ret_date IS NULL"},
        {u"SELECT name || '' FROM t", u"SELECT ora_concat(name, NULL) FROM t"},
        {u"SELECT x + y || z FROM t", u"SELECT ora_concat(x + y, z) FROM t"},
        {u"SELECT x || y * 2 + 1 FROM t", u"SELECT ora_concat(x, y * 2) + 1 FROM t"},
        {u"SELECT -x || 'a' FROM t", u"SELECT ora_concat(-x, 'a') FROM t"},
        {u"SELECT f(a, b) || s.t.c || (d) FROM t", u"SELECT ora_concat(f(a, b), s.t.c, (d)) FROM t"},
        {u"SELECT CASE WHEN a = 1 THEN 'x' END || b FROM t", u"SELECT ora_concat(CASE WHEN a = 1 THEN 'x' END, b) FROM t"},
        {u"SELECT (a || b) || c FROM t", u"SELECT ora_concat((ora_concat(a, b)), c) FROM t"},
        {u"SELECT DISTINCT a || b AS label FROM t", u"SELECT DISTINCT ora_concat(a, b) AS label FROM t"},
        {u"SELECT a FROM t WHERE b = c || 'x' AND rownum = 1", u"SELECT a FROM t WHERE b = ora_concat(c, 'x') LIMIT 1"},
        {u"SELECT a FROM t WHERE rownum = 1 AND b = c||'x'", u"SELECT a FROM t WHERE b = ora_concat(c,'x') LIMIT 1"},
        {u"SELECT '%' || :term || '%' FROM dual", u"SELECT ora_concat('%', ?, '%')"},
        // Not an expression it can take apart: left for the server to refuse.
        {u"SELECT a || FROM t", u"SELECT a || FROM t"},
    };
    // The SQLite spelling is compared outright. The PostgreSQL spelling is checked below against
    // the same row.
    for (const CommonCase& c : cases) {
        const QString sql = QString::fromUtf16(c.sql);
        const QString sqlite = QString::fromUtf16(c.expected);
        EXPECT_EQ(Squeezed(RewriteStatement(sql, Backend::Sqlite).text), Squeezed(sqlite)) << sql.toStdString();
        QString postgres = sqlite;
        const bool rewritten = sqlite.contains(QLatin1String("ora_concat("));
        postgres.replace(QLatin1String("ora_concat("), QLatin1String("nullif(concat("));
        // When the SQLite form has any ora_concat, the PostgreSQL text is checked by counts: as
        // many "nullif(concat(" openings and "), '')" closings as ora_concat calls. For "(a || b)
        // || c" that is two of each. Without a concatenation, as for "a || FROM t", PostgreSQL
        // must get the SQLite text unchanged.
        if (rewritten) {
            // Each concat's own closing parenthesis gets the nullif's second half.
            const std::string pg = Squeezed(RewriteStatement(sql, Backend::Postgres).text);
            EXPECT_EQ(QString::fromStdString(pg).count(QLatin1String("nullif(concat(")), sqlite.count(QLatin1String("ora_concat(")))
                << pg;
            EXPECT_EQ(QString::fromStdString(pg).count(QLatin1String("), '')")), sqlite.count(QLatin1String("ora_concat(")))
                << pg;
        } else {
            EXPECT_EQ(Squeezed(RewriteStatement(sql, Backend::Postgres).text), Squeezed(sqlite)) << sql.toStdString();
        }
    }
    // A bound value alone has no type for concat() on PostgreSQL.
    EXPECT_EQ(Squeezed(RewriteStatement(QStringLiteral("SELECT a || :b FROM t"), Backend::Postgres).text),
              "SELECT nullif(concat(a, CAST(? AS text)), '') FROM t");
}

TEST(RewriteStatement, replaces_binds_by_placeholders_and_names_them_in_order)
{
    // Colons that are not binds: ':b' inside a literal, :e in a block comment, :g in a line
    // comment, and the PostgreSQL cast x::text. The newline ends the line comment, so the AND
    // after it is read as SQL.
    const QString sql = QStringLiteral(
        "UPDATE t SET a = :a, b = ':b', c = '' WHERE d = :Reader_No /* :e */ AND f = :a -- :g\n AND h = x::text");
    for (const Backend backend : {Backend::Sqlite, Backend::Postgres}) {
        const RewrittenStatement out = RewriteStatement(sql, backend);
        EXPECT_EQ(Squeezed(out.text),
                  Squeezed(QStringLiteral(
                      "UPDATE t SET a = ?, b = ':b', c = NULL WHERE d = ? /* :e */ AND f = ? -- :g\n AND h = x::text")))
            << BackendName(backend);
        // Names keep their case as written (Reader_No), and a name used twice appears once per
        // use. The list therefore lines up one for one with the ? marks in the text.
        EXPECT_EQ(out.bindNames.join(u'|').toStdString(), "a|Reader_No|a")
            << BackendName(backend);
    }
}

// One row of the classification table: the statement, its expected Kind and the verb string
// RewriteStatement should report.
struct ClassifyCase {
    const char16_t* sql;
    RewrittenStatement::Kind kind;
    const char* verb;
};

TEST(RewriteStatement, tells_queries_from_data_changes_and_definitions)
{
    using K = RewrittenStatement::Kind;
    // The verb is the first word, upper-cased, after any leading blanks: WITH counts as a Query,
    // MERGE as Dml and TRUNCATE as Ddl. A statement with no word outside comments, and the empty
    // string, is Other with an empty verb; COMMIT is Other but keeps its verb.
    const std::vector<ClassifyCase> cases = {
        {u"select a from t", K::Query, "SELECT"},
        {u"WITH x AS (SELECT 1 FROM dual) SELECT * FROM x", K::Query, "WITH"},
        {u"  insert into t values (1)", K::Dml, "INSERT"},
        {u"Update t set a = 1", K::Dml, "UPDATE"},
        {u"DELETE FROM t", K::Dml, "DELETE"},
        {u"MERGE INTO t USING u ON (t.a = u.a) WHEN MATCHED THEN UPDATE SET t.b = u.b", K::Dml, "MERGE"},
        {u"CREATE TABLE t (a integer)", K::Ddl, "CREATE"},
        {u"alter table t add b integer", K::Ddl, "ALTER"},
        {u"TRUNCATE TABLE t", K::Ddl, "TRUNCATE"},
        {u"COMMIT", K::Other, "COMMIT"},
        {u"", K::Other, ""},
        {u"-- nothing but a note", K::Other, ""},
    };
    for (const Backend backend : {Backend::Sqlite, Backend::Postgres}) {
        for (const ClassifyCase& c : cases) {
            const RewrittenStatement out = RewriteStatement(QString::fromUtf16(c.sql), backend);
            EXPECT_EQ(out.kind, c.kind) << BackendName(backend) << ": " << QString::fromUtf16(c.sql).toStdString();
            EXPECT_EQ(out.verb.toStdString(), c.verb) << BackendName(backend) << ": " << QString::fromUtf16(c.sql).toStdString();
        }
    }
}

// The braces of expected follow the order of create, name, startWith and incrementBy, as the
// checks below read them.
struct SequenceCase {
    const char16_t* sql;
    RewrittenStatement::SequenceStatement expected;
};

TEST(RewriteStatement, gives_sqlite_the_sequence_a_create_or_drop_sequence_names)
{
    // START WITH and INCREMENT BY default to 1 each when absent, and a DROP carries 1 and 1 as
    // well. Negative values pass through, so the third row starts at -10 and steps by -1. The name
    // is upper-cased, and options such as NOCACHE, MAXVALUE and NOCYCLE leave the record
    // unchanged.
    const std::vector<SequenceCase> cases = {
        {u"CREATE SEQUENCE seq_loan START WITH 100 INCREMENT BY 5 NOCACHE", {true, QStringLiteral("SEQ_LOAN"), 100, 5}},
        {u"create sequence Seq_A", {true, QStringLiteral("SEQ_A"), 1, 1}},
        {u"CREATE SEQUENCE s INCREMENT BY -1 START WITH -10 MAXVALUE 0 NOCYCLE", {true, QStringLiteral("S"), -10, -1}},
        {u"DROP SEQUENCE seq_loan", {false, QStringLiteral("SEQ_LOAN"), 1, 1}},
    };
    for (const SequenceCase& c : cases) {
        const QString sql = QString::fromUtf16(c.sql);
        const RewrittenStatement out = RewriteStatement(sql, Backend::Sqlite);
        // ASSERT ends the whole test at the first statement without a record, so the -> reads
        // below never touch an empty optional.
        ASSERT_TRUE(out.sequence.has_value()) << sql.toStdString();
        EXPECT_EQ(out.sequence->create, c.expected.create) << sql.toStdString();
        EXPECT_EQ(out.sequence->name.toStdString(), c.expected.name.toStdString()) << sql.toStdString();
        EXPECT_EQ(out.sequence->startWith, c.expected.startWith) << sql.toStdString();
        EXPECT_EQ(out.sequence->incrementBy, c.expected.incrementBy) << sql.toStdString();
        EXPECT_EQ(out.kind, RewrittenStatement::Kind::Ddl) << sql.toStdString();
        // Only SQLite gets a record; for PostgreSQL the statement stays a statement, whose
        // spelling the next test checks.
        EXPECT_FALSE(RewriteStatement(sql, Backend::Postgres).sequence.has_value()) << sql.toStdString();
    }
    // A table whose name begins with seq is no sequence statement, so no record is filled.
    EXPECT_FALSE(RewriteStatement(QStringLiteral("CREATE TABLE seq (a integer)"), Backend::Sqlite).sequence.has_value());
}

TEST(RewriteStatement, spells_oracle_sequence_options_as_postgresql_does)
{
    // NOCACHE, ORDER and NOORDER disappear. NOCYCLE, NOMAXVALUE and NOMINVALUE gain a blank after
    // NO, and other options stay as written.
    const std::vector<CommonCase> cases = {
        {u"CREATE SEQUENCE seq_loan START WITH 1 INCREMENT BY 1 NOCACHE NOCYCLE NOMAXVALUE NOMINVALUE ORDER",
         u"CREATE SEQUENCE seq_loan START WITH 1 INCREMENT BY 1 NO CYCLE NO MAXVALUE NO MINVALUE"},
        {u"create sequence s maxvalue 99999 cache 20 noorder", u"create sequence s maxvalue 99999 cache 20"},
        {u"DROP SEQUENCE seq_loan", u"DROP SEQUENCE seq_loan"},
    };
    for (const CommonCase& c : cases) {
        const QString sql = QString::fromUtf16(c.sql);
        EXPECT_EQ(Squeezed(RewriteStatement(sql, Backend::Postgres).text), Squeezed(QString::fromUtf16(c.expected)))
            << sql.toStdString();
    }
}

TEST(RewriteStatement, refuses_an_unterminated_literal_as_the_server_does)
{
    for (const Backend backend : {Backend::Sqlite, Backend::Postgres}) {
        // In 'it''s the doubled apostrophe is one quote inside the text, so the literal is still
        // open when the statement ends.
        for (const QString& sql : {QStringLiteral("SELECT 'abc FROM t"), QStringLiteral("UPDATE t SET a = 'it''s")}) {
            // RewriteStatement must throw; reaching the ADD_FAILURE line means it returned, and
            // the result is discarded.
            try {
                RewriteStatement(sql, backend);
                ADD_FAILURE() << BackendName(backend) << ": no error for " << sql.toStdString();
            } catch (const db::DbError& error) {
                EXPECT_EQ(error.oraNumber(), db::ora::QuotedStringNotTerminated) << sql.toStdString();
                // Besides the number, the message text must carry the ORA- prefix that a server
                // error would show.
                EXPECT_TRUE(error.text().startsWith(QLatin1String("ORA-01756: "))) << error.text().toStdString();
            }
        }
    }
}

TEST(RewriteStatement, refuses_a_second_statement_riding_along)
{
    for (const Backend backend : {Backend::Sqlite, Backend::Postgres}) {
        // Refused alike: a second statement after a semicolon, a lone trailing semicolon, and a
        // semicolon followed only by a comment. All three must carry InvalidCharacter.
        for (const QString& sql : {QStringLiteral("DELETE FROM t WHERE a = 'x'; DROP TABLE t"),
                                   QStringLiteral("SELECT a FROM t;"), QStringLiteral("UPDATE t SET a = 1 WHERE b = '';--")}) {
            try {
                RewriteStatement(sql, backend);
                ADD_FAILURE() << BackendName(backend) << ": accepted " << sql.toStdString();
            } catch (const db::DbError& error) {
                EXPECT_EQ(error.oraNumber(), db::ora::InvalidCharacter) << sql.toStdString();
            }
        }
        // A semicolon inside a literal, a quoted name or a comment is only text.
        EXPECT_NO_THROW(RewriteStatement(QStringLiteral("SELECT 'a;b', \"c;d\" FROM t -- e;f"), backend));
    }
}

TEST(RewriteStatement, sends_dump_and_unistr_to_the_layer_s_functions)
{
    // calls holds the expected callsLayerFunctions for PostgreSQL; on SQLite the flag must be
    // false for every row.
    struct Case {
        const char16_t* sql;
        const char16_t* postgres;  // SQLite has the functions under their own names
        bool calls;
    };
    // PostgreSQL gets pg_temp.dump and pg_temp.unistr, with the name lower-cased and any blank
    // before "(" kept. A LIKE whose pattern is a unistr call also gets ESCAPE ''. A qualified
    // name, a bare column and text in a literal are not calls, so they stay and clear the flag.
    const std::vector<Case> cases = {
        {u"SELECT marc_rec_no FROM marc WHERE dump(m_title,16) = 'x'", u"SELECT marc_rec_no FROM marc WHERE pg_temp.dump(m_title,16) = 'x'", true},
        {u"SELECT upper(DUMP (substr(marc01,1,500),16)) FROM marc_data",
         u"SELECT upper(pg_temp.dump (substr(marc01,1,500),16)) FROM marc_data", true},
        {u"SELECT a FROM marc_idx WHERE c LIKE Unistr('\\0041%')", u"SELECT a FROM marc_idx WHERE c LIKE pg_temp.unistr('\\0041%') ESCAPE ''",
         true},
        // Columns and other schemas' functions of those names are not the server's functions.
        {u"SELECT t.dump, unistr FROM t", u"SELECT t.dump, unistr FROM t", false},
        {u"SELECT s.dump(a) FROM t", u"SELECT s.dump(a) FROM t", false},
        {u"SELECT 'dump(a)' FROM t", u"SELECT 'dump(a)' FROM t", false},
    };
    for (const Case& c : cases) {
        const QString sql = QString::fromUtf16(c.sql);
        const RewrittenStatement sqlite = RewriteStatement(sql, Backend::Sqlite);
        // Compared without Squeezed: SQLite must get the statement character for character.
        EXPECT_EQ(sqlite.text.toStdString(), sql.toStdString());
        EXPECT_FALSE(sqlite.callsLayerFunctions) << sql.toStdString();
        const RewrittenStatement postgres = RewriteStatement(sql, Backend::Postgres);
        // Also unsqueezed, so the blanks of the PostgreSQL text must match the row exactly.
        EXPECT_EQ(postgres.text.toStdString(), QString::fromUtf16(c.postgres).toStdString());
        EXPECT_EQ(postgres.callsLayerFunctions, c.calls) << sql.toStdString();
    }
}

TEST(RewriteStatement, reads_the_nls_view_from_the_layer_s_table_under_the_name_the_statement_uses)
{
    // The layer's table name is read at run time, so each expected text is built with it. Without
    // an alias, the view's name is kept as the alias after the table, which lets PARAMETER and
    // qualified column references resolve. With an alias (p, AS n) the name is simply replaced,
    // and rownum still becomes a LIMIT.
    const QString table = db::oracle::NlsDatabaseParametersTable();
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("select value from NLS_DATABASE_PARAMETERS where PARAMETER='NLS_RDBMS_VERSION'"),
         QStringLiteral("select value from %1 nls_database_parameters where PARAMETER='NLS_RDBMS_VERSION'").arg(table)},
        {QStringLiteral("SELECT p.value FROM nls_database_parameters p WHERE rownum = 1"),
         QStringLiteral("SELECT p.value FROM %1 p LIMIT 1").arg(table)},
        {QStringLiteral("SELECT nls_database_parameters.value FROM nls_database_parameters AS n"),
         QStringLiteral("SELECT nls_database_parameters.value FROM %1 AS n").arg(table)},
        // A statement about the schema's own objects is left to the server.
        {QStringLiteral("DROP VIEW nls_database_parameters"), QStringLiteral("DROP VIEW nls_database_parameters")},
    };
    for (const Backend backend : {Backend::Sqlite, Backend::Postgres}) {
        // Each pair is the statement and its expected text, the same on both backends.
        for (const auto& [sql, expected] : cases)
            EXPECT_EQ(Squeezed(RewriteStatement(sql, backend).text), Squeezed(expected)) << BackendName(backend);
    }
}

}  // namespace

TEST(RewriteStatement, dumps_whole_select_columns_as_the_rows_arrive_unless_the_value_matters_to_the_statement)
{
    struct Case {
        const char16_t* sql;
        const char16_t* text;  // on both backends; empty when the server dumps
        // Column is the 0-based select-list position, and format is the dump's second argument. A
        // dump without one is reported as 10, as in the DISTINCT row.
        std::vector<std::pair<int, int>> dumps;  // column, format
    };
    // Only a whole select column whose format is 16, 1016 or absent is taken off the server; the
    // wrapper is then stripped from the text and any alias kept. An operand built with ||, format
    // 17, a bind or column as format, or a third argument leaves the dump in place. So does
    // ordering, grouping, DISTINCT with ORDER BY, or a UNION over the dumped value.
    const std::vector<Case> cases = {
        {u"SELECT dump(substr(marc01,1,500),16), DUMP (marc02, 1016) d, marc_rec_no FROM marc_data WHERE marc_rec_no='1' ORDER BY data_serial",
         u"SELECT substr(marc01,1,500), marc02 d, marc_rec_no FROM marc_data WHERE marc_rec_no='1' ORDER BY data_serial",
         {{0, 16}, {1, 1016}}},
        {u"SELECT DISTINCT dump(m_title) FROM marc", u"SELECT DISTINCT m_title FROM marc", {{0, 10}}},
        // The server keeps them: the dump is part of an expression, its format is
        // refused or not a literal, or the statement orders, groups or combines
        // by the dumped value.
        {u"SELECT dump(a,16) || 'x' FROM t", u"", {}},
        {u"SELECT dump(a||b,16) FROM t", u"", {}},
        {u"SELECT dump(a,17) FROM t", u"", {}},
        {u"SELECT dump(a,n) FROM t", u"", {}},
        {u"SELECT dump(a,16,1) FROM t", u"", {}},
        {u"SELECT dump(a,16) FROM t ORDER BY 1", u"", {}},
        {u"SELECT dump(a,16) d FROM t ORDER BY d", u"", {}},
        {u"SELECT DISTINCT dump(a,16) FROM t ORDER BY a", u"", {}},
        {u"SELECT dump(a,16), count(*) FROM t GROUP BY dump(a,16)", u"", {}},
        {u"SELECT dump(a,16) FROM t UNION SELECT dump(b,16) FROM u", u"", {}},
    };
    for (const Case& c : cases) {
        const QString sql = QString::fromUtf16(c.sql);
        for (Backend backend : {Backend::Sqlite, Backend::Postgres}) {
            const RewrittenStatement r = RewriteStatement(sql, backend);
            std::vector<std::pair<int, int>> dumps;
            // The records are turned into pairs so the whole list, in order, compares with one
            // EXPECT_EQ.
            for (const auto& d : r.clientDumps)
                dumps.emplace_back(d.column, d.format);
            EXPECT_EQ(dumps, c.dumps) << sql.toStdString();
            // With client dumps the stripped text is compared exactly. Otherwise the text only has
            // to still hold a dump call, in any case and with or without the pg_temp prefix.
            if (!c.dumps.empty())
                EXPECT_EQ(r.text.toStdString(), QString::fromUtf16(c.text).toStdString());
            else
                EXPECT_TRUE(r.text.contains(QLatin1String("dump"), Qt::CaseInsensitive)) << sql.toStdString();
        }
    }
}

namespace {

// The server reads a comparison with a blank inside its operator; the
// backends get the operator whole. Literals and other operators stay.
TEST(RewriteStatement, reads_a_comparison_with_a_blank_inside_as_its_operator)
{
    // Both halves of the operator are joined whether a blank or a block comment divides them: ">
    // =", "< =", "! =" and "^ =". A whole operator, another operator and the same characters
    // inside a literal stay as written.
    const std::vector<CommonCase> cases = {
        {u"SELECT a FROM t WHERE d > ='2026-12-01' AND n < 3", u"SELECT a FROM t WHERE d >='2026-12-01' AND n < 3"},
        {u"SELECT a FROM t WHERE d < = 5 OR d ! = 2 OR d ^ = 1", u"SELECT a FROM t WHERE d <= 5 OR d != 2 OR d ^= 1"},
        {u"SELECT a FROM t WHERE d >/* note */= 5", u"SELECT a FROM t WHERE d >= 5"},
        {u"SELECT a FROM t WHERE d >= 5 AND e = 1 AND f <> 2", u"SELECT a FROM t WHERE d >= 5 AND e = 1 AND f <> 2"},
        {u"SELECT '> =' FROM t WHERE a > 1", u"SELECT '> =' FROM t WHERE a > 1"},
        {u"UPDATE t SET a = 1 WHERE b > = 2", u"UPDATE t SET a = 1 WHERE b >= 2"},
    };
    for (const Backend backend : {Backend::Sqlite, Backend::Postgres}) {
        for (const CommonCase& c : cases) {
            const QString sql = QString::fromUtf16(c.sql);
            EXPECT_EQ(Squeezed(RewriteStatement(sql, backend).text), Squeezed(QString::fromUtf16(c.expected)))
                << BackendName(backend) << ": " << sql.toStdString();
        }
    }
}

// A compound select whose members stand in parentheses: PostgreSQL takes it
// as written, SQLite without the parentheses, or with the member as a derived
// table when its own ORDER BY or limit needs them.
TEST(RewriteStatement, gives_sqlite_the_members_of_a_compound_select_without_their_parentheses)
{
    // SQLite gets the members without their parentheses. A member with its own ORDER BY becomes a
    // derived table named ora_member1, numbered like ora_rownum. A parenthesised compound inside
    // FROM keeps only its outer parentheses. MINUS still becomes EXCEPT on both backends, and
    // PostgreSQL otherwise gets the text as written.
    const std::vector<BackendCase> cases = {
        {u" (select a as x from t where c = '1') Union All (select b as x from u where c = '1') ORDER BY x ",
         u"select a as x from t where c = '1' Union All select b as x from u where c = '1' ORDER BY x",
         u"(select a as x from t where c = '1') Union All (select b as x from u where c = '1') ORDER BY x"},
        {u"SELECT a FROM t UNION (SELECT b FROM u) MINUS (SELECT c FROM v)", u"SELECT a FROM t UNION SELECT b FROM u EXCEPT SELECT c FROM v",
         u"SELECT a FROM t UNION (SELECT b FROM u) EXCEPT (SELECT c FROM v)"},
        {u"SELECT * FROM ((SELECT a FROM t) UNION ALL (SELECT b FROM u)) x", u"SELECT * FROM (SELECT a FROM t UNION ALL SELECT b FROM u) x",
         u"SELECT * FROM ((SELECT a FROM t) UNION ALL (SELECT b FROM u)) x"},
        {u"(SELECT a FROM t ORDER BY a) UNION ALL (SELECT b FROM u)",
         u"SELECT * FROM (SELECT a FROM t ORDER BY a) ora_member1 UNION ALL SELECT b FROM u",
         u"(SELECT a FROM t ORDER BY a) UNION ALL (SELECT b FROM u)"},
        // Parentheses that hold no member of a compound stay.
        {u"SELECT a FROM t WHERE a IN (SELECT b FROM u) UNION SELECT c FROM v",
         u"SELECT a FROM t WHERE a IN (SELECT b FROM u) UNION SELECT c FROM v",
         u"SELECT a FROM t WHERE a IN (SELECT b FROM u) UNION SELECT c FROM v"},
        {u"SELECT (SELECT max(b) FROM u) FROM t", u"SELECT (SELECT max(b) FROM u) FROM t", u"SELECT (SELECT max(b) FROM u) FROM t"},
    };
    for (const BackendCase& c : cases) {
        const QString sql = QString::fromUtf16(c.sql);
        EXPECT_EQ(Squeezed(RewriteStatement(sql, Backend::Sqlite).text), Squeezed(QString::fromUtf16(c.sqlite)))
            << "sqlite: " << sql.toStdString();
        EXPECT_EQ(Squeezed(RewriteStatement(sql, Backend::Postgres).text), Squeezed(QString::fromUtf16(c.postgres)))
            << "postgresql: " << sql.toStdString();
    }
    // Opened by a member in parentheses, it is a query all the same.
    for (const Backend backend : {Backend::Sqlite, Backend::Postgres}) {
        // cases[0] opens with a blank and a parenthesis, yet the first word inside counts as the
        // verb.
        const RewrittenStatement out = RewriteStatement(QString::fromUtf16(cases[0].sql), backend);
        EXPECT_EQ(out.kind, RewrittenStatement::Kind::Query) << BackendName(backend);
        EXPECT_EQ(out.verb.toStdString(), "SELECT") << BackendName(backend);
        // A parenthesis alone does not make a query: a parenthesised COMMIT is still Other.
        EXPECT_EQ(RewriteStatement(QStringLiteral("(COMMIT)"), backend).kind, RewrittenStatement::Kind::Other);
    }
}

}  // namespace
