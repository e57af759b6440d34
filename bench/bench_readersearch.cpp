// The reader search window on the million-copy library, for bench_desk
// (--only readers): a condition search listing about 1,000 readers (a name
// prefix) from the click to the filled spread, a text file of 1,000 and of
// 10,000 card barcodes from the confirmed file to the filled spread, and the
// unconditioned search of the whole library for scale, each against its
// statements through the bare driver.

#include "bench/bench_readers.h"

#include "bench/benchsupport.h"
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
#include <QTemporaryDir>

#include <cstdio>

namespace {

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
            static_cast<QDialog*>(files)->accept();
            return files->result();
        }
        return QDialog::Rejected;
    }
    int boxes = 0;
    QString last;
    QString file;
};

QStringList bareColumn(QSqlDatabase& database, const QString& sql)
{
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.exec(sql))
        qFatal("bare driver: %s\n%s", qPrintable(query.lastError().text()), qPrintable(sql));
    QStringList values;
    while (query.next())
        values << query.value(0).toString();
    return values;
}

const char* verdict(double first, double warm, double target)
{
    if (target <= 0)
        return "for scale";
    return std::max(first, warm) < target ? "100ms ok" : "100ms SLOW";
}

}  // namespace

void MeasureReaderSearch(int runs, bool sqlite, QSqlDatabase& database)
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
                    qPrintable(bench::TimingText(warm)), bare, warm.median / bare, verdict(first, warm.median, target));
        std::fflush(stdout);
    };
    conditions("a name prefix \"BENCH SEARCH\"", QStringLiteral("BENCH SEARCH"), 100);
    conditions("no condition, the whole library", QString(), 0);

    // Text files of card barcodes: the file search from the confirmed file.
    QTemporaryDir folder;
    const auto fileSearch = [&](int count, double target) {
        const QStringList barcodes = bareColumn(
            database, QStringLiteral("SELECT redr_cert_id FROM reader_cert ORDER BY redr_cert_id DESC LIMIT %1").arg(count));
        seam.file = folder.filePath(QStringLiteral("barcodes%1.txt").arg(count));
        QFile file(seam.file);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(seam.file));
        file.write(barcodes.join(QStringLiteral("\r\n")).toUtf8());
        file.close();
        window->optSel[5]->click();
        window->optOut[1]->click();
        auto run = [&] {
            seam.boxes = 0;
            window->cmdFile->click();
            if (seam.boxes != 0)
                qFatal("the reader search window showed a box: %s", qPrintable(seam.last));
        };
        const double first = bench::TimeOf(run);
        const int listed = window->spdQueryResult->MaxRows();
        const bench::Timing warm = bench::Measure(target > 0 ? runs : std::max(1, runs / 10), run);
        QStringList quoted;
        for (const QString& barcode : barcodes)
            quoted << LIB_SqlQuote(barcode);
        const QString search = gstrSQL;
        const double bare = bench::MedianOf(target > 0 ? runs : 1, [&] {
            bench::BareRun(database, QStringLiteral("SELECT DISTINCT READER.cert_id FROM READER, READER_CERT WHERE "
                                             "READER.cert_id = READER_CERT.cert_id AND READER_CERT.redr_cert_id IN (") +
                                  quoted.join(u',') + u')');
            bench::BareRun(database, search);
        });
        std::printf("%-48s first %8.2f  warm %s  | bare %8.2f  ratio %5.2f | %s\n",
                    qPrintable(QStringLiteral("a text file of %1 card barcodes, %2 readers").arg(count).arg(listed)),
                    first, qPrintable(bench::TimingText(warm)), bare, warm.median / bare,
                    verdict(first, warm.median, target));
        std::fflush(stdout);
    };
    fileSearch(1000, 100);
    fileSearch(10000, 0);

    LIB_UnloadForm(window);
    bench::BareRun(database, QStringLiteral("DELETE FROM reader_cert WHERE cert_id LIKE 'BENCHS%'"));
    bench::BareRun(database, QStringLiteral("DELETE FROM reader WHERE cert_id LIKE 'BENCHS%'"));
}
