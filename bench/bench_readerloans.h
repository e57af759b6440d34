#pragma once

// The reader information window's loan tabs on the million-copy library, for
// bench_desk (--only readers): a reader given 50 loans, 2,000 returned loans
// in the live history and 2,000 in the archive, 200 overdue fines and 50
// compensations (copies of the library's own rows), each tab's click, the
// archive's append and the date filter over the 4,000 rows, against the bare
// statements; and the loan tab of a reader with about ten loans.

#include <QSqlDatabase>

void MeasureReaderLoanTabs(int runs, QSqlDatabase& database);
