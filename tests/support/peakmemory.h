#pragma once

// How far this process's resident memory rose at its peak while a piece of
// work ran: the kernel's high-water mark is reset to the present size when
// the watch is made, so what other tests of the binary took before does not
// count, and the growth is read back afterwards.
//
//     testsupport::PeakMemoryWatch watch;
//     ASSERT_TRUE(watch.usable());
//     ... the work ...
//     EXPECT_LT(watch.grownBytes(), qint64{32} << 20);

#include <QtGlobal>

namespace testsupport {

class PeakMemoryWatch {
public:
    PeakMemoryWatch();
    // The high-water mark could be reset and is read.
    bool usable() const { return m_usable; }
    // The peak since the watch was made, above the size it had then.
    qint64 grownBytes() const;

private:
    qint64 m_startBytes = 0;
    bool m_usable = false;
};

}  // namespace testsupport
