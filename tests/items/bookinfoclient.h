#pragma once

// The client state the item window's tests start from: the library's
// message texts, the server's clock at 2026-12-01 09:30, index terms of 60
// bytes in the code page, and the grids in the default 9-point font.

#include "core/config.h"
#include "core/formhelpers.h"
#include "core/unicodemarc.h"
#include "db/demolibrary.h"
#include "platform/db/procedures/serverclock.h"
#include "tests/support/fixtures.h"

#include <QDateTime>

#include <vector>

namespace bookinfotest {

inline void PrepareClient()
{
    std::vector<std::vector<Variant>> messageRows;
    for (const demo::DemoMessage& message : demo::DemoMessages())
        messageRows.push_back({QString::fromLatin1(message.code), QString::fromUtf16(message.text)});
    gvarMessages = testsupport::MakeResult({"msg_id", "msg_content"}, messageRows);
    db::ServerClock::Pin(QDateTime(QDate(2026, 12, 1), QTime(9, 30, 0)));
    gintIdxTermBytes = 60;
    gblnUnicodeMarc = false;
    gstrFontName.clear();
    gstrFontSize = QStringLiteral("9");
}

}  // namespace bookinfotest
