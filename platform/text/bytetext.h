#pragma once

#include <QString>

// The runtime's byte functions over the workstation's code page: positions
// and counts are bytes of the text's GB18030 form (an ASCII character takes
// one byte, a Chinese character two, a character beyond GBK four), and are
// 1-based. The byte length itself is CodePageLength (codepage.h).
//
// A byte range that cuts a character never yields half a character:
//   - a character belongs to a cut when its first byte lies inside the
//     range, and then comes whole. So a character cut at the left edge is
//     left out, and one cut at the right edge is kept whole (the result may
//     run a byte or three past the range). This is how MARC fields are cut
//     from a record by the byte positions of its directory, and it gives the
//     same field texts whether the record is stored as bytes or as Unicode.
//   - LeftWithinBytes is the other cut, for byte limits: only characters
//     that fit whole, so the result never exceeds the limit.
//   - a search matches only from the first byte of a character, so the
//     trailing byte of one character and the leading byte of the next are
//     never taken for a third.
// An argument the runtime refuses raises run-time error 5.
namespace text {

// MidB(text, start[, length]): the characters whose first byte lies in bytes
// start to start + length - 1; length -1 stands for the omitted argument (to
// the end). A start beyond the last byte gives "". Error 5: start below 1,
// or a negative length other than -1.
QString MidB(const QString& text, qsizetype start, qsizetype length = -1);

// InStrB([start, ]text, find): the byte position of the first occurrence of
// find that begins on a character's first byte at or after byte start, 0
// when there is none. An empty text gives 0; an empty find gives start
// while start is at most the byte length + 1, else 0. Error 5: start below 1.
qsizetype InStrB(qsizetype start, const QString& text, const QString& find);
qsizetype InStrB(const QString& text, const QString& find);

// The longest leading part of the text whose code-page form takes at most
// byteLimit bytes. Error 5: byteLimit below 0.
QString LeftWithinBytes(const QString& text, qsizetype byteLimit);

}  // namespace text
