/*
 * Splits the schema's DDL text into statements, which callers take whole, widened for Unicode
 * MARC, one table at a time, or executed in order on a session.
 */
#include "db/schema.h"

#include "platform/db/sqltext.h"

namespace demo {

QStringList SchemaStatements()
{
    return db::SplitStatements(SchemaText());
}

QStringList SchemaStatements(const SchemaOptions& options)
{
    QStringList statements = SchemaStatements();
    if (options.unicodeMarc) {
        for (QString& statement : statements) {
            // Only the marc_data table is widened, and every varchar(2000) column in that
            // statement becomes varchar(4000).
            if (statement.contains(QLatin1String("CREATE TABLE marc_data")))
                statement.replace(QLatin1String("varchar(2000)"), QLatin1String("varchar(4000)"));
        }
    }
    return statements;
}

QString TableStatement(const QString& table)
{
    // The trailing " (" keeps a table name from matching a longer one that starts with it, such as
    // lend_hist and lend_hist_bak.
    const QString head = QStringLiteral("CREATE TABLE %1 (").arg(table);
    for (const QString& statement : SchemaStatements()) {
        if (statement.contains(head, Qt::CaseInsensitive))
            return statement;
    }
    return {};
}

void CreateSchema(db::Connection& session, const SchemaOptions& options)
{
    // Statements run in their text order, so a later statement may rely on objects made by an
    // earlier one.
    for (const QString& statement : SchemaStatements(options))
        session.Execute(statement);
}

}  // namespace demo
