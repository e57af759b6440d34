#include "platform/runtime/runtimeerror.h"
#include "platform/runtime/variant.h"

#include "tests/support/runtimeerrors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {

// The number of the run-time error the call raised, or nothing when it raised none.
using testsupport::RaisedErrorNumber;

// The text's UTF-16 units as raw bytes in host order, two bytes per unit, which is the form
// toBytes gives for text.
QByteArray Utf16Bytes(const char16_t* text)
{
    const QString s = QString::fromUtf16(text);
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

struct KindCase {
    Variant value;
    Variant::Kind kind;
    bool isNumber;
};

// Every integer type gives Long, even beyond 32 bits, and only Long and Double count as numbers; a
// bool is Boolean. Narrow, UTF-16 and QString literals all give Text, and a QByteArray gives
// Bytes.
TEST(Variant, takes_its_kind_from_what_it_was_made_of)
{
    const std::vector<KindCase> cases = {
        {Variant(), Variant::Kind::Empty, false},
        {Variant::Null(), Variant::Kind::Null, false},
        {Variant(true), Variant::Kind::Boolean, false},
        {Variant(7), Variant::Kind::Long, true},
        {Variant(qint64{1} << 40), Variant::Kind::Long, true},
        {Variant(7.0), Variant::Kind::Double, true},
        {Variant("text"), Variant::Kind::Text, false},
        {Variant(u"text"), Variant::Kind::Text, false},
        {Variant(QStringLiteral("text")), Variant::Kind::Text, false},
        {Variant(""), Variant::Kind::Text, false},
        {Variant(QByteArray("\x01\x02", 2)), Variant::Kind::Bytes, false},
    };
    // Rows are named by index, since messages are not built from the Variant itself.
    for (size_t i = 0; i < cases.size(); ++i) {
        const KindCase& c = cases[i];
        EXPECT_EQ(c.value.kind(), c.kind) << "case " << i;
        EXPECT_EQ(c.value.isNumber(), c.isNumber) << "case " << i;
        EXPECT_EQ(c.value.isEmpty(), c.kind == Variant::Kind::Empty) << "case " << i;
        EXPECT_EQ(c.value.isNull(), c.kind == Variant::Kind::Null) << "case " << i;
    }
}

struct TextCase {
    Variant value;
    const char16_t* text;
};

// Empty and Null both give the empty text, and booleans give True and False. Doubles give their
// shortest form, with 1e15 written as 1E+15. Bytes are read as UTF-16 units, so three bytes give
// one character and the odd byte is dropped.
TEST(Variant, gives_the_text_a_concatenation_would)
{
    const std::vector<TextCase> cases = {
        {Variant(), u""},
        {Variant::Null(), u""},
        {Variant(true), u"True"},
        {Variant(false), u"False"},
        {Variant(-5), u"-5"},
        {Variant(std::numeric_limits<qint64>::max()), u"9223372036854775807"},
        {Variant(2.0), u"2"},
        {Variant(0.1), u"0.1"},
        {Variant(1e15), u"1E+15"},
        {Variant(u"  O'Brien  "), u"  O'Brien  "},
        {Variant(Utf16Bytes(u"AB\u00e9")), u"AB\u00e9"},
        // A trailing odd byte makes no character.
        {Variant(QByteArray("A\0B", 3)), u"A"},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].value.toText().toStdString(), QString::fromUtf16(cases[i].text).toStdString()) << "case " << i;
}

struct DoubleCase {
    Variant value;
    double expected;
};

// Empty and False give 0, and True gives -1. Texts are trimmed, a D exponent is read like E (1D2 =
// 100), and &H marks hexadecimal (&HFF = 255).
TEST(Variant, converts_to_double_as_cdbl)
{
    const std::vector<DoubleCase> cases = {
        {Variant(), 0},
        {Variant(true), -1},
        {Variant(false), 0},
        {Variant(42), 42},
        {Variant(-2.75), -2.75},
        {Variant("12.5"), 12.5},
        {Variant(" 7 "), 7},
        {Variant("1D2"), 100},
        {Variant("&HFF"), 255},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Variant& value = cases[i].value;
        std::optional<double> converted;
        // converted is filled only when no error is raised. The ASSERT ends the case before an
        // empty converted would be read.
        const std::optional<int> error = RaisedErrorNumber([&] { converted = value.toDouble(); });
        ASSERT_FALSE(error) << "case " << i << " raised " << *error;
        EXPECT_DOUBLE_EQ(*converted, cases[i].expected) << "case " << i;
    }
}

struct LongCase {
    Variant value;
    qint64 expected;
};

// Halves round to even on both signs, texts included: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
// Whole numbers and whole-number texts are taken exactly, so qint64 max and -9007199254740993,
// which no double holds, survive. -9223372036854775808.0 is exactly qint64 min and fits;
// 9223372036854775808.0 overflows in the error cases.
TEST(Variant, converts_to_long_rounding_halves_to_even)
{
    const std::vector<LongCase> cases = {
        {Variant(), 0},
        {Variant(true), -1},
        {Variant(2.5), 2},
        {Variant(3.5), 4},
        {Variant(-2.5), -2},
        {Variant(-3.5), -4},
        {Variant(2.4999), 2},
        {Variant("2.5"), 2},
        {Variant(" 7 "), 7},
        {Variant("9223372036854775807"), std::numeric_limits<qint64>::max()},
        {Variant("-9007199254740993"), -9007199254740993},
        // A whole number is taken as it is, without passing through a double.
        {Variant(std::numeric_limits<qint64>::max()), std::numeric_limits<qint64>::max()},
        {Variant(std::numeric_limits<qint64>::min()), std::numeric_limits<qint64>::min()},
        {Variant(9.2e18), 9200000000000000000},
        {Variant(-9223372036854775808.0), std::numeric_limits<qint64>::min()},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Variant& value = cases[i].value;
        std::optional<qint64> converted;
        const std::optional<int> error = RaisedErrorNumber([&] { converted = value.toLong(); });
        ASSERT_FALSE(error) << "case " << i << " raised " << *error;
        EXPECT_EQ(*converted, cases[i].expected) << "case " << i;
    }
}

struct BoolCase {
    Variant value;
    bool expected;
};

// Words match without regard to case. Numbers, and texts that parse as numbers after trimming, are
// true when they are nonzero.
TEST(Variant, converts_to_boolean_from_words_and_numbers)
{
    const std::vector<BoolCase> cases = {
        {Variant(), false},
        {Variant(true), true},
        {Variant(false), false},
        {Variant("True"), true},
        {Variant("TRUE"), true},
        {Variant("false"), false},
        {Variant("1"), true},
        {Variant("-1"), true},
        {Variant(" 0.0 "), false},
        {Variant(0), false},
        {Variant(2), true},
        {Variant(0.0), false},
        {Variant(0.5), true},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Variant& value = cases[i].value;
        std::optional<bool> converted;
        const std::optional<int> error = RaisedErrorNumber([&] { converted = value.toBool(); });
        ASSERT_FALSE(error) << "case " << i << " raised " << *error;
        EXPECT_EQ(*converted, cases[i].expected) << "case " << i;
    }
}

// This selects which member a failure row calls. TextRef is included because it raises for every
// kind but Text.
enum class Conversion { ToDouble, ToLong, ToBool, TextRef };

struct ErrorCase {
    Variant value;
    Conversion conversion;
    int error;
};

// Null raises 94 on every numeric or boolean conversion. A text that does not parse, the empty
// text included, raises 13, and so do Bytes turned into a number. From toLong, values beyond
// qint64, infinity and NaN raise 6. textRef raises 13 for Empty, Null and numbers alike.
TEST(Variant, raises_the_runtime_error_for_a_value_that_does_not_convert)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const std::vector<ErrorCase> cases = {
        {Variant::Null(), Conversion::ToDouble, vbErr::InvalidUseOfNull},
        {Variant::Null(), Conversion::ToLong, vbErr::InvalidUseOfNull},
        {Variant::Null(), Conversion::ToBool, vbErr::InvalidUseOfNull},
        {Variant("abc"), Conversion::ToDouble, vbErr::TypeMismatch},
        {Variant(""), Conversion::ToDouble, vbErr::TypeMismatch},
        {Variant("12abc"), Conversion::ToLong, vbErr::TypeMismatch},
        {Variant("yes"), Conversion::ToBool, vbErr::TypeMismatch},
        {Variant(""), Conversion::ToBool, vbErr::TypeMismatch},
        {Variant(QByteArray("1", 1)), Conversion::ToDouble, vbErr::TypeMismatch},
        {Variant(9223372036854775808.0), Conversion::ToLong, vbErr::Overflow},
        {Variant(-9.3e18), Conversion::ToLong, vbErr::Overflow},
        {Variant("1e30"), Conversion::ToLong, vbErr::Overflow},
        {Variant(infinity), Conversion::ToLong, vbErr::Overflow},
        {Variant(nan), Conversion::ToLong, vbErr::Overflow},
        {Variant(), Conversion::TextRef, vbErr::TypeMismatch},
        {Variant::Null(), Conversion::TextRef, vbErr::TypeMismatch},
        {Variant(5), Conversion::TextRef, vbErr::TypeMismatch},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Variant& value = cases[i].value;
        // Only the raised number matters, so results are cast to void. An optional left without a
        // value compares unequal to the expected number, so a call that raises nothing fails the
        // row.
        const std::optional<int> error = RaisedErrorNumber([&] {
            switch (cases[i].conversion) {
            case Conversion::ToDouble: (void)value.toDouble(); break;
            case Conversion::ToLong: (void)value.toLong(); break;
            case Conversion::ToBool: (void)value.toBool(); break;
            case Conversion::TextRef: (void)value.textRef(); break;
            }
        });
        EXPECT_EQ(error, cases[i].error) << "case " << i;
    }
}

// textRef returns a reference to the held text rather than a copy, so two calls give the same
// address.
TEST(Variant, gives_text_by_reference_only_when_it_holds_text)
{
    const Variant value(u"reader");
    EXPECT_EQ(value.textRef().toStdString(), "reader");
    EXPECT_EQ(&value.textRef(), &value.textRef());
}

// Bytes come back as held. Any other kind first becomes its text, so 12 becomes "12" and then that
// text's UTF-16 bytes. Empty and Null give no bytes.
TEST(Variant, gives_bytes_as_held_or_as_the_utf16_of_its_text)
{
    const QByteArray raw("\x00\xff\x10", 3);
    EXPECT_EQ(Variant(raw).toBytes().toHex(), raw.toHex());
    EXPECT_EQ(Variant(u"AB").toBytes().toHex(), Utf16Bytes(u"AB").toHex());
    EXPECT_EQ(Variant(12).toBytes().toHex(), Utf16Bytes(u"12").toHex());
    EXPECT_TRUE(Variant().toBytes().isEmpty());
    EXPECT_TRUE(Variant::Null().toBytes().isEmpty());
    // Bytes to text and back is the identity for an even number of bytes.
    const QByteArray even("\x41\x00\x3a\x30", 4);
    EXPECT_EQ(Variant(Variant(even).toText()).toBytes().toHex(), even.toHex());
}

struct EqualityCase {
    Variant a;
    Variant b;
    bool equal;
};

// Each pair is compared both ways, so equality must hold in both directions. Text compares with
// case. Empty, Null, the empty text and 0 all differ from one another. True is not -1 and False is
// not 0, even though they convert to those numbers. Bytes never equal Text.
TEST(Variant, compares_equal_by_kind_and_value_with_whole_and_double_numbers_alike)
{
    const std::vector<EqualityCase> cases = {
        {Variant(1), Variant(1.0), true},
        {Variant(qint64{2}), Variant(2.5), false},
        {Variant(1), Variant("1"), false},
        {Variant("a"), Variant(u"a"), true},
        {Variant("a"), Variant("A"), false},
        {Variant::Null(), Variant::Null(), true},
        {Variant(), Variant(), true},
        {Variant(), Variant::Null(), false},
        {Variant(), Variant(""), false},
        {Variant(), Variant(0), false},
        {Variant::Null(), Variant(""), false},
        {Variant(true), Variant(true), true},
        {Variant(true), Variant(-1), false},
        {Variant(false), Variant(0), false},
        {Variant(QByteArray("ab")), Variant(QByteArray("ab")), true},
        {Variant(QByteArray("ab")), Variant("ab"), false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(cases[i].a == cases[i].b, cases[i].equal) << "case " << i;
        EXPECT_EQ(cases[i].b == cases[i].a, cases[i].equal) << "case " << i << " reversed";
    }
}

struct StandardTextCase {
    int number;
    const char* text;
};

// Each named constant must equal the runtime's fixed number. Rows with nullptr are raised with a
// caller's own text, so their standard text is not checked.
TEST(RuntimeError, named_numbers_are_the_runtimes_own)
{
    struct Case {
        int named;
        int number;
        const char* text;
    } const cases[] = {
        {vbErr::InvalidProcedureCall, 5, "Invalid procedure call or argument"},
        {vbErr::Overflow, 6, "Overflow"},
        {vbErr::SubscriptOutOfRange, 9, "Subscript out of range"},
        {vbErr::TypeMismatch, 13, "Type mismatch"},
        {vbErr::InternalError, 51, "Internal error"},
        {vbErr::FileNotFound, 53, "File not found"},
        {vbErr::DeviceIoError, 57, "Device I/O error"},
        {vbErr::PathFileAccessError, 75, "Path/File access error"},
        {vbErr::ObjectVariableNotSet, 91, "Object variable or With block variable not set"},
        {vbErr::InvalidUseOfNull, 94, "Invalid use of Null"},
        {vbErr::ObjectUnloaded, 364, "Object was unloaded"},
        {vbErr::InvalidPropertyValue, 380, "Invalid property value"},
        {vbErr::InvalidPropertyArrayIndex, 381, nullptr},  // raised with the control's own text
        {vbErr::NoSuchPropertyOrMethod, 438, "Object doesn't support this property or method"},
        {vbErr::AutomationError, 440, "Automation error"},
        {vbErr::PrinterError, 482, nullptr},  // raised with the printer's own text
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.named, c.number);
        if (c.text) {
            EXPECT_EQ(RuntimeError::standardText(c.named).toStdString(), c.text) << "error " << c.number;
        }
    }
}

// A number without a named constant still gets its runtime text, as 11 and 91 do, and an unknown
// number such as 20001 gets the application-defined text. A description given to the constructor
// replaces the standard one. what() joins the number and description as "Run-time error N: text".
TEST(RuntimeError, describes_an_error_by_the_runtime_text_unless_told_otherwise)
{
    const std::vector<StandardTextCase> cases = {
        {vbErr::InvalidProcedureCall, "Invalid procedure call or argument"},
        {vbErr::Overflow, "Overflow"},
        {vbErr::SubscriptOutOfRange, "Subscript out of range"},
        {vbErr::TypeMismatch, "Type mismatch"},
        {vbErr::InvalidUseOfNull, "Invalid use of Null"},
        {vbErr::ObjectUnloaded, "Object was unloaded"},
        {vbErr::AutomationError, "Automation error"},
        {11, "Division by zero"},
        {91, "Object variable or With block variable not set"},
        {20001, "Application-defined or object-defined error"},
    };
    for (const StandardTextCase& c : cases) {
        EXPECT_EQ(RuntimeError::standardText(c.number).toStdString(), c.text) << "error " << c.number;
        const RuntimeError error(c.number);
        EXPECT_EQ(error.number(), c.number);
        EXPECT_EQ(error.description().toStdString(), c.text) << "error " << c.number;
    }

    const RuntimeError custom(vbErr::TypeMismatch, QStringLiteral("reader number is no number"),
                              QStringLiteral("frmConsign"));
    EXPECT_EQ(custom.description().toStdString(), "reader number is no number");
    EXPECT_EQ(custom.source().toStdString(), "frmConsign");
    EXPECT_STREQ(custom.what(), "Run-time error 13: reader number is no number");
    EXPECT_STREQ(RuntimeError(vbErr::InvalidUseOfNull).what(), "Run-time error 94: Invalid use of Null");
}

// Err is shared by the whole process, so it is cleared first. Raise with only a source takes the
// standard description, and Set copies number, description and source from the caught error. Clear
// resets the number to 0 and both texts to empty.
TEST(ErrObject, holds_a_caught_error_until_cleared)
{
    Err.Clear();
    try {
        Err.Raise(vbErr::SubscriptOutOfRange, QStringLiteral("basCommon"));
    } catch (const RuntimeError& error) {
        Err.Set(error);
    }
    EXPECT_EQ(Err.Number, vbErr::SubscriptOutOfRange);
    EXPECT_EQ(Err.Description.toStdString(), "Subscript out of range");
    EXPECT_EQ(Err.Source.toStdString(), "basCommon");

    Err.Clear();
    EXPECT_EQ(Err.Number, 0);
    EXPECT_TRUE(Err.Description.isEmpty());
    EXPECT_TRUE(Err.Source.isEmpty());
}

// With three arguments the second is the source and the third is the description. Raise must
// throw, so reaching FAIL means it returned.
TEST(ErrObject, raises_with_the_given_description_and_source)
{
    try {
        Err.Raise(20001, QStringLiteral("frmConsign"), QStringLiteral("no such reader"));
        FAIL() << "Raise returned";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.number(), 20001);
        EXPECT_EQ(error.source().toStdString(), "frmConsign");
        EXPECT_EQ(error.description().toStdString(), "no such reader");
    }
}

}  // namespace
