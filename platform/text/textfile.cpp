#include "platform/text/textfile.h"

#include "platform/text/codepage.h"
#include "platform/text/localfile.h"
#include "platform/text/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>

namespace text {

namespace {

bool IsAscii(const QByteArray& bytes)
{
    for (const char byte : bytes)
        if (static_cast<unsigned char>(byte) >= 0x80)
            return false;
    return true;
}

bool IsValidUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString decoded = decoder.decode(bytes);
    return !decoder.hasError();
}

// Where bytes read so far can be cut so that no character is split: the
// length of the part that ends at a character's end; the rest waits for the
// next bytes. UTF-8: before a last sequence that is not yet whole.
qsizetype Utf8CharactersEnd(const QByteArray& bytes)
{
    const qsizetype n = bytes.size();
    for (qsizetype i = n - 1; i >= 0 && i >= n - 4; --i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if ((byte & 0xC0) == 0x80)
            continue;
        const qsizetype length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return i + length > n ? i : n;
    }
    return n;
}

// The code page: a byte below 0x30 is never part of a longer code (the later
// bytes of a code are digits or 0x40 and above), so the text can be cut after
// the last one, a line end or a blank. Without one, the codes are walked
// from the start, which is always a character's start: a lead byte with a
// digit after it begins four bytes, with anything else two.
qsizetype CodePageCharactersEnd(const QByteArray& bytes)
{
    const qsizetype n = bytes.size();
    for (qsizetype i = n - 1; i >= 0; --i) {
        if (static_cast<unsigned char>(bytes[i]) < 0x30)
            return i + 1;
    }
    qsizetype end = 0;
    while (end < n) {
        const auto byte = static_cast<unsigned char>(bytes[end]);
        qsizetype length = 1;
        if (byte >= 0x81 && byte <= 0xFE) {
            if (end + 1 >= n)
                break;
            const auto next = static_cast<unsigned char>(bytes[end + 1]);
            length = next >= 0x30 && next <= 0x39 ? 4 : 2;
        }
        if (end + length > n)
            break;
        end += length;
    }
    return end;
}

}  // namespace

TextEncoding DetectTextEncoding(const QByteArray& bytes)
{
    if (bytes.startsWith(kUtf8Bom))
        return TextEncoding::Utf8WithBom;
    // Pure ASCII is the code page's own format: a writer that adds Chinese
    // to it writes the code page, as the client's own tools do.
    if (IsAscii(bytes))
        return TextEncoding::CodePage;
    return IsValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::CodePage;
}

QString DecodeText(const QByteArray& bytes, TextEncoding encoding)
{
    if (bytes.startsWith(kUtf8Bom))
        return QString::fromUtf8(bytes.mid(kUtf8Bom.size()));
    if (encoding == TextEncoding::CodePage)
        return FromCodePage(bytes);
    return QString::fromUtf8(bytes);
}

QString DecodeText(const QByteArray& bytes)
{
    return DecodeText(bytes, DetectTextEncoding(bytes));
}

QByteArray EncodeText(const QString& text, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::CodePage:
        return ToCodePage(text);
    case TextEncoding::Utf8:
        return text.toUtf8();
    case TextEncoding::Utf8WithBom:
        return kUtf8Bom + text.toUtf8();
    }
    return ToCodePage(text);
}

std::optional<TextFile> ReadTextFile(const QString& path)
{
    QFile file(ResolvePath(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    const TextEncoding encoding = DetectTextEncoding(bytes);
    return TextFile{DecodeText(bytes, encoding), encoding};
}

namespace {

enum class Piece { Read, End, Failed };

// The file's next piece appended to bytes. At the file's start it reads on
// until the bytes are enough to tell a BOM (or the file ends).
Piece ReadPiece(QFile& file, qsizetype pieceBytes, QByteArray& bytes, bool atStart)
{
    bool appended = false;
    do {
        const QByteArray read = file.read(pieceBytes);
        if (file.error() != QFileDevice::NoError)
            return Piece::Failed;
        if (read.isEmpty())
            break;
        bytes += read;
        appended = true;
    } while (atStart && bytes.size() < kUtf8Bom.size() && !file.atEnd());
    return appended ? Piece::Read : Piece::End;
}

}  // namespace

bool ReadTextFileInPieces(const QString& path, const std::function<bool(QStringView piece)>& take, qsizetype pieceBytes)
{
    QFile file(ResolvePath(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    pieceBytes = std::max<qsizetype>(pieceBytes, 4);

    // The first pass tells the encoding as DetectTextEncoding tells it from
    // the whole: a BOM, else pure ASCII, else valid UTF-8 throughout.
    TextEncoding encoding = TextEncoding::CodePage;
    {
        QByteArray bytes;
        bool first = true;
        bool ascii = true;
        bool utf8 = true;
        for (;;) {
            const Piece piece = ReadPiece(file, pieceBytes, bytes, first);
            if (piece == Piece::Failed)
                return false;
            if (piece == Piece::End)
                break;
            if (first && bytes.startsWith(kUtf8Bom)) {
                encoding = TextEncoding::Utf8WithBom;
                break;
            }
            first = false;
            ascii = ascii && IsAscii(bytes);
            const qsizetype end = Utf8CharactersEnd(bytes);
            utf8 = utf8 && IsValidUtf8(bytes.first(end));
            bytes.remove(0, end);
            if (!ascii && !utf8)
                break;
        }
        if (encoding != TextEncoding::Utf8WithBom && !ascii && utf8 && bytes.isEmpty())
            encoding = TextEncoding::Utf8;
    }
    if (!file.seek(0))
        return false;

    const bool codePage = encoding == TextEncoding::CodePage;
    const auto decode = [codePage](const QByteArray& bytes) {
        return codePage ? FromCodePage(bytes) : QString::fromUtf8(bytes);
    };
    QByteArray bytes;
    bool first = true;
    for (;;) {
        const Piece piece = ReadPiece(file, pieceBytes, bytes, first);
        if (piece == Piece::Failed)
            return false;
        if (piece == Piece::End)
            break;
        if (first) {
            // A BOM is dropped whatever the encoding, as DecodeText drops it.
            if (bytes.startsWith(kUtf8Bom))
                bytes.remove(0, kUtf8Bom.size());
            first = false;
        }
        const qsizetype end = codePage ? CodePageCharactersEnd(bytes) : Utf8CharactersEnd(bytes);
        if (end == 0)
            continue;
        const QString decoded = decode(bytes.first(end));
        bytes.remove(0, end);
        if (!take(decoded))
            return true;
    }
    // What is left is a character cut short at the end of the file.
    if (!bytes.isEmpty())
        take(decode(bytes));
    return true;
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes,
                         std::optional<QFileDevice::Permissions> permissions, QString* error)
{
    const QString resolved = ResolvePath(path);
    // QSaveFile writes beside the file, syncs it to disk and renames it over
    // the old one on commit; a temporary file standing in for an existing
    // one starts with the old file's permission bits.
    QSaveFile file(resolved);
    if (!file.open(QIODevice::WriteOnly)) {
        SetError(error, QStringLiteral("cannot write %1: %2").arg(resolved, file.errorString()));
        return false;
    }
    if (permissions && !file.setPermissions(*permissions)) {
        SetError(error, QStringLiteral("cannot set the permissions of %1: %2").arg(resolved, file.errorString()));
        file.cancelWriting();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        SetError(error, QStringLiteral("cannot write %1: %2").arg(resolved, file.errorString()));
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        SetError(error, QStringLiteral("cannot replace %1: %2").arg(resolved, file.errorString()));
        return false;
    }
    return true;
}

bool WriteTextFile(const QString& path, const QString& text, TextEncoding encoding, QString* error)
{
    return WriteFileAtomically(path, EncodeText(text, encoding), std::nullopt, error);
}

QStringList SplitLines(const QString& text)
{
    if (text.isEmpty())
        return {};
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineEnd);
    if (lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

}  // namespace text
