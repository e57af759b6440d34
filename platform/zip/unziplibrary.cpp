#include "platform/zip/unziplibrary.h"

#include "platform/text/codepage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <zip.h>

#include <algorithm>
#include <memory>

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

// One extraction call: the archive, the options and what the call learned
// on its way (the password that opened an entry, the replace answer for all).
class Extraction {
public:
    Extraction(zip_t* archive, const UnzipOptions& options, const UnzipCallbacks& callbacks)
        : m_archive(archive), m_options(options), m_callbacks(callbacks), m_folder(QDir(options.ExtractFolder).absolutePath())
    {
    }

    qint32 extract(zip_uint64_t index, const QString& name, const zip_stat_t& stat);

private:
    Entry open(zip_uint64_t index, const QString& name, bool encrypted, qint32& result);
    bool keepExisting(const QString& target, const QString& name, const zip_stat_t& stat);
    bool insideFolder(const QString& folder) const;

    zip_t* m_archive;
    const UnzipOptions& m_options;
    const UnzipCallbacks& m_callbacks;
    QString m_folder;
    QByteArray m_password;
    qint32 m_replaceAll = 0;
};

bool Extraction::insideFolder(const QString& folder) const
{
    // A folder that is already there may be a link to elsewhere: what it
    // really is must lie under the extraction folder's real path.
    const QString real = QFileInfo(folder).canonicalFilePath();
    const QString root = QFileInfo(m_folder).canonicalFilePath();
    return !real.isEmpty() && !root.isEmpty() && (real == root || real.startsWith(root + u'/'));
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

qint32 Extraction::extract(zip_uint64_t index, const QString& name, const zip_stat_t& stat)
{
    qint32 result = PK_OK;
    const bool folderEntry = name.endsWith(u'/');
    QString relative = m_options.UseFolderNames ? name : name.section(u'/', -1);
    if (folderEntry && !m_options.UseFolderNames)
        return result;
    if (m_options.SpaceToUnderScore)
        relative.replace(u' ', u'_');
    const QString target = QDir::cleanPath(m_folder + u'/' + relative);
    const QString parent = folderEntry ? target : QFileInfo(target).absolutePath();
    if (!m_options.TestZip) {
        // The nearest folder that is already there decides where a new one
        // would go: it must not lead out through a link.
        QString nearest = parent;
        while (!QFileInfo::exists(nearest) && nearest.size() > m_folder.size())
            nearest = QFileInfo(nearest).absolutePath();
        if (!QDir().mkpath(m_folder) || !insideFolder(nearest) || !QDir().mkpath(parent) || !insideFolder(parent)) {
            worsen(result, PK_DISK);
            return result;
        }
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
    QByteArray content;
    char buffer[65536];
    for (;;) {
        const zip_int64_t read = zip_fread(entry.get(), buffer, sizeof buffer);
        if (read < 0) {
            // A damaged entry, or one a wrong password opened by chance (its
            // check byte matched): its CRC fails at the end.
            worsen(result, PK_ERR);
            return result;
        }
        if (read == 0)
            break;
        content.append(buffer, static_cast<qsizetype>(read));
    }
    if (m_options.TestZip) {
        if (m_options.MessageLevel > 0 && m_callbacks.print) {
            const QByteArray message = text::ToCodePage(QStringLiteral("    testing: %1   OK").arg(name));
            m_callbacks.print(message, static_cast<qint32>(message.size()));
        }
        return result;
    }
    // Whatever stands at the target (a link among them) is replaced, never
    // written through; a link entry becomes an ordinary file holding its text.
    if (QFileInfo(target).isSymLink())
        QFile::remove(target);
    QSaveFile file(target);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        worsen(result, PK_DISK);
        return result;
    }
    if (stat.valid & ZIP_STAT_MTIME) {
        QFile written(target);
        if (written.open(QIODevice::ReadWrite))
            written.setFileTime(QDateTime::fromSecsSinceEpoch(stat.mtime), QFileDevice::FileModificationTime);
    }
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
    QStringList found;
    Extraction extraction(archive.get(), options, callbacks);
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
        if (!staysInside(name)) {
            worsen(result, PK_WARN);
            continue;
        }
        if (options.ListOnly) {
            if (callbacks.listing)
                callbacks.listing(listingOf(name, stat));
            continue;
        }
        if (!include.isEmpty() && !listed(include, name, options.CaseSensitiveFileNames))
            continue;
        if (listed(exclude, name, options.CaseSensitiveFileNames))
            continue;
        found << name;
        const qint32 entryResult = extraction.extract(index, name, stat);
        if (entryResult == IZ_CTRLC)
            return IZ_CTRLC;
        worsen(result, entryResult);
    }
    for (const QString& wanted : include) {
        if (!listed(found, wanted, options.CaseSensitiveFileNames))
            worsen(result, PK_FIND);
    }
    return result;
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
