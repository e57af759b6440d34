#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The workstation's ANSI code page, GB18030 as the installed iconv maps it
// (the same bytes as CP936 for every CP936 character but the private-use ones
// whose codes later went to the vertical forms and a few ideographs). MARC
// positions and byte limits count its bytes.
namespace text {

// A character the code page lacks, and an unpaired surrogate, becomes the
// default character "?", one byte: nothing is ever dropped.
QByteArray ToCodePage(const QString& text);
// Bytes that are no character (a stray byte, a code cut short, a four-byte
// code no character has) read as one U+FFFD each, never as nothing and never
// as the digits inside a broken four-byte code.
QString FromCodePage(QByteArrayView bytes);
// The number of code-page bytes the text takes.
qsizetype CodePageLength(const QString& text);

}  // namespace text
