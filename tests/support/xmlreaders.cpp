/*
 * Runs external XML readers as child processes and turns their output into the structures tests
 * compare. Every call goes through a fixed path, so no shell is used, and waits up to two minutes.
 * Any failure is reported with gtest's ADD_FAILURE and yields an empty or refusing answer, so the
 * test fails at that point. The expat checks go through one Python script run in "read" or "names"
 * mode; xmllint is run directly.
 */
#include "tests/support/xmlreaders.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace testsupport {

namespace {

// The script is found through the source folder, which the build passes in as VORLEX_SOURCE_DIR.
const QString kScript = QStringLiteral(VORLEX_SOURCE_DIR "/tests/support/xmlread.py");

// Debian's interpreter with the system's libexpat, started directly (never
// through a shell); what it printed, or "" after a failure of the test.
QByteArray runPython(const QStringList& arguments)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), QStringList{kScript} + arguments);
    // A timeout, a crash or a nonzero exit all count as failure; the error output goes into the
    // failure message.
    if (!python.waitForFinished(120000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        ADD_FAILURE() << "/usr/bin/python3 " << kScript.toStdString() << " failed: "
                      << python.readAllStandardError().toStdString();
        return {};
    }
    return python.readAllStandardOutput();
}

}  // namespace

XmlReading ReadWithExpat(const QString& path)
{
    // Empty output from a failed run parses to an empty object, which yields read false with no
    // elements.
    const QJsonObject result = QJsonDocument::fromJson(runPython({QStringLiteral("read"), path})).object();
    XmlReading reading;
    reading.read = result.value(QStringLiteral("read")).toBool();
    reading.error = result.value(QStringLiteral("error")).toString();
    for (const QJsonValue entry : result.value(QStringLiteral("elements")).toArray()) {
        const QJsonArray element = entry.toArray();
        // Each element arrives as a [depth, name, text] array, in document order.
        reading.elements.push_back({element.at(0).toInt(), element.at(1).toString(), element.at(2).toString()});
    }
    if (!reading.read && reading.error.isEmpty())
        reading.error = QStringLiteral("no answer from the reader");
    return reading;
}

QStringList XmllintRefusals(const QStringList& paths)
{
    QProcess xmllint;
    xmllint.start(QStringLiteral("/usr/bin/xmllint"), QStringList{QStringLiteral("--noout")} + paths);
    if (!xmllint.waitForFinished(120000) || xmllint.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "/usr/bin/xmllint did not run (package libxml2-utils)";
        // When xmllint cannot run, every path is returned as refused, so the caller fails on all
        // of them.
        return paths;
    }
    const QStringList complaints = QString::fromUtf8(xmllint.readAllStandardError()).split(QLatin1Char('\n'));
    QStringList refusals;
    for (const QString& path : paths) {
        // A parser error starts with the file's path; a file that could not
        // be opened is named in quotes.
        for (const QString& line : complaints) {
            // Each path takes the first complaint that names it, so it gives at most one line. For
            // /tmp/a.xml, a line starting "/tmp/a.xml:3:" is taken as it stands.
            if (line.startsWith(path + QLatin1Char(':'))) {
                refusals << line;
                break;
            }
            if (line.contains(QLatin1Char('"') + path + QLatin1Char('"'))) {
                refusals << path + QStringLiteral(": ") + line;
                break;
            }
        }
    }
    // A failing exit with no line matching any path still fails the test, with xmllint's whole
    // error output.
    if (refusals.isEmpty() && xmllint.exitCode() != 0)
        ADD_FAILURE() << "xmllint failed without naming a file: " << complaints.join(QLatin1Char('\n')).toStdString();
    return refusals;
}

std::pair<std::vector<bool>, std::vector<bool>> ExpatNameVerdicts(const std::vector<char32_t>& codePoints)
{
    QTemporaryFile list;
    if (!list.open()) {
        ADD_FAILURE() << "no temporary file";
        return {};
    }
    for (const char32_t c : codePoints)
        list.write(QByteArray::number(static_cast<uint>(c), 16) + '\n');
    list.close();
    const QList<QByteArray> lines = runPython({QStringLiteral("names"), list.fileName()}).split('\n');
    std::pair<std::vector<bool>, std::vector<bool>> verdicts;
    // The script must answer with two lines of one '0' or '1' character per code point, the first
    // for a name's first character and the second for one after "a". Any other length fails the
    // test with empty verdicts.
    if (lines.size() < 2 || lines.at(0).size() != static_cast<qsizetype>(codePoints.size()) ||
        lines.at(1).size() != static_cast<qsizetype>(codePoints.size())) {
        ADD_FAILURE() << "expat gave no verdict for every code point";
        return verdicts;
    }
    for (qsizetype k = 0; k < lines.at(0).size(); ++k) {
        verdicts.first.push_back(lines.at(0).at(k) == '1');
        verdicts.second.push_back(lines.at(1).at(k) == '1');
    }
    return verdicts;
}

}  // namespace testsupport
