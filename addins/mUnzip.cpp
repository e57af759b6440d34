/*
 * Connects the unzip library to the cUnzip object of the running call. VBUnzip stores that object
 * in mCurrentUnzip, builds the include and exclude lists, resets the per-call password and refusal
 * state, and passes the library a table of the callbacks below. Each callback decodes the
 * library's code-page bytes, turns "/" into "\" and raises the matching event on the object, then
 * returns the code the library expects. Each callback catches its own exceptions so that none
 * passes back through the library. When no object is current, a callback raises nothing and
 * returns its default answer.
 */
#include "addins/mUnzip.h"

#include "addins/cUnzip.h"
#include "core/errorraise.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/runtime/strings.h"
#include "platform/text/codepage.h"

QPointer<cUnzip> mCurrentUnzip;
bool mblnPasswordCancelled = false;

namespace {

// The accepted length range of a message or entry name; texts outside it are skipped.
constexpr qint32 kShortestText = 2;
constexpr qint32 kLongestText = 1023;
constexpr qsizetype kLongestPassword = 254;

// The text before the first zero byte.
QByteArray beforeZero(const QByteArray& bytes)
{
    const qsizetype zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.left(zero);
}

// The names for the library's list: name i at slot i - 1 and the empty text
// after them, in its 1024 slots.
QStringList nameList(qint32 count, const QStringList& names)
{
    // A count larger than the names list pads with empty texts, because value() returns an empty
    // string past the end: a count of 3 with two names gives ["a", "b", ""].
    QStringList filled;
    for (qint32 i = 1; i <= count; ++i)
        filled << names.value(i - 1);
    // At most 1023 names fit, which leaves the last of the 1024 slots for the closing empty text;
    // 1024 names raise error 9.
    if (filled.size() >= kUnzipNameListSlots)
        throw RuntimeError(vbErr::SubscriptOutOfRange);
    return filled;
}

}  // namespace

qint32 VBUnzip(cUnzip& unzip, unzip::UnzipOptions& options, qint32 includeCount, const QStringList& includeNames,
               qint32 excludeCount, const QStringList& excludeNames)
{
    try {
        // Set before the lists are built, since the library's callbacks find the object only
        // through this pointer.
        mCurrentUnzip = &unzip;
        // The listing callback spreads the entry's fields over UnzipMessageCallback's separate
        // arguments.
        const unzip::UnzipCallbacks callbacks{UnzipPrintCallback, UnzipReplaceCallback, UnzipPasswordCallback,
                                            [](const unzip::ListedEntry& entry) {
                                                UnzipMessageCallback(entry.uncompressedSize, entry.compressedSize,
                                                                     entry.factor, entry.month, entry.day, entry.year,
                                                                     entry.hour, entry.minute, entry.flag, entry.path,
                                                                     entry.method, entry.crc, entry.encryption);
                                            },
                                            UnzipServiceCallback, UnzipRefusedCallback, UnzipProgressCallback};
        const QStringList include = nameList(includeCount, includeNames);
        const QStringList exclude = nameList(excludeCount, excludeNames);
        // Reset for each call, so that a password cancelled in an earlier call does not answer
        // this one, and the refusal kept is the first of this call.
        mblnPasswordCancelled = false;
        unzip.ClearRefusal();
        return unzip::Wiz_SingleEntryUnzip(include, exclude, options, callbacks);
    } catch (const RuntimeError& error) {
        mCurrentUnzip = nullptr;
        // The error's number and description are kept; only its source is replaced.
        throw RuntimeError(error.number(), error.description(), ProgramExeName() + QStringLiteral(".VBUnzip"));
    }
}

qint32 UnzipPrintCallback(const QByteArray& message, qint32 length)
{
    try {
        // Only the first length bytes are decoded; a message of one byte, or of more than 1023,
        // raises no progress.
        if (length >= kShortestText && length <= kLongestText && mCurrentUnzip) {
            QString text = text::FromCodePage(message.left(length));
            SlashToBackslash(text);
            mCurrentUnzip->RaiseProgress(1, text);
        }
    } catch (const std::exception&) {
    }
    return 0;
}

qint32 UnzipReplaceCallback(const QByteArray& fileName)
{
    // The answer starts as "no", so a missing object or a failing handler leaves an existing file
    // unreplaced; the handler may change it by reference.
    qint32 response = unzip::IDM_REPLACE_NO;
    try {
        QString name = text::FromCodePage(beforeZero(fileName));
        SlashToBackslash(name);
        if (mCurrentUnzip)
            mCurrentUnzip->RaiseOverwritePrompt(name, response);
    } catch (const std::exception&) {
    }
    return response;
}

qint32 UnzipPasswordCallback(QByteArray& buffer, qint32 size, const QByteArray& /*prompt*/,
                             const QByteArray& /*entryName*/)
{
    try {
        // Once cancelled, each later request of the same call returns 1 without raising the event
        // again.
        if (mblnPasswordCancelled)
            return 1;
        QString password;
        bool cancel = false;
        if (mCurrentUnzip)
            mCurrentUnzip->RaisePasswordRequest(password, cancel);
        password = rt::Trim(password);
        // A password that is blank after trimming counts as a cancel, and is remembered for the
        // rest of the call.
        if (password.isEmpty() || cancel) {
            mblnPasswordCancelled = true;
            return 1;
        }
        // At most 254 bytes, and never past the library's buffer.
        const QByteArray bytes = text::ToCodePage(password).left(std::min<qsizetype>(kLongestPassword, size - 1));
        // Only the first bytes.size() bytes of the buffer are overwritten. For example, with a
        // size of 100 at most 99 bytes are written, and with a size of 300 the limit is 254.
        buffer.replace(0, bytes.size(), bytes);
        return 0;
    } catch (const std::exception&) {
        return 1;
    }
}

void UnzipMessageCallback(qint64 /*uncompressedSize*/, qint64 compressedSize, qint32 factor, qint32 month, qint32 day,
                          qint32 year, qint32 hour, qint32 minute, char /*flag*/, const QByteArray& path,
                          const QByteArray& method, quint32 crc, char encryption)
{
    try {
        QString fileName = text::FromCodePage(beforeZero(path));
        QString folder;
        SplitZipPath(fileName, folder);
        const QDateTime date(QDate(year, month, day), QTime(hour, minute, 0));
        // Bit 64 of the encryption byte decides the row's encrypted flag.
        const bool encrypted = (static_cast<unsigned char>(encryption) & 64) != 0;
        // A folder entry has no file name and gives no row.
        if (fileName.isEmpty() || fileName == QString(QChar(0)) || !mCurrentUnzip)
            return;
        // The compressed size is narrowed to 32 bits and the CRC is reinterpreted as signed for
        // the object's row.
        mCurrentUnzip->DirectoryListAddFile(fileName, folder, static_cast<qint32>(compressedSize), factor,
                                            text::FromCodePage(beforeZero(method)), date, static_cast<qint32>(crc),
                                            encrypted);
    } catch (const std::exception&) {
    }
}

qint32 UnzipServiceCallback(const QByteArray& name, qint32 number)
{
    try {
        // Returning 0 lets the library go on; 1 is returned only when a RaiseCancel handler sets
        // cancel.
        if (number < kShortestText || number > kLongestText || !mCurrentUnzip)
            return 0;
        QString entry = text::FromCodePage(beforeZero(name.left(number)));
        SlashToBackslash(entry);
        bool cancel = false;
        mCurrentUnzip->RaiseCancel(entry, cancel);
        return cancel ? 1 : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

void UnzipRefusedCallback(const QByteArray& name, qint32 code)
{
    try {
        QString entry = text::FromCodePage(beforeZero(name));
        SlashToBackslash(entry);
        if (mCurrentUnzip)
            mCurrentUnzip->RaiseRefused(entry, code);
    } catch (const std::exception&) {
    }
}

qint32 UnzipProgressCallback(const unzip::UnzipProgress& progress)
{
    try {
        bool cancel = false;
        if (mCurrentUnzip)
            mCurrentUnzip->RaiseUnpackProgress(progress, cancel);
        return cancel ? 1 : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

qint32 SlashToBackslash(QString& text)
{
    qint32 after = 1;
    // The scan starts at index 1, so a leading "/" is kept. For "a/b/c" the slashes at indexes 1
    // and 3 are turned and the result is 5, the one-based position of "c".
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i] == u'/') {
            text[i] = u'\\';
            after = static_cast<qint32>(i) + 2;
        }
    }
    return after;
}

void SplitZipPath(QString& path, QString& folder)
{
    const qsizetype zero = path.indexOf(QChar(0));
    if (zero >= 0)
        path.truncate(zero);
    const qint32 position = SlashToBackslash(path);
    // For "dir/sub/file.txt" the position is 9, so folder becomes "dir\sub" and path becomes
    // "file.txt". A path without a turned separator is left whole, and folder keeps the value the
    // caller passed in.
    if (position > 1) {
        folder = path.left(position - 2);
        path = path.mid(position - 1);
    }
}

QString JoinZipPath(const QString& folder, const QString& name)
{
    // A folder made of one zero character counts as empty.
    if (folder.isEmpty() || folder == QString(QChar(0)))
        return name;
    QString joined = folder + u'/' + name;
    // The replace also turns any "\" in the name into "/", not only those in the folder.
    return joined.replace(u'\\', u'/');
}
