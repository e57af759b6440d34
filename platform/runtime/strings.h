#pragma once

#include <QString>
#include <QStringView>

// The classic runtime's text functions. Trim and its kin remove blanks
// (U+0020) only, never tabs or line breaks.
//
// Positions are 1-based and count UTF-16 units, as the runtime's Len does.
// Searches are exact and case-sensitive (binary comparison). An argument the
// runtime refuses raises run-time error 5 (invalid procedure call).
namespace rt {

QString Trim(QStringView text);
QString LTrim(QStringView text);
QString RTrim(QStringView text);

// Mid(text, start[, length]): length characters from start; a length of -1
// stands for the omitted argument (to the end). A start beyond the end gives
// "". Error 5: start below 1, or a negative length other than -1.
QString Mid(QStringView text, qsizetype start, qsizetype length = -1);

// The first or last n characters, the whole text when it is shorter.
// Error 5: n below 0.
QString Left(QStringView text, qsizetype length);
QString Right(QStringView text, qsizetype length);

// InStr([start, ]text, find): the position of the first occurrence of find
// at or after start, 0 when there is none. An empty text gives 0; an empty
// find gives start while start is at most Len(text) + 1, else 0.
// Error 5: start below 1.
qsizetype InStr(qsizetype start, QStringView text, QStringView find);
qsizetype InStr(QStringView text, QStringView find);

// InStrRev(text, find[, start]): the position of the last occurrence of find
// that ends at or before start; start -1 stands for the end of the text.
// 0 when not found, when the text is empty or when start is beyond its end;
// an empty find gives start. Error 5: start 0 or below -1.
qsizetype InStrRev(QStringView text, QStringView find, qsizetype start = -1);

// The text on one line, for a log entry or a header: CR LF, CR and LF each
// become one blank, so that a text from outside cannot begin a line of its
// own.
QString OneLine(QStringView text);

}  // namespace rt
