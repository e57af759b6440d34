#include "tests/support/peakmemory.h"

#include <QByteArray>
#include <QFile>

namespace testsupport {

namespace {

// A "Vm...:   123 kB" line of /proc/self/status, in bytes; -1 when absent.
qint64 statusBytes(const QByteArray& name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

}  // namespace

PeakMemoryWatch::PeakMemoryWatch()
{
    // "5" sets the peak back to the present resident size.
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1)
        return;
    reset.close();
    m_startBytes = statusBytes("VmRSS");
    m_usable = m_startBytes > 0 && statusBytes("VmHWM") > 0;
}

qint64 PeakMemoryWatch::grownBytes() const
{
    return statusBytes("VmHWM") - m_startBytes;
}

}  // namespace testsupport
