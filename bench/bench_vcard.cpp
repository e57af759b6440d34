/*
 * Times the reader information window's virtual card lookup against a local HTTP stub that decodes
 * any code to one chosen reader. DecodingService answers each request on a loopback port with a
 * fixed body naming that reader. MeasureVirtualCard points the virtual card globals at its URL,
 * enters a prefixed code in frmRedrInfo and checks the grid shows the reader. It then times
 * QueryVCardService alone and, through the bare driver, the statement it leaves in gstrSQL, and
 * clears the globals at the end.
 */
#include "bench/bench_vcard.h"

#include "bench/benchsupport.h"
#include "bench/quietseam.h"
#include "core/libdb.h"
#include "core/readersettings.h"
#include "platform/net/inet.h"
#include "platform/ui/grid.h"
#include "readers/frmRedrInfo.h"
#include "readers/vcard.h"
#include "shell/currentreader.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>

namespace {

// The decoding service: every request answered at once with the reader id,
// the connection closed after it.
class DecodingService : public QObject {
public:
    // The body is built once: code 0 and the reader id, lowercased, as card_number; every response
    // reuses it.
    explicit DecodingService(const QString& readerId)
        : m_body(QStringLiteral(R"({"code":0,"card_number":"%1"})").arg(readerId.toLower()).toUtf8())
    {
        if (!m_server.listen(QHostAddress::LocalHost))
            qFatal("the decoding service cannot listen");
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A reply goes out only when one read holds the blank line that ends the
                    // headers; the path and any body are never looked at.
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
                                  QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
                    // The socket is closed after each reply, so every request opens a new
                    // connection; once disconnected, the socket deletes itself.
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/decode").arg(m_server.serverPort()); }

private:
    QByteArray m_body;
    QTcpServer m_server;
};

}  // namespace

void MeasureVirtualCard(int runs, QSqlDatabase& database)
{
    bench::QuietSeam seam;
    const ui::ScopedMessageSeam installed(seam);
    // Picks the highest cert_id whose card has cert_flag '1' and whose reader type and lending
    // grade exist.
    const QStringList reader = bench::BareRow(database, QStringLiteral(
        "SELECT reader.cert_id FROM reader, reader_cert, reader_type, lend_grd WHERE reader_cert.cert_id = "
        "reader.cert_id AND reader_cert.cert_flag = '1' AND reader_type.redr_type_code = reader.redr_type_code "
        "AND lend_grd.lend_grd = reader.lend_grd ORDER BY reader.cert_id DESC"));
    if (reader.isEmpty()) {
        std::printf("\n-- the virtual card: the library has no reader with a card\n");
        return;
    }
    DecodingService service(reader[0]);
    gstrVCardMode = QStringLiteral("1");
    gstrVCardServer = service.url();
    gstrVCardPrefix = QStringLiteral("VC01");
    const QString code = QStringLiteral("VC0112345678901234");

    // Cleared so the window opens with no current reader.
    gstrCurCertId.clear();
    gstrRedrCertId.clear();
    auto* window = new frmRedrInfo;
    window->pInitialize();
    auto enter = [&] {
        seam.boxes = 0;
        window->cboQuery->setCurrentIndex(0);
        window->txtQuery->setText(code);
        int key = 13;
        window->txtQuery_KeyPress(key);
        // Any message box, or a cell other than the chosen reader's id, ends the benchmark.
        if (seam.boxes != 0 || window->vsRedr->TextMatrix(3, 2) != reader[0])
            qFatal("the virtual card did not show its reader: %s", qPrintable(seam.last));
    };
    std::printf("\n-- the virtual card, mode 1: reader %s decoded by a local service answering at once (first = the "
                "first in this session; warm = %d runs; bare = the card query through the driver) (ms)\n",
                qPrintable(reader[0]), runs);
    const double first = bench::TimeOf(enter);
    const bench::Timing warm = bench::Measure(runs, enter);
    std::printf("%-44s first %8.2f  warm %s\n", "Enter on a virtual card code", first, qPrintable(bench::TimingText(warm)));

    net::InetControl inet;
    const bench::Timing decode = bench::Measure(runs, [&] {
        if (QueryVCardService(code, inet).isEmpty())
            qFatal("the decoding found no card");
    });
    // Copied after the timed decodes: the statement then in gstrSQL runs bare as the card query.
    const QString cardSql = gstrSQL;
    const double bare = bench::MedianOf(runs, [&] { bench::BareRow(database, cardSql); });
    std::printf("%-44s warm %s  | bare card query %8.2f\n", "QueryVCardService (request and card query)",
                qPrintable(bench::TimingText(decode)), bare);
    std::fflush(stdout);
    // The window is deleted and the globals cleared so that later benchmarks do not run in virtual
    // card mode.
    delete window;
    gstrVCardMode.clear();
    gstrVCardServer.clear();
    gstrVCardPrefix.clear();
}
