/*
 * Checks how column metadata becomes a field type code and size. NumericTypeCode looks only at
 * precision and scale: with scale 0, precision 1 to 4 gives Integer, 5 to 9 gives Long, and
 * everything else gives Double, including precision 0, negative precision and any nonzero scale.
 * TypeOfDeclaredColumn reads a declared type text without regard to case or surrounding blanks. It
 * takes the first number in parentheses as the size, and a numeric type with digits follows the
 * same precision rule.
 */
#include "platform/db/typemap.h"

#include "platform/db/rowset.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace typecode = db::typecode;

// One row for NumericTypeCode: the input precision and scale, and the typecode constant it must
// return.
struct PrecisionCase {
    int precision;
    int scale;
    int code;
};

TEST(NumericTypeCode, types_whole_numbers_by_their_digits_and_the_rest_as_double)
{
    // The rows sit on each side of the 4/5 and 9/10 edges, plus the cases that fall back to
    // Double: nonzero scale, zero precision and negative precision.
    const std::vector<PrecisionCase> cases = {
        {1, 0, typecode::Integer},  {4, 0, typecode::Integer}, {5, 0, typecode::Long},
        {9, 0, typecode::Long},     {10, 0, typecode::Double}, {38, 0, typecode::Double},
        {4, 1, typecode::Double},   {9, 2, typecode::Double},  {0, 0, typecode::Double},
        {-1, 0, typecode::Double},
    };
    for (const PrecisionCase& c : cases)
        EXPECT_EQ(db::NumericTypeCode(c.precision, c.scale), c.code) << "(" << c.precision << ", " << c.scale << ")";
}

// One row for TypeOfDeclaredColumn: the declared text, and the expected code and size.
struct DeclaredCase {
    const char16_t* declared;
    int code;
    int size;
};

TEST(TypeOfDeclaredColumn, gives_the_field_type_of_a_declared_column)
{
    // The size is the length for text types and the precision for numeric ones, even when the code
    // is Double (numeric(10,2) gives 10); a type without parentheses has size 0. Blanks inside the
    // parentheses are allowed, and an unlisted name such as json falls back to Text.
    const std::vector<DeclaredCase> cases = {
        {u"varchar(20)", typecode::Text, 20},
        {u"VARCHAR2(40)", typecode::Text, 40},
        {u"character varying(30)", typecode::Text, 30},
        {u"char(3)", typecode::Text, 3},
        {u"nchar(2)", typecode::Text, 2},
        {u"text", typecode::Text, 0},
        {u"varchar", typecode::Text, 0},
        {u"clob", typecode::Text, 0},
        {u"numeric(4)", typecode::Integer, 4},
        {u"numeric(4,0)", typecode::Integer, 4},
        {u"numeric(5)", typecode::Long, 5},
        {u"numeric(9)", typecode::Long, 9},
        {u"numeric(10)", typecode::Double, 10},
        {u"numeric(10,2)", typecode::Double, 10},
        {u"NUMERIC( 10 , 2 )", typecode::Double, 10},
        {u"numeric(4,1)", typecode::Double, 4},
        {u"numeric", typecode::Double, 0},
        {u"NUMBER(9)", typecode::Long, 9},
        {u"decimal(3)", typecode::Integer, 3},
        // The server's INTEGER and SMALLINT are NUMBER(38).
        {u"smallint", typecode::Double, 0},
        {u"integer", typecode::Double, 0},
        {u"  Integer  ", typecode::Double, 0},
        {u"int", typecode::Double, 0},
        {u"bigint", typecode::Double, 0},
        {u"double precision", typecode::Double, 0},
        {u"real", typecode::Double, 0},
        {u"float", typecode::Double, 0},
        {u"boolean", typecode::Boolean, 0},
        {u"date", typecode::Date, 0},
        {u"timestamp", typecode::Date, 0},
        {u"timestamp(0) without time zone", typecode::Date, 0},
        {u"bytea", typecode::LongBinary, 0},
        {u"BLOB", typecode::LongBinary, 0},
        {u"json", typecode::Text, 0},
    };
    for (const DeclaredCase& c : cases) {
        const QString declared = QString::fromUtf16(c.declared);
        // The code and the size are checked separately, so a failure shows which of the two is
        // wrong.
        const db::FieldType type = db::TypeOfDeclaredColumn(declared);
        EXPECT_EQ(type.code, c.code) << declared.toStdString();
        EXPECT_EQ(type.size, c.size) << declared.toStdString();
    }
}

}  // namespace
