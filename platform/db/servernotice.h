#pragma once

#include <QString>

#include <functional>

namespace db {

// What the server says outside a statement's result: its warnings, and the
// last words of a connection it ends ("terminating connection due to
// immediate shutdown"). Without a handler they go to standard error; the
// client sends them to its daily log.
using ServerNoticeHandler = std::function<void(const QString& text)>;
void SetServerNoticeHandler(ServerNoticeHandler handler);

// Passes one notice (without its trailing line break) to the handler; one
// met on a thread other than the application's, once events run there.
void ReportServerNotice(const QString& text);

}  // namespace db
