/*
 * Maps byte positions in the text's code-page form back to whole characters of the QString. Each
 * function first builds a Layout with layoutOf, which pairs every character's UTF-16 span with its
 * byte span. It then walks those characters in order and compares byte offsets with its arguments,
 * so every result is cut on character boundaries. The layout is built again on every call; nothing
 * is cached between calls.
 */
#include "platform/text/bytetext.h"

#include "platform/runtime/invalidcall.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/text/codepage.h"

#include <QByteArray>

#include <vector>

namespace text {

namespace {

// One character of the text (a surrogate pair counts as one) and the bytes
// its code-page form takes.
struct Character {
    // charPos and charLen count UTF-16 units in the QString; bytePos is the 0-based offset into
    // Layout::bytes.
    qsizetype charPos;
    qsizetype charLen;
    qsizetype bytePos;
    qsizetype byteLen;
};

// After layoutOf, the characters' byte spans follow one another without gaps and together cover
// bytes.
struct Layout {
    std::vector<Character> characters;
    QByteArray bytes;
};

// The length of the GB18030 character that starts at pos: one byte below
// 0x80, four when the second byte is a digit, two otherwise.
qsizetype sequenceLength(const QByteArray& bytes, qsizetype pos)
{
    if (static_cast<unsigned char>(bytes[pos]) < 0x80)
        return 1;
    if (pos + 1 < bytes.size() && bytes[pos + 1] >= '0' && bytes[pos + 1] <= '9')
        return 4;
    return 2;
}

Layout layoutOf(const QString& text)
{
    Layout layout;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype len = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        layout.characters.push_back({i, len, 0, 0});
        i += len;
    }
    layout.bytes = ToCodePage(text);

    // The converted bytes split into characters; they match the text's
    // characters one for one unless the converter dropped something.
    std::vector<qsizetype> lengths;
    lengths.reserve(layout.characters.size());
    for (qsizetype pos = 0; pos < layout.bytes.size();) {
        // qMin keeps a sequence that is cut short by the end of the bytes inside them.
        const qsizetype len = qMin(sequenceLength(layout.bytes, pos), layout.bytes.size() - pos);
        lengths.push_back(len);
        pos += len;
    }
    // Converting each character alone ties every byte count to its own character, at the cost of
    // one conversion per character.
    if (lengths.size() != layout.characters.size()) {
        lengths.clear();
        layout.bytes.clear();
        for (const Character& c : layout.characters) {
            const QByteArray bytes = ToCodePage(text.mid(c.charPos, c.charLen));
            lengths.push_back(bytes.size());
            layout.bytes.append(bytes);
        }
    }
    qsizetype bytePos = 0;
    for (std::size_t k = 0; k < layout.characters.size(); ++k) {
        layout.characters[k].bytePos = bytePos;
        layout.characters[k].byteLen = lengths[k];
        bytePos += lengths[k];
    }
    return layout;
}

}  // namespace

QString MidB(const QString& text, qsizetype start, qsizetype length)
{
    if (start < 1 || length < -1)
        RaiseInvalidProcedureCall();
    const Layout layout = layoutOf(text);
    // Example: for "a中b" the bytes are a at 0, 中 at 1–2 and b at 3. MidB(text, 3, 2) gives first
    // 2, skips 中 (bytePos 1) and keeps b, so the result is "b".
    const qsizetype first = start - 1;  // 0-based, as bytePos
    qsizetype from = -1;
    qsizetype to = -1;
    for (const Character& c : layout.characters) {
        if (c.bytePos < first)
            continue;
        // bytePos only grows from one character to the next, so once one character starts past the
        // range, none after it can fall inside.
        if (length != -1 && c.bytePos >= first + length)
            break;
        if (from < 0)
            from = c.charPos;
        to = c.charPos + c.charLen;
    }
    return from < 0 ? QString() : text.mid(from, to - from);
}

qsizetype InStrB(qsizetype start, const QString& text, const QString& find)
{
    if (start < 1)
        RaiseInvalidProcedureCall();
    if (text.isEmpty())
        return 0;
    const Layout layout = layoutOf(text);
    if (start > layout.bytes.size() + 1)
        return 0;
    if (find.isEmpty())
        return start;
    const QByteArray wanted = ToCodePage(find);
    if (wanted.isEmpty())
        return 0;
    for (const Character& c : layout.characters) {
        // Matches are tried only at offsets where a character starts, and the returned position is
        // 1-based.
        if (c.bytePos >= start - 1 && QByteArrayView(layout.bytes).sliced(c.bytePos).startsWith(wanted))
            return c.bytePos + 1;
    }
    return 0;
}

qsizetype InStrB(const QString& text, const QString& find)
{
    return InStrB(1, text, find);
}

QString LeftWithinBytes(const QString& text, qsizetype byteLimit)
{
    if (byteLimit < 0)
        RaiseInvalidProcedureCall();
    qsizetype end = 0;
    for (const Character& c : layoutOf(text).characters) {
        // Example: "a中" with byteLimit 2 keeps a, which ends at byte 1, and stops at 中, whose
        // bytes end at 3, giving "a".
        if (c.bytePos + c.byteLen > byteLimit)
            break;
        end = c.charPos + c.charLen;
    }
    return text.left(end);
}

}  // namespace text
