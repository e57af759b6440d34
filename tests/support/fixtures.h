#pragma once

#include "core/selectresult.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

#include <initializer_list>
#include <vector>

namespace testsupport {

// A result laid out as a query gives it, for the tables the core loads at
// start-up and login (messages, parameters, rights): text type codes.
SelectResult MakeResult(const QStringList& names, const std::vector<std::vector<Variant>>& rows);

// The calendar tables the circulation rules read (gvarCloseDay and
// gvarOpenTime), laid out as the login loads them.
inline const QStringList kCloseColumns = {"close_bgn_day", "close_end_day", "ext_days", "location"};
inline const QStringList kOpenColumns = {"morn_open_time", "aftn_open_time", "even_open_time", "week", "location"};

inline SelectResult ClosePeriods(const std::vector<std::vector<Variant>>& rows)
{
    return MakeResult(kCloseColumns, rows);
}

inline SelectResult OpenTimes(const std::vector<std::vector<Variant>>& rows)
{
    return MakeResult(kOpenColumns, rows);
}

// A client folder in a temporary place with the configuration file and the
// folders the client writes into (LOG above all), made the process's client
// folder and read through LIB_ReadIniFile.
class TestClientFolder {
public:
    explicit TestClientFolder(const QString& configuration = QString());
    QString path() const { return m_folder.path(); }
    QString filePath(const QString& name) const { return m_folder.filePath(name); }
    // The lines of today's daily log file (none when there is no file).
    QStringList logLines() const;

private:
    QTemporaryDir m_folder;
};

// Points an environment variable elsewhere for the life of the object, then
// puts it back as it was, unset again when it was unset before.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QString& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* m_name;
    QByteArray m_old;
    bool m_had;
};

// Runs the deletions that windows and objects posted for later (an unloaded
// window is destroyed once control returns to the event loop).
void DeleteLaterNow();

// Destroys every window still loaded and runs the posted deletions, so that
// no window of one test outlives it.
void DestroyLoadedForms();

}  // namespace testsupport
