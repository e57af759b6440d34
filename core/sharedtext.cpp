#include "core/sharedtext.h"

#include "core/errorraise.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/text/codepage.h"

#include <QSharedMemory>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

constexpr qsizetype lengthFieldSize = 4;

// The Windows error code that stands for what the system said about the
// shared memory, as the mapping calls would have reported it.
qint32 SystemErrorCodeOf(QSharedMemory::SharedMemoryError error)
{
    switch (error) {
    case QSharedMemory::PermissionDenied: return winErr::AccessDenied;
    case QSharedMemory::InvalidSize: return winErr::InvalidParameter;
    case QSharedMemory::KeyError: return winErr::InvalidName;
    case QSharedMemory::AlreadyExists: return winErr::AlreadyExists;
    case QSharedMemory::NotFound: return winErr::FileNotFound;
    case QSharedMemory::OutOfResources: return winErr::NotEnoughMemory;
    case QSharedMemory::NoError:
    case QSharedMemory::LockError:
    case QSharedMemory::UnknownError: break;
    }
    return winErr::GenFailure;
}

// The number of leading UTF-16 units of the text that make whole characters
// and fit a room of roomUnits characters and twice as many code-page bytes.
qsizetype FittingPrefixLength(const QString& text, qsizetype roomUnits)
{
    qsizetype units = 0;
    qsizetype bytes = 0;
    while (units < text.size()) {
        const bool pair = text[units].isHighSurrogate() && units + 1 < text.size() && text[units + 1].isLowSurrogate();
        const qsizetype step = pair ? 2 : 1;
        const qsizetype size = text::CodePageLength(text.mid(units, step));
        if (units + step > roomUnits || bytes + size > 2 * roomUnits)
            break;
        units += step;
        bytes += size;
    }
    return units;
}

}  // namespace

CSharedString::CSharedString() = default;

CSharedString::~CSharedString() = default;

QString CSharedString::MemoryKey(const QString& name)
{
    return QStringLiteral("vorlex.SharedString.") + name;
}

void CSharedString::Create(const QString& name)
{
    if (name.isEmpty())
        RaiseApiError(winErr::BadArguments);

    // The block the object held goes only once the new one is attached, so
    // that a second Create on the same name keeps its text.
    auto memory = std::make_unique<QSharedMemory>(MemoryKey(name));
    bool attached = false;
    bool existed = false;
    // Another process may release the block between our create and attach;
    // a few rounds settle that without waiting forever.
    for (int round = 0; round < 3 && !attached; ++round) {
        if (memory->create(MappingSize, QSharedMemory::ReadWrite)) {
            attached = true;
        } else if (memory->error() != QSharedMemory::AlreadyExists) {
            break;
        } else if (memory->attach(QSharedMemory::ReadWrite)) {
            attached = existed = true;
        } else if (memory->error() != QSharedMemory::NotFound) {
            break;
        }
    }
    if (!attached) {
        m_memory.reset();
        RaiseApiError(SystemErrorCodeOf(memory->error()));
    }
    if (memory->size() < lengthFieldSize || memory->data() == nullptr) {
        // Someone else's block under our key, too small for the length field.
        m_memory.reset();
        RaiseApiError(winErr::InvalidParameter);
    }
    if (!existed)
        qToLittleEndian<qint32>(0, memory->data());
    m_memory = std::move(memory);
}

QString CSharedString::item() const
{
    if (!m_memory)
        RaiseSharedStringError(vbErr::TypeMismatch);
    const char* view = static_cast<const char*>(m_memory->constData());
    BugAssert(view != nullptr, QString());
    if (!view)
        return {};

    const qint32 length = qFromLittleEndian<qint32>(view);
    if (length <= 0)
        return {};
    // Another process may have left any length here: read no further than the block.
    const qsizetype room = std::min<qint64>(2 * static_cast<qint64>(length), capacity() - lengthFieldSize);
    const char* bytes = view + lengthFieldSize;
    // The code page has no zero byte inside a character, so cutting the bytes
    // at the first zero cuts the text before its first zero character.
    const void* zero = std::memchr(bytes, 0, static_cast<size_t>(room));
    const qsizetype size = zero ? static_cast<const char*>(zero) - bytes : room;
    return text::FromCodePage(QByteArray(bytes, size));
}

void CSharedString::setItem(const QString& text)
{
    if (!m_memory)
        RaiseSharedStringError(vbErr::TypeMismatch);
    char* view = static_cast<char*>(m_memory->data());
    BugAssert(view != nullptr, QString());
    if (!view)
        return;

    const qsizetype roomUnits = (capacity() - lengthFieldSize) / 2;
    QString stored = text;
    QByteArray bytes = text::ToCodePage(stored);
    if (stored.size() > roomUnits || bytes.size() > 2 * roomUnits) {
        stored.truncate(FittingPrefixLength(text, roomUnits));
        bytes = text::ToCodePage(stored);
    }
    const qsizetype count = std::min<qsizetype>(bytes.size(), 2 * roomUnits);
    const qsizetype length = std::max<qsizetype>(stored.size(), (count + 1) / 2);

    // The length goes before the text, as the reading side expects.
    qToLittleEndian<qint32>(static_cast<qint32>(length), view);
    std::memcpy(view + lengthFieldSize, bytes.constData(), static_cast<size_t>(count));
    if (count < 2 * length)
        view[lengthFieldSize + count] = '\0';
}

void CSharedString::RaiseSharedStringError(qint32 number)
{
    if (number <= 1000)
        throw RuntimeError(number, QString(), ProgramExeName() + QStringLiteral(".VBError"));
    throw RuntimeError(ToObjectError(number), QString(), ProgramExeName() + QStringLiteral(".SharedString"));
}

qsizetype CSharedString::capacity() const
{
    return std::min<qsizetype>(m_memory->size(), MappingSize);
}
