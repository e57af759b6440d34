#pragma once

#include "platform/runtime/variant.h"

#include <QString>

#include <vector>

namespace db {

// One argument of a procedure call block: a literal or a ":name" bind.
struct CallArgument {
    bool isBind = false;
    Variant literal;   // when not a bind; the empty literal '' is Null, as on the server
    QString bindName;  // when a bind, without the colon
};

struct ParsedCall {
    QString name;  // as written, dots included ("LT_COMMON.GetReaderData")
    std::vector<CallArgument> arguments;
};

// True when the text is an anonymous block rather than a SQL statement.
bool IsProcedureBlock(const QString& text);

// Reads "Begin NAME(arguments); end;" exactly: one call, whose arguments are
// quoted literals (apostrophes doubled inside), numbers, NULL or ":name"
// binds. Anything else is refused as the server refuses it: ORA-06550 with the
// column of the offending symbol, or ORA-01756 for an unterminated literal.
// Throws DbError.
ParsedCall ParseProcedureBlock(const QString& text);

}  // namespace db
