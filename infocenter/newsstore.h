#pragma once

// The message centre's store: its settings file InfoCenter\setting.ini and
// one folder per message under InfoCenter\News\, each holding the message's
// news.xml, all under the client root (gstrPaths[0]). The message centre
// window holds the settings and the records and is the only caller.

#include <QString>

#include <functional>

// The channel settings the window keeps (section NewsChannel).
struct NewsSettings {
    qint32 m_lngCheckCycle = 0;  // read and kept; nothing uses it
    qint32 m_lngTimeout = 0;     // non-zero: channel answers are fetched blocking
    QString m_strLastNewsTime;   // the newest message's time known

    // Reads the settings file. No file: true at once, nothing changed.
    // CheckCycle and Timeout must be whole numbers: an empty, absent or
    // non-numeric one is reported through LIB_ErrorHandle, the values read
    // before it keep their new values, those after it their old ones, and the
    // result is false. LastNewsTime defaults to the local time "yyyy-mm-dd hh:mm".
    bool LoadNewsSettings();
    // Writes m_strLastNewsTime back, into an existing settings file only.
    void SaveLastNewsTime() const;
};

// One message; Readed is not stored: every message read from disk counts as read.
struct NewsRecord {
    QString NewsID;
    QString Subject;
    QString Content;
    QString LinkUrl;
    QString IssueTime;
    QString IssueOrgName;
    QString NewsType;  // "T" text, "L" link, "W" web page
    bool Readed = false;
};

// The settings file and a message's folder, under the client root as written
// (backslashes; text::ResolvePath finds them on disk).
QString NewsSettingsPath();
QString NewsFolderPath(const QString& newsId);

// Reads one news.xml into the record: the root's direct children by local
// name in any case (whatever the root's name), the later of two equal ones
// counting, NewsID and IssueTime trimmed of blanks. False, the record as it
// was, when the file cannot be loaded.
bool ReadNewsXml(const QString& filePath, NewsRecord& record);

// Creates the record's folder and writes its news.xml anew. False without a
// message when the folder cannot be made (or the NewsID names no single
// folder below News\); a file that cannot be written is reported through
// LIB_ErrorHandle and gives false.
bool SaveNewsXml(const NewsRecord& record);

// Hands every readable stored message to take, sub-folders of News\ in name
// order, each as a fresh record with Readed true. Folders without a readable
// news.xml are skipped; a failure ends the walk silently.
void EnumerateStoredNews(const std::function<void(const NewsRecord&)>& take);
