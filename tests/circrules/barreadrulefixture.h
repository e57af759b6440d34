#pragma once

#include "circrules/barreadrule.h"
#include "platform/runtime/settings.h"

#include <ostream>

// A segment as a failed assertion shows it.
inline void PrintTo(const BarReadSegment& segment, std::ostream* os)
{
    *os << '"' << segment.strStart.toStdString() << "\",\"" << segment.strLength.toStdString() << '"';
}

namespace testsupport {

// The stored reading-rule value of the key, "<absent>" when there is none.
inline QString Setting(const QString& key)
{
    return rt::GetSetting(QStringLiteral("LT"), QStringLiteral("BarReadRule"), key, QStringLiteral("<absent>"));
}

// No switch stored and no rule in memory, as on a workstation where nobody
// has set the reading rule yet.
inline void ForgetBarReadRule()
{
    rt::DeleteSetting(QStringLiteral("LT"), QStringLiteral("BarReadRule"));
    gintBarReadUsed = 0;
    gblnBarReadByPosition = false;
    gBarReadSegments.clear();
}

}  // namespace testsupport
