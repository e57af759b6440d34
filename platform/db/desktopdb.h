#pragma once

// The desktop database: a database file the worker keeps on his own disk,
// apart from the library's connection, into which the exports write lists.
// It is an SQLite file, opened here on its own handle; nothing of the
// library's session (its transaction, its Oracle meaning, its rewrites) takes
// part. Every failure is raised as a run-time error (RuntimeError, number
// vbErr::AutomationError, as the database engine's errors reached the client)
// whose description is the engine's text.
//
// Names of tables and fields are quoted identifiers throughout: a list's
// titles hold blanks, "/", apostrophes and Chinese, and none of them may
// change the statement. Values are bound, never spliced into the text.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

class DesktopDatabase {
public:
    // Opens an existing database file for reading and writing. Fails when
    // there is no such file, it is no database, or another program holds it
    // locked.
    explicit DesktopDatabase(const QString& path);
    ~DesktopDatabase();
    DesktopDatabase(const DesktopDatabase&) = delete;
    DesktopDatabase& operator=(const DesktopDatabase&) = delete;

    // Creates a new, empty database file. A file of that name, database or
    // not, is never overwritten: that fails.
    static void Create(const QString& path);

    // The identifier in double quotes, inner double quotes doubled.
    static QString QuoteIdentifier(const QString& name);

    const QString& Path() const { return m_path; }

    // The tables the worker made, in the order they were made: the engine's
    // own tables and views are left out.
    QStringList UserTables() const;
    bool HasUserTables() const { return !UserTables().isEmpty(); }

    // A table's fields in their order, and its rows in the order they were
    // written, every value as text (a field without a value reads as a null
    // string).
    QStringList Fields(const QString& table) const;
    QList<QStringList> Rows(const QString& table) const;

    // One transaction at a time. Rollback is harmless when none is open; the
    // destructor rolls back what was not committed.
    void Begin();
    void Commit();
    void Rollback();
    bool InTransaction() const { return m_inTransaction; }

    // A table of text fields, in the order given.
    void CreateTextTable(const QString& table, const QStringList& fields);
    // One row: each field receives the value at its position.
    void InsertRow(const QString& table, const QStringList& fields, const QStringList& values);

private:
    [[noreturn]] void raise(const QString& doing) const;
    void execute(const QString& statement);
    sqlite3_stmt* prepared(const QString& statement);

    QString m_path;
    sqlite3* m_handle = nullptr;
    bool m_inTransaction = false;
    // Insert statements by their text: a list's rows mostly fill the same
    // fields, so each form is prepared once.
    QHash<QString, sqlite3_stmt*> m_statements;
};

}  // namespace db
