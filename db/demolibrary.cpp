#include "db/demolibrary.h"

#include "db/democontext.h"
#include "platform/db/procedures/serverclock.h"

#include <QElapsedTimer>

namespace demo {

qint64 DemoReport::totalRows() const
{
    qint64 total = 0;
    for (const auto& entry : rows)
        total += entry.second;
    return total;
}

void TableLoader::rows(const QString& table, const QStringList& columns, const std::vector<Row>& values)
{
    size_t next = 0;
    stream(table, columns, [&](Row& row) {
        if (next == values.size())
            return false;
        row = values[next++];
        return true;
    });
}

void TableLoader::stream(const QString& table, const QStringList& columns, const std::function<bool(Row&)>& next)
{
    QElapsedTimer timer;
    timer.start();
    const qint64 count = m_session.BulkInsert(table, columns, [&](std::vector<Variant>& row) {
        row.assign(static_cast<size_t>(columns.size()), Variant::Null());
        if (!next(row))
            return false;
        if (row.size() != static_cast<size_t>(columns.size()))
            throw db::DbError(db::ora::InvalidSqlStatement,
                              QStringLiteral("demo row for %1 has %2 values, not %3").arg(table).arg(row.size()).arg(columns.size()));
        return true;
    });
    const double seconds = timer.nsecsElapsed() / 1e9;
    auto it = std::find_if(m_report.rows.begin(), m_report.rows.end(), [&](const auto& entry) { return entry.first == table; });
    if (it == m_report.rows.end())
        m_report.rows.emplace_back(table, count);
    else
        it->second += count;
    if (m_progress)
        m_progress(table, count, seconds);
}

DemoReport GenerateDemoLibrary(db::Connection& session, const DemoOptions& options, const DemoProgress& progress)
{
    QElapsedTimer timer;
    timer.start();
    DemoContext context;
    context.options = options;
    context.today = options.today.isValid() ? options.today : db::ServerClock::Now(session).date();
    // The machines given stand at the main campus's desk; one named machine
    // per other desk lets the demo show work arriving from elsewhere.
    for (const QString& name : options.workstations) {
        const QString upper = name.trimmed().toUpper();
        if (!upper.isEmpty() && !context.workstations.contains(upper))
            context.workstations.append(upper);
    }
    if (context.workstations.isEmpty())
        context.workstations.append(QStringLiteral("DESK-A01"));
    for (const char* desk : {"DESK-A03", "DESK-B01", "DESK-C01"}) {
        if (!context.workstations.contains(QString::fromLatin1(desk)))
            context.workstations.append(QString::fromLatin1(desk));
    }

    DemoReport report;
    TableLoader loader(session, report, progress);
    // One transaction: a library that fails half-way is not left half-built.
    qint64 lastRequestKey = 0;
    session.Begin();
    try {
        LoadReferenceData(loader, context);
        lastRequestKey = LoadLibraryData(loader, context);
        session.Commit();
    } catch (...) {
        session.Rollback();
        throw;
    }
    // New request keys go on from the demo's own. DDL commits whatever is
    // open, so this comes after the data's transaction, never inside it.
    session.Execute(QStringLiteral("DROP SEQUENCE s_rele_key_no"));
    session.Execute(QStringLiteral("CREATE SEQUENCE s_rele_key_no START WITH %1 INCREMENT BY 1").arg(lastRequestKey + 1));
    // The planner chooses between the indexes by the tables' statistics; a
    // library loaded in one go has none until they are gathered, and without
    // them SQLite reads a location's copies for its arrivals. Only the tables
    // loaded here: a whole-database analysis on a server would read every
    // other schema too.
    for (const auto& entry : report.rows)
        session.Execute(QStringLiteral("ANALYZE %1").arg(entry.first));
    report.seconds = timer.nsecsElapsed() / 1e9;
    return report;
}

}  // namespace demo
