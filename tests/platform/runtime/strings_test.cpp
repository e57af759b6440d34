#include "platform/runtime/strings.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TrimCase {
    const char16_t* text;
    const char16_t* trimmed;
    const char16_t* leftTrimmed;
    const char16_t* rightTrimmed;
};

TEST(Trim, removes_plain_blanks_only)
{
    const std::vector<TrimCase> cases = {
        {u"", u"", u"", u""},
        {u"   ", u"", u"", u""},
        {u"abc", u"abc", u"abc", u"abc"},
        {u"  a b  ", u"a b", u"a b  ", u"  a b"},
        {u" x", u"x", u"x", u" x"},
        {u"x ", u"x", u"x ", u"x"},
        // Tabs, line breaks and other spaces are text, as in the runtime.
        {u"\ta\t", u"\ta\t", u"\ta\t", u"\ta\t"},
        {u" \r\n a \n ", u"\r\n a \n", u"\r\n a \n ", u" \r\n a \n"},
        {u"\u00a0a\u00a0", u"\u00a0a\u00a0", u"\u00a0a\u00a0", u"\u00a0a\u00a0"},
        {u" \u3000a\u3000 ", u"\u3000a\u3000", u"\u3000a\u3000 ", u" \u3000a\u3000"},
    };
    for (const TrimCase& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(rt::Trim(text).toStdString(), QString::fromUtf16(c.trimmed).toStdString()) << "Trim(\"" << text.toStdString() << "\")";
        EXPECT_EQ(rt::LTrim(text).toStdString(), QString::fromUtf16(c.leftTrimmed).toStdString()) << "LTrim(\"" << text.toStdString() << "\")";
        EXPECT_EQ(rt::RTrim(text).toStdString(), QString::fromUtf16(c.rightTrimmed).toStdString()) << "RTrim(\"" << text.toStdString() << "\")";
    }
}

}  // namespace
