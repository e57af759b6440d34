#pragma once

// What the allocation's list windows share: the plain box they inform with
// and the day a date picker holds, as the lists compare stored dates.

#include "core/messages.h"

#include <QDate>
#include <QDateEdit>
#include <QString>

// The plain boxes of the lists: information icon, OK, the program's title.
inline void Inform(const QString& message)
{
    LIB_ShowPlainBox(message, ui::MessageIcon::Information);
}

inline QString DateText(const QDateEdit& picker)
{
    return picker.date().toString(QStringLiteral("yyyy-MM-dd"));
}
