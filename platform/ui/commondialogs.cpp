#include "platform/ui/commondialogs.h"

#include "platform/ui/messageseam.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QFontDialog>

namespace ui {

namespace {

// Qt's texts less the font style names: the font chooser finds the style of
// the font it is given by the translated name, while a font lists its styles
// under the names the font itself carries ("Bold Italic"), so a bold font
// would open the chooser on another style and come back not bold.
class DesktopTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override
    {
        if (qstrcmp(context, "QFontDatabase") == 0)
            return {};
        return QTranslator::translate(context, sourceText, disambiguation, n);
    }
};

}  // namespace

void InstallDesktopTranslation()
{
    static QTranslator* installed = nullptr;
    if (installed || !QCoreApplication::instance())
        return;
    auto* translator = new DesktopTranslator(QCoreApplication::instance());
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
