#pragma once

// How the reader windows show a reader: the texts of the card states and of
// the sex code, the order that picks a reader's current card, and the one
// statement that reads a reader for the list and the header card.

#include <QString>

#include <optional>

// The text of a card state (reader_cert.cert_flag), compared exactly: "0"
// 注销, "2" 挂失, "3" 停借, every other value, the empty one included, 有效.
QString CertFlagText(const QString& certFlag);

// The text of reader.sex: "M" 男, every other value 女.
QString ReaderSexText(const QString& sex);

// The current card of a reader is the first of the reader's cards in this
// order: the highest state text first ("3" before "2" before "1" before "0"),
// the newest issue date among equals. Where a valid card falls is the reader
// management module's business; the order stays as the suite has it.
inline constexpr char kCurrentCardOrder[] = "ORDER BY reader_cert.cert_flag DESC,reader_cert.oper_date desc";

// The reader query of the list row and the header card: one row per card of
// the reader (inner joins over reader, reader_cert, reader_type and
// lend_grd), in the current-card order, so its first row is the current
// card. Fields: 0 card barcode, 1 reader id, 2 name, 3 identity card, 4 type
// name, 5 unit, 6 grade text, 7 occupation, 8 grade group, 9 department
// code, 10 type code, 11 union card number (code02).
QString ReaderQueryText(const QString& certId);

// The same rows for a batch of readers: keyList is the batch's quoted reader
// ids ("'R1','R2'"); each reader's rows come in the current-card order.
// Field 1, the reader id, is the key.
QString ReaderBatchQueryText(const QString& keyList);
inline constexpr int kReaderQueryKeyField = 1;

// The union card id a reader's code02 gives this library, by the card's
// rule: code02 is the reader's id in the union card service, a "-" and the
// code of the reader's home library there. With the service's base address
// set and the reader of the union's reader type, any code02 holding a "-"
// opens the union card with the reader's own id; otherwise only a code02
// whose part after its first "-" is this library's code, and then with the
// part before it. Nothing when the union card is not for this reader.
std::optional<QString> UnionCardId(const QString& code02, const QString& typeCode, const QString& certId);
