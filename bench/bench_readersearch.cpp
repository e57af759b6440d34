// The reader search window on the million-copy library, for bench_desk
// (--only readers, or --only readersearch for it alone): a condition search
// listing about 1,000 readers (a name prefix) from the click to the filled
// spread, and the unconditioned search of the whole library for scale, each
// against its statement through the bare driver; then a text file of 1,000
// and of 10,000 card barcodes from the confirmed file to the filled spread,
// and the same look-up and search through the layer with no list filled,
// each against the look-up's and the search's statements through the bare
// driver run in turn with them (targets: the layer's within 1.5 times those,
// the window's warm under 100 ms with its ratio for scale: the list filled
// and drawn is work the bare statements do not do), with the opening of the format and file dialogs before it for
// scale; and the 1,000 as the first file search of a new session (new
// processes, each logged in with the window open; target: the median under
// 150 ms). The first file search in the benchmark's own session follows the
// whole library's listing, whose 201,000 rows it drops first.

#include "bench/bench_readers.h"

#include "bench/benchsupport.h"
#include "bench/windowclose.h"
#include "core/dbtransaction.h"
#include "core/libdb.h"
#include "platform/ui/commondialogs.h"
#include "platform/ui/grid.h"
#include "platform/ui/messageseam.h"
#include "readers/frmRedrSearch.h"

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The last paint of a grid with rows, on the clock of a click.
class RowsDrawn : public QObject {
public:
    explicit RowsDrawn(ui::Grid& grid) : m_grid(grid) { grid.viewport()->installEventFilter(this); }
    ~RowsDrawn() override { m_grid.viewport()->removeEventFilter(this); }
    const QElapsedTimer* clock = nullptr;
    bool paintedAfter(qint64 at) const { return m_last >= 0 && m_last >= at; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_grid.MaxRows() > 0 && clock)
            m_last = clock->nsecsElapsed();
        return false;
    }

private:
    ui::Grid& m_grid;
    qint64 m_last = -1;
};

// Confirms the format dialog (one value a line) and chooses the file; every
// box is counted, and a timed step must show none.
class FileSeam : public ui::MessageSeam {
public:
    ui::MessageAnswer showMessage(const ui::MessageRequest& request) override
    {
        ++boxes;
        last = request.code.isEmpty() ? request.text : request.code;
        return ui::MessageAnswer::Ok;
    }
    ui::InputAnswer inputBox(const ui::InputRequest&) override { return ui::InputAnswer::cancel(); }
    int runModal(QDialog& dialog) override
    {
        if (auto* format = qobject_cast<frmDataType*>(&dialog)) {
            format->cmdOk->click();
            return QDialog::Accepted;
        }
        if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
            files->selectFile(file);
            confirmedAt = click ? click->nsecsElapsed() : -1;
            static_cast<QDialog*>(files)->accept();
            return files->result();
        }
        return QDialog::Rejected;
    }
    int boxes = 0;
    QString last;
    QString file;
    // The clock of the click, and where it stood when the file was confirmed.
    const QElapsedTimer* click = nullptr;
    qint64 confirmedAt = -1;
};

// The file search's targets: the search within 1.5 times its statements
// run bare, and a session's first under 150 ms.
constexpr double kFileRatio = 1.5;
// The warm runs of the judged file search, at the least.
constexpr int kJudgedFileRuns = 21;
constexpr double kFirstFileTarget = 150;

// The last card barcodes of the library, count of them, written one a line to
// a file in folder (its path into path).
QStringList writeBarcodes(QSqlDatabase& database, const QTemporaryDir& folder, int count, QString& path)
{
    const QStringList barcodes = bench::BareColumn(
        database, QStringLiteral("SELECT redr_cert_id FROM reader_cert ORDER BY redr_cert_id DESC LIMIT %1").arg(count));
    path = folder.filePath(QStringLiteral("barcodes%1.txt").arg(count));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(barcodes.join(QStringLiteral("\r\n")).toUtf8());
    return barcodes;
}

struct FileSearchTime {
    double search = 0;   // from the confirmed file to the filled spread
    double dialogs = 0;  // the format and file dialogs, up to the confirmed file
};

FileSearchTime runFileSearch(frmRedrSearch& window, FileSeam& seam)
{
    seam.boxes = 0;
    QElapsedTimer click;
    seam.click = &click;
    seam.confirmedAt = -1;
    RowsDrawn drawn(*window.spdQueryResult);
    drawn.clock = &click;
    click.start();
    window.cmdFile->click();
    // Until the readers found are drawn: the paint the event loop would run
    // first once the click returns.
    QApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    const qint64 end = click.nsecsElapsed();
    seam.click = nullptr;
    if (window.spdQueryResult->MaxRows() > 0 && !drawn.paintedAfter(seam.confirmedAt))
        qFatal("the reader search window did not draw the readers found");
    // The rest as the event loop would take it when the window waits for
    // the worker again: the closed file dialog goes (its settings written
    // then), the last list's rows are freed.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    if (seam.boxes != 0)
        qFatal("the reader search window showed a box: %s", qPrintable(seam.last));
    if (seam.confirmedAt < 0)
        qFatal("the reader search window opened no file dialog");
    return {(end - seam.confirmedAt) / 1e6, seam.confirmedAt / 1e6};
}

// The statements of the look-up and of the search through the bare driver,
// as the server procedure and the window send them: the readers of the
// barcodes put in the connection's own work table 500 at a time, the
// search's rows read, the work table emptied at the commit.
class BareFileSearch {
public:
    BareFileSearch(QSqlDatabase& database, bool sqlite, const QStringList& barcodes)
        : m_database(database), m_sqlite(sqlite)
    {
        bench::BareRun(database, sqlite ? QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS lt_tmp_table (text varchar(40))")
                                        : QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS lt_tmp_table (text varchar(40)) "
                                                         "ON COMMIT DELETE ROWS"));
        bench::BareRun(database, sqlite ? QStringLiteral("CREATE INDEX IF NOT EXISTS temp.lt_tmp_table_text_idx ON lt_tmp_table (text)")
                                        : QStringLiteral("CREATE INDEX IF NOT EXISTS lt_tmp_table_text_idx ON lt_tmp_table (text)"));
        for (qsizetype first = 0; first < barcodes.size(); first += 500) {
            QStringList quoted;
            for (const QString& barcode : barcodes.mid(first, 500))
                quoted << LIB_SqlQuote(barcode);
            m_inserts << QStringLiteral("INSERT INTO lt_tmp_table (text) SELECT DISTINCT READER.cert_id FROM READER, "
                                        "READER_CERT WHERE READER.cert_id = READER_CERT.cert_id AND "
                                        "READER_CERT.redr_cert_id IN (") +
                             quoted.join(u',') + u')';
        }
    }
    ~BareFileSearch()
    {
        bench::BareRun(m_database, QStringLiteral("DROP TABLE IF EXISTS %1lt_tmp_table").arg(m_sqlite ? "temp." : "pg_temp."));
    }

    void run(const QString& search)
    {
        m_database.transaction();
        for (const QString& insert : std::as_const(m_inserts))
            bench::BareRun(m_database, insert);
        bench::BareRun(m_database, search);
        if (m_sqlite)
            bench::BareRun(m_database, QStringLiteral("DELETE FROM temp.lt_tmp_table"));
        m_database.commit();
    }

private:
    QSqlDatabase& m_database;
    const bool m_sqlite;
    QStringList m_inserts;
};

// The look-up and the search through the layer as the window sends them
// (the server procedure's calls and the search, in one transaction), with
// no list filled: what the layer adds to the bare statements.
void layerFileSearch(const QStringList& barcodes, const QString& search)
{
    DbTransaction transaction;
    if (CallGetReaderData(ReaderFileSelectText(), barcodes, QString::fromUtf16(kBarcodePrefix)) != 0)
        qFatal("the reader look-up failed through the layer");
    SelectResult rows;
    if (LIB_DB_Select(search, rows, 0) < 0)
        qFatal("the file search failed through the layer");
    if (transaction.Commit() < 0)
        qFatal("the file search's commit failed through the layer");
}

const char* searchVerdict(double first, double warm, double target)
{
    if (target <= 0)
        return "for scale";
    return std::max(first, warm) < target ? "100ms ok" : "100ms SLOW";
}

}  // namespace

int FirstReaderFileSearch(const QStringList& arguments)
{
    FileSeam seam;
    const ui::ScopedMessageSeam installed(seam);
    seam.file = bench::Option(arguments, QStringLiteral("--file"));
    auto* window = new frmRedrSearch;
    window->show();
    window->optSel[5]->click();
    window->optOut[1]->click();
    // The window as the worker sees it before the click: shown and drawn.
    QApplication::processEvents();
    const FileSearchTime first = runFileSearch(*window, seam);
    const int rows = window->spdQueryResult->MaxRows();
    const FileSearchTime next = runFileSearch(*window, seam);
    std::printf("%.3f %.3f %d %.3f\n", first.search, next.search, rows, first.dialogs);
    bench::CloseWindow(window);
    return 0;
}

void MeasureReaderSearch(int runs, bool sqlite, QSqlDatabase& database,
                         const std::function<QStringList(const QStringList&)>& newProcess)
{
    FileSeam seam;
    const ui::ScopedMessageSeam installed(seam);
    if (sqlite)
        bench::BareRun(database, QStringLiteral("PRAGMA case_sensitive_like = ON"));

    // 1,000 readers of one name prefix, each with a card, for the run.
    const QString some = bench::BareRow(database, QStringLiteral("SELECT cert_id FROM reader ORDER BY cert_id")).value(0);
    if (some.isEmpty()) {
        std::printf("\n-- the reader search window: the library has no reader\n");
        return;
    }
    database.transaction();
    for (int i = 1; i <= 1000; ++i) {
        const QString certId = QStringLiteral("BENCHS%1").arg(i, 4, 10, QLatin1Char('0'));
        bench::BareRun(database, QStringLiteral("INSERT INTO reader (cert_id, name, redr_type_code, lend_grd) SELECT %1, %2, "
                                         "redr_type_code, lend_grd FROM reader WHERE cert_id = %3")
                              .arg(LIB_SqlQuote(certId), LIB_SqlQuote(QStringLiteral("BENCH SEARCH %1").arg(i)),
                                   LIB_SqlQuote(some)));
        bench::BareRun(database, QStringLiteral("INSERT INTO reader_cert (redr_cert_id, cert_id, cert_flag, oper_date) "
                                         "VALUES (%1, %2, '1', '2026-01-01')")
                              .arg(LIB_SqlQuote(QStringLiteral("BENCHSC%1").arg(i, 4, 10, QLatin1Char('0'))),
                                   LIB_SqlQuote(certId)));
    }
    database.commit();

    auto* window = new frmRedrSearch;
    window->show();
    // On the screen, as the worker has it before the first click: a window
    // whose showing events have not run yet is not drawn by its paints.
    QApplication::processEvents();
    auto query = [&] {
        seam.boxes = 0;
        window->cmdQuery->click();
        if (seam.boxes != 0)
            qFatal("the reader search window showed a box: %s", qPrintable(seam.last));
    };

    std::printf("\n-- the reader search window: from the click to the filled spread (first = the first in this "
                "session; warm = %d runs; bare = the same statements through the driver) (ms)\n",
                runs);
    std::fflush(stdout);

    const auto conditions = [&](const char* name, const QString& text, double target) {
        window->optSel[0]->click();
        window->spdRedrQuery->SetTextMatrix(3, 1, text);
        window->cmdQuery->setEnabled(true);
        const double first = bench::TimeOf(query);
        const int listed = window->spdQueryResult->MaxRows();
        const bench::Timing warm = bench::Measure(target > 0 ? runs : std::max(1, runs / 10), query);
        const QString sql = gstrSQL;
        const double bare = bench::MedianOf(target > 0 ? runs : 1, [&] { bench::BareRun(database, sql); });
        std::printf("%-48s first %8.2f  warm %s  | bare %8.2f  ratio %5.2f | %s\n",
                    qPrintable(QStringLiteral("%1, %2 readers").arg(QString::fromLatin1(name)).arg(listed)), first,
                    qPrintable(bench::TimingText(warm)), bare, warm.median / bare, searchVerdict(first, warm.median, target));
        std::fflush(stdout);
    };
    conditions("a name prefix \"BENCH SEARCH\"", QStringLiteral("BENCH SEARCH"), 100);
    conditions("no condition, the whole library", QString(), 0);

    // Text files of card barcodes: the file search from the confirmed file.
    QTemporaryDir folder;
    const auto fileSearch = [&](int count, double target) {
        const QStringList barcodes = writeBarcodes(database, folder, count, seam.file);
        window->optSel[5]->click();
        window->optOut[1]->click();
        BareFileSearch bare(database, sqlite, barcodes);
        const auto run = [&] { return runFileSearch(*window, seam); };
        const FileSearchTime first = run();
        const int listed = window->spdQueryResult->MaxRows();
        const QString search = gstrSQL;
        std::vector<double> searches;
        std::vector<double> dialogs;
        std::vector<double> bares;
        std::vector<double> layers;
        // The judged file's layer and bare statements are two medians of
        // about 10 ms whose ratio a run of 5 moved by a tenth or more: at
        // least 21 runs in turn (a second or so).
        const int warmRuns = target > 0 ? std::max(runs, kJudgedFileRuns) : std::max(1, runs / 10);
        for (int i = 0; i < warmRuns; ++i) {
            const FileSearchTime warm = run();
            searches.push_back(warm.search);
            dialogs.push_back(warm.dialogs);
            bares.push_back(bench::TimeOf([&] { bare.run(search); }));
            layers.push_back(bench::TimeOf([&] { layerFileSearch(barcodes, search); }));
        }
        const bench::Timing warm = bench::Summarise(searches);
        const bench::Timing layer = bench::Summarise(layers);
        const double bareMedian = bench::Median(bares);
        const bool judged = target > 0;
        std::printf("%-48s first %8.2f  warm %s  | bare %8.2f  ratio %5.2f | %s\n",
                    qPrintable(QStringLiteral("a text file of %1 card barcodes, %2 readers").arg(count).arg(listed)),
                    first.search, qPrintable(bench::TimingText(warm)), bareMedian, warm.median / bareMedian,
                    !judged ? "for scale" : (warm.median < target ? "warm 100ms ok" : "warm 100ms SLOW"));
        std::printf("%-48s             warm %s  | bare %8.2f  ratio %5.2f | %s\n", "  the look-up and search through the layer",
                    qPrintable(bench::TimingText(layer)), bareMedian, layer.median / bareMedian,
                    !judged ? "for scale" : (layer.median / bareMedian <= kFileRatio ? "1.5x ok" : "1.5x SLOW"));
        std::printf("%-48s first %8.2f  warm median %8.2f ms | for scale\n", "  its format and file dialogs opened",
                    first.dialogs, bench::Median(dialogs));
        std::fflush(stdout);
    };
    std::printf("-- the file search: from the confirmed file to the filled spread (first = the first in this session, "
                "after the whole library's listing; bare = the look-up's and the search's statements through the driver, "
                "in turn with it; the 1,000-barcode file %d runs warm) (ms)\n",
                std::max(runs, kJudgedFileRuns));
    fileSearch(1000, 100);
    fileSearch(10000, 0);

    // A session's first file search: new processes, each logged in with the
    // window open in its file mode.
    const QString file = folder.filePath(QStringLiteral("barcodes1000.txt"));
    std::vector<double> firsts;
    std::vector<double> nexts;
    std::vector<double> firstDialogs;
    QString rows;
    const int processes = 11;
    for (int i = 0; i < processes; ++i) {
        const QStringList answer = newProcess({QStringLiteral("--file"), file});
        firsts.push_back(answer.value(0).toDouble());
        nexts.push_back(answer.value(1).toDouble());
        rows = answer.value(2);
        firstDialogs.push_back(answer.value(3).toDouble());
    }
    const bench::Timing first = bench::Summarise(firsts);
    const bench::Timing next = bench::Summarise(nexts);
    std::printf("%-48s first %s | next %s | %s readers | 150ms %s\n",
                qPrintable(QStringLiteral("a file of 1000 barcodes, a session's first (%1 processes)").arg(processes)),
                qPrintable(bench::TimingText(first)), qPrintable(bench::TimingText(next)), qPrintable(rows),
                first.median < kFirstFileTarget ? "ok" : "SLOW");
    std::printf("%-48s first median %8.2f ms | for scale\n", "  its format and file dialogs opened",
                bench::Median(firstDialogs));
    std::fflush(stdout);

    bench::CloseWindow(window);
    bench::BareRun(database, QStringLiteral("DELETE FROM reader_cert WHERE cert_id LIKE 'BENCHS%'"));
    bench::BareRun(database, QStringLiteral("DELETE FROM reader WHERE cert_id LIKE 'BENCHS%'"));
}
