#pragma once

#include "circrules/barreadrule.h"
#include "platform/runtime/settings.h"

namespace testsupport {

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
