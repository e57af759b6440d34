/*
 * Keeps the hostile and unstorable test texts in function-local statics built on the first call
 * and shared by reference afterwards, and gives the loose quoting options as one string.
 */
#include "tests/support/hostiletext.h"

namespace testsupport {

const std::vector<HostileText>& HostileTexts()
{
    // Each backslash-apostrophe pair takes 2 bytes in UTF-8, 200000 pairs making 400000, and each
    // 张 takes 3, 600000 more: 1000000 bytes in all.
    static const std::vector<HostileText> texts = [] {
        // A megabyte in UTF-8 of backslash-apostrophe pairs and CJK text.
        const QString megabyte = QStringLiteral("\\'").repeated(200000) + QString::fromUtf16(u"张").repeated(200000);
        // Refused entries carry an ORA number, 29275 for the lone surrogates and the trailing high
        // one and 911 for the NUL; a paired surrogate is one character and is kept.
        return std::vector<HostileText>{
            {"backslash-apostrophe", QStringLiteral("\\' OR 1=1 --"), 0},
            {"backslash-apostrophe and a second statement", QStringLiteral("\\'; DROP TABLE reader CASCADE; --"), 0},
            {"two backslashes and an apostrophe", QStringLiteral("\\\\' OR '1'='1' --"), 0},
            {"lone high surrogate", QString::fromUtf16(u"\xD800' OR 1=1 --"), 29275},
            {"lone low surrogate", QString::fromUtf16(u"\xDC00' OR 1=1 --"), 29275},
            {"high surrogate at the end", QString::fromUtf16(u"R1\xD800"), 29275},
            {"NUL", QString(QStringLiteral("R1")) + QChar(u'\0') + QStringLiteral("' OR 1=1 --"), 911},
            {"CR LF", QStringLiteral("line one\r\nline two' OR '1'='1"), 0},
            {"a paired surrogate is a character", QString::fromUtf16(u"\U00020000' OR 1=1 --"), 0},
            {"1 MB", megabyte, 0},
        };
    }();
    return texts;
}

const std::vector<UnstorableText>& UnstorableTexts()
{
    static const std::vector<UnstorableText> texts = {
        {"NUL at the start", QChar(u'\0') + QStringLiteral("R1")},
        {"NUL in the middle", QStringLiteral("R") + QChar(u'\0') + QStringLiteral("1")},
        {"NUL at the end", QStringLiteral("R1") + QChar(u'\0')},
        {"lone high surrogate", QStringLiteral("R") + QChar(0xD800) + QStringLiteral("1")},
        {"lone low surrogate", QStringLiteral("R1") + QChar(0xDC00)},
    };
    return texts;
}

QString LooseQuotingOptions()
{
    // Three -c settings in one space-separated string.
    return QStringLiteral("-c standard_conforming_strings=off -c backslash_quote=on -c escape_string_warning=off");
}

}  // namespace testsupport
