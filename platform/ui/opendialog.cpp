#include "platform/ui/commondialogs.h"
#include "platform/ui/messageseam.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>
#include <QRegularExpression>
#include <QSortFilterProxyModel>

#include <memory>

namespace ui {

namespace {

// Chooses the files a type lists. Qt's own name filter can only match names,
// and it hides what it does not match before a proxy sees it, so the dialog
// is given "*" and the type's patterns are matched here.
class FileTypeFilter : public QSortFilterProxyModel {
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

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Qt writes the modification date in the system's locale, which on
        // a workstation set to English or C gives English month names.
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files && role == Qt::DisplayRole && index.column() == kModifiedColumn) {
            const QDateTime modified = files->lastModified(mapToSource(index));
            return QLocale(QLocale::Chinese, QLocale::China).toString(modified, QLocale::ShortFormat);
        }
        return QSortFilterProxyModel::data(index, role);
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
    static constexpr int kModifiedColumn = 3;
    std::vector<QRegularExpression> m_patterns;
    bool m_programs = false;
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
    auto* typeFilter = new FileTypeFilter;
    dialog.setProxyModel(typeFilter);
    return typeFilter;
}

}  // namespace

void SetProgramTitle(const QString& title)
{
    programTitle() = title;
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
