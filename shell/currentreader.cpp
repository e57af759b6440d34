/*
 * Defines the shared current-reader globals and the look-up of a reader's card barcode: one query
 * on reader_cert that skips cards whose cert_flag is '0'.
 */
#include "shell/currentreader.h"

#include "core/libdb.h"

QString gstrCurCertId;
QString gstrRedrCertId;
QString gstrRedrBarcode;
qint16 gintAutoSeek = 0;

qint16 ReadReaderCardBarcode(const QString& certId, QString& barcode)
{
    gstrSQL = QStringLiteral(" SELECT redr_cert_id FROM reader_cert WHERE cert_id=") + LIB_SqlQuote(certId) +
              QStringLiteral(" AND cert_flag<>") + LIB_SqlQuote("0");
    SelectResult cards;
    gintRet = LIB_DB_Select(gstrSQL, cards, 0);
    if (gintRet < 0) {
        barcode.clear();
        return -1;
    }
    // When no card matches, the barcode is emptied rather than left unchanged.
    barcode = cards.RowCount() > 0 ? cards(2, 0).toText() : QString();
    return 0;
}
