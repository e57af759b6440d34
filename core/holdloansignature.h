#pragma once

#include <QString>

// The signature the allocation desk puts on a hold loan (the twelfth argument
// of LT_lendbook_new): characters 6 to 25 of the upper-case hexadecimal MD5
// digest of the server date-time text dateTime ("yyyy-mm-ddhh:mm:ss", as
// LIB_GetEnv 0 gives it), the hold-loan key and the copy's property number,
// in that order. The key is the configuration file's [CONSIGN] HoldLoanKey,
// read with the rest of the file (LIB_ReadIniFile), or the built-in one; the
// server procedure checks the signature with the same key. Only the signature
// leaves the program, never the key.
QString LIB_HoldLoanSignature(const QString& dateTime, const QString& propNo);
