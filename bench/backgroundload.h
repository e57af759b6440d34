#pragma once

// The load of other workstations on a library's server, for the busy lines
// of the benchmarks: background threads, each on a bare connection of its
// own, scanning the record table without a pause until the load goes.

#include "bench/benchsupport.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <thread>
#include <vector>

namespace bench {

// The selects of other workstations: a scan of the record table, the
// server's work for each, without a pause, until stopped.
class BackgroundLoad {
public:
    // setup: statements each connection runs first (";" between them).
    BackgroundLoad(const Target& target, int threads, const QString& setup = QString())
    {
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this, target, i, setup] { run(target, i, setup); });
        // Until every connection is open and loading: the timings start busy.
        while (m_running.load() < threads)
            std::this_thread::yield();
    }
    ~BackgroundLoad()
    {
        m_stop = true;
        for (std::thread& thread : m_threads)
            thread.join();
    }
    BackgroundLoad(const BackgroundLoad&) = delete;
    BackgroundLoad& operator=(const BackgroundLoad&) = delete;
    qint64 Selects() const { return m_selects.load(); }

private:
    void run(const Target& target, int index, const QString& setup)
    {
        const QString name = QStringLiteral("load%1").arg(index);
        {
            QSqlDatabase database = bench::OpenBareDatabase(target, name);
            QSqlQuery query(database);
            for (const QString& statement : setup.split(u';', Qt::SkipEmptyParts)) {
                if (!query.exec(statement))
                    qFatal("background load: %s", qPrintable(query.lastError().text()));
            }
            query.setForwardOnly(true);
            ++m_running;
            for (int i = 0; !m_stop.load(); ++i) {
                if (!query.exec(QStringLiteral("SELECT count(*), max(marc_rec_no) FROM marc_data WHERE marc01 LIKE '%%1%'")
                                    .arg(i % 97)))
                    qFatal("background load: %s", qPrintable(query.lastError().text()));
                while (query.next()) {
                }
                ++m_selects;
            }
        }
        QSqlDatabase::removeDatabase(name);
    }

    std::vector<std::thread> m_threads;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_running{0};
    std::atomic<qint64> m_selects{0};
};

}  // namespace bench
