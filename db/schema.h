#pragma once

#include "platform/db/connection.h"

#include <QString>
#include <QStringList>

namespace demo {

// The DDL of the suite's schema as this client uses it.
QString SchemaText();
QStringList SchemaStatements();

struct SchemaOptions {
    // MARC record text stored as Unicode: the record pieces are declared
    // wider than the 2000 bytes of the code-page form, which is how the
    // client tells the two apart.
    bool unicodeMarc = false;
};

QStringList SchemaStatements(const SchemaOptions& options);

// The statement that creates one table of the schema (empty for a name it
// does not have), for a test's database that needs that table alone.
QString TableStatement(const QString& table);

// Creates every table, index, view and sequence on an empty database.
void CreateSchema(db::Connection& session, const SchemaOptions& options = {});

}  // namespace demo
