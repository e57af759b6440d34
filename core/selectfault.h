#pragma once

// Tests only: a way to fail one select of a window's several.

#include <QString>

#include <functional>

// LIB_DB_Select fails, unsent, every select whose text the check accepts, as
// the server fails one on a table it lacks (ORA-00942), recording the failure
// as LIB_DB_Select records any. None (the default) when the check is empty.
void LIB_DB_SetSelectFaultForTests(std::function<bool(const QString& sql)> check);
