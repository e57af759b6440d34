#include "platform/text/codepage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>

namespace text {

namespace {

// The WHATWG Encoding Standard's GB18030 tables: the mapping a browser and
// a Windows workstation read and write (0x80 the euro sign, A3A0 the
// ideographic space, the private-use points of GB18030-2005 where glibc's
// 2022 table has plane-2 ideographs), with the standard's GB18030-2022
// amendment of 18 two-byte codes.
#include "platform/text/gb18030index.inc"

// What the code page gives for a character it cannot hold.
constexpr char kDefaultCharacter = '?';

constexpr std::uint32_t kTwoByteTrails = 190;
constexpr std::uint32_t kLastBmpPointer = 39419;
constexpr std::uint32_t kFirstSupplementaryPointer = 189000;
constexpr std::uint32_t kLastPointer = 1237575;
// The one four-byte code outside the ranges' arithmetic: GB18030-2005 gave
// A8BC to U+1E3F and this code to the private-use point A8BC had before.
constexpr std::uint32_t kE7C7Pointer = 7457;
constexpr char32_t kE7C7 = 0xE7C7;
// A3A0 reads as U+3000 (as deployed text means it), so U+E5E5 has no code.
constexpr char32_t kUnencodable = 0xE5E5;

bool Between(uchar byte, uchar first, uchar last)
{
    return byte >= first && byte <= last;
}

std::optional<char32_t> RangesCodePoint(std::uint32_t pointer)
{
    if ((pointer > kLastBmpPointer && pointer < kFirstSupplementaryPointer) || pointer > kLastPointer)
        return std::nullopt;
    if (pointer == kE7C7Pointer)
        return kE7C7;
    const auto* range = std::upper_bound(std::begin(kGb18030Ranges), std::end(kGb18030Ranges), pointer,
                                         [](std::uint32_t p, const char32_t(&entry)[2]) { return p < entry[0]; });
    --range;
    return (*range)[1] + (pointer - (*range)[0]);
}

std::uint32_t RangesPointer(char32_t code)
{
    if (code == kE7C7)
        return kE7C7Pointer;
    const auto* range = std::upper_bound(std::begin(kGb18030Ranges), std::end(kGb18030Ranges), code,
                                         [](char32_t c, const char32_t(&entry)[2]) { return c < entry[1]; });
    --range;
    return (*range)[0] + (code - (*range)[1]);
}

// The first two-byte pointer of each character of the Basic Multilingual
// Plane, plus one (0: none), and the two bytes the encoder-only points keep.
const std::array<std::uint16_t, 0x10000>& TwoBytePointers()
{
    static const std::unique_ptr<std::array<std::uint16_t, 0x10000>> pointers = [] {
        auto table = std::make_unique<std::array<std::uint16_t, 0x10000>>();
        table->fill(0);
        for (std::uint32_t pointer = 0; pointer < std::size(kGb18030Index); ++pointer) {
            std::uint16_t& slot = (*table)[kGb18030Index[pointer]];
            if (slot == 0)
                slot = static_cast<std::uint16_t>(pointer + 1);
        }
        for (const auto& entry : kGb18030EncodeOnly)
            (*table)[entry[0]] = static_cast<std::uint16_t>(entry[1] + 1);
        return table;
    }();
    return *pointers;
}

void AppendCodePoint(QString& text, char32_t code)
{
    if (code > 0xFFFF) {
        text.append(QChar(QChar::highSurrogate(code)));
        text.append(QChar(QChar::lowSurrogate(code)));
    } else {
        text.append(QChar(static_cast<char16_t>(code)));
    }
}

void AppendCode(QByteArray& bytes, char32_t code)
{
    if (code < 0x80) {
        bytes.append(static_cast<char>(code));
        return;
    }
    if (code == kUnencodable) {
        bytes.append(kDefaultCharacter);
        return;
    }
    if (code <= 0xFFFF) {
        if (const std::uint16_t slot = TwoBytePointers()[code]) {
            const std::uint32_t pointer = slot - 1u;
            const std::uint32_t trail = pointer % kTwoByteTrails;
            bytes.append(static_cast<char>(pointer / kTwoByteTrails + 0x81));
            bytes.append(static_cast<char>(trail + (trail < 0x3F ? 0x40 : 0x41)));
            return;
        }
    }
    std::uint32_t pointer = RangesPointer(code);
    const char byte1 = static_cast<char>(pointer / (10 * 126 * 10) + 0x81);
    pointer %= 10 * 126 * 10;
    const char byte2 = static_cast<char>(pointer / (10 * 126) + 0x30);
    pointer %= 10 * 126;
    bytes.append(byte1).append(byte2);
    bytes.append(static_cast<char>(pointer / 10 + 0x81)).append(static_cast<char>(pointer % 10 + 0x30));
}

// ASCII is the same one byte a character in the code page: text of ASCII
// alone (most of a record's directory and tags) needs no table.
bool IsAscii(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

bool IsAscii(QByteArrayView bytes)
{
    for (const char byte : bytes) {
        if (static_cast<uchar>(byte) >= 0x80)
            return false;
    }
    return true;
}

}  // namespace

QByteArray ToCodePage(const QString& text)
{
    if (text.isEmpty())
        return QByteArray();
    if (IsAscii(text))
        return text.toLatin1();
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            AppendCode(bytes, QChar::surrogateToUcs4(c, text.at(i + 1)));
            ++i;
        } else if (c.isSurrogate()) {
            // Half of a pair is no character at all.
            bytes.append(kDefaultCharacter);
        } else {
            AppendCode(bytes, c.unicode());
        }
    }
    return bytes;
}

// A sequence that is no character, or is cut short, reads as one U+FFFD, and
// the bytes that cannot belong to it are read again, as the WHATWG decoder
// does: a lead and a digit followed by a byte that cannot go on with a
// four-byte code give up the lead alone, so the digit and what follows stay
// text ("\xC9" "14" reads "\uFFFD" "14"); a four-byte code no character has
// goes whole; a code cut short by the end of the bytes goes whole; an ASCII
// byte after a lead it cannot trail is read again as itself.
QString FromCodePage(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return QString();
    if (IsAscii(bytes))
        return QString::fromLatin1(bytes);
    const qsizetype size = bytes.size();
    auto byte = [&](qsizetype i) { return static_cast<uchar>(bytes[i]); };
    QString text;
    text.reserve(size);
    qsizetype i = 0;
    while (i < size) {
        const uchar lead = byte(i);
        if (lead < 0x80) {
            text.append(QChar(lead));
            ++i;
            continue;
        }
        if (lead == 0x80) {
            text.append(QChar(0x20AC));
            ++i;
            continue;
        }
        if (lead == 0xFF || i + 1 == size) {
            text.append(QChar::ReplacementCharacter);
            ++i;
            continue;
        }
        const uchar second = byte(i + 1);
        if (Between(second, 0x30, 0x39)) {
            if (i + 2 == size || (Between(byte(i + 2), 0x81, 0xFE) && i + 3 == size)) {
                text.append(QChar::ReplacementCharacter);
                i = size;
                continue;
            }
            if (!Between(byte(i + 2), 0x81, 0xFE) || !Between(byte(i + 3), 0x30, 0x39)) {
                text.append(QChar::ReplacementCharacter);
                ++i;
                continue;
            }
            const std::uint32_t pointer = (lead - 0x81u) * (10 * 126 * 10) + (second - 0x30u) * (10 * 126) +
                                          (byte(i + 2) - 0x81u) * 10 + (byte(i + 3) - 0x30u);
            const std::optional<char32_t> code = RangesCodePoint(pointer);
            if (code)
                AppendCodePoint(text, *code);
            else
                text.append(QChar::ReplacementCharacter);
            i += 4;
            continue;
        }
        if (Between(second, 0x40, 0x7E) || Between(second, 0x80, 0xFE)) {
            const std::uint32_t pointer = (lead - 0x81u) * kTwoByteTrails + (second - (second < 0x7F ? 0x40u : 0x41u));
            text.append(QChar(kGb18030Index[pointer]));
            i += 2;
            continue;
        }
        text.append(QChar::ReplacementCharacter);
        i += second < 0x80 ? 1 : 2;
    }
    return text;
}

qsizetype CodePageLength(const QString& text)
{
    // ASCII takes one byte and every unified ideograph of the double-byte
    // range two; only other characters need the table.
    qsizetype length = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            length += 1;
        else if (u >= 0x4E00 && u <= 0x9FA5)
            length += 2;
        else
            return ToCodePage(text).size();
    }
    return length;
}

}  // namespace text
