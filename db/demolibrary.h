#pragma once

#include "platform/db/connection.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The demo library: a small university library with three campuses, whose
// data lets every window of the client show real work. Deterministic for a
// seed and a date; its sizes scale up to the libraries the benchmarks use.
namespace demo {

struct DemoMessage {
    const char* code;
    const char16_t* text;
};
// A text for every message code the client shows.
const std::vector<DemoMessage>& DemoMessages();

struct DemoSize {
    int readers = 2000;
    int titles = 3000;
    int items = 6000;
    int openRequests = 300;
    // The operation log's rows: besides the library's own events, a year of
    // the desks' routine work up to this many (for the log search's
    // benchmark); none when 0.
    qint64 logRows = 0;
};

struct DemoOptions {
    quint64 seed = 20261212;
    DemoSize size;
    // Computer names registered at the consignment desks; the first one (the
    // machine the demo runs on) at the main campus's desk.
    QStringList workstations;
    // The library's "today"; the server's date when not given.
    QDate today;
    // The MARC record text in the Unicode storage form (the schema must have
    // been created with the same setting).
    bool unicodeMarc = false;
};

struct DemoLogin {
    QString worker;
    QString password;
    QString description;
};
// The workers a demo user can log in as.
std::vector<DemoLogin> DemoLogins();

struct DemoReport {
    std::vector<std::pair<QString, qint64>> rows;  // per table, in loading order
    double seconds = 0;
    qint64 totalRows() const;
};

// Called after each table is loaded.
using DemoProgress = std::function<void(const QString& table, qint64 rows, double seconds)>;

// Registers a computer at the main campus's desk for the desk workers, unless
// it is there already.
void RegisterWorkstation(db::Connection& session, const QString& name);

// Fills a database that holds the empty schema.
DemoReport GenerateDemoLibrary(db::Connection& session, const DemoOptions& options, const DemoProgress& progress = {});

}  // namespace demo
