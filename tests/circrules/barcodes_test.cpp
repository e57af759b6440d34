#include "circrules/barcodes.h"

#include <gtest/gtest.h>

namespace {

class Barcodes : public ::testing::Test {
protected:
    void SetUp() override
    {
        gBarcodeRules = {
            {13, QStringLiteral("978"), 9, 1, QString()},   // no type: "*"
            {10, QString(), 4, 1, QStringLiteral("*")},
            {12, QStringLiteral("XY"), 6, 0, QStringLiteral("EAN")},
            {8, QStringLiteral("AB"), -1, 0, QString()},   // a rule that cannot be applied
        };
    }
    void TearDown() override { gBarcodeRules.clear(); }
};

TEST_F(Barcodes, the_first_rule_of_the_code_s_length_and_type_cuts_out_the_number)
{
    struct Case {
        const char* code;
        const char* type;
        const char* result;
    } const cases[] = {
        {"9787020002207", "", "70200022"},  // characters 4 to 11: prefix skipped, check dropped
        {"1234567890", "", "123456789"},    // no prefix: the count is not applied, the check goes
        {"123456789", "", "123456789"},     // no rule of that length
        {"XY1234567890", "EAN", "123456"},
        {"XY1234567890", "", "XY1234567890"}, // a typed rule serves only its type
        {"9787020002207", "EAN", "9787020002207"}, // and "*" only calls without a type
        {"1234567890", "*", "123456789"},   // "*" passed is the same as no type
        {"AB123456", "", "AB123456"},       // a negative count leaves the code as it is
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeBarcode(QString::fromUtf8(c.code), QString::fromUtf8(c.type)).toStdString(), c.result) << c.code;
    EXPECT_TRUE(gBarcodeRules[0].strType.isEmpty()) << "the rules are not changed by a look-up";
}

TEST_F(Barcodes, without_rules_every_code_passes_unchanged_and_the_switch_stays_off)
{
    gBarcodeRules.clear();
    EXPECT_EQ(NormalizeBarcode(QStringLiteral("9787020002207"), QString()), QStringLiteral("9787020002207"));
    EXPECT_EQ(gintItemBarNormalize, 0);
}

}  // namespace
