/*
 * Checks ParseProcedureBlock and IsProcedureBlock against tables of input texts. An accepted block
 * must yield the procedure name and each argument with its kind. A refused block must throw
 * DbError with PlsqlCompilationError or QuotedStringNotTerminated, and its message must place the
 * offending symbol by line and column. Each case runs in its own try, so one wrong answer is
 * reported with its block and the loop goes on to the remaining cases.
 */
#include "platform/db/procedures/blockparser.h"

#include "platform/db/dberror.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using db::CallArgument;
using db::ParsedCall;
using db::ParseProcedureBlock;

// Builds the expected argument for a literal: isBind false, the value, and an empty bind name, in
// the order CallArgument declares its fields.
CallArgument Literal(Variant value)
{
    return CallArgument{false, std::move(value), {}};
}

// A bind argument carries no literal value, only the name as written after the colon.
CallArgument Bind(const char* name)
{
    return CallArgument{true, {}, QString::fromUtf8(name)};
}

struct AcceptedCase {
    const char16_t* block;
    const char16_t* name;
    std::vector<CallArgument> arguments;
};

TEST(ParseProcedureBlock, reads_one_call_with_literal_and_bind_arguments)
{
    // Keywords match in any case, and whitespace including tabs and CR LF is skipped. A doubled
    // apostrophe is one apostrophe. A number with a fraction or exponent, or one too large for
    // qint64 (the 20-digit one), becomes a double, while 12345678901 stays a whole qint64.
    const std::vector<AcceptedCase> cases = {
        {u"Begin P('a',1); end;", u"P", {Literal("a"), Literal(1)}},
        {u"BEGIN LT_COMMON.GetReaderData(:reader_no, :RS); END;", u"LT_COMMON.GetReaderData",
         {Bind("reader_no"), Bind("RS")}},
        {u"  begin\n  lt_loan.Submit ( 'x' , NULL , null,\t-1.5 , 2e3 , +7, .5, -0 )\r\n ;\n End ; \n",
         u"lt_loan.Submit",
         {Literal("x"), Literal(Variant::Null()), Literal(Variant::Null()), Literal(-1.5), Literal(2000.0),
          Literal(7), Literal(0.5), Literal(0)}},
        // The server holds the empty text as NULL.
        {u"Begin P('O''Brien', '', ''''); eNd;", u"P", {Literal("O'Brien"), Literal(Variant::Null()), Literal("'")}},
        {u"Begin P('x); end;'); end;", u"P", {Literal("x); end;")}},
        {u"Begin P('a b  c'); end;", u"P", {Literal("a b  c")}},
        {u"begin p; end;", u"p", {}},
        {u"BEGIN a.b.c(1e-2, 1.5E+3, 10);END;", u"a.b.c", {Literal(0.01), Literal(1500.0), Literal(10)}},
        {u"Begin P$X#1(12345678901, 99999999999999999999); end;", u"P$X#1",
         {Literal(qint64{12345678901}), Literal(1e20)}},
    };
    for (const AcceptedCase& c : cases) {
        const QString block = QString::fromUtf16(c.block);
        ParsedCall call;
        // A refusal is reported as a failure carrying its message, and continue skips the
        // comparisons that would otherwise read an empty call.
        try {
            call = ParseProcedureBlock(block);
        } catch (const db::DbError& error) {
            ADD_FAILURE() << block.toStdString() << "\nrefused: " << error.text().toStdString();
            continue;
        }
        EXPECT_EQ(call.name.toStdString(), QString::fromUtf16(c.name).toStdString()) << block.toStdString();
        // ASSERT ends the whole test on a count mismatch, since the loop below indexes both
        // vectors by the expected count.
        ASSERT_EQ(call.arguments.size(), c.arguments.size()) << block.toStdString();
        for (size_t i = 0; i < c.arguments.size(); ++i) {
            const CallArgument& actual = call.arguments[i];
            const CallArgument& expected = c.arguments[i];
            EXPECT_EQ(actual.isBind, expected.isBind) << block.toStdString() << "\nargument " << i;
            EXPECT_EQ(actual.bindName.toStdString(), expected.bindName.toStdString()) << block.toStdString() << "\nargument " << i;
            // Whole numbers and doubles compare equal as values, so the kind is checked too.
            EXPECT_EQ(actual.literal.kind(), expected.literal.kind()) << block.toStdString() << "\nargument " << i;
            EXPECT_EQ(actual.literal, expected.literal) << block.toStdString() << "\nargument " << i;
        }
    }
}

struct RefusedCase {
    const char16_t* block;
    int column;
    const char16_t* symbol;
};

TEST(ParseProcedureBlock, refuses_anything_but_one_plain_call_naming_the_column)
{
    // Each refusal names the 1-based column where the bad symbol starts and the symbol as
    // reported: words upper-cased, or end-of-file when the text stops early. In Begin P(1); Q(2);
    // end; the Q is the 13th character.
    const std::vector<RefusedCase> cases = {
        {u"Begin P(1); Q(2); end;", 13, u"Q"},
        {u"Begin P((SELECT 1 FROM dual)); end;", 9, u"("},
        {u"Begin P(1+2); end;", 10, u"+"},
        {u"Begin P(x); end;", 9, u"X"},
        {u"Begin P(); end;", 9, u")"},
        {u"Begin P(1,); end;", 11, u")"},
        {u"Begin P(1 2); end;", 11, u"2"},
        {u"Begin P(-); end;", 9, u"-"},
        {u"Begin P(1e); end;", 11, u")"},
        {u"Begin P(12abc); end;", 11, u"ABC"},
        {u"Begin P(:); end;", 10, u")"},
        {u"Begin 'x'; end;", 7, u"'"},
        {u"Begin a.b.c.d(1); end;", 12, u"."},
        {u"Begin P(1) end;", 12, u"END"},
        {u"Begin P(1);", 12, u"end-of-file"},
        {u"begin p(1); end", 16, u"end-of-file"},
        {u"Begin P(1); endx;", 13, u"ENDX"},
        {u"Begin P(1); end; x", 18, u"X"},
        {u"Begin P(1); end; end;", 18, u"END"},
        {u"BeginP(1); end;", 1, u"BEGINP"},
        {u"DECLARE x NUMBER; BEGIN P(x); END;", 1, u"DECLARE"},
        {u"", 1, u"end-of-file"},
    };
    for (const RefusedCase& c : cases) {
        const QString block = QString::fromUtf16(c.block);
        try {
            const ParsedCall call = ParseProcedureBlock(block);
            // Reaching this line means the parser accepted a block that every case here expects to
            // be refused.
            ADD_FAILURE() << block.toStdString() << "\naccepted as a call of " << call.name.toStdString();
        } catch (const db::DbError& error) {
            EXPECT_EQ(error.oraNumber(), db::ora::PlsqlCompilationError) << block.toStdString();
            const QString message = error.message();
            // The expected column is formatted into the text column N:, so column 1 looks for
            // column 1: in the message.
            EXPECT_TRUE(message.contains(QStringLiteral("column %1:").arg(c.column))) << block.toStdString() << "\n"
                                                                                      << message.toStdString();
            EXPECT_TRUE(message.contains(QStringLiteral("\"%1\"").arg(QString::fromUtf16(c.symbol))))
                << block.toStdString() << "\n" << message.toStdString();
        }
    }
}

TEST(ParseProcedureBlock, places_a_refused_symbol_by_its_line_and_column)
{
    try {
        ParseProcedureBlock(QStringLiteral("Begin\n  P(1);\n    Q(2);\nend;"));
        ADD_FAILURE() << "two calls accepted";
    } catch (const db::DbError& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("line 3, column 5:"))) << error.message().toStdString();
    }
}

TEST(ParseProcedureBlock, refuses_an_unterminated_literal)
{
    // All three texts reach end of input inside a literal; in the second, the doubled apostrophe
    // of it''s is one character, so the quote that follows it never closes the literal.
    for (const QString& block : {QStringLiteral("Begin P('abc); end;"), QStringLiteral("Begin P(1, 'it''s); end;"),
                                 QStringLiteral("Begin P('")}) {
        try {
            ParseProcedureBlock(block);
            ADD_FAILURE() << block.toStdString() << "\naccepted";
        } catch (const db::DbError& error) {
            EXPECT_EQ(error.oraNumber(), db::ora::QuotedStringNotTerminated) << block.toStdString();
        }
    }
}

TEST(IsProcedureBlock, tells_a_block_by_its_first_word)
{
    // Only a first word of exactly begin counts, in any case and after any leading whitespace; a
    // longer identifier such as Beginning or Begin_x does not, nor does the empty text.
    const std::vector<std::pair<const char16_t*, bool>> cases = {
        {u"Begin P(1); end;", true},
        {u"  \n\tBEGIN\nP; END;", true},
        {u"begin", true},
        {u"Beginning", false},
        {u"Begin_x", false},
        {u"Begi", false},
        {u"SELECT 'Begin' FROM dual", false},
        {u"", false},
    };
    for (const auto& [text, block] : cases)
        EXPECT_EQ(db::IsProcedureBlock(QString::fromUtf16(text)), block) << QString::fromUtf16(text).toStdString();
}

}  // namespace
