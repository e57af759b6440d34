#pragma once

#include "platform/db/connection.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// The library's pages the desk's first searches of a session read, brought
// into the caches while the login window waits for the worker: a session's
// first title search, request list or reader's loan history otherwise reads
// them from the disk one page at a time (on the million-copy library with
// the system's cache empty: 250-350 ms, 600-900 ms and 450-600 ms, against
// 30-50 ms once read). A SQLite library's file is read ahead whole (up to
// half the memory the system has free) through SQLite's own file layer; on
// PostgreSQL a connection of its own reads the tables and indexes those
// searches use, so that the server holds them. Nothing is written and the
// session's own connection is never used: a failure only ends the warm-up.

// What the warm-up reads on PostgreSQL, in turn: each statement counts the
// rows of a table or walks an index.
QStringList LoginWarmUpStatements();

// Starts the warm-up of the connected session's library (after the connect,
// before the login window waits), in a thread of its own; returns at once.
// A second call while one runs or after it does nothing.
void StartLoginWarmUp();

// Waits until the warm-up has ended; at once when none was started.
void WaitForLoginWarmUp();

// Ends the warm-up at its next step (the statement or piece of the file
// being read is finished first) and waits for it; the program's end calls
// it (a login cancelled ends the program at once, the thread with it).
// Called in the warm-up's own thread, it only asks.
void StopLoginWarmUp();

// What the last warm-up read: the bytes of the file read ahead (SQLite) and
// the statements run to their end (PostgreSQL).
struct LoginWarmUpFigures {
    std::int64_t fileBytes = 0;
    int statements = 0;
};
LoginWarmUpFigures LastLoginWarmUp();

// For tests: called in the warm-up's thread before each step (a piece of
// the file or a statement), with the step's number from 0.
void SetLoginWarmUpStepHook(std::function<void(int step)> hook);

// For tests: the warm-up again, as if the program had just started.
void ResetLoginWarmUp();
