#pragma once

#include <QString>
#include <QStringView>

// The classic runtime's text functions. Trim and its kin remove blanks
// (U+0020) only, never tabs or line breaks.
namespace rt {

QString Trim(QStringView text);
QString LTrim(QStringView text);
QString RTrim(QStringView text);

}  // namespace rt
