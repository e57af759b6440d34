#pragma once

// The values of a batch file of reader ids or card barcodes, read a piece at
// a time so that a file of any size takes the same memory.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The most characters a reader id or a card barcode has (READER.cert_id and
// READER_CERT.redr_cert_id): a longer value is no reader's.
inline constexpr qsizetype kReaderValueWidth = 20;

// The most values handed over, and so sent to the server, at once.
inline constexpr qsizetype kReaderFileValuesAtOnce = 10000;

// What a batch file gave: its values, and the pieces of text (lines, or the
// texts between delimiters) passed over because no reader id or card barcode
// can be them: longer than kReaderValueWidth characters, or holding text the
// database does not store (a NUL, half of a surrogate pair).
struct ReaderFileCount {
    qint64 values = 0;
    qint64 passedOver = 0;
};

// The values of a text file's text: one a line (CR LF, CR or LF ends a line)
// when delimiter is empty, else split at the delimiter, which a value loses
// with its blanks and line breaks at its ends; each upper-cased, empty ones
// dropped, duplicates kept, in file order. Texts passed over are left out.
QStringList ReaderFileValues(const QString& text, const QString& delimiter);

// The same values of the file, read in pieces (text::ReadTextFileInPieces),
// handed to take in file order, at most kReaderFileValuesAtOnce at a time;
// take returns false to stop the reading. The count of what was read, or
// nothing when the file cannot be read.
std::optional<ReaderFileCount> ReadReaderFile(const QString& path, const QString& delimiter,
                                              const std::function<bool(const QStringList& values)>& take);
