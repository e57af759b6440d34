#pragma once

#include <QString>

#include <string>

namespace testsupport {

// A text as GoogleTest compares and prints it: a failed EXPECT_EQ then shows
// the characters (Chinese included) rather than a QString's bytes.
inline std::string Str(const QString& text)
{
    return text.toStdString();
}

}  // namespace testsupport
