#pragma once

#include <QString>

#include <vector>

namespace testsupport {

// Text a hostile worker or a broken file could put into any box, each with
// what the database layer must do with it: refuse it before anything is sent
// (the ORA number of the refusal), or keep it whole (0).
struct HostileText {
    const char* label;
    QString text;
    int refusedWith;
};
const std::vector<HostileText>& HostileTexts();

// Search texts no stored value can hold, the layer refusing to send them: a
// NUL at the start, in the middle and at the end, and each half of a
// surrogate pair alone. A look-up given one finds nothing.
struct UnstorableText {
    const char* label;
    QString text;
};
const std::vector<UnstorableText>& UnstorableTexts();

// Connection options of a workstation or server whose literals read a
// backslash as an escape (PGOPTIONS, read by the driver at connect): the
// settings under which a backslash before an apostrophe ended a literal.
QString LooseQuotingOptions();

}  // namespace testsupport
