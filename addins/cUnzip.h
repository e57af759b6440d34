#pragma once

// The package reader the add-in and theme managers keep: one archive
// (ZipFile), one extraction folder (UnzipFolder), the options, the file table
// a listing fills (rows from 1), and the events the unzip library's callbacks
// raise through mUnzip. Each manager sets ZipFile, calls Directory, tests
// IsExistFile for its descriptor, sets UnzipFolder and UseFolderNames, calls
// Unzip and finds the descriptor's folders with GetFilePath.

#include "platform/zip/unziplibrary.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

class cUnzip : public QObject {
    Q_OBJECT

public:
    explicit cUnzip(QObject* parent = nullptr);

    // Writing it empties the file table, even for the same path.
    const QString& ZipFile() const { return m_ZipFile; }
    void setZipFile(const QString& path);
    const QString& UnzipFolder() const { return m_UnzipFolder; }
    void setUnzipFolder(const QString& folder) { m_UnzipFolder = folder; }

    // The options; each only sets its field of the library's options.
    bool ExtractOnlyNewer() const { return m_options.ExtractOnlyNewer; }
    void setExtractOnlyNewer(bool on) { m_options.ExtractOnlyNewer = on; }
    bool SpaceToUnderScore() const { return m_options.SpaceToUnderScore; }
    void setSpaceToUnderScore(bool on) { m_options.SpaceToUnderScore = on; }
    bool PromptToOverwrite() const { return m_options.PromptToOverwrite; }
    void setPromptToOverwrite(bool on) { m_options.PromptToOverwrite = on; }
    qint32 MessageLevel() const { return m_options.MessageLevel; }
    void setMessageLevel(qint32 level) { m_options.MessageLevel = level; }
    bool TestZip() const { return m_options.TestZip; }
    void setTestZip(bool on) { m_options.TestZip = on; }
    bool UseFolderNames() const { return m_options.UseFolderNames; }
    void setUseFolderNames(bool on) { m_options.UseFolderNames = on; }
    bool OverwriteExisting() const { return m_options.OverwriteExisting; }
    void setOverwriteExisting(bool on) { m_options.OverwriteExisting = on; }
    bool ConvertCRToCRLF() const { return m_options.ConvertCRToCRLF; }
    void setConvertCRToCRLF(bool on) { m_options.ConvertCRToCRLF = on; }
    bool CaseSensitiveFileNames() const { return m_options.CaseSensitiveFileNames; }
    void setCaseSensitiveFileNames(bool on) { m_options.CaseSensitiveFileNames = on; }
    // The most one entry, and the extracted entries together, may unpack to,
    // in bytes; 0 (at first) for no bound. See unzip::UnzipOptions.
    qint64 MaxEntrySize() const { return m_options.MaxEntrySize; }
    void setMaxEntrySize(qint64 bytes) { m_options.MaxEntrySize = bytes; }
    qint64 MaxTotalSize() const { return m_options.MaxTotalSize; }
    void setMaxTotalSize(qint64 bytes) { m_options.MaxTotalSize = bytes; }

    // The file table. An index outside 1 to FileCount raises run-time error 9.
    qint32 FileCount() const { return static_cast<qint32>(m_rows.size()); }
    QString FileName(qint32 index) const;
    // The entry's folder in the archive, "\" between folders; "" at the root.
    QString FileDirectory(qint32 index) const;
    qint32 FileSize(qint32 index) const;
    // FileSize × FileCompressionRatio / 100; error 6 when it overflows.
    qint32 FilePackedSize(qint32 index) const;
    qint32 FileCompressionRatio(qint32 index) const;
    QDateTime FileDate(qint32 index) const;
    qint32 FileCRC(qint32 index) const;
    QString FileCompressionMethod(qint32 index) const;
    bool FileEncrypted(qint32 index) const;
    bool FileSelected(qint32 index) const;
    void setFileSelected(qint32 index, bool selected);

    // Lists the archive into the table; every call appends.
    void Directory();
    // Extracts the selected rows (all of them when every row is selected or
    // the table is empty; none when no row is). True when the extraction
    // succeeded; false when ZipFile is empty.
    bool Unzip();
    // Whether a row has that file name, in any case; its folder is not compared.
    bool IsExistFile(const QString& name) const;
    // The folders of the rows named so, in table order, as elements 1 to the
    // count (element 0 is empty); the count.
    qint64 GetFilePath(const QString& name, QStringList& folders) const;
    // The first entry the last call left out or did not write whole ("\"
    // between its folders; "" when there was none) and the library's code
    // for it.
    const QString& RefusedEntry() const { return m_refusedEntry; }
    qint32 RefusedCode() const { return m_refusedCode; }
    // The unzip library's version; date is left as it was given.
    void GetVersion(qint32& major, qint32& minor, qint32& revision, QString& date, QString& extra) const;

    // For mUnzip alone: a listed row, and the four events.
    void DirectoryListAddFile(const QString& fileName, const QString& directory, qint32 size, qint32 factor,
                              const QString& method, const QDateTime& date, qint32 crc, bool encrypted);
    void RaiseCancel(const QString& entryName, bool& cancel);
    void RaiseOverwritePrompt(const QString& fileName, qint32& response);
    void RaisePasswordRequest(QString& password, bool& cancel);
    void RaiseProgress(qint32 count, const QString& message);
    void ClearRefusal();
    void RaiseRefused(const QString& entryName, qint32 code);
    void RaiseUnpackProgress(const unzip::UnzipProgress& progress, bool& cancel);

signals:
    // A handler sets *cancel to stop the extraction.
    void Cancel(const QString& entryName, bool* cancel);
    // *response starts at 100 (keep the file); 102 replaces it, 103 replaces
    // it and every later one, 104 keeps it and every later one.
    void OverwritePrompt(const QString& fileName, qint32* response);
    void PasswordRequest(QString* password, bool* cancel);
    void Progress(qint32 count, const QString& message);
    // An entry the extraction did not write whole.
    void Refused(const QString& entryName, qint32 code);
    // How far the extraction has come; a handler sets *cancel to stop it.
    void UnpackProgress(const unzip::UnzipProgress& progress, bool* cancel);

private:
    struct Row {
        QString FileName;
        QString Directory;
        qint32 Size = 0;
        qint32 Factor = 0;
        QString Method;
        QDateTime Date;
        qint32 CRC = 0;
        bool Encrypted = false;
        bool Selected = true;
    };
    const Row& row(qint32 index) const;

    QString m_ZipFile;
    QString m_UnzipFolder;
    unzip::UnzipOptions m_options;
    std::vector<Row> m_rows;
    QString m_refusedEntry;
    qint32 m_refusedCode = 0;
};
