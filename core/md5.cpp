#include "core/md5.h"

#include "platform/runtime/runtimeerror.h"
#include "platform/text/codepage.h"
#include "platform/text/paths.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace {

// RFC 1321's initial state words A, B, C and D.
constexpr std::array<quint32, 4> kInitialWords{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};

// What the code page gives for a character it cannot hold.
constexpr char16_t kDefaultCharacter = u'?';

constexpr qint64 kFileReadBlock = 64 * 1024;

qint32 SignedWord(quint32 word)
{
    return static_cast<qint32>(word);
}

// The text with every lone surrogate made the default character; every other
// character has a code in GB18030.
QString WithDefaultCharacters(const QString& text)
{
    QString result = text;
    for (qsizetype i = 0; i < result.size(); ++i) {
        const QChar c = result.at(i);
        if (c.isHighSurrogate() && i + 1 < result.size() && result.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            result[i] = QChar(kDefaultCharacter);
    }
    return result;
}

// One byte per character, each the character's code in the code page; nothing
// when some character's code takes more than one byte.
std::optional<QByteArray> SingleByteCodes(const QString& text)
{
    const QString known = WithDefaultCharacters(text);
    QByteArray bytes;
    bytes.reserve(known.size());
    for (qsizetype i = 0; i < known.size(); ++i) {
        const QChar c = known.at(i);
        if (c.unicode() < 0x80) {
            bytes.append(static_cast<char>(c.unicode()));
            continue;
        }
        // A surrogate pair here is a whole character beyond the BMP, which
        // takes four bytes: it fails below like any double-byte character.
        const qsizetype units = c.isHighSurrogate() ? 2 : 1;
        const QByteArray code = text::ToCodePage(known.mid(i, units));
        if (code.size() != 1)
            return std::nullopt;
        bytes.append(code);
        i += units - 1;
    }
    return bytes;
}

QString RegisterText(const Md5Message& message, int index)
{
    return QString::number(message.Word(index));
}

qint32 RotateLeft(qint32 value, qint32 bits)
{
    // C++'s % keeps the dividend's sign, as the runtime's Mod does.
    const qint32 shift = bits % 32;
    if (shift <= 0)
        return value;
    const auto word = static_cast<quint32>(value);
    return SignedWord((word << shift) | (word >> (32 - shift)));
}

}  // namespace

void Md5Message::Init()
{
    m_hash.reset();
    for (std::size_t i = 0; i < m_words.size(); ++i)
        m_words[i] = SignedWord(kInitialWords[i]);
}

void Md5Message::Update(qint32 length, const QByteArray& buffer)
{
    if (length < 0)
        throw RuntimeError(vbErr::InvalidProcedureCall);
    if (length > buffer.size())
        throw RuntimeError(vbErr::SubscriptOutOfRange);
    Update(QByteArrayView(buffer).first(length));
}

void Md5Message::Update(QByteArrayView bytes)
{
    m_hash.addData(bytes);
}

void Md5Message::Final()
{
    const QByteArrayView digest = m_hash.resultView();
    for (std::size_t i = 0; i < m_words.size(); ++i) {
        quint32 word = 0;
        for (int b = 3; b >= 0; --b)
            word = (word << 8) | static_cast<quint8>(digest[static_cast<qsizetype>(i * 4) + b]);
        m_words[i] = SignedWord(word);
    }
}

QString Md5Message::Values() const
{
    QByteArray bytes;
    bytes.reserve(16);
    for (const qint32 word : m_words) {
        const auto unsignedWord = static_cast<quint32>(word);
        for (int b = 0; b < 4; ++b)
            bytes.append(static_cast<char>((unsignedWord >> (8 * b)) & 0xFFu));
    }
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QString Md5Message::DigestFile(const QString& path)
{
    QFile file(text::ResolvePath(path));
    if (!QFileInfo::exists(file.fileName()))
        throw RuntimeError(vbErr::FileNotFound, {}, file.fileName());
    if (!file.open(QIODevice::ReadOnly))
        throw RuntimeError(vbErr::PathFileAccessError, {}, file.fileName());
    Init();
    QByteArray block(kFileReadBlock, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(block.data(), kFileReadBlock);
        if (read < 0)
            throw RuntimeError(vbErr::DeviceIoError, {}, file.fileName());
        if (read == 0)
            break;
        Update(QByteArrayView(block.constData(), read));
    }
    file.close();
    Final();
    return Values();
}

QString Md5Registers::RegisterA() const { return RegisterText(m_message, 0); }
QString Md5Registers::RegisterB() const { return RegisterText(m_message, 1); }
QString Md5Registers::RegisterC() const { return RegisterText(m_message, 2); }
QString Md5Registers::RegisterD() const { return RegisterText(m_message, 3); }
QString Md5Registers::GetValues() const { return m_message.Values(); }
void Md5Registers::MD5Init() { m_message.Init(); }
void Md5Registers::MD5Final() { m_message.Final(); }
void Md5Registers::MD5Update(qint32 InputLen, const QByteArray& InputBuffer) { m_message.Update(InputLen, InputBuffer); }
qint32 Md5Registers::LongLeftRotate(qint32 value, qint32 Bits) { return RotateLeft(value, Bits); }

QString clsMD5::DigestFileToHexStr(const QString& InFile)
{
    return m_message.DigestFile(InFile);
}

QString clsMD5::DigestStrToHexStr(const QString& SourceString)
{
    const std::optional<QByteArray> bytes = SingleByteCodes(SourceString);
    // Kept: callers take the text itself back for a double-byte text, and the
    // hold-loan signature the server checks is cut from whatever comes back.
    if (!bytes)
        return SourceString;
    MD5Init();
    m_message.Update(*bytes);
    MD5Final();
    return GetValues();
}

QString clsMD5Chi::Md5_String_Calc(const QString& SourceString)
{
    MD5Init();
    m_message.Update(text::ToCodePage(WithDefaultCharacters(SourceString)));
    MD5Final();
    return GetValues();
}

QString clsMD5Chi::Md5_File_Calc(const QString& InFile)
{
    try {
        return m_message.DigestFile(InFile);
    } catch (const RuntimeError&) {
        return QString();
    }
}

