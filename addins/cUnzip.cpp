/*
 * Wraps one archive for the unzip routine VBUnzip. Directory runs the routine in list-only mode,
 * and each DirectoryListAddFile call adds a row that starts selected. A caller can read rows or
 * deselect them by 1-based index. Unzip then extracts the selected rows into m_UnzipFolder.
 * setZipFile empties the rows, so Directory must run again before rows describe the new archive.
 * The Raise methods turn reports into signals that carry pointers, so a slot can answer with a
 * cancel flag, a response or a password.
 */
#include "addins/cUnzip.h"

#include "addins/mUnzip.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/text/codepage.h"

#include <limits>

cUnzip::cUnzip(QObject* parent) : QObject(parent) {}

void cUnzip::setZipFile(const QString& path)
{
    m_ZipFile = path;
    m_rows.clear();
}

const cUnzip::Row& cUnzip::row(qint32 index) const
{
    // Every per-row accessor goes through this check, so index 0 or anything past FileCount raises
    // SubscriptOutOfRange.
    if (index < 1 || index > FileCount())
        throw RuntimeError(vbErr::SubscriptOutOfRange);
    return m_rows[static_cast<size_t>(index - 1)];
}

QString cUnzip::FileName(qint32 index) const
{
    return row(index).FileName;
}

QString cUnzip::FileDirectory(qint32 index) const
{
    return row(index).Directory;
}

qint32 cUnzip::FileSize(qint32 index) const
{
    return row(index).Size;
}

qint32 cUnzip::FilePackedSize(qint32 index) const
{
    const Row& listed = row(index);
    // The ratio is taken as hundredths of the size: size 1000 with factor 40 gives 40000 / 100 =
    // 400. The product is formed in 64 bits so it cannot wrap, and a product outside the 32-bit
    // range raises Overflow.
    const qint64 product = static_cast<qint64>(listed.Size) * listed.Factor;
    if (product < std::numeric_limits<qint32>::min() || product > std::numeric_limits<qint32>::max())
        throw RuntimeError(vbErr::Overflow);
    return static_cast<qint32>(product / 100);
}

qint32 cUnzip::FileCompressionRatio(qint32 index) const
{
    return row(index).Factor;
}

QDateTime cUnzip::FileDate(qint32 index) const
{
    return row(index).Date;
}

qint32 cUnzip::FileCRC(qint32 index) const
{
    return row(index).CRC;
}

QString cUnzip::FileCompressionMethod(qint32 index) const
{
    return row(index).Method;
}

bool cUnzip::FileEncrypted(qint32 index) const
{
    return row(index).Encrypted;
}

bool cUnzip::FileSelected(qint32 index) const
{
    return row(index).Selected;
}

void cUnzip::setFileSelected(qint32 index, bool selected)
{
    // Called only for its range check, so a bad index throws before anything is written.
    row(index);
    m_rows[static_cast<size_t>(index - 1)].Selected = selected;
}

void cUnzip::Directory()
{
    m_options.ZipFile = m_ZipFile;
    m_options.ExtractFolder.clear();
    m_options.ListOnly = true;
    VBUnzip(*this, m_options, 0, {}, 0, {});
}

bool cUnzip::Unzip()
{
    // Without an archive the routine is never called.
    if (m_ZipFile.isEmpty())
        return false;
    QStringList names;
    bool all = true;
    for (const Row& listed : m_rows) {
        if (listed.Selected)
            names << JoinZipPath(listed.Directory, listed.FileName);
        else
            all = false;
    }
    // An empty list means the whole archive to the library, so a table whose
    // rows are all deselected extracts nothing rather than everything.
    if (!m_rows.empty() && names.isEmpty())
        return true;
    // When every row is selected, or no rows were listed, the list is emptied so the whole archive
    // is extracted. With three rows and two selected, two names are passed.
    if (all)
        names.clear();
    m_options.ZipFile = m_ZipFile;
    m_options.ListOnly = false;
    m_options.ExtractFolder = m_UnzipFolder;
    // Only a PK_OK result counts as success.
    return VBUnzip(*this, m_options, static_cast<qint32>(names.size()), names, 0, {}) == unzip::PK_OK;
}

bool cUnzip::IsExistFile(const QString& name) const
{
    for (const Row& listed : m_rows) {
        // Only file names are compared, so a name in any directory matches.
        if (listed.FileName.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

qint64 cUnzip::GetFilePath(const QString& name, QStringList& folders) const
{
    // The empty first element puts the matches at positions 1 and up. A name found in two
    // directories gives {"", d1, d2} and returns 2.
    folders = QStringList{QString()};
    for (const Row& listed : m_rows) {
        if (listed.FileName.compare(name, Qt::CaseInsensitive) == 0)
            folders << listed.Directory;
    }
    return folders.size() - 1;
}

void cUnzip::GetVersion(qint32& major, qint32& minor, qint32& revision, QString& /*date*/, QString& extra) const
{
    const unzip::UnzipVersion version = unzip::UzpVersion2();
    major = version.major;
    minor = version.minor;
    revision = version.revision;
    // The beta-level field as the record holds it: nine blanks and a zero,
    // the library's text written over its start.
    QByteArray field("         ", 9);
    field.append('\0');
    const QByteArray written = version.betaLevel.left(field.size());
    field.replace(0, written.size(), written);
    // A short text keeps the field's blanks: "b2" becomes "b2" plus seven blanks, since the zero
    // sits at position 9. The date argument is left as passed.
    const qsizetype zero = field.indexOf('\0');
    extra = text::FromCodePage(zero > 0 ? field.left(zero) : field);
}

void cUnzip::DirectoryListAddFile(const QString& fileName, const QString& directory, qint32 size, qint32 factor,
                                  const QString& method, const QDateTime& date, qint32 crc, bool encrypted)
{
    // Each listed entry starts selected, so Unzip without deselecting extracts everything.
    m_rows.push_back({fileName, directory, size, factor, method, date, crc, encrypted, true});
}

void cUnzip::RaiseCancel(const QString& entryName, bool& cancel)
{
    // The slot answers through the pointer to the caller's variable.
    emit Cancel(entryName, &cancel);
}

void cUnzip::RaiseOverwritePrompt(const QString& fileName, qint32& response)
{
    emit OverwritePrompt(fileName, &response);
}

void cUnzip::RaisePasswordRequest(QString& password, bool& cancel)
{
    emit PasswordRequest(&password, &cancel);
}

void cUnzip::RaiseProgress(qint32 count, const QString& message)
{
    emit Progress(count, message);
}

void cUnzip::ClearRefusal()
{
    m_refusedEntry.clear();
    m_refusedCode = 0;
}

void cUnzip::RaiseRefused(const QString& entryName, qint32 code)
{
    // Only the first refusal since ClearRefusal is kept, but every refusal still raises the
    // signal.
    if (m_refusedCode == 0) {
        m_refusedEntry = entryName;
        m_refusedCode = code;
    }
    emit Refused(entryName, code);
}

void cUnzip::RaiseUnpackProgress(const unzip::UnzipProgress& progress, bool& cancel)
{
    emit UnpackProgress(progress, &cancel);
}
