#pragma once

// Raises error 5, as the runtime's own routines do for an argument out of
// their range (a start before the first character, a negative length).
[[noreturn]] void RaiseInvalidProcedureCall();
