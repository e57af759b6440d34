#pragma once

// Coded messages: a six-character code ("QCM000": type letter, area, number)
// whose text lives in msg_mst, or a literal text led by its type letter
// ("E该记录已经被锁定!"). Type letters: E error, I information, W warning,
// Q question, S question whose default is OK.

#include "platform/ui/messageseam.h"

#include <QString>

// The text for a code: the first row of gvarMessages whose code equals the
// first six characters, with the first "%S" replaced by the characters from
// the seventh on and then the first "\N" by a carriage return (either marker
// in any case). The argument unchanged when no row has the code or the table
// is not loaded.
QString LIB_GetMsgText(const QString& message);

// Shows the message in a box titled with the library's name: 1 for OK (or a
// box with only OK), 2 for Cancel or when the box could not be shown. The
// option is not used; callers pass 0.
qint16 LIB_ShowMsg(const QString& message, qint16 option);

// A box of the program's own title with OK alone, showing the text as it
// stands (no message code is looked up).
void LIB_ShowPlainBox(const QString& text, ui::MessageIcon icon);
