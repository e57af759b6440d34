#include "platform/text/textfile.h"

#include "platform/text/codepage.h"
#include "platform/text/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

namespace text {

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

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

void SetError(QString* error, const QString& message)
{
    if (error)
        *error = message;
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
