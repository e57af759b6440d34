/*
 * Tests db::SqlTokens, which cuts a SQL string into kinded tokens that each carry a start and a
 * length, and tests db::IsReservedWord. Each test builds SqlTokens from a QString and reads the
 * significant tokens by index through count, at, text, isWord, isOperator and isKind. It can also
 * walk every token, blanks and comments included, through all, where significant maps a
 * significant index to its position in all. Other tests pin open-literal detection, parenthesis
 * depth and matching, and case-insensitive word matching, which is checked against Qt's own
 * comparison.
 */
#include "platform/db/sqltext.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using db::SqlToken;
using db::SqlTokens;
using Kind = SqlToken::Kind;

// One expected significant token: its kind and its exact text, with any quotes or comment marks it
// keeps.
struct ExpectedToken {
    Kind kind;
    const char16_t* text;
};

// The input SQL and its significant tokens in order; blanks and comments are never listed, so an
// input of only whitespace expects an empty list.
struct TokenCase {
    const char16_t* sql;
    std::vector<ExpectedToken> significant;
};

// Renders every significant token as "[kind text]", with the kind as its integer value, so that a
// failure message shows the whole token list.
QString Describe(const SqlTokens& tokens)
{
    QString out;
    for (size_t i = 0; i < tokens.count(); ++i)
        out += QStringLiteral("[%1 %2] ").arg(static_cast<int>(tokens.at(i).kind)).arg(tokens.text(i));
    return out;
}

TEST(SqlTokens, cuts_a_statement_into_significant_tokens)
{
    // Each case checks one rule: doubled quotes, numbers with and without an exponent, word
    // characters, binds against casts, multi-character operators and comments.
    const std::vector<TokenCase> cases = {
        {u"SELECT a, b FROM t;",
         {{Kind::Word, u"SELECT"}, {Kind::Word, u"a"}, {Kind::Comma, u","}, {Kind::Word, u"b"},
          {Kind::Word, u"FROM"}, {Kind::Word, u"t"}, {Kind::Semicolon, u";"}}},
        // Doubled quotes stay inside the literal or name they belong to.
        {u"'O''Brien' \"Mixed \"\"Name\"\"\" ''",
         {{Kind::String, u"'O''Brien'"}, {Kind::QuotedName, u"\"Mixed \"\"Name\"\"\""}, {Kind::String, u"''"}}},
        // Nothing inside a literal is SQL.
        {u"'a -- b /* c */ :d'", {{Kind::String, u"'a -- b /* c */ :d'"}}},
        {u"1 1.5 .5 1. 1e3 2.5E-3 7e+1",
         {{Kind::Number, u"1"}, {Kind::Number, u"1.5"}, {Kind::Number, u".5"}, {Kind::Number, u"1."},
          {Kind::Number, u"1e3"}, {Kind::Number, u"2.5E-3"}, {Kind::Number, u"7e+1"}}},
        // An exponent marker without digits is no part of the number.
        {u"1e x", {{Kind::Number, u"1"}, {Kind::Word, u"e"}, {Kind::Word, u"x"}}},
        {u"3-1", {{Kind::Number, u"3"}, {Kind::Operator, u"-"}, {Kind::Number, u"1"}}},
        {u"t.col_1$#", {{Kind::Word, u"t"}, {Kind::Dot, u"."}, {Kind::Word, u"col_1$#"}}},
        {u"\u540d\u524d = _x", {{Kind::Word, u"\u540d\u524d"}, {Kind::Operator, u"="}, {Kind::Word, u"_x"}}},
        {u"a = :reader_id AND b = :B2",
         {{Kind::Word, u"a"}, {Kind::Operator, u"="}, {Kind::Bind, u":reader_id"}, {Kind::Word, u"AND"},
          {Kind::Word, u"b"}, {Kind::Operator, u"="}, {Kind::Bind, u":B2"}}},
        // A cast is no bind, and a colon before a digit starts none.
        {u"a::text", {{Kind::Word, u"a"}, {Kind::Operator, u"::"}, {Kind::Word, u"text"}}},
        {u"a <= b >= c <> d != e || f => g ^= h",
         {{Kind::Word, u"a"}, {Kind::Operator, u"<="}, {Kind::Word, u"b"}, {Kind::Operator, u">="},
          {Kind::Word, u"c"}, {Kind::Operator, u"<>"}, {Kind::Word, u"d"}, {Kind::Operator, u"!="},
          {Kind::Word, u"e"}, {Kind::Operator, u"||"}, {Kind::Word, u"f"}, {Kind::Operator, u"=>"},
          {Kind::Word, u"g"}, {Kind::Operator, u"^="}, {Kind::Word, u"h"}}},
        {u"a<b*c/d", {{Kind::Word, u"a"}, {Kind::Operator, u"<"}, {Kind::Word, u"b"}, {Kind::Operator, u"*"},
                      {Kind::Word, u"c"}, {Kind::Operator, u"/"}, {Kind::Word, u"d"}}},
        {u"count(*) @", {{Kind::Word, u"count"}, {Kind::OpenParen, u"("}, {Kind::Operator, u"*"},
                         {Kind::CloseParen, u")"}, {Kind::Other, u"@"}}},
        // Comments are no significant tokens, wherever they stand.
        {u"a -- rest of line\n/* block\n :x */b/*unclosed", {{Kind::Word, u"a"}, {Kind::Word, u"b"}}},
        {u"  \t\r\n ", {}},
    };
    for (const TokenCase& c : cases) {
        const SqlTokens tokens(QString::fromUtf16(c.sql));
        const std::string context = "SQL: " + tokens.sql().toStdString() + "\ntokens: " + Describe(tokens).toStdString();
        // Asserting the count first stops this case before the loop below could index
        // c.significant past its end.
        ASSERT_EQ(tokens.count(), c.significant.size()) << context;
        for (size_t i = 0; i < tokens.count(); ++i) {
            EXPECT_EQ(tokens.at(i).kind, c.significant[i].kind) << context << "\ntoken " << i;
            // Both texts go through std::string so that gtest prints them readably on a mismatch.
            EXPECT_EQ(tokens.text(i).toString().toStdString(), QString::fromUtf16(c.significant[i].text).toStdString()) << context << "\ntoken " << i;
        }
        // No case leaves a literal open; the unclosed block comment in one case shows that an open
        // comment does not count as one.
        EXPECT_FALSE(tokens.hasUnterminatedLiteral()) << context;
    }
}

TEST(SqlTokens, covers_every_character_with_blanks_and_comments_kept_apart)
{
    // Blank runs of two characters, a line comment followed by a newline, and a block comment with
    // no blank on either side put every kind of token boundary into one statement.
    const QString sql = QStringLiteral("SELECT  a -- note\n , 'x'/* c */FROM t\t");
    const SqlTokens tokens(sql);
    qsizetype position = 0;
    std::vector<Kind> insignificant;
    for (const SqlToken& token : tokens.all()) {
        // Each token begins where the one before ended and is never empty, so the tokens cover the
        // text with no gap and no overlap.
        EXPECT_EQ(token.start, position);
        EXPECT_GT(token.length, 0);
        position = token.end();
        if (token.kind == Kind::Blank || token.kind == Kind::Comment)
            insignificant.push_back(token.kind);
    }
    EXPECT_EQ(position, sql.size());
    // Traced: the blanks after SELECT and after a, then the line comment, the blank before and
    // after the comma, the block comment between 'x' and FROM, then the blanks after FROM and
    // after t.
    EXPECT_EQ(insignificant, (std::vector<Kind>{Kind::Blank, Kind::Blank, Kind::Comment, Kind::Blank, Kind::Blank,
                                                 Kind::Comment, Kind::Blank, Kind::Blank}));
    // significant() holds one position per significant token, and none of those positions points
    // at a blank or a comment.
    ASSERT_EQ(tokens.significant().size(), tokens.count());
    for (size_t i = 0; i < tokens.count(); ++i) {
        const Kind kind = tokens.all()[tokens.significant()[i]].kind;
        EXPECT_NE(kind, Kind::Blank);
        EXPECT_NE(kind, Kind::Comment);
    }
}

TEST(SqlTokens, reports_a_literal_or_quoted_name_left_open)
{
    // A quote counts only where it opens a literal or a name: quotes inside comments, or inside
    // the other kind of quote, leave nothing open.
    const std::vector<std::pair<const char16_t*, bool>> cases = {
        {u"SELECT 'abc FROM t", true},
        {u"SELECT 'it''s' FROM t", false},
        {u"SELECT 'abc''", true},
        {u"SELECT \"abc FROM t", true},
        {u"SELECT \"a\"\"b\" FROM t", false},
        {u"SELECT '\"' FROM t", false},
        {u"SELECT 1 -- it's", false},
        {u"SELECT 1 /* it's */", false},
        {u"'", true},
    };
    for (const auto& [sql, unterminated] : cases) {
        const SqlTokens tokens(QString::fromUtf16(sql));
        EXPECT_EQ(tokens.hasUnterminatedLiteral(), unterminated) << tokens.sql().toStdString();
    }
    // The open literal runs to the end of the text.
    const SqlTokens open(QStringLiteral("SELECT 'abc, d FROM t"));
    // Only SELECT and the literal remain, because the open literal swallows the comma and
    // everything after it.
    ASSERT_EQ(open.count(), 2u);
    EXPECT_EQ(open.at(1).kind, Kind::String);
    EXPECT_EQ(open.text(1).toString().toStdString(), "'abc, d FROM t");
}

TEST(SqlTokens, records_the_parenthesis_depth_and_matching_parentheses)
{
    const SqlTokens tokens(QStringLiteral("SELECT ( a + ( b ) ) , f ( ) FROM t"));
    ASSERT_EQ(tokens.count(), 14u);
    // Traced: the opening paren at index 1 carries the outer depth 0, a and + are at 1, the inner
    // paren's b is at 2, and each closing paren returns to the depth outside it.
    EXPECT_EQ(tokens.depth(), (std::vector<int>{0, 0, 1, 1, 1, 2, 1, 0, 0, 0, 0, 0, 0, 0}));
    // Takes the significant index of an opening paren and gives that of its closing one; 4 pairs
    // with 6 inside the pair 1 and 7.
    EXPECT_EQ(tokens.matchingParen(1), 7u);
    EXPECT_EQ(tokens.matchingParen(4), 6u);
    EXPECT_EQ(tokens.matchingParen(10), 11u);

    // An unmatched closing parenthesis never takes the depth below zero,
    // and an unmatched opening one has no match.
    const SqlTokens unbalanced(QStringLiteral(") a ( b"));
    EXPECT_EQ(unbalanced.depth(), (std::vector<int>{0, 0, 0, 1}));
    // An unmatched opening paren answers count(), one past the last index.
    EXPECT_EQ(unbalanced.matchingParen(2), unbalanced.count());
}

TEST(SqlTokens, matches_words_without_regard_to_case_and_operators_exactly)
{
    const SqlTokens tokens(QStringLiteral("select 'FROM' \"FROM\" <= :from"));
    EXPECT_TRUE(tokens.isWord(0, QLatin1String("SELECT")));
    EXPECT_FALSE(tokens.isWord(0, QLatin1String("SELEC")));
    // A string and a quoted name with the same letters are not words, and neither is the bind at
    // index 4.
    EXPECT_FALSE(tokens.isWord(1, QLatin1String("FROM")));
    EXPECT_FALSE(tokens.isWord(2, QLatin1String("FROM")));
    EXPECT_TRUE(tokens.isOperator(3, QLatin1String("<=")));
    // Operators compare whole: "<=" does not match "<".
    EXPECT_FALSE(tokens.isOperator(3, QLatin1String("<")));
    EXPECT_FALSE(tokens.isWord(4, QLatin1String("FROM")));
    EXPECT_TRUE(tokens.isKind(4, Kind::Bind));
    // Past the end nothing matches.
    EXPECT_FALSE(tokens.isWord(5, QLatin1String("SELECT")));
    EXPECT_FALSE(tokens.isOperator(5, QLatin1String("<=")));
    EXPECT_FALSE(tokens.isKind(5, Kind::Word));
}

TEST(SqlTokens, knows_the_words_that_are_never_an_alias)
{
    for (const char16_t* word : {u"SELECT", u"from", u"Where", u"union", u"MINUS", u"for", u"nowait", u"end", u"null"})
        EXPECT_TRUE(db::IsReservedWord(QString::fromUtf16(word))) << QString::fromUtf16(word).toStdString();
    // Common column and table names, and the empty string, are not reserved.
    for (const char16_t* word : {u"reader_id", u"rownum", u"dual", u"cnt", u"name", u"date", u""})
        EXPECT_FALSE(db::IsReservedWord(QString::fromUtf16(word))) << QString::fromUtf16(word).toStdString();
}

// Words of ASCII letters are compared by hand; a letter outside ASCII whose
// case folds or upper-cases onto an ASCII one still counts as that letter,
// exactly as Qt's comparison has it.
TEST(SqlTokens, words_outside_ascii_match_as_the_unicode_case_rules_say)
{
    struct Case {
        const char16_t* token;
        const char* word;
    };
    // Every token is a single Word, and the expected answer is whatever Qt's case-insensitive
    // compare gives, including for non-ASCII letters and a Latin-1 word.
    const Case cases[] = {
        {u"SeLeCt", "SELECT"}, {u"select", "select"}, {u"selecx", "SELECT"}, {u"\u017Felect", "SELECT"},  // long s
        {u"\u212Aey", "KEY"},                                                                                 // Kelvin sign
        {u"s\u00E9lect", "SELECT"}, {u"\u00C9T\u00C9", "\xC9T\xC9"}, {u"_a1$#", "_A1$#"}, {u"_a1$#", "_A1$X"},
    };
    for (const Case& c : cases) {
        const QString token = QString::fromUtf16(c.token);
        const QLatin1String word(c.word);
        const SqlTokens tokens(token);
        ASSERT_EQ(tokens.count(), 1u) << token.toStdString();
        EXPECT_EQ(tokens.isWord(0, word), QStringView(token).compare(word, Qt::CaseInsensitive) == 0) << token.toStdString();
    }
    // Upper-cased the Unicode way: a dotless i is an I, a long s an S.
    for (const char16_t* word : {u"\u0131n", u"\u017Fet", u"Intersect", u"iNTERSECT"})
        EXPECT_TRUE(db::IsReservedWord(QString::fromUtf16(word))) << QString::fromUtf16(word).toStdString();
    // A trailing extra letter, a missing letter or a non-ASCII vowel keeps a word from being
    // reserved.
    for (const char16_t* word : {u"intersects", u"fr\u00F6m", u"\u0131ntersectx", u"a", u"selec"})
        EXPECT_FALSE(db::IsReservedWord(QString::fromUtf16(word))) << QString::fromUtf16(word).toStdString();
}

}  // namespace
