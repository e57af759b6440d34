#pragma once

// What a reader window shows for a reader's password: never the password,
// nor its length, only this fixed mask when one is set.

#include <QString>

inline const QString kReaderPasswordMask = QStringLiteral("******");
