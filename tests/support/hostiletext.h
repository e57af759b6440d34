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

// Connection options of a workstation or server whose literals read a
// backslash as an escape (PGOPTIONS, read by the driver at connect): the
// settings under which a backslash before an apostrophe ended a literal.
QString LooseQuotingOptions();

}  // namespace testsupport
