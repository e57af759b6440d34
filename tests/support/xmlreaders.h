#pragma once

// Files the client writes as XML are read back by two strict readers of the
// kind other programs use: python's expat (the system's libexpat, which
// names by the fourth edition's character classes) and libxml2's xmllint
// (the fifth edition's).

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace testsupport {

struct XmlElement {
    int depth = 0;  // the root is 1
    QString name;
    QString text;  // its own character data, as the reader hands it over
};

struct XmlReading {
    bool read = false;
    QString error;  // the reader's complaint when it did not read
    std::vector<XmlElement> elements;  // in document order
};

// The file as expat reads it.
XmlReading ReadWithExpat(const QString& path);

// The files xmllint --noout refuses (or cannot open), one line each: the
// file's path, ":" and the complaint. Empty when it reads them all.
QStringList XmllintRefusals(const QStringList& paths);

// For each code point, whether expat takes it as the first character of an
// element name (first) and after "a" (second).
std::pair<std::vector<bool>, std::vector<bool>> ExpatNameVerdicts(const std::vector<char32_t>& codePoints);

}  // namespace testsupport
