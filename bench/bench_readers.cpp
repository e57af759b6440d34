#include "bench/bench_readers.h"

#include "bench/benchsupport.h"
#include "bench/windowclose.h"
#include "core/libdb.h"
#include "platform/ui/grid.h"
#include "platform/ui/messageseam.h"
#include "readers/frmRedrInfo.h"
#include "readers/readerdisplay.h"
#include "readers/readerlookup.h"
#include "shell/currentreader.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>

namespace {

// Every box answered OK and counted: a timed step must show none.
class CountingSeam : public ui::MessageSeam {
public:
    ui::MessageAnswer showMessage(const ui::MessageRequest& request) override
    {
        ++boxes;
        last = request.code.isEmpty() ? request.text : request.code;
        return ui::MessageAnswer::Ok;
    }
    ui::InputAnswer inputBox(const ui::InputRequest&) override { return ui::InputAnswer::cancel(); }
    int runModal(QDialog&) override { return 0; }
    int boxes = 0;
    QString last;
};

// A window that takes what a look-up finds and does nothing with it: the
// look-up's own statement is then the last one in gstrSQL.
class SinkWindow : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qint32 lRedrSearch MEMBER lRedrSearch)

public:
    SinkWindow()
    {
        auto* grid = new ui::Grid(ui::GridKind::Flex, this);
        grid->setObjectName(QStringLiteral("vsRedrInfo"));
    }
    Q_INVOKABLE void frmRedrInfoSet(const QString&, const QString&, const SelectResult& found) { rows = found.RowCount(); }
    qint32 lRedrSearch = 0;
    qsizetype rows = 0;
};

using Lookup = void (*)(const QString&, QWidget*, const QString&);

struct OneMatch {
    const char* name;
    Lookup find;
    int entry;
    QString text;
};

}  // namespace

void MeasureReaderWindow(int runs, bool sqlite, QSqlDatabase& database)
{
    CountingSeam seam;
    const ui::ScopedMessageSeam installed(seam);

    // A reader with a card, and keys that each find that reader alone.
    const QStringList reader = bench::BareRow(database, QStringLiteral(
        "SELECT reader.cert_id, reader_cert.redr_cert_id, reader.id_card, reader.code06 FROM reader, reader_cert, "
        "reader_type, lend_grd WHERE reader_cert.cert_id = reader.cert_id AND reader_cert.cert_flag = '1' "
        "AND reader_type.redr_type_code = reader.redr_type_code AND lend_grd.lend_grd = reader.lend_grd "
        "AND reader.cert_id IN (SELECT cert_id FROM reader_cert GROUP BY cert_id HAVING count(*) = 1) "
        "ORDER BY reader.cert_id DESC"));
    if (reader.size() < 4) {
        std::printf("\n-- the reader window: the library has no reader with one card\n");
        return;
    }
    // The same statements mean the same on the bare session: LIKE is
    // case-sensitive, as the layer makes it on SQLite.
    if (sqlite)
        bench::BareRun(database, QStringLiteral("PRAGMA case_sensitive_like = ON"));
    // The demo's names repeat: one reader of a name nobody else's begins
    // with, stored in lower case (found through the upper-cased name), for
    // the run and taken away after it.
    const QString uniqueName = QStringLiteral("bench zhang");
    bench::BareRun(database, QStringLiteral("INSERT INTO reader (cert_id, name, redr_type_code, lend_grd) SELECT 'BENCHR1', %1, "
                                     "redr_type_code, lend_grd FROM reader WHERE cert_id = %2")
                          .arg(LIB_SqlQuote(uniqueName), LIB_SqlQuote(reader[0])));
    bench::BareRun(database, QStringLiteral("INSERT INTO reader_cert (redr_cert_id, cert_id, cert_flag, oper_date) "
                                     "VALUES ('BENCHC1', 'BENCHR1', '1', '2026-01-01')"));
    // A name prefix of about 1,000 readers, and the commonest first character.
    // The demo's names give no prefix of about 1,000 readers: 1,000 readers
    // named "bench list 0001" on stand for one during the run, each with a
    // card.
    database.transaction();
    for (int i = 1; i <= 1000; ++i) {
        const QString certId = QStringLiteral("BENCHL%1").arg(i, 4, 10, QLatin1Char('0'));
        bench::BareRun(database, QStringLiteral("INSERT INTO reader (cert_id, name, redr_type_code, lend_grd) SELECT %1, %2, "
                                         "redr_type_code, lend_grd FROM reader WHERE cert_id = %3")
                              .arg(LIB_SqlQuote(certId), LIB_SqlQuote(QStringLiteral("bench list %1").arg(i, 4, 10, QLatin1Char('0'))),
                                   LIB_SqlQuote(reader[0])));
        bench::BareRun(database, QStringLiteral("INSERT INTO reader_cert (redr_cert_id, cert_id, cert_flag, oper_date) "
                                         "VALUES (%1, %2, '1', '2026-01-01')")
                              .arg(LIB_SqlQuote(QStringLiteral("BENCHLC%1").arg(i, 4, 10, QLatin1Char('0'))), LIB_SqlQuote(certId)));
    }
    database.commit();
    const QStringList prefix = {QStringLiteral("BENCH LIST")};
    const QStringList initial = bench::BareRow(database, QStringLiteral(
        "SELECT substr(name, 1, 1), count(*) FROM reader GROUP BY substr(name, 1, 1) ORDER BY 2 DESC, 1"));

    gstrCurCertId.clear();
    gstrRedrCertId.clear();
    auto* window = new frmRedrInfo;
    window->pInitialize();
    auto enter = [&](int entry, const QString& text) {
        seam.boxes = 0;
        window->cboQuery->setCurrentIndex(entry);
        window->txtQuery->setText(text);
        int key = 13;
        window->txtQuery_KeyPress(key);
        if (seam.boxes != 0)
            qFatal("the reader window showed a box: %s", qPrintable(seam.last));
    };

    // The statements a look-up sends: its own (read from a window that does
    // nothing with the readers) and the reader query of each reader shown.
    SinkWindow sink;
    auto lookupStatement = [&](Lookup find, const QString& text) {
        find(text, &sink, QString());
        return gstrSQL;
    };

    std::printf("\n-- the reader information window: reader %s, card %s; a look-up with its reader shown in the card "
                "(first = the first in this session; warm = %d runs; bare = the same statements through the driver) (ms)\n",
                qPrintable(reader[0]), qPrintable(reader[1]), runs);
    std::fflush(stdout);

    const OneMatch oneMatches[] = {
        {"Enter on a card barcode", &FindReaderByBarcode, 0, reader[1]},
        {"FindReaderByCertId, one reader", &FindReaderByCertId, 1, reader[0]},
        {"FindReaderByIdCard, one reader", &FindReaderByIdCard, 2, reader[2]},
        {"FindReaderByName, one reader (lower case)", &FindReaderByName, 3, uniqueName},
        {"FindReaderByCode06, one reader", &FindReaderByCode06, 4, reader[3]},
    };
    for (const OneMatch& m : oneMatches) {
        const double first = bench::TimeOf([&] { enter(m.entry, m.text); });
        const bench::Timing warmTiming = bench::Measure(runs, [&] { enter(m.entry, m.text); });
        const QString shown = window->vsRedr->TextMatrix(3, 2);
        const QString lookupSql = lookupStatement(m.find, m.text.toUpper());
        if (sink.rows != 1)
            qFatal("%s: %lld readers for %s", m.name, static_cast<long long>(sink.rows), qPrintable(m.text));
        const QString readerSql = ReaderQueryText(shown);
        const double bare = bench::MedianOf(runs, [&] {
            bench::BareRun(database, lookupSql);
            bench::BareRun(database, readerSql);
        });
        std::printf("%-44s first %8.2f  warm %s  | bare %8.2f  ratio %5.2f | 20ms %s\n", m.name, first,
                    qPrintable(bench::TimingText(warmTiming)), bare, warmTiming.median / bare,
                    std::max(first, warmTiming.median) < 20 ? "ok" : "SLOW");
        std::fflush(stdout);
    }

    // Several readers: each listed with its current card, one statement per
    // batch of readers, against the same statements bare and against one
    // reader query per reader.
    const auto several = [&](const char* name, const QString& text, double target) {
        const double first = bench::TimeOf([&] { enter(3, text); });
        const int listed = window->vsRedrInfo->Rows() - 1;
        const bench::Timing warmTiming = bench::Measure(std::max(3, runs / 4), [&] { enter(3, text); });
        const QString lookupSql = lookupStatement(&FindReaderByName, text);
        const QStringList ids = bench::BareColumn(database, lookupSql);
        const double bare = bench::MedianOf(3, [&] {
            bench::BareRun(database, lookupSql);
            for (qsizetype i = 0; i < ids.size(); i += 500) {
                QStringList keys;
                for (const QString& id : ids.mid(i, 500))
                    keys << LIB_SqlQuote(id);
                bench::BareRun(database, ReaderBatchQueryText(keys.join(u',')));
            }
            bench::BareRun(database, ReaderQueryText(ids.value(0)));
        });
        const double oneByOne = bench::TimeOf([&] {
            for (const QString& id : ids)
                bench::BareRun(database, ReaderQueryText(id));
        });
        std::printf("%-44s first %8.2f  warm %s  | bare %8.2f  ratio %5.2f | one query a reader %9.2f | %s\n",
                    qPrintable(QStringLiteral("%1 \"%2\", %3 readers").arg(QString::fromLatin1(name), text).arg(listed)),
                    first, qPrintable(bench::TimingText(warmTiming)), bare, warmTiming.median / bare, oneByOne,
                    target > 0 ? (std::max(first, warmTiming.median) < target ? "100ms ok" : "100ms SLOW") : "for scale");
        std::fflush(stdout);
    };
    several("name prefix (lower case)", prefix.value(0), 100);
    several("one character", initial.value(0), 0);
    bench::CloseWindow(window);
    bench::BareRun(database, QStringLiteral("DELETE FROM reader_cert WHERE cert_id LIKE 'BENCH%'"));
    bench::BareRun(database, QStringLiteral("DELETE FROM reader WHERE cert_id LIKE 'BENCH%'"));
}

#include "bench_readers.moc"
