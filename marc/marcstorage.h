#pragma once

// What reading and searching MARC text needs beyond the storage probes of
// core/unicodemarc.h: cuts by code-page byte positions, the escape form of the
// database's UNISTR, and the character substitution of search terms.

#include <QString>

#include <array>

// The characters of the text that cover bytes byteStart .. byteStart +
// byteLength - 1 of its code-page form (1-based); a negative length means to
// the end. A character counts when its first byte lies in the range and then
// comes whole, so a character cut at the left edge is left out and one cut at
// the right edge is kept (the directory's positions cut fields this way). An
// empty text gives the empty text; a start below 1 is run-time error 5.
QString BM_MidByBytes(const QString& text, qint32 byteStart, qint16 byteLength);

// Each UTF-16 unit written as "\" and four upper-case hexadecimal digits, high
// byte first: "AB" gives "\0041\0042". A literal in this form reaches a
// Unicode column whatever the code page of the session.
QString BM_UnistrEscape(const QString& text);

// One entry of the substitution table: every character of Characters is
// replaced by Replacement.
struct CharSubstitution {
    QString Replacement;
    QString Characters;
};
inline constexpr int kCharSubstitutions = 15;
// Nothing fills it: every entry stays empty for the whole run.
extern std::array<CharSubstitution, kCharSubstitutions> gCharSubstitution;

// In Unicode storage only: for the entries 1 to 14 in order, each of their
// characters replaced by the entry's replacement and its lower-case form by
// the lower-case replacement. With the table empty the text comes back as it is.
QString BM_SubstituteChars(const QString& text);
