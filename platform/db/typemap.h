#pragma once

#include <QStringView>

namespace db {

struct FieldType {
    int code = 0;  // a typecode:: value
    int size = 0;  // declared length of text, precision of a number, else 0
};

// NUMBER(p, s) as the original client typed it: whole numbers of up to 4
// digits are 16-bit, up to 9 digits 32-bit, everything else double. Integer
// column types and numeric expressions are NUMBER without such a precision,
// so they are double too.
int NumericTypeCode(int precision, int scale);

// The field type of a column declared with this SQL type ("varchar(20)",
// "numeric(10,2)", "integer", "bytea"). The schema is written in names both
// backends accept; the mapping is the same for both.
FieldType TypeOfDeclaredColumn(QStringView declared);

}  // namespace db
