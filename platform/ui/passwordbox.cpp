#include "platform/ui/passwordbox.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>

namespace ui {

namespace {

// The application's style, with "*" for the password character. One for all
// password boxes, living as long as the application object.
class PasswordStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return kPasswordCharacter.unicode();
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QStyle* passwordStyle()
{
    static QPointer<QStyle> style;
    if (!style) {
        // Built on the style the application uses now.
        style = new PasswordStyle;
        style->setParent(qApp);
    }
    return style;
}

}  // namespace

void SetPasswordBox(QLineEdit& box)
{
    box.setStyle(passwordStyle());
    box.setEchoMode(QLineEdit::Password);
}

QLineEdit* NewPasswordBox(QWidget* parent, const QString& name, int maxLength)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    if (maxLength > 0)
        box->setMaxLength(maxLength);
    SetPasswordBox(*box);
    return box;
}

}  // namespace ui
