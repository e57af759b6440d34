/*
 * Keeps a mutex-guarded map from a session's address to the work tables its next commit must
 * empty. Names are added one by one and then taken out as a whole list.
 */
#include "platform/db/procedures/worktables.h"

#include <mutex>
#include <unordered_map>

namespace db {

namespace {

std::mutex gMutex;
std::unordered_map<const ServerSession*, QStringList> gTables;

}  // namespace

void EmptyAtCommit(const ServerSession& session, const QString& table)
{
    const std::lock_guard<std::mutex> lock(gMutex);
    QStringList& tables = gTables[&session];
    if (!tables.contains(table))
        tables.append(table);
}

QStringList TakeEmptiedAtCommit(const ServerSession& session)
{
    const std::lock_guard<std::mutex> lock(gMutex);
    auto node = gTables.extract(&session);
    // The entry is removed, so the next transaction starts with no tables. A session that named
    // none gets an empty list.
    return node.empty() ? QStringList() : std::move(node.mapped());
}

}  // namespace db
