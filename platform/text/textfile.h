#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The text files the client reads (INI files, templates, id lists) come from
// Windows tools in the code page or from editors that save UTF-8; the bytes
// tell which. Every path given here is resolved as the system writes paths
// (see paths.h), so "CFG\LT\LT_book.ini" finds cfg/lt/lt_book.ini.
namespace text {

// The three bytes a UTF-8 file may start with.
inline const QByteArray kUtf8Bom("\xEF\xBB\xBF");

enum class TextEncoding {
    CodePage,     // GB18030; also every pure ASCII file, which reads the same either way
    Utf8,         // valid UTF-8 holding at least one non-ASCII character
    Utf8WithBom,  // starts with EF BB BF
};

// UTF-8 when the bytes carry a UTF-8 BOM or decode as valid UTF-8 with some
// non-ASCII character, otherwise the code page.
TextEncoding DetectTextEncoding(const QByteArray& bytes);

// Decodes in the given encoding; a BOM is dropped whatever the encoding says.
QString DecodeText(const QByteArray& bytes, TextEncoding encoding);
QString DecodeText(const QByteArray& bytes);

// Encodes; Utf8WithBom puts the BOM in front.
QByteArray EncodeText(const QString& text, TextEncoding encoding);

struct TextFile {
    QString text;
    TextEncoding encoding = TextEncoding::CodePage;
};

// The whole file decoded, with the encoding it had, so that a writer can keep
// it; nothing when the file is missing or cannot be read.
std::optional<TextFile> ReadTextFile(const QString& path);

// The bytes ReadTextFileInPieces reads at a time.
inline constexpr qsizetype kTextPieceBytes = 64 * 1024;

// The file as ReadTextFile reads it, never held whole: the encoding is told
// from the whole file in a first pass, then take is handed the decoded text
// a piece at a time, in file order, each piece from about pieceBytes bytes
// and ending at a character's end; take returns false to stop the reading.
// False when the file is missing or cannot be read (pieces may have been
// handed before a failure half-way); true when it was read to its end or
// stopped. Bytes that are no character read as ReadTextFile reads them,
// except in a run of more than pieceBytes bytes none of which is below 0x30
// (a line end, a blank): there they may read as other replacement characters.
bool ReadTextFileInPieces(const QString& path, const std::function<bool(QStringView piece)>& take,
                          qsizetype pieceBytes = kTextPieceBytes);

// Replaces the file as a whole: the bytes go to a temporary file beside it,
// which is flushed to disk and renamed over the old one, so a crash leaves
// either the old file or the new one. An existing file keeps its permission
// bits unless permissions are given; those are set before the first byte is
// written. The folder must exist. On failure the old file is untouched and
// error (when given) says why.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes,
                         std::optional<QFileDevice::Permissions> permissions = std::nullopt,
                         QString* error = nullptr);

// Lines as a line-by-line reader gives them: CR LF, CR or LF ends a line,
// and a line end at the very end of the text starts no further line.
QStringList SplitLines(const QString& text);

// The text as written, line ends included, in the encoding given; atomically
// as above.
bool WriteTextFile(const QString& path, const QString& text, TextEncoding encoding, QString* error = nullptr);

}  // namespace text
