#pragma once

// The one call into the unzip library that both listing and extraction use,
// and the callbacks through which the library reports to the cUnzip object
// of the current call. One call runs at a time, on the user-interface thread.

#include "platform/zip/unziplibrary.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>

class cUnzip;

// The object of the current library call; cleared only when a call fails.
extern QPointer<cUnzip> mCurrentUnzip;
// Set when a password request of the current call was cancelled: every later
// request of that call answers at once; the next call asks again.
extern bool mblnPasswordCancelled;

// The name lists hold at most this many names (and the empty text after them).
inline constexpr qint32 kUnzipNameListSlots = 1024;

// Makes the call for the object with its options and the name lists (name i
// at index i - 1). A failure before the library returns (a list of more than
// 1023 names) clears mCurrentUnzip and raises the same error again, with the
// source ProgramExeName() + ".VBUnzip". The library's result code.
qint32 VBUnzip(cUnzip& unzip, unzip::UnzipOptions& options, qint32 includeCount, const QStringList& includeNames,
               qint32 excludeCount, const QStringList& excludeNames);

// The callbacks, with the library's arguments; each ignores its own failures.
qint32 UnzipPrintCallback(const QByteArray& message, qint32 length);
qint32 UnzipReplaceCallback(const QByteArray& fileName);
qint32 UnzipPasswordCallback(QByteArray& buffer, qint32 size, const QByteArray& prompt, const QByteArray& entryName);
void UnzipMessageCallback(qint64 uncompressedSize, qint64 compressedSize, qint32 factor, qint32 month, qint32 day,
                          qint32 year, qint32 hour, qint32 minute, char flag, const QByteArray& path,
                          const QByteArray& method, quint32 crc, char encryption);
qint32 UnzipServiceCallback(const QByteArray& name, qint32 number);
// An entry the library did not extract whole, with its code: the object
// keeps the first of the call.
void UnzipRefusedCallback(const QByteArray& name, qint32 code);
// How far the extraction has come: raises UnpackProgress; 1 when a handler
// cancelled.
qint32 UnzipProgressCallback(const unzip::UnzipProgress& progress);

// Every "/" after the first character becomes "\"; the position (from 1)
// just after the last one turned, 1 when none was.
qint32 SlashToBackslash(QString& text);
// Cuts the path before its first zero character and splits it at its last
// separator: the folder ("\" between folders) and the file name.
void SplitZipPath(QString& path, QString& folder);
// The entry's name as the archive spells it: the folder, "/" and the name,
// every "\" a "/"; the name alone when the folder is empty.
QString JoinZipPath(const QString& folder, const QString& name);
