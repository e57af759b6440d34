/*
 * Runs an external tool with a one-minute limit and returns its standard output.
 */
#include "tests/support/pdftools.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace testsupport {

QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A program that fails to start also lands here, because waiting then fails.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace testsupport
