#pragma once

#include <QString>

// What an XML 1.0 file can hold, for the files the client writes for other
// programs to read. Readers differ in what they take in a name: expat (and
// every reader on the fourth edition's character classes, which come from
// Unicode 2.0) refuses much that the fifth edition (libxml2) allows, such as
// "²", "½" or "Ⅻ", which Qt counts as letters or numbers. A name character
// here is one that both editions take at its place (the fourth edition's
// classes, each of which the fifth also holds there), so a file written
// with these names reads everywhere.
namespace text {

// Whether c may start an element name: a letter or ideograph of the fourth
// edition's classes that the fifth edition also takes first, or "_". Never
// ":" (it would make the name a namespace prefix).
bool IsXmlNameStartChar(char32_t c);

// Whether c may stand in an element name after its first character: a start
// character, or a digit, combining mark or extender both editions take
// there, "-" or ".". Characters beyond U+FFFF never are (the fourth edition
// has none).
bool IsXmlNameChar(char32_t c);

// The text as XML 1.0 can hold it: every character outside its character
// range (control characters other than tab, LF and CR; U+FFFE; U+FFFF; a
// surrogate without its pair) becomes U+FFFD. A surrogate pair stays.
QString XmlCharacters(const QString& text);

}  // namespace text
