#include "platform/ui/commondialogs.h"

#include "platform/ui/messageseam.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QFontDialog>

namespace ui {

void InstallDesktopTranslation()
{
    static QTranslator* installed = nullptr;
    if (installed || !QCoreApplication::instance())
        return;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
}

std::optional<QColor> ChooseColor(QWidget* owner, const QColor& current)
{
    QColorDialog dlgColor(current, owner);
    dlgColor.setObjectName(QStringLiteral("dlgColor"));
    dlgColor.setWindowTitle(QStringLiteral("颜色"));
    if (runModal(dlgColor) != QDialog::Accepted || !dlgColor.selectedColor().isValid())
        return std::nullopt;
    return dlgColor.selectedColor();
}

std::optional<QFont> ChooseFont(QWidget* owner, const QFont& current)
{
    QFontDialog dlgFont(current, owner);
    dlgFont.setObjectName(QStringLiteral("dlgFont"));
    dlgFont.setWindowTitle(QStringLiteral("字体"));
    if (runModal(dlgFont) != QDialog::Accepted)
        return std::nullopt;
    return dlgFont.selectedFont();
}

}  // namespace ui
