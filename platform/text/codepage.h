#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The workstation's ANSI code page, GB18030 as the WHATWG Encoding Standard
// maps it, both ways: the mapping of browsers and of the files Windows
// workstations write (the same bytes as CP936 for every CP936 character, the
// single byte 0x80 the euro sign, A3A0 the ideographic space). MARC positions
// and byte limits count its bytes.
namespace text {

// Every character has a code but U+E5E5 (A3A0 reads as U+3000); it and an
// unpaired surrogate become the default character "?", one byte: nothing is
// ever dropped.
QByteArray ToCodePage(const QString& text);
// Bytes that are no character (a stray byte, a code cut short, a four-byte
// code no character has) read as one U+FFFD each, never as nothing and never
// as the digits inside a broken four-byte code.
QString FromCodePage(QByteArrayView bytes);
// The number of code-page bytes the text takes.
qsizetype CodePageLength(const QString& text);

}  // namespace text
