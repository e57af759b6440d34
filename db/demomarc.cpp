/*
 * Assembles ISO 2709 record text from fields added in order, and cuts long text into pieces by
 * code-page bytes or by UTF-16 units. addControlField and addDataField each append one terminated
 * field to m_fields. build then walks that list once, giving each field a directory entry of tag,
 * four-digit length and five-digit start, and puts the 24-character leader in front with the
 * record's total length and the base address of its data. Every length and start comes from
 * text::CodePageLength, so they count code-page bytes rather than QChars.
 */
#include "db/demomarc.h"

#include "platform/text/codepage.h"

namespace demo {

namespace {
// ASCII unit separator (31), record separator (30) and group separator (29): ISO 2709's marks for
// subfield, field and record.
const QChar kSubfieldDelimiter(31);
const QChar kFieldTerminator(30);
const QChar kRecordTerminator(29);
}  // namespace

void MarcRecordBuilder::addControlField(const QString& tag, const QString& value)
{
    m_fields.push_back({tag, value + kFieldTerminator});
}

void MarcRecordBuilder::addDataField(const QString& tag, const QString& indicators,
                                     const std::vector<std::pair<QChar, QString>>& subfields)
{
    // Indicators are padded or truncated to exactly two characters: "1" becomes "1 ", "" two
    // spaces, "123" becomes "12".
    QString text = indicators.leftJustified(2, u' ', true);
    for (const auto& [code, value] : subfields) {
        // Empty subfields are left out entirely; a field whose subfields are all empty still keeps
        // its indicators and terminator.
        if (value.isEmpty())
            continue;
        text += kSubfieldDelimiter;
        text += code;
        text += value;
    }
    m_fields.push_back({tag, text + kFieldTerminator});
}

QString MarcRecordBuilder::build() const
{
    QString directory;
    QString data;
    qsizetype start = 0;
    for (const Field& field : m_fields) {
        const qsizetype length = text::CodePageLength(field.text);
        // A 10-byte field with tag "200" at start 0 gives the entry "200000100000", and the next
        // field starts at 10.
        directory += field.tag + QStringLiteral("%1%2").arg(length, 4, 10, QLatin1Char('0')).arg(start, 5, 10, QLatin1Char('0'));
        data += field.text;
        start += length;
    }
    directory += kFieldTerminator;
    data += kRecordTerminator;
    // The data begins after the 24-character leader and the directory, the directory's terminator
    // included.
    const qsizetype base = 24 + text::CodePageLength(directory);
    const qsizetype total = base + text::CodePageLength(data);
    // Five-digit total, seven fixed characters, five-digit base and seven more fixed characters
    // make the 24-character leader; a total of 120 and a base of 61 give "00120nam0 2200061   450
    // ".
    const QString leader = QStringLiteral("%1nam0 22%2   450 ")
                               .arg(total, 5, 10, QLatin1Char('0'))
                               .arg(base, 5, 10, QLatin1Char('0'));
    return leader + directory + data;
}

QStringList SplitByCodePageBytes(const QString& text, int maxBytes)
{
    // Text that already fits comes back as one piece, unchanged.
    if (text::CodePageLength(text) <= maxBytes)
        return {text};
    QStringList pieces;
    qsizetype start = 0;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is one character of four bytes.
        const qsizetype units = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const qsizetype width = text::CodePageLength(text.mid(i, units));
        // When the next character would overflow the piece, the piece is closed before that
        // character and the character starts the next one.
        if (bytes + width > maxBytes) {
            pieces.append(text.mid(start, i - start));
            start = i;
            bytes = 0;
        }
        bytes += width;
        i += units;
    }
    if (start < text.size())
        pieces.append(text.mid(start));
    return pieces;
}

QStringList SplitByCharacters(const QString& text, int maxCharacters)
{
    QStringList pieces;
    for (qsizetype at = 0; at < text.size();) {
        // Counts UTF-16 units. With a limit of 4, "abc" followed by one character outside the
        // basic plane and "d" splits into "abc" and then the surrogate pair with "d", because the
        // fourth unit would be a high surrogate. Empty text gives an empty list.
        qsizetype length = std::min<qsizetype>(maxCharacters, text.size() - at);
        // A character outside the basic plane is two units: never cut between them.
        if (length > 1 && at + length < text.size() && text[at + length - 1].isHighSurrogate())
            --length;
        pieces.append(text.mid(at, length));
        at += length;
    }
    return pieces;
}

}  // namespace demo
