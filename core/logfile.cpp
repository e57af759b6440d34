#include "core/logfile.h"

#include "core/config.h"
#include "core/lasterror.h"
#include "core/texthelpers.h"
#include "platform/runtime/beep.h"
#include "platform/runtime/strings.h"

#include <QDateTime>
#include <QFile>

qint16 LIB_WriteLogFile(const QString& title, const QString& text, qint16 mode)
{
    Q_UNUSED(title);
    auto fail = [](int number, const QString& description) -> qint16 {
        Beep();
        LastError.gintErrKind = ERR_KIND_LOGFILE;
        LastError.glngOraErr = number;
        LastError.gstrErrDesc = description;
        LastError.gstrErrProc = QStringLiteral("LIB_WriteLogFile");
        return -1;
    };
    // The run-time errors the file statements raised: bad file mode, path not found.
    constexpr int badFileMode = 54;
    constexpr int pathNotFound = 76;
    if (mode != 0 && mode != 1)
        return fail(badFileMode, QStringLiteral("Bad file mode"));

    const QDateTime now = QDateTime::currentDateTime();
    const QString day = LIB_FormatDate(now.date(), QStringLiteral("yyyy-mm-dd"));
    // One line an entry: a text holding a line break (a server's message,
    // an address or a name from the database) cannot begin a line of its own
    // that a reader of the log would take for another entry.
    const QString line =
        day + u' ' + now.time().toString(QStringLiteral("hh:mm:ss")) + u';' + rt::OneLine(text) + QStringLiteral("\r\n");
    // Log files are read by people: UTF-8.
    QFile file(LIB_GetEnv(15).toText() + day + QStringLiteral("_Log.log"));
    const QIODevice::OpenMode openMode = QIODevice::WriteOnly | (mode == 0 ? QIODevice::Append : QIODevice::Truncate);
    if (LIB_GetEnv(15).toText().isEmpty() || !file.open(openMode))
        return fail(pathNotFound, QStringLiteral("Path not found: %1").arg(file.fileName()));
    const QByteArray bytes = line.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.flush())
        return fail(pathNotFound, file.errorString());
    return 0;
}
