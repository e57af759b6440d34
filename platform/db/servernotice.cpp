#include "platform/db/servernotice.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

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
    // A notice met on another thread (a batch read ahead, the login's
    // warm-up) is the application thread's to report, as the handler's
    // daily log is.
    QCoreApplication* application = QCoreApplication::instance();
    if (application && QThread::currentThread() != application->thread()) {
        QMetaObject::invokeMethod(application, [text] { ReportServerNotice(text); }, Qt::QueuedConnection);
        return;
    }
    if (handler()) {
        handler()(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

}  // namespace db
