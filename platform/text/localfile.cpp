#include "platform/text/localfile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace text {

namespace {

// Closes the descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

void SetError(QString* error, const QString& message)
{
    if (error)
        *error = message;
}

QString CanonicalPathInside(const QString& path, const QString& folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString real = QFileInfo(path).canonicalFilePath();
    if (root.isEmpty() || real.isEmpty())
        return {};
    const QString prefix = root.endsWith(u'/') ? root : root + u'/';
    return real.startsWith(prefix) && real.size() > prefix.size() ? real : QString();
}

std::optional<QByteArray> ReadRegularFile(const QString& path, qint64 limit, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    // Opening a device may do something of its own (a terminal, a tape): what
    // is plainly no regular file is refused before it is opened. The check
    // on the opened descriptor below is the one that holds, should the entry
    // change in between.
    struct stat entry {};
    if (::lstat(name.constData(), &entry) == 0 && !S_ISREG(entry.st_mode)) {
        SetError(error, QStringLiteral("不是普通文件：%1").arg(path));
        return std::nullopt;
    }
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
    // writer that may never come; a regular file ignores the flag.
    const Descriptor fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        const int cause = errno;
        SetError(error, QStringLiteral("不能打开文件：%1（%2）").arg(path, QString::fromLocal8Bit(std::strerror(cause))));
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        SetError(error, QStringLiteral("不是普通文件：%1").arg(path));
        return std::nullopt;
    }
    if (status.st_size > limit) {
        SetError(error, QStringLiteral("文件太大：%1").arg(path));
        return std::nullopt;
    }
    QByteArray bytes;
    bytes.resize(static_cast<qsizetype>(status.st_size));
    qint64 filled = 0;
    for (;;) {
        // Room for one byte past the limit tells a file that grew too far.
        if (filled == bytes.size())
            bytes.resize(static_cast<qsizetype>(std::min<qint64>(limit + 1, std::max<qint64>(filled * 2, 4096))));
        const ssize_t got = ::read(fd.get(), bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int cause = errno;
            SetError(error,
                     QStringLiteral("不能读取文件：%1（%2）").arg(path, QString::fromLocal8Bit(std::strerror(cause))));
            return std::nullopt;
        }
        if (got == 0)
            break;
        filled += got;
        if (filled > limit) {
            SetError(error, QStringLiteral("文件太大：%1").arg(path));
            return std::nullopt;
        }
    }
    bytes.truncate(static_cast<qsizetype>(filled));
    return bytes;
}

}  // namespace text
