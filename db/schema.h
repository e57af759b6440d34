#pragma once

#include "platform/db/connection.h"

#include <QString>
#include <QStringList>

namespace demo {

// The DDL of the suite's schema as this client uses it.
QString SchemaText();
QStringList SchemaStatements();

// Creates every table, index, view and sequence on an empty database.
void CreateSchema(db::Connection& session);

}  // namespace demo
