#pragma once

// What the add-in library tests share: a store of their own in a temporary
// settings folder, copies of the sample add-in libraries placed where a test
// wants them, and what a library's journal says.

#include "tests/support/fixtures.h"
#include "tests/support/packages.h"
#include "tests/support/str.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace addintest {

// A value of the store under HKEY_CLASSES_ROOT: "<key>|<name>|<type>|<text>",
// the default value's name empty, the text read in the workstation's code page.
using StoreDump = std::vector<std::string>;

class AddinLibraryTest : public ::testing::Test {
protected:
    void SetUp() override;

    // A copy of a built sample library at the path relative to the test's
    // folder; its full path.
    QString place(const char* builtFile, const QString& relative) const;
    QString sample() const { return place(VORLEX_SAMPLE_ADDIN, QStringLiteral("addins/sample/VorlexSample.dll")); }

    // Every key (as "<key>|") and value of HKEY_CLASSES_ROOT, subkeys in name
    // order, values in the order first written.
    StoreDump dump() const;

    // The calls the library at the path took, and the objects it made (the
    // library is loaded for it, when it was not).
    static QStringList journal(const QString& file);
    static int created(const QString& file);

    QTemporaryDir dir;
    testsupport::ScopedEnvironment settings{"VORLEX_SETTINGS_DIR", dir.filePath(QStringLiteral("settings"))};
};

using testsupport::Str;

// Values a worker, a library or a folder could give an argument macro:
// blanks, quotes, backslashes before a quote and at the end, an option, an
// empty one, a tab, a line break, Chinese.
const QStringList& HostileArguments();

// Waits, with a bound, for the file a stub program writes when it ran; its
// bytes, or nothing when it did not come.
QByteArray WaitForFile(const QString& path);

// Writes, at stub, a program that records the arguments it was started with
// in the file record, each followed by a NUL, and renames the file into place
// once it is whole.
void WriteArgumentRecorder(const QString& stub, const QString& record);
// The arguments such a program recorded.
QStringList RecordedArguments(const QString& record);


}  // namespace addintest
