#pragma once

// The PostgreSQL connection under a session of the layer, for tests that
// count what goes over it or cut it.

#include "platform/db/connection.h"

#include <functional>

struct pg_conn;

namespace testsupport {

// The libpq connection of a session, found by its server process (one
// select on the session); null on SQLite.
pg_conn* PostgresConnectionOf(db::Connection& connection);

// The round trips work makes on a libpq connection: the messages that end
// with the client waiting for the server's answer (a simple query, or the
// Sync that ends an extended-protocol exchange), as libpq's own trace of the
// protocol shows them.
int RoundTrips(pg_conn* connection, const std::function<void()>& work);

// Ways to cut a connection once its COMMIT has gone out, for
// db::Connection::SetCommitSentHook:
// the server's whole answer arrives and is lost on the way (read off the
// socket before the client sees it), then the connection is cut: the server
// has committed and the client cannot know;
void LoseTheAnswer(int socket);
// the server's whole answer arrives and is read off the socket before the
// client sees it, the connection left as it is: the server process has
// answered and waits for the next statement, for a test to crash the server
// under it before the cut (the test fails when no answer comes);
void ReadOffTheAnswer(int socket);
// the connection is cut at once, the server's answer still to come.
void CutAtOnce(int socket);

}  // namespace testsupport
