#pragma once

#include <QString>

// The key of the hold-loan signature. The allocation desk signs each hold
// loan it makes through LT_lendbook_new; the procedure takes a signed call
// only, so that no other caller can lend a copy on hold in the desk's name.
// The desk and the procedure read the same key: the configuration file's
// [CONSIGN] HoldLoanKey, which the client's start-up hands over here, or the
// built-in default when the file names none. The key is never logged or shown.
namespace db {

// Ten printable ASCII characters.
inline constexpr qsizetype kHoldLoanKeyLength = 10;

// Sets the key. An empty text puts the default back. A value that is not ten
// printable ASCII characters is refused: the default is put back and false
// returned, so that a mistyped setting never leaves the procedure with a key
// the desk does not use.
bool SetHoldLoanKey(const QString& key);
// The key in force.
QString HoldLoanKey();
// Whether the key in force is the built-in default.
bool HoldLoanKeyIsDefault();

// The signature of a hold loan of the copy propNo at the server date-time
// dateTime ("yyyy-mm-ddhh:mm:ss"), under the key in force: characters 6 to 25
// (20 characters) of the upper-case hexadecimal MD5 digest of dateTime, the
// key and propNo, in that order, each character as its code-page byte(s).
QString HoldLoanSignature(const QString& dateTime, const QString& propNo);

}  // namespace db
