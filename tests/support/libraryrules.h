#pragma once

#include "platform/db/connection.h"

#include <QString>

#include <utility>
#include <vector>

namespace testsupport {

// The rules the client relies on for a library's rows to agree with one
// another (every reference resolves, a copy's lending flag, its loan and its
// consignment rows agree, a queue counts 1 to n). Each rule with the number
// of rows that break it, in a fixed order; a sound library breaks none. The
// demo library and the fixture builder are both held to them.
std::vector<std::pair<QString, qint64>> LibraryRuleBreaches(db::Connection& session);

}  // namespace testsupport
