/*
 * Looks up the texts of coded messages in gvarMessages and shows messages in boxes. LIB_ShowMsg
 * first asks LIB_GetMsgText for the text and compares it with its argument to tell a coded message
 * from a literal one. It then picks the icon, buttons and beep from the first letter and turns the
 * answer into 1 or 2. LIB_ShowPlainBox skips the lookup and the type letter entirely.
 */
#include "core/messages.h"

#include "core/appinfo.h"
#include "core/config.h"
#include "core/sysparams.h"
#include "platform/runtime/beep.h"
#include "platform/ui/messageseam.h"

QString LIB_GetMsgText(const QString& message)
{
    try {
        const QString code = message.left(6);
        // Rows are read from 2 through RowCount() + 1, so each of the table's RowCount() rows is
        // visited once.
        for (qsizetype row = 2; row <= gvarMessages.RowCount() + 1; ++row) {
            if (gvarMessages(row, 0).toText() != code)
                continue;
            QString text = gvarMessages(row, 1).toText();
            const qsizetype place = text.indexOf(QLatin1String("%S"), 0, Qt::CaseInsensitive);
            // Only the first marker is replaced: "QCM001abc" with text "No %S" gives "No abc".
            if (place >= 0)
                text.replace(place, 2, message.mid(6));
            const qsizetype lineBreak = text.indexOf(QLatin1String("\\N"), 0, Qt::CaseInsensitive);
            if (lineBreak >= 0)
                text.replace(lineBreak, 2, QChar(u'\r'));
            return text;
        }
        // Returning the argument unchanged is what LIB_ShowMsg takes as the sign of a literal
        // message.
        return message;
    } catch (const std::exception&) {
        return message;
    }
}

qint16 LIB_ShowMsg(const QString& message, qint16 option)
{
    Q_UNUSED(option);
    try {
        ui::MessageRequest box;
        box.title = LIB_GetSysPara(1).toText();
        const QString text = LIB_GetMsgText(message);
        const bool literal = text == message;
        if (!literal)
            box.code = message.left(6);
        // A literal loses its first character, the type letter: "E该记录已经被锁定!" shows "该记录已经被锁定!".
        box.text = literal ? message.mid(1) : text;
        // An empty message has no type letter and falls to the last branch.
        const QChar type = message.isEmpty() ? QChar() : message[0];
        bool beep = true;
        if (type == u'E') {
            box.icon = ui::MessageIcon::Error;
        } else if (type == u'I') {
            box.icon = ui::MessageIcon::Information;
            beep = false;
        } else if (type == u'W' || type == u'Q' || type == u'S') {
            box.icon = type == u'W' ? ui::MessageIcon::Warning : ui::MessageIcon::Question;
            box.buttons = ui::MessageButtons::OkCancel;
            // S defaults to OK; W and Q default to Cancel.
            box.defaultButton = type == u'S' ? ui::MessageAnswer::Ok : ui::MessageAnswer::Cancel;
        } else {
            // No type letter: the whole text as an error, without a beep.
            box.icon = ui::MessageIcon::Error;
            box.text = message;
            beep = false;
        }
        if (beep)
            Beep();
        const ui::MessageAnswer answer = ui::showMessage(box);
        return box.buttons == ui::MessageButtons::Ok || answer == ui::MessageAnswer::Ok ? 1 : 2;
    } catch (const std::exception&) {
        return 2;
    }
}

void LIB_ShowPlainBox(const QString& text, ui::MessageIcon icon)
{
    ui::showMessage({.code = {},
                     .title = App::Title(),
                     .text = text,
                     .icon = icon,
                     .buttons = ui::MessageButtons::Ok,
                     .defaultButton = ui::MessageAnswer::Ok});
}
