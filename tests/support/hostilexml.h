#pragma once

#include <QByteArray>

#include <vector>

namespace testsupport {

// Documents a hostile package or server could hand the XML reader, each
// small on disk and ruinous to read naively, and whether the reader is to
// refuse it (true) or read it within bounds (false).
struct HostileXml {
    const char* label;
    QByteArray bytes;
    bool refused;
};
const std::vector<HostileXml>& HostileXmlDocuments();

// One element opened a million times and never closed: a 3 MB document
// whose tree, read naively, is too deep to walk or take apart recursively.
QByteArray DeepUnclosedXml();

// A 600 KB document whose 4,000-character entity is referenced 200,000
// times: 800 million characters once expanded.
QByteArray ExpandingEntityXml();

}  // namespace testsupport
