/*
 * Tests the XML name-character predicates and the XML character filter in text against two
 * reference readers: expat, through ExpatNameVerdicts and ReadWithExpat, and libxml2's xmllint,
 * through XmllintRefusals. The first test checks a hand-picked table both against fixed expected
 * verdicts and against the readers. The second sweeps the basic plane and a few supplementary
 * points, and accepts a predicate verdict only where expat agrees. It then requires xmllint to
 * read every accepted name and to refuse every name that only expat accepts. The last test checks
 * which UTF-16 units XmlCharacters swaps for U+FFFD.
 */
#include "platform/text/xmltext.h"

#include "tests/support/xmlreaders.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

using testsupport::ExpatNameVerdicts;
using testsupport::ReadWithExpat;
using testsupport::XmllintRefusals;

// Formats a code point as "U+" plus at least four uppercase hex digits, zero-padded: 0xB7 gives
// "U+00B7" and 0x10000 gives "U+10000".
QString Hex(char32_t c)
{
    return QStringLiteral("U+") + QStringLiteral("%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper();
}

QString Chars(char32_t c)
{
    // A code point above U+FFFF comes back as two UTF-16 units, a surrogate pair; for example,
    // 0x20000 gives two units.
    return QString::fromUcs4(&c, 1);
}

// Writes the UTF-8 encoding of text to path, and returns false only when the file cannot be opened
// for writing.
bool WriteUtf8(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return true;
}

// One table row; start and name are the expected results of IsXmlNameStartChar and IsXmlNameChar
// for c.
struct NameCase {
    char32_t c;
    bool start;  // may begin a name
    bool name;   // may follow in a name
};

// Characters Qt counts as letters or numbers, and the edges of the classes.
const std::vector<NameCase> kNameCases = {
    {U'a', true, true},      {U'Z', true, true},      {U'_', true, true},      {U':', false, false},
    {U'-', false, true},     {U'.', false, true},     {U'0', false, true},     {U'9', false, true},
    {U' ', false, false},    {U'\t', false, false},   {0x01, false, false},    {U'/', false, false},
    {0x00AA, false, false},  // ª, a letter with a compatibility decomposition
    {0x00B2, false, false},  // ², a number with one
    {0x00B5, false, false},  // µ
    {0x00B7, false, true},   // the middle dot, an extender
    {0x00BD, false, false},  // ½
    {0x00C0, true, true},    {0x00D7, false, false},  {0x0131, true, true},    {0x0132, false, false},
    {0x02BB, true, true},    {0x02D0, false, true},   {0x0300, false, true},   {0x0346, false, false},
    {0x0387, false, true},   {0x03D0, true, true},    {0x0660, false, true},   {0x06F0, false, true},
    {0x0950, false, false},  {0x0E2F, false, false},  {0x0E46, false, true},   {0x1100, true, true},
    {0x1101, false, false},  // a Hangul jamo the fourth edition leaves out
    {0x20D0, false, true},   {0x20DD, false, false},  {0x2126, true, true},    {0x2160, false, false},
    {0x216B, false, false},  // Ⅻ
    {0x2180, true, true},    {0x2183, false, false},
    {0x2460, false, false},  // ①
    {0x3005, false, true},   {0x3007, true, true},    {0x3021, true, true},    {0x302A, false, true},
    {0x3041, true, true},    {0x30FC, false, true},   {0x3400, false, false},  {0x4E00, true, true},
    {0x9898, true, true},    {0x540D, true, true},    {0x9FA5, true, true},    {0x9FA6, false, false},
    {0xAC00, true, true},    {0xD7A3, true, true},    {0xD7A4, false, false},  {0xD800, false, false},
    {0xDC00, false, false},  {0xE000, false, false},  {0xF900, false, false},  {0xFB00, false, false},
    {0xFDF0, false, false},  {0xFF21, false, false},  {0xFFFD, false, false},  {0x10000, false, false},
    {0x20000, false, false}, {0x2F800, false, false}, {0xE0100, false, false},
};

// Each character goes into two one-element files: "<c/>" tests it as the first character of a
// name, and "<ac/>" tests it after "a".
TEST(XmlNames, chosen_characters_are_taken_where_expat_and_libxml2_both_take_them)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    std::vector<char32_t> points;
    QStringList starts;
    QStringList follows;
    for (const NameCase& c : kNameCases) {
        EXPECT_EQ(text::IsXmlNameStartChar(c.c), c.start) << Hex(c.c).toStdString();
        EXPECT_EQ(text::IsXmlNameChar(c.c), c.name) << Hex(c.c).toStdString();
        points.push_back(c.c);
        // File names use unpadded lowercase hex, so U+00B7 becomes start-b7.xml and follow-b7.xml.
        const QString hex = QString::number(static_cast<uint>(c.c), 16);
        starts << folder.filePath(QStringLiteral("start-") + hex + QStringLiteral(".xml"));
        follows << folder.filePath(QStringLiteral("follow-") + hex + QStringLiteral(".xml"));
        ASSERT_TRUE(WriteUtf8(starts.back(), QStringLiteral("<") + Chars(c.c) + QStringLiteral("/>")));
        ASSERT_TRUE(WriteUtf8(follows.back(), QStringLiteral("<a") + Chars(c.c) + QStringLiteral("/>")));
    }
    // Whitespace and "/" close a name rather than stand in it: the readers
    // take "<a />" and "<a\t/>", so those cases are only checked above.
    const QSet<char32_t> endsAName = {U' ', U'\t'};
    // The two verdict vectors run parallel to points, so index k in them matches row k of
    // kNameCases.
    const auto [expatStart, expatFollow] = ExpatNameVerdicts(points);
    ASSERT_EQ(expatStart.size(), points.size());
    // A single xmllint run covers all files; each refusal line begins with the file's path and a
    // colon.
    const QStringList refusals = XmllintRefusals(starts + follows);
    // A file counts as taken when no refusal line begins with "path:".
    const auto xmllintTakes = [&refusals](const QString& path) {
        for (const QString& refusal : refusals)
            if (refusal.startsWith(path + QLatin1Char(':')))
                return false;
        return true;
    };
    for (std::size_t k = 0; k < points.size(); ++k) {
        const NameCase& c = kNameCases[k];
        // "<a />" reads as element a, so for whitespace the readers' verdict says nothing about
        // names.
        if (endsAName.contains(c.c))
            continue;
        // A row must be true exactly when both readers take the file; the message adds expat's
        // verdict, which shows which reader disagreed.
        EXPECT_EQ(c.start, expatStart[k] && xmllintTakes(starts.at(static_cast<qsizetype>(k))))
            << Hex(c.c).toStdString() << " first: expat " << expatStart[k];
        EXPECT_EQ(c.name, expatFollow[k] && xmllintTakes(follows.at(static_cast<qsizetype>(k))))
            << Hex(c.c).toStdString() << " after a: expat " << expatFollow[k];
    }
}

TEST(XmlNames, every_character_is_taken_exactly_where_expat_and_libxml2_both_take_it)
{
    // Every character of the basic plane but the controls and the space
    // (which end a name) and a few beyond it.
    std::vector<char32_t> points;
    // Covers 0x21 through 0xFFFF inclusive, which is 65503 points, and skips the controls and the
    // space.
    for (char32_t c = 0x21; c <= 0xFFFF; ++c)
        points.push_back(c);
    for (const char32_t c : {0x10000, 0x10400, 0x1D400, 0x20000, 0x2F800, 0xE0100, 0x10FFFD})
        points.push_back(c);
    const auto [expatStart, expatFollow] = ExpatNameVerdicts(points);
    ASSERT_EQ(expatStart.size(), points.size());

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QStringList wrong;
    QStringList expatOnly;  // files that only libxml2 may refuse
    QString taken = QStringLiteral("<r>");
    int names = 0;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const char32_t c = points[k];
        const bool oursStart = text::IsXmlNameStartChar(c);
        const bool oursFollow = text::IsXmlNameChar(c);
        // The start set must be a subset of the name set.
        if (oursStart && !oursFollow)
            wrong << Hex(c) + QStringLiteral(" starts a name but may not follow");
        // Runs once with an empty prefix (first position) and once with prefix "a" (following
        // position).
        for (const auto& [ours, expat, prefix] : {std::tuple{oursStart, bool(expatStart[k]), QString()},
                                                  std::tuple{oursFollow, bool(expatFollow[k]), QStringLiteral("a")}}) {
            const QString element = QStringLiteral("<") + prefix + Chars(c) + QStringLiteral("/>");
            // Accepting a character that expat refuses is always an error.
            if (ours && !expat) {
                wrong << Hex(c) + (prefix.isEmpty() ? QStringLiteral(" first") : QStringLiteral(" after a")) +
                             QStringLiteral(": expat refuses it");
            } else if (ours) {
                // Every name accepted by both sides goes into one document, so a single reader run
                // checks them all.
                taken += element;
                ++names;
            } else if (expat) {
                expatOnly << folder.filePath(QString::number(expatOnly.size()) + QStringLiteral(".xml"));
                ASSERT_TRUE(WriteUtf8(expatOnly.back(), element));
            }
        }
    }
    // Only the first 20 errors are printed, to keep the message short.
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " wrong: " << wrong.mid(0, 20).join(QStringLiteral("; ")).toStdString();
    // CJK ideographs, letters, digits and marks: tens of thousands of names.
    EXPECT_GT(names, 60000);

    // libxml2 takes every name taken here, and refuses every one that only
    // expat would take.
    const QString takenPath = folder.filePath(QStringLiteral("taken.xml"));
    ASSERT_TRUE(WriteUtf8(takenPath, taken + QStringLiteral("</r>")));
    // Joining with newlines prints every xmllint message, so any refusal fails the test with its
    // text shown.
    EXPECT_EQ(XmllintRefusals({takenPath}).join(u'\n').toStdString(), "");
    const testsupport::XmlReading reading = ReadWithExpat(takenPath);
    EXPECT_TRUE(reading.read) << reading.error.toStdString();
    // The extra element is the root r.
    EXPECT_EQ(reading.elements.size(), static_cast<std::size_t>(names) + 1);
    if (!expatOnly.isEmpty()) {
        // The number of refusal lines must equal the number of expat-only files.
        EXPECT_EQ(XmllintRefusals(expatOnly).size(), expatOnly.size());
    }
}

TEST(XmlCharacters, what_xml_cannot_hold_becomes_the_replacement_character)
{
    // The expected text for each replaced UTF-16 unit.
    const QString fffd(QChar(QChar::ReplacementCharacter));
    // U+20000 as a surrogate pair, used to show that valid pairs pass through unchanged.
    const QString pair = QString::fromUcs4(U"\U00020000", 1);
    struct Case {
        const char* label;
        QString text;
        QString expected;
    };
    // Markup characters, tab, LF, CR, C1 controls and U+2028 are kept as they are. C0 controls,
    // U+FFFE and U+FFFF are replaced, and each unpaired or reversed surrogate unit becomes its own
    // U+FFFD. An input U+FFFD stays U+FFFD, and empty input gives empty output.
    const std::vector<Case> cases = {
        {"plain", QStringLiteral("题名 <&> \"'"), QStringLiteral("题名 <&> \"'")},
        {"tab, LF, CR", QStringLiteral("a\tb\nc\rd\r\n"), QStringLiteral("a\tb\nc\rd\r\n")},
        {"controls", QStringLiteral("a\x01") + QChar(0x1B) + QChar(0x0B) + QChar(0x0C) + QChar(u'\0'),
         QStringLiteral("a") + fffd + fffd + fffd + fffd + fffd},
        {"C1 controls and line separators", QString(QChar(0x85)) + QChar(0x9F) + QChar(0x2028),
         QString(QChar(0x85)) + QChar(0x9F) + QChar(0x2028)},
        {"U+FFFE, U+FFFF", QString(QChar(0xFFFE)) + QChar(0xFFFF) + QChar(0xFFFD), fffd + fffd + fffd},
        {"lone surrogates", QString(QChar(0xD800)) + QStringLiteral("x") + QChar(0xDC00), fffd + QStringLiteral("x") + fffd},
        {"reversed pair", QString(QChar(0xDC00)) + QChar(0xD800), fffd + fffd},
        {"high surrogate at the end", QStringLiteral("x") + QChar(0xD83D), QStringLiteral("x") + fffd},
        {"pair", QStringLiteral("a") + pair + QStringLiteral("b"), QStringLiteral("a") + pair + QStringLiteral("b")},
        {"empty", QString(), QString()},
    };
    // The label names the failing case.
    for (const Case& c : cases)
        EXPECT_EQ(text::XmlCharacters(c.text), c.expected) << c.label;
}

}  // namespace
