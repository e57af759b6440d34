#include "platform/db/servernotice.h"

#include <cstdio>

namespace db {

namespace {

ServerNoticeHandler& handler()
{
    static ServerNoticeHandler current;
    return current;
}

}  // namespace

void SetServerNoticeHandler(ServerNoticeHandler handler_)
{
    handler() = std::move(handler_);
}

void ReportServerNotice(const QString& text)
{
    if (handler()) {
        handler()(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

}  // namespace db
