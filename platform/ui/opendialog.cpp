#include "platform/ui/commondialogs.h"
#include "platform/ui/messageseam.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QTreeView>

#include <memory>

namespace ui {

namespace {

// The detail view's sizes and dates in Chinese ("100 字节"): Qt writes both
// in the system's locale, which on a workstation set to English or C gives
// "100 bytes" and English month names.
class ChineseFileCells : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files && role == Qt::DisplayRole) {
            const QLocale chinese(QLocale::Chinese, QLocale::China);
            const QModelIndex source = mapToSource(index);
            // A folder has no size.
            if (index.column() == kSizeColumn && !files->isDir(source))
                return chinese.formattedDataSize(files->size(source));
            if (index.column() == kModifiedColumn)
                return chinese.toString(files->lastModified(source), QLocale::ShortFormat);
        }
        return QSortFilterProxyModel::data(index, role);
    }

private:
    static constexpr int kSizeColumn = 1;
    static constexpr int kModifiedColumn = 3;
};

// Chooses the files a type lists. Qt's own name filter can only match names,
// and it hides what it does not match before a proxy sees it, so the dialog
// is given "*" and the type's patterns are matched here.
class FileTypeFilter : public ChineseFileCells {
public:
    void SetPatterns(const QString& patterns)
    {
        m_patterns.clear();
        m_programs = false;
        for (const QString& pattern : patterns.split(u';', Qt::SkipEmptyParts)) {
            const QString trimmed = pattern.trimmed();
            if (trimmed.compare(QLatin1String("*.exe"), Qt::CaseInsensitive) == 0)
                m_programs = true;
            m_patterns.push_back(QRegularExpression(QRegularExpression::wildcardToRegularExpression(trimmed),
                                                    QRegularExpression::CaseInsensitiveOption));
        }
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files || m_patterns.empty())
            return true;
        const QFileInfo info = files->fileInfo(files->index(row, 0, parent));
        if (info.isDir())
            return true;
        for (const QRegularExpression& pattern : m_patterns) {
            if (pattern.match(info.fileName()).hasMatch())
                return true;
        }
        return m_programs && info.suffix().isEmpty() && info.isExecutable();
    }

private:
    std::vector<QRegularExpression> m_patterns;
    bool m_programs = false;
};

// The type and picture of each entry a file dialog lists, told by its name
// alone. Qt's own provider reads a file whose name does not tell its type to
// guess it, the library's SQLite file and its -wal and -shm among them; a
// descriptor of those files opened and closed in the client's process drops
// every lock its session holds on them (see db::SqliteFileReader), and
// another desk's client then takes the library for unused. The type reads as
// the Chinese desktop's: "文件夹", "INI 文件".
class FileTypeNames : public QFileIconProvider {
public:
    using QFileIconProvider::icon;

    QIcon icon(const QFileInfo& info) const override
    {
        if (info.isDir())
            return icon(Folder);
        const QMimeType type = m_types.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
        return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), icon(File)));
    }

    QString type(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QStringLiteral("文件夹");
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? QStringLiteral("文件") : suffix.toUpper() + QStringLiteral(" 文件");
    }

private:
    QMimeDatabase m_types;
};

// Kept for the program's life: a dialog does not own its provider, and one
// serves them all.
FileTypeNames& fileTypeNames()
{
    static auto* names = new FileTypeNames;
    return *names;
}

// The detail view's size, type and date take the room their texts need and
// the name the rest: at the dialog's first size Qt's even split cut all
// three ("10…iB", "DB…文件", "2026/1… 14:51").
void fitDetailColumns(QFileDialog& dialog)
{
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!details)
        return;
    QHeaderView* header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

// Qt's own file dialogs (the print dialog's output file) are made where the
// program cannot prepare them; each is given the names, sizes and dates as it
// is shown, before its modal loop lists the folder.
class FileDialogGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<QFileDialog*>(watched); dialog && dialog->iconProvider() != &fileTypeNames()) {
                // The dialog takes the proxy's ownership.
                if (!dialog->proxyModel())
                    dialog->setProxyModel(new ChineseFileCells);
                dialog->setIconProvider(&fileTypeNames());
                fitDetailColumns(*dialog);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

QString& programTitle()
{
    static QString title;
    return title;
}

FileTypeFilter* prepare(QFileDialog& dialog, const QString& title)
{
    // Qt's own dialog runs as any other modal window through the seam.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // An empty title would leave the platform to show the program's file name.
    dialog.setWindowTitle(title.isEmpty() ? programTitle() : title);
    dialog.setLocale(QLocale(QLocale::Chinese, QLocale::China));
    // Before a folder is set: the dialog asks the provider as it lists one.
    dialog.setIconProvider(&fileTypeNames());
    auto* typeFilter = new FileTypeFilter;
    dialog.setProxyModel(typeFilter);
    fitDetailColumns(dialog);
    return typeFilter;
}

}  // namespace

void SetProgramTitle(const QString& title)
{
    programTitle() = title;
}

void InstallFileDialogGuard()
{
    static FileDialogGuard* guard = nullptr;
    if (guard || !qApp)
        return;
    guard = new FileDialogGuard(qApp);
    qApp->installEventFilter(guard);
}

void PrepareFileDialog(QFileDialog& dialog, const QString& title)
{
    prepare(dialog, title);
}

void OpenFileDialog::ShowOpen()
{
    // Qt's dialog writes what it keeps for the next one (the folders visited)
    // to its settings file as it goes, and waits for the disk to hold it:
    // 20 to 30 ms that the worker would wait before whatever the chosen file
    // starts. It goes once the program waits for the worker again.
    const std::unique_ptr<QFileDialog, void (*)(QFileDialog*)> owned(new QFileDialog(Owner),
                                                                     [](QFileDialog* closed) { closed->deleteLater(); });
    QFileDialog& dialog = *owned;
    dialog.setObjectName(QLatin1String(kObjectName));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    FileTypeFilter* typeFilter = prepare(dialog, DialogTitle);
    if (!Filters.empty()) {
        // Each type shows its own text only; its patterns act through the proxy.
        dialog.setOption(QFileDialog::HideNameFilterDetails, true);
        QStringList names;
        for (const FileFilter& filter : Filters)
            names << filter.display + QStringLiteral(" (*)");
        dialog.setNameFilters(names);
        typeFilter->SetPatterns(Filters.front().pattern);
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [this, names, typeFilter](const QString& name) {
            const qsizetype index = names.indexOf(name);
            if (index >= 0)
                typeFilter->SetPatterns(Filters[static_cast<size_t>(index)].pattern);
        });
    }
    if (!InitDir.isEmpty())
        dialog.setDirectory(InitDir);
    FileName.clear();
    if (runModal(dialog) != QDialog::Accepted)
        return;
    const QStringList chosen = dialog.selectedFiles();
    if (!chosen.isEmpty())
        FileName = chosen.constFirst();
}

}  // namespace ui
