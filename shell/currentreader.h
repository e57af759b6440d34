#pragma once

// The current reader, shared by the windows of the later subsystems and the
// main window, which starts the reader look-up from them:
//   gstrCurCertId    the reader id (reader.cert_id) of the reader last loaded
//                    at the consignment desk; written by the desk, empty before;
//   gstrRedrCertId   the reader id of the reader the reader information
//                    window shows; set by the main window before it opens it;
//   gstrRedrBarcode  the card barcode (reader_cert.redr_cert_id) of that reader.

#include <QString>

extern QString gstrCurCertId;
extern QString gstrRedrCertId;
extern QString gstrRedrBarcode;

// 1 after a reader look-up matched several readers: a search window that
// loads with the flag set runs its search at once and clears it.
extern qint16 gintAutoSeek;

// The barcode of the reader's card in use (reader_cert.redr_cert_id of a
// card whose cert_flag is not '0'); empty when the reader has none. 0, or -1
// with the failure recorded (not yet reported) and barcode emptied, so that
// no other reader's barcode stands beside the reader's id.
qint16 ReadReaderCardBarcode(const QString& certId, QString& barcode);
