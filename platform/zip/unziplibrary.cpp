#include "platform/zip/unziplibrary.h"

#include "platform/text/codepage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <vector>

namespace unzip {

namespace {

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

// The size of the password buffer the callback writes into.
constexpr qint32 kPasswordBufferSize = 256;
// How often one entry asks for its password before it is passed over.
constexpr int kPasswordTries = 3;

// The entry's name, "\" read as "/". The UTF-8 flag decides the decoding;
// libzip tells it only by giving a flagged name back unchanged in its strict
// mode, where it reads every other non-ASCII name as CP437.
QString entryName(zip_t* archive, zip_uint64_t index)
{
    const char* raw = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    const char* strict = zip_get_name(archive, index, ZIP_FL_ENC_STRICT);
    if (!raw)
        return {};
    const QByteArray bytes(raw);
    const bool flagged = strict && bytes == QByteArray(strict);
    QString name = flagged ? QString::fromUtf8(bytes) : text::FromCodePage(bytes);
    name.replace(u'\\', u'/');
    return name;
}

// Whether the name stays inside the extraction folder: not absolute, no
// drive, no "..".
bool staysInside(const QString& name)
{
    if (name.isEmpty() || name.startsWith(u'/'))
        return false;
    const QStringList parts = name.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.constFirst().contains(u':'))
        return false;
    return !parts.contains(QStringLiteral(".."));
}

QByteArray methodName(zip_uint16_t method)
{
    switch (method) {
    case ZIP_CM_STORE: return "Stored";
    case ZIP_CM_DEFLATE: return "Defl:N";
    case ZIP_CM_DEFLATE64: return "Def64";
    case ZIP_CM_BZIP2: return "BZip2";
    case ZIP_CM_LZMA: return "LZMA";
    default: return QByteArray("Unk:") + QByteArray::number(method).rightJustified(3, '0');
    }
}

qint32 factorOf(const zip_stat_t& stat)
{
    if (stat.size == 0)
        return 0;
    return static_cast<qint32>(100 - (static_cast<double>(stat.comp_size) * 100.0 / static_cast<double>(stat.size)) + 0.5);
}

bool sameName(const QString& a, const QString& b, bool caseSensitive)
{
    return a.compare(b, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

bool listed(const QStringList& names, const QString& name, bool caseSensitive)
{
    return std::any_of(names.begin(), names.end(),
                       [&](const QString& listedName) { return sameName(listedName, name, caseSensitive); });
}

void worsen(qint32& result, qint32 code)
{
    result = std::max(result, code);
}

// The piece an entry streams through, and how often inside one entry the
// caller hears of the progress.
constexpr qsizetype kPieceSize = 256 * 1024;
constexpr qint64 kProgressEvery = qint64{4} << 20;

// An open file descriptor, closed with its owner.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    // Closes it; false when the close reported a failure (a write the
    // system took but could not complete).
    bool reset()
    {
        const bool closed = m_fd < 0 || ::close(m_fd) == 0;
        m_fd = -1;
        return closed;
    }

private:
    int m_fd;
};

bool writeAll(int fd, const char* bytes, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        size -= written;
    }
    return true;
}

// One extraction call: the archive, the options and what the call learned
// on its way (the password that opened an entry, the replace answer for all,
// the folders already known to lie inside the extraction folder).
class Extraction {
public:
    Extraction(zip_t* archive, const UnzipOptions& options, const UnzipCallbacks& callbacks)
        : m_archive(archive), m_options(options), m_callbacks(callbacks),
          m_folder(QDir::cleanPath(QDir(options.ExtractFolder).absolutePath()))
    {
    }

    // The entries the call will extract and the bytes they claim, for the
    // progress; whether anything was written.
    void plan(qint64 entries, qint64 bytes)
    {
        m_progress.totalEntries = entries;
        m_progress.totalBytes = bytes;
    }
    bool wroteAny() const { return m_wroteAny; }
    const QString& folder() const { return m_folder; }

    qint32 extract(zip_uint64_t index, const QString& name, const zip_stat_t& stat);
    // Tells the caller of one more entry handled; IZ_CTRLC when it stops.
    qint32 entryDone();

private:
    Entry open(zip_uint64_t index, const QString& name, bool encrypted, qint32& result);
    bool keepExisting(const QString& target, const QString& name, const zip_stat_t& stat);
    bool makeFolder(const QString& relative);
    bool folderInside(const QString& path);
    qint32 stream(zip_file_t* entry, const QString& target, const zip_stat_t& stat);
    qint32 report();

    zip_t* m_archive;
    const UnzipOptions& m_options;
    const UnzipCallbacks& m_callbacks;
    QString m_folder;
    // The extraction folder's real path, resolved once for the call.
    QString m_realFolder;
    bool m_folderReady = false;
    // Folders under the extraction folder, by their relative path, already
    // made or checked in this call.
    QSet<QString> m_knownFolders;
    QByteArray m_password;
    qint32 m_replaceAll = 0;
    UnzipProgress m_progress;
    qint64 m_reportedBytes = 0;
    bool m_wroteAny = false;
};

bool Extraction::folderInside(const QString& path)
{
    // A folder that is already there may be a link to elsewhere: what it
    // really is must lie under the extraction folder's real path.
    const QString real = QFileInfo(path).canonicalFilePath();
    return !real.isEmpty() && (real == m_realFolder || real.startsWith(m_realFolder + u'/'));
}

bool Extraction::makeFolder(const QString& relative)
{
    if (!m_folderReady) {
        if (!QDir().mkpath(m_folder))
            return false;
        m_realFolder = QFileInfo(m_folder).canonicalFilePath();
        if (m_realFolder.isEmpty())
            return false;
        m_folderReady = true;
    }
    // Each folder on the way is looked at once per call: one made here is
    // known to be a folder of its own, one already there must not lead out
    // through a link.
    const QStringList parts = relative.split(u'/', Qt::SkipEmptyParts);
    QString walked;
    for (const QString& part : parts) {
        walked += (walked.isEmpty() ? QString() : QStringLiteral("/")) + part;
        if (m_knownFolders.contains(walked))
            continue;
        const QString path = m_folder + u'/' + walked;
        const QByteArray native = QFile::encodeName(path);
        struct stat info {};
        if (::lstat(native.constData(), &info) != 0) {
            if (::mkdir(native.constData(), 0777) != 0 && errno != EEXIST)
                return false;
            if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
                return false;
        } else if (S_ISLNK(info.st_mode)) {
            if (!folderInside(path) || !QFileInfo(path).isDir())
                return false;
        } else if (!S_ISDIR(info.st_mode)) {
            return false;
        }
        m_knownFolders.insert(walked);
    }
    return true;
}

bool Extraction::keepExisting(const QString& target, const QString& name, const zip_stat_t& stat)
{
    const QFileInfo existing(target);
    if (!existing.exists() && !existing.isSymLink())
        return false;
    if (m_options.ExtractOnlyNewer && (stat.valid & ZIP_STAT_MTIME) &&
        existing.lastModified().toSecsSinceEpoch() >= static_cast<qint64>(stat.mtime))
        return true;
    if (m_options.OverwriteExisting || m_replaceAll == IDM_REPLACE_ALL)
        return false;
    if (!m_options.PromptToOverwrite || m_replaceAll == IDM_REPLACE_NONE || !m_callbacks.replace)
        return true;
    const qint32 answer = m_callbacks.replace(text::ToCodePage(name));
    if (answer == IDM_REPLACE_ALL || answer == IDM_REPLACE_NONE)
        m_replaceAll = answer;
    return !(answer == IDM_REPLACE_YES || answer == IDM_REPLACE_ALL);
}

Entry Extraction::open(zip_uint64_t index, const QString& name, bool encrypted, qint32& result)
{
    if (!encrypted) {
        Entry entry(zip_fopen_index(m_archive, index, 0));
        if (!entry)
            worsen(result, PK_ERR);
        return entry;
    }
    // The password that opened an earlier entry is tried first, as the
    // library did; then the worker is asked a few times.
    if (!m_password.isEmpty()) {
        if (Entry entry{zip_fopen_index_encrypted(m_archive, index, 0, m_password.constData())})
            return entry;
    }
    for (int attempt = 0; attempt < kPasswordTries && m_callbacks.password; ++attempt) {
        QByteArray buffer(kPasswordBufferSize, '\0');
        const QByteArray prompt = text::ToCodePage(QStringLiteral("%1 password: ").arg(name));
        if (m_callbacks.password(buffer, kPasswordBufferSize, prompt, text::ToCodePage(name)) != 0)
            break;
        const QByteArray password = buffer.left(buffer.indexOf('\0') < 0 ? buffer.size() : buffer.indexOf('\0'));
        if (Entry entry{zip_fopen_index_encrypted(m_archive, index, 0, password.constData())}) {
            m_password = password;
            return entry;
        }
    }
    worsen(result, IZ_BADPWD);
    return nullptr;
}

qint32 Extraction::report()
{
    m_reportedBytes = m_progress.bytes;
    if (m_callbacks.progress && m_callbacks.progress(m_progress) != 0)
        return IZ_CTRLC;
    return PK_OK;
}

qint32 Extraction::entryDone()
{
    ++m_progress.entries;
    return report();
}

// Streams the entry into the file at the target, a piece at a time: never
// more than its claim, its bound or what the call may still write. A file
// that is there already is replaced only once the new one is whole; a link
// standing there is replaced, never written through.
qint32 Extraction::stream(zip_file_t* entry, const QString& target, const zip_stat_t& stat)
{
    qint64 limit = std::numeric_limits<qint64>::max();
    if (stat.valid & ZIP_STAT_SIZE)
        limit = static_cast<qint64>(std::min<zip_uint64_t>(stat.size, static_cast<zip_uint64_t>(limit)));
    qint32 beyond = PK_ERR;  // more than the entry claims: it is damaged
    if (m_options.MaxEntrySize > 0 && m_options.MaxEntrySize < limit) {
        limit = m_options.MaxEntrySize;
        beyond = PK_LARGE;
    }
    if (m_options.MaxTotalSize > 0 && m_options.MaxTotalSize - m_progress.bytes < limit) {
        limit = std::max<qint64>(m_options.MaxTotalSize - m_progress.bytes, 0);
        beyond = PK_LARGE;
    }

    const QFileInfo standing(target);
    const bool replacing = standing.exists() || standing.isSymLink();
    QString writing = target;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        if (replacing)
            writing = target + QStringLiteral(".~unzip%1").arg(attempt);
        // O_EXCL: never through a link, never over a file already there.
        fd = ::open(QFile::encodeName(writing).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && (!replacing || errno != EEXIST))
            break;
    }
    if (fd < 0)
        return PK_DISK;
    Descriptor file(fd);
    const QByteArray native = QFile::encodeName(writing);
    const auto dropped = [&](qint32 code) {
        file.reset();
        ::unlink(native.constData());
        return code;
    };

    QByteArray piece(kPieceSize, Qt::Uninitialized);
    qint64 written = 0;
    for (;;) {
        // One byte past the limit is asked for, to tell an entry that ends
        // there from one that goes on.
        const qint64 room = limit - written;
        const qint64 wanted = room >= piece.size() ? piece.size() : room + 1;
        const zip_int64_t read = zip_fread(entry, piece.data(), static_cast<zip_uint64_t>(wanted));
        if (read < 0) {
            // A damaged entry (its CRC fails at the end), or one a wrong
            // password opened by chance (its check byte matched).
            return dropped(PK_ERR);
        }
        if (read == 0)
            break;
        if (written + read > limit)
            return dropped(beyond);
        if (!writeAll(file.get(), piece.constData(), read))
            return dropped(PK_DISK);
        written += read;
        m_progress.bytes += read;
        if (m_progress.bytes - m_reportedBytes >= kProgressEvery && report() == IZ_CTRLC)
            return dropped(IZ_CTRLC);
    }
    if (stat.valid & ZIP_STAT_MTIME) {
        const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(stat.mtime), 0}};
        ::futimens(file.get(), times);
    }
    if (!file.reset())
        return dropped(PK_DISK);
    if (replacing && ::rename(native.constData(), QFile::encodeName(target).constData()) != 0)
        return dropped(PK_DISK);
    m_wroteAny = true;
    return PK_OK;
}

qint32 Extraction::extract(zip_uint64_t index, const QString& name, const zip_stat_t& stat)
{
    qint32 result = PK_OK;
    const bool folderEntry = name.endsWith(u'/');
    QString relative = m_options.UseFolderNames ? name : name.section(u'/', -1);
    if (folderEntry && !m_options.UseFolderNames)
        return result;
    if (m_options.SpaceToUnderScore)
        relative.replace(u' ', u'_');
    relative = QDir::cleanPath(relative);
    const QString target = m_folder + u'/' + relative;
    if (!m_options.TestZip && !makeFolder(folderEntry ? relative : relative.section(u'/', 0, -2))) {
        worsen(result, PK_DISK);
        return result;
    }
    if (folderEntry)
        return result;

    const QByteArray codePageName = text::ToCodePage(name);
    if (m_callbacks.service && m_callbacks.service(codePageName, static_cast<qint32>(codePageName.size())) != 0)
        return IZ_CTRLC;
    if (!m_options.TestZip && keepExisting(target, name, stat))
        return result;

    const bool encrypted = (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE;
    Entry entry = open(index, name, encrypted, result);
    if (!entry)
        return result;
    if (m_options.TestZip) {
        // Read through to the end, where the CRC is checked; nothing is kept.
        QByteArray piece(kPieceSize, Qt::Uninitialized);
        zip_int64_t read = 0;
        while ((read = zip_fread(entry.get(), piece.data(), static_cast<zip_uint64_t>(piece.size()))) > 0) {
        }
        if (read < 0) {
            worsen(result, PK_ERR);
            return result;
        }
        if (m_options.MessageLevel > 0 && m_callbacks.print) {
            const QByteArray message = text::ToCodePage(QStringLiteral("    testing: %1   OK").arg(name));
            m_callbacks.print(message, static_cast<qint32>(message.size()));
        }
        return result;
    }
    const qint32 streamed = stream(entry.get(), target, stat);
    if (streamed != PK_OK)
        return streamed;
    if (m_options.MessageLevel > 0 && m_callbacks.print) {
        const QByteArray message = text::ToCodePage(QStringLiteral("  inflating: %1").arg(relative));
        m_callbacks.print(message, static_cast<qint32>(message.size()));
    }
    return result;
}

ListedEntry listingOf(const QString& name, const zip_stat_t& stat)
{
    ListedEntry entry;
    entry.uncompressedSize = static_cast<qint64>(stat.size);
    entry.compressedSize = static_cast<qint64>(stat.comp_size);
    entry.factor = factorOf(stat);
    const QDateTime written = QDateTime::fromSecsSinceEpoch(stat.mtime);
    entry.month = written.date().month();
    entry.day = written.date().day();
    entry.year = written.date().year();
    entry.hour = written.time().hour();
    entry.minute = written.time().minute();
    entry.path = text::ToCodePage(name);
    entry.method = methodName(stat.comp_method);
    entry.crc = stat.crc;
    entry.encryption = stat.encryption_method != ZIP_EM_NONE ? 64 : 0;
    return entry;
}

}  // namespace

qint32 Wiz_SingleEntryUnzip(const QStringList& include, const QStringList& exclude, const UnzipOptions& options,
                            const UnzipCallbacks& callbacks)
{
    int error = 0;
    Archive archive(zip_open(QFile::encodeName(options.ZipFile).constData(), ZIP_RDONLY, &error));
    if (!archive)
        return PK_NOZIP;
    qint32 result = PK_OK;
    const auto refuse = [&](const QString& name, qint32 code) {
        worsen(result, code);
        if (callbacks.refused)
            callbacks.refused(text::ToCodePage(name), code);
    };

    // What the call will extract, with the sizes the entries claim: a call
    // whose entries claim more than the bounds writes nothing at all.
    struct Planned {
        zip_uint64_t index;
        QString name;
        zip_stat_t stat;
    };
    std::vector<Planned> planned;
    QStringList found;
    qint64 claimed = 0;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), index, ZIP_FL_ENC_RAW, &stat) != 0) {
            worsen(result, PK_ERR);
            continue;
        }
        const QString name = entryName(archive.get(), index);
        const bool wanted = include.isEmpty() || listed(include, name, options.CaseSensitiveFileNames);
        if (!staysInside(name)) {
            if (options.ListOnly || !wanted)
                worsen(result, PK_WARN);
            else
                refuse(name, PK_WARN);
            continue;
        }
        if (options.ListOnly) {
            if (callbacks.listing)
                callbacks.listing(listingOf(name, stat));
            continue;
        }
        if (!wanted || listed(exclude, name, options.CaseSensitiveFileNames))
            continue;
        found << name;
        constexpr qint64 kMost = std::numeric_limits<qint64>::max();
        const qint64 size = (stat.valid & ZIP_STAT_SIZE) && !name.endsWith(u'/')
                                ? static_cast<qint64>(std::min<zip_uint64_t>(stat.size, static_cast<zip_uint64_t>(kMost)))
                                : 0;
        claimed = size > kMost - claimed ? kMost : claimed + size;
        if ((options.MaxEntrySize > 0 && size > options.MaxEntrySize) ||
            (options.MaxTotalSize > 0 && claimed > options.MaxTotalSize)) {
            refuse(name, PK_LARGE);
            return result;
        }
        planned.push_back({index, name, stat});
    }

    Extraction extraction(archive.get(), options, callbacks);
    extraction.plan(static_cast<qint64>(planned.size()), claimed);
    for (const Planned& entry : planned) {
        qint32 entryResult = extraction.extract(entry.index, entry.name, entry.stat);
        if (entryResult != PK_OK)
            refuse(entry.name, entryResult);
        if (entryResult != IZ_CTRLC)
            entryResult = extraction.entryDone();
        if (entryResult == IZ_CTRLC) {
            // What was written stays, as with a full extraction.
            if (extraction.wroteAny())
                SyncFileSystem(extraction.folder());
            return IZ_CTRLC;
        }
    }
    for (const QString& wanted : include) {
        if (!listed(found, wanted, options.CaseSensitiveFileNames))
            worsen(result, PK_FIND);
    }
    if (extraction.wroteAny() && !SyncFileSystem(extraction.folder()))
        worsen(result, PK_DISK);
    return result;
}

bool SyncFileSystem(const QString& path)
{
    const Descriptor folder(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    return folder.get() >= 0 && ::syncfs(folder.get()) == 0;
}

UnzipVersion UzpVersion2()
{
    UnzipVersion version;
    const QByteArray text(zip_libzip_version());
    const QList<QByteArray> parts = text.split('.');
    version.major = parts.value(0).toInt();
    version.minor = parts.value(1).toInt();
    version.revision = parts.value(2).toInt();
    version.betaLevel = text + '\0';
    return version;
}

}  // namespace unzip
