/*
 * File, folder, command-line and logging helpers for the add-in code, on a platform whose absolute
 * paths start at "/". Paths may arrive with "\" or "/" separators and go through text::ResolvePath
 * before the file system is touched. The qint16 results use the runtime's -1 and 0: as true and
 * false in SetCurrentFolder, PathHasDrive and IsFullPath, and as failure and success in
 * MakeFolderPath. SplitCommandLine and QuoteCommandLineArgument follow the same quoting rules, so
 * a quoted argument is read back as the original word. Refusals are logged through LogRefusal,
 * which leaves LastError as it found it.
 */
#include "addins/mUtility.h"

#include "core/config.h"
#include "core/lasterror.h"
#include "core/logfile.h"
#include "platform/text/paths.h"
#include "platform/text/xmldocument.h"
#include "platform/ui/browserpane.h"
#include "platform/ui/commondialogs.h"
#include "platform/ui/desktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The runtime's boolean values: true is -1.
constexpr qint16 kTrue = -1;
constexpr qint16 kFalse = 0;

bool isSeparator(QChar c)
{
    return c == u'\\' || c == u'/';
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

const QRegularExpression& separators()
{
    static const QRegularExpression both(QStringLiteral("[\\\\/]"));
    return both;
}

// Creates each missing folder of an absolute path of this platform, from the
// root down.
qint16 makeAbsoluteFolderPath(const QString& path)
{
    // Built from the root one part at a time: "/a\b" creates "/a/" and then "/a/b/". Folders that
    // exist are skipped. The first mkdir that fails returns -1, and the folders already created
    // stay.
    QString running = QStringLiteral("/");
    for (const QString& part : path.split(separators(), Qt::SkipEmptyParts)) {
        running += part + u'/';
        const QString folder = text::ResolvePath(running);
        if (QFileInfo(folder).isDir())
            continue;
        if (!QDir().mkdir(folder))
            return -1;
    }
    return 0;
}

}  // namespace

QString ShowOpenFileDialog(QWidget* owner, const QString& title, const QString& filter, const QString& initialFolder)
{
    ui::OpenFileDialog dialog;
    dialog.Owner = owner;
    dialog.DialogTitle = title;
    dialog.InitDir = initialFolder;
    // The filter holds pairs of description and pattern, each ended by a zero character.
    // "exe\0*.exe\0" splits into ["exe", "*.exe", ""], which gives one filter; an unpaired last
    // part is ignored.
    const QStringList parts = filter.split(QChar(0));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() && parts[i + 1].isEmpty())
            break;
        dialog.Filters.push_back({parts[i], parts[i + 1]});
    }
    dialog.ShowOpen();
    return dialog.FileName;
}

qint16 SetCurrentFolder(const QString& path)
{
    // An empty path returns false and leaves the current folder unchanged.
    if (path.isEmpty())
        return kFalse;
    return QDir::setCurrent(text::ResolvePath(path)) ? kTrue : kFalse;
}

QString GetFolderOfPath(const QString& path)
{
    // The trailing separator is kept: "a/b/c.txt" gives "a/b/". A path without a separator gives
    // an empty text.
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (isSeparator(path[i]))
            return path.left(i + 1);
    }
    return {};
}

QString SetTrailingSlash(const QString& path, bool bAdd)
{
    if (path.isEmpty())
        return path;
    const bool ends = isSeparator(path.back());
    if (!bAdd)
        return ends ? path.chopped(1) : path;
    if (ends)
        return path;
    // The separator the path already uses, its last one deciding.
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (isSeparator(path[i]))
            return path + path[i];
    }
    return path + u'/';
}

void KillFileQuiet(const QString& path)
{
    if (!path.isEmpty())
        QFile::remove(text::ResolvePath(path));
}

qint16 MakeFolderPath(const QString& path)
{
    if (path.startsWith(u'/'))
        return makeAbsoluteFolderPath(path);
    // A drive letter names no root on this platform.
    if (PathHasDrive(path))
        return -1;
    const QString programFolder = gstrPaths[0];
    // Without a client folder a relative path has nothing to stand under.
    if (!programFolder.startsWith(u'/'))
        return -1;
    // A leading "\" is relative to the client folder: "\themes" becomes the client folder followed
    // by "\themes", and the split accepts both separators.
    if (path.startsWith(u'\\'))
        return makeAbsoluteFolderPath(programFolder + path);
    return makeAbsoluteFolderPath(programFolder + u'/' + path);
}

qint16 PathHasDrive(const QString& path)
{
    return path.contains(u':') || path.startsWith(u'/') ? kTrue : kFalse;
}

qint16 IsFullPath(const QString& path)
{
    return PathHasDrive(path);
}

qint16 DeleteFolderTree(const QString& folder, const QString& root, bool /*force*/)
{
    // Read-only entries go whatever force says: every caller passes true.
    return text::RemoveFolderInside(folder, root) ? kTrue : kFalse;
}

QStringList SplitCommandLine(const QString& commandLine)
{
    QStringList words;
    const qsizetype n = commandLine.size();
    qsizetype i = 0;
    // A line of blanks only gives an empty list.
    while (i < n && isBlank(commandLine[i]))
        ++i;
    if (i >= n)
        return words;
    // The program's name: quotes group, and nothing is escaped in it.
    QString program;
    bool quoted = false;
    // In the program's name quotes only group and are dropped, so "\"/opt/my app\" x" gives
    // "/opt/my app".
    for (; i < n; ++i) {
        const QChar c = commandLine[i];
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && isBlank(c))
            break;
        else
            program += c;
    }
    words << program;
    for (;;) {
        while (i < n && isBlank(commandLine[i]))
            ++i;
        if (i >= n)
            break;
        QString word;
        quoted = false;
        while (i < n) {
            const QChar c = commandLine[i];
            if (!quoted && isBlank(c))
                break;
            // A run of backslashes followed by a quote: 2n backslashes give n backslashes and the
            // quote then toggles quoting; 2n+1 give n backslashes and a literal quote. Backslashes
            // not followed by a quote are kept as they are.
            if (c == u'\\') {
                qsizetype backslashes = 0;
                while (i < n && commandLine[i] == u'\\') {
                    ++backslashes;
                    ++i;
                }
                if (i < n && commandLine[i] == u'"') {
                    word += QString(backslashes / 2, u'\\');
                    if (backslashes % 2 == 1) {
                        word += u'"';
                        ++i;
                    }
                } else {
                    word += QString(backslashes, u'\\');
                }
                continue;
            }
            if (c == u'"') {
                // Inside quotes, two quotes in a row give one literal quote.
                if (quoted && i + 1 < n && commandLine[i + 1] == u'"') {
                    word += u'"';
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            word += c;
            ++i;
        }
        words << word;
    }
    return words;
}

QString QuoteCommandLineArgument(const QString& argument)
{
    // An empty argument is not plain, so it becomes "" and still counts as a word.
    const bool plain = !argument.isEmpty() && std::none_of(argument.begin(), argument.end(), [](QChar c) {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'"';
    });
    if (plain)
        return argument;
    QString quoted(u'"');
    qsizetype backslashes = 0;
    for (const QChar c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are only special before a quote: there each stands for
        // half of what the reader takes, and one more escapes the quote.
        quoted += QString(c == u'"' ? 2 * backslashes + 1 : backslashes, u'\\');
        backslashes = 0;
        quoted += c;
    }
    // Trailing backslashes are doubled so that they do not escape the closing quote: "a b\"
    // becomes "\"a b\\\"".
    quoted += QString(2 * backslashes, u'\\');
    quoted += u'"';
    return quoted;
}

qint32 StartProgram(const QString& commandLine, qint32 /*windowStyle*/, QString& errorText)
{
    const QStringList words = SplitCommandLine(commandLine);
    if (words.isEmpty() || words.constFirst().isEmpty()) {
        errorText = QStringLiteral("The command line names no program.");
        return -1;
    }
    // The error text is the process's own, which names none of the arguments:
    // the upgrade program is handed the worker's password among them.
    if (!ui::StartProgram(words.constFirst(), words.mid(1), {}, &errorText))
        return -1;
    return 0;
}

bool SameIgnoringCase(const QString& text, const char* name)
{
    return text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

std::vector<const text::XmlNode*> ChildElementsNamed(const text::XmlNode& element, const char* name)
{
    std::vector<const text::XmlNode*> found;
    for (const text::XmlNode* child : element.Elements()) {
        if (SameIgnoringCase(child->localName, name))
            found.push_back(child);
    }
    return found;
}

void LogRefusal(const QString& text)
{
    // Writing the log may change LastError; it is saved and restored so the caller's error state
    // survives the write.
    const LastErrorRecord before = LastError;
    LIB_WriteLogFile(QString(), text, 0);
    LastError = before;
}

bool LoadXmlFile(text::XmlDocument& document, const QString& path)
{
    if (document.Load(path))
        return true;
    const QFileInfo file(path);
    // A missing file returns false without a log entry; only a file that exists, or a dangling
    // link, and fails to load is logged.
    if (file.exists() || file.isSymLink())
        LogRefusal(QStringLiteral("XML 文件 %1 未读取：%2").arg(path, document.ErrorText()));
    return false;
}

void LogRefusedPictures(ui::BrowserPane& pane)
{
    // The pane is the connection's context, so the logging stops when the pane is destroyed.
    QObject::connect(&pane, &ui::BrowserPane::PictureRefused, &pane,
                     [&pane](const QString& picture, const QString& reason) {
        LogRefusal(QStringLiteral("网页 %1 的图片 %2 %3，未载入").arg(pane.LocationURL(), picture, reason));
    });
}
