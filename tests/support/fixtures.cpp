/*
 * Builds the fake query results, the temporary client folder and the environment and event helpers
 * the tests share. The folder becomes the process's client folder and has its configuration read
 * once it is made.
 */
#include "tests/support/fixtures.h"

#include "core/config.h"
#include "platform/db/oraclient.h"
#include "platform/db/rowset.h"
#include "platform/ui/forms.h"

#include <QCoreApplication>
#include <QEvent>

#include <QDate>
#include <QDir>
#include <QFile>

namespace testsupport {

SelectResult MakeResult(const QStringList& names, const std::vector<std::vector<Variant>>& rows)
{
    const int fields = static_cast<int>(names.size());
    SelectResult result = SelectResult::Allocate(static_cast<qsizetype>(rows.size()), fields);
    Variant* head = result.headData();
    // The head holds two rows for each column, the upper-cased name and then a text type code, so
    // data rows start at row 2 of the result.
    for (int c = 0; c < fields; ++c) {
        head[c] = names[c].toUpper();
        head[fields + c] = Variant(db::typecode::Text);
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        // A short row is padded with empty strings and extra values are dropped: names {a, b} with
        // the row {x} give x and an empty string.
        for (int c = 0; c < fields; ++c)
            result(static_cast<qsizetype>(r) + 2, c) = c < static_cast<int>(rows[r].size()) ? rows[r][static_cast<size_t>(c)] : Variant(QString());
    }
    return result;
}

TestClientFolder::TestClientFolder(const QString& configuration)
{
    QDir root(m_folder.path());
    for (const char* folder : {"BIN", "DOC", "CFG", "LOG", "TMP", "DAT"})
        root.mkpath(QString::fromLatin1(folder));
    // A null configuration writes no file; an empty one still writes an empty file.
    if (!configuration.isNull()) {
        QFile file(root.filePath(QString::fromLatin1(kConfigurationFileName)));
        if (file.open(QIODevice::WriteOnly))
            file.write(configuration.toUtf8());
    }
    OraSession::SetClientFolder(m_folder.path());
    LIB_ReadIniFile();
}

QStringList TestClientFolder::logLines() const
{
    QFile file(QDir(m_folder.path()).filePath(QStringLiteral("LOG/%1_Log.log").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    // A log that ends in CR LF leaves an empty last piece, dropped here.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

ScopedEnvironment::ScopedEnvironment(const char* name, const QString& value)
    : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
{
    qputenv(name, value.toLocal8Bit());
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (m_had)
        qputenv(m_name, m_old);
    else
        qunsetenv(m_name);
}

void DeleteLaterNow()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void DestroyLoadedForms()
{
    for (const ui::LoadedForm& form : ui::LoadedForms())
        delete form.window.data();
    DeleteLaterNow();
}

}  // namespace testsupport
