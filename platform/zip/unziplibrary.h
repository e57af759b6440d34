#pragma once

// The unzip library the package reader calls, over libzip: one call both
// lists and extracts, reporting through callbacks on the caller's thread
// before it returns, as Info-ZIP's single-entry call did. The options are
// kept as fields; the foreign library's record layout is not reproduced.
//
// What the archive may not do to the machine: an entry whose path would
// leave the extraction folder (absolute, a drive, a ".." component, "\" read
// as "/") is neither listed nor written, nothing is written through a link
// that is already there, and a link entry is written as an ordinary file.
// Every entry streams to its file in pieces, so an entry never sits whole
// in memory; the caller may bound what one entry and all of them together
// may unpack to, and the files written are made durable once, at the end.
// Names without the UTF-8 flag are the code page's (GB18030), as Windows
// tools write them; flagged ones are UTF-8. The callbacks get every name and
// message in the code page.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace unzip {

// The library's result codes.
inline constexpr qint32 PK_OK = 0;
inline constexpr qint32 PK_WARN = 1;     // an entry was passed over
inline constexpr qint32 PK_ERR = 2;      // an entry could not be read (a damaged or wrongly decrypted entry)
inline constexpr qint32 PK_NOZIP = 9;    // no archive, or none that could be read
inline constexpr qint32 PK_FIND = 11;    // an included name is not in the archive
inline constexpr qint32 PK_DISK = 50;    // a file could not be written
inline constexpr qint32 PK_LARGE = 52;   // an entry, or the entries together, beyond the caller's bound
inline constexpr qint32 IZ_CTRLC = 80;   // a handler cancelled
inline constexpr qint32 IZ_BADPWD = 82;  // an encrypted entry got no right password

// The replace callback's answers.
inline constexpr qint32 IDM_REPLACE_NO = 100;
inline constexpr qint32 IDM_REPLACE_YES = 102;
inline constexpr qint32 IDM_REPLACE_ALL = 103;
inline constexpr qint32 IDM_REPLACE_NONE = 104;

struct UnzipOptions {
    bool ExtractOnlyNewer = false;
    bool SpaceToUnderScore = false;
    bool PromptToOverwrite = false;
    qint32 MessageLevel = 0;
    bool TestZip = false;
    bool ListOnly = false;  // list the entries, write nothing
    bool UseFolderNames = false;
    bool OverwriteExisting = false;
    bool ConvertCRToCRLF = false;
    bool CaseSensitiveFileNames = false;
    QString ZipFile;
    QString ExtractFolder;
    // The most one entry, and all the extracted entries together, may unpack
    // to, in bytes; 0 for no bound. An archive whose entries claim more is
    // refused before anything is written; an entry that unpacks to more than
    // its claim, or past a bound, is cut off and not kept.
    qint64 MaxEntrySize = 0;
    qint64 MaxTotalSize = 0;
};

// What the listing callback gets for one entry.
struct ListedEntry {
    qint64 uncompressedSize = 0;
    qint64 compressedSize = 0;
    qint32 factor = 0;  // percent saved
    qint32 month = 0, day = 0, year = 0, hour = 0, minute = 0;
    char flag = 0;
    QByteArray path;    // as the archive names it, "/" between folders
    QByteArray method;  // "Stored", "Defl:N", ...
    quint32 crc = 0;
    char encryption = 0;  // bit 6 (64) set when encrypted
};

// How far an extraction has come: the entries handled and the bytes written,
// of the entries to extract and the bytes they claim.
struct UnzipProgress {
    qint64 entries = 0;
    qint64 totalEntries = 0;
    qint64 bytes = 0;
    qint64 totalBytes = 0;
};

struct UnzipCallbacks {
    // A message and its length in bytes; answers 0.
    std::function<qint32(const QByteArray& message, qint32 length)> print;
    // A file that exists; answers IDM_REPLACE_*.
    std::function<qint32(const QByteArray& fileName)> replace;
    // Writes a zero-terminated password at the start of the buffer (of the
    // given size); answers 0 when it wrote one, 1 otherwise.
    std::function<qint32(QByteArray& buffer, qint32 size, const QByteArray& prompt, const QByteArray& entryName)>
        password;
    std::function<void(const ListedEntry& entry)> listing;
    // Before each entry is written: its name and the name's length; answers
    // 1 to stop.
    std::function<qint32(const QByteArray& name, qint32 number)> service;
    // An entry that was to be extracted and is not, whole: passed over as
    // unsafe, damaged, beyond a bound, without its password or not written;
    // with the code it gave the result.
    std::function<void(const QByteArray& name, qint32 code)> refused;
    // After each entry, and every few megabytes inside a large one; answers
    // 1 to stop.
    std::function<qint32(const UnzipProgress& progress)> progress;
};

// Lists (ListOnly) or extracts the archive: the included entries, or all when
// the list is empty, less the excluded ones, under the extraction folder, in
// their archive folders when UseFolderNames is on. An existing file is
// replaced when OverwriteExisting is on, when the replace callback says so
// (PromptToOverwrite), and kept otherwise. PK_OK when all went well.
// Whatever was written is on disk for good (the file system synced once)
// before it returns.
qint32 Wiz_SingleEntryUnzip(const QStringList& include, const QStringList& exclude, const UnzipOptions& options,
                            const UnzipCallbacks& callbacks);

struct UnzipVersion {
    qint32 major = 0;
    qint32 minor = 0;
    qint32 revision = 0;
    QByteArray betaLevel;  // zero-terminated
};

// libzip's version.
UnzipVersion UzpVersion2();

// Makes what was written on the file system that holds the path durable,
// in one call however many files it was (a rename into a folder as well).
bool SyncFileSystem(const QString& path);

}  // namespace unzip
