/*
 * Opens windows by name through the forms registry, telling the worker when none is registered,
 * and strips a command item's caption to the text that message quotes.
 */
#include "shell/laterwindows.h"

#include "core/messages.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/forms.h"

#include <QWidget>

QWidget* OpenLaterWindow(const QString& name, const QString& command, QWidget* owner)
{
    if (QWidget* window = ui::LoadFormByName(name, owner))
        return window;
    LIB_ShowMsg(QStringLiteral("I“%1”在本版本中尚未提供。").arg(command), 0);
    return nullptr;
}

QString CommandCaption(const ui::CommandItem& item)
{
    const QString caption = item.Caption();
    QString plain;
    plain.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar c = caption.at(i);
        if (c != u'&') {
            plain += c;
            continue;
        }
        // Any other '&' is dropped and the letter after it kept ("&Exit" gives Exit); a lone '&'
        // at the end is dropped.
        if (i + 1 >= caption.size())
            break;
        const QChar next = caption.at(i + 1);
        if (next == u'&') {
            plain += next;
            ++i;
        } else if (plain.endsWith(u'(') && i + 2 < caption.size() && caption.at(i + 2) == u')') {
            // "(&T)" after a Chinese caption: the letter only marks the key.
            plain.chop(1);
            i += 2;
        }
    }
    // So "关于(&A)..." ends as 关于: the "(&A)" goes at the marker, the dots here.
    if (plain.endsWith(QStringLiteral("...")))
        plain.chop(3);
    return plain.trimmed();
}
