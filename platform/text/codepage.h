#pragma once

#include <QByteArray>
#include <QString>

// The workstation's ANSI code page, GB18030 (the same bytes as CP936 for every
// CP936 character). MARC positions and byte limits count its bytes.
namespace text {

QByteArray ToCodePage(const QString& text);
QString FromCodePage(const QByteArray& bytes);
// The number of code-page bytes the text takes.
qsizetype CodePageLength(const QString& text);

}  // namespace text
