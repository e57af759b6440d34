#include "db/schema.h"

#include "platform/db/sqltext.h"

namespace demo {

QStringList SchemaStatements()
{
    return db::SplitStatements(SchemaText());
}

void CreateSchema(db::Connection& session)
{
    for (const QString& statement : SchemaStatements())
        session.Execute(statement);
}

}  // namespace demo
