#pragma once

#include "platform/runtime/variant.h"

// A system parameter by number, from the table loaded at start-up, in the
// form its number calls for:
//   4, 39, 40  a truth value: true only for the stored text "1";
//   6, 8, 9    a number: the leading number of the stored text (0 when none);
//   22         the stored text without outer blanks;
//   any other  the stored text, or Empty when no row has the number.
// The first row whose code reads as the number wins ("8" before "08").
// Before the table is loaded, and on any failure, the text "".
Variant LIB_GetSysPara(qint16 code);
