#pragma once

#include "platform/db/sqltext.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace db {

// One expression of a query's outermost select list.
struct SelectItem {
    size_t first = 0;  // significant token range of the expression, alias excluded
    size_t last = 0;
    QString alias;     // as written, without quotes
    bool aliasQuoted = false;
};

// The items of the statement's outermost select list; nothing when the
// statement is no select or its list holds "*" (whose columns the text cannot tell).
std::optional<std::vector<SelectItem>> OuterSelectList(const SqlTokens& tokens);

// The name the original server gives such a column: the alias, or the column's
// name, or the expression's text without blanks; upper case unless the alias
// was quoted.
QString OracleColumnName(const SqlTokens& tokens, const SelectItem& item);

// The names of every column of a query, as OracleColumnName gives them, when
// the select list tells them for exactly this many columns.
std::optional<QStringList> OracleColumnNames(const SqlTokens& tokens, int columnCount);

}  // namespace db
