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
