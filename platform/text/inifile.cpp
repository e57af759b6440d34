/*
 * Reads an INI file into a vector of Line records and edits it the way the profile functions do.
 * Each Line keeps its raw bytes and its own line end, so lines that are not touched are written
 * back exactly as they were read. parse decodes a line in the file's detected encoding and
 * classifies it as a section header, an entry or other text. Lookups scan the lines: sectionHeader
 * finds the first matching header and sectionEnd the next header after it. Edits replace, insert
 * or erase Line records and parse them again, and toBytes and save join the lines back into a
 * file.
 */
#include "platform/text/inifile.h"

#include "platform/text/codepage.h"
#include "platform/text/paths.h"
#include "platform/text/textfile.h"

#include <QFile>

#include <algorithm>

namespace text {

namespace {

// Used for added lines, and for the previous last line when it had no line end, whatever line ends
// the file's other lines use.
const QByteArray kLineEnd("\r\n");

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Only spaces and tabs count as blanks; other whitespace stays part of names and values.
QStringView TrimBlanks(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && IsBlank(text[start]))
        ++start;
    while (end > start && IsBlank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

char16_t FoldAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// Names compare as the profile functions compare them: ASCII letters in any
// case, everything else exactly.
bool SameName(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i].unicode()) != FoldAscii(b[i].unicode()))
            return false;
    return true;
}

QString Unquoted(QStringView value)
{
    // Quotes are removed only when the first and last character are the same quote: 'abc' gives
    // abc, while "abc' and a lone quote stay as they are.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return value.mid(1, value.size() - 2).toString();
    return value.toString();
}

qsizetype CodePageBytes(char32_t c)
{
    if (c < 0x80)
        return 1;
    if (c >= 0x4E00 && c <= 0x9FA5)
        return 2;
    return ToCodePage(QString::fromUcs4(&c, 1)).size();
}

// The longest head of the text that fits in limit bytes of the code page:
// the system's read copies whole characters only.
QString LeftCodePageBytes(const QString& text, qsizetype limit)
{
    // Each UTF-16 unit takes at most four code-page bytes, so a text of n units with 4n no greater
    // than limit fits without counting.
    if (text.size() * 4 <= limit || CodePageLength(text) <= limit)
        return text;
    qsizetype used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype width = 1;
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            width = 2;
        }
        // Example: "ab中" with limit 3 reaches 2 bytes after b and 4 after 中, so the loop stops at
        // i 2 and returns "ab".
        used += CodePageBytes(c);
        if (used > limit)
            break;
        i += width;
    }
    return text.left(i);
}

bool HasLineBreak(const QString& text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

}  // namespace

IniFile::IniFile() = default;

// A missing file is no error: m_exists stays false and no lines load, so setValue builds the file
// from nothing. A file that cannot be read sets m_loadError instead.
IniFile::IniFile(const QString& path) : m_path(ResolvePath(path))
{
    QFile file(m_path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        m_loadError = QStringLiteral("cannot read %1: %2").arg(m_path, file.errorString());
        return;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_loadError = QStringLiteral("cannot read %1: %2").arg(m_path, file.errorString());
        return;
    }
    m_exists = true;
    // The encoding is detected once for the whole file; it is used both to decode each line and to
    // encode the lines that are written.
    m_encoding = DetectTextEncoding(bytes);
    if (m_encoding == TextEncoding::Utf8WithBom)
        bytes.remove(0, kUtf8Bom.size());

    qsizetype start = 0;
    // A final "\n" adds no empty Line, and a last line without a line end keeps an empty end.
    while (start < bytes.size()) {
        const qsizetype feed = bytes.indexOf('\n', start);
        Line line;
        if (feed < 0) {
            line.bytes = bytes.mid(start);
            start = bytes.size();
        } else {
            line.bytes = bytes.mid(start, feed - start);
            line.end = QByteArrayLiteral("\n");
            start = feed + 1;
        }
        // The '\r' moves into the line end, so CRLF and LF lines are both written back as they
        // came.
        if (line.bytes.endsWith('\r')) {
            line.bytes.chop(1);
            line.end.prepend('\r');
        }
        parse(line);
        m_lines.push_back(std::move(line));
    }
}

void IniFile::parse(Line& line) const
{
    const bool ascii =
        std::all_of(line.bytes.cbegin(), line.bytes.cend(), [](char b) { return static_cast<unsigned char>(b) < 0x80; });
    const QString text = ascii ? QString::fromLatin1(line.bytes) : DecodeText(line.bytes, m_encoding);
    const QStringView content = TrimBlanks(text);
    // Every field is reset because parse runs again on lines that setValue and appendLine change.
    line.kind = LineKind::Other;
    line.name.clear();
    line.value.clear();
    line.blank = content.isEmpty();
    // A '[' line without a ']' stays Other and is never read as an entry; any text after the first
    // ']' is ignored.
    if (content.startsWith(u'[')) {
        const qsizetype close = content.indexOf(u']');
        if (close > 0) {
            line.kind = LineKind::Section;
            line.name = TrimBlanks(content.mid(1, close - 1)).toString();
        }
        return;
    }
    if (content.startsWith(u';'))
        return;
    const qsizetype equals = content.indexOf(u'=');
    if (equals < 0)
        return;
    // The key ends at the first '=', so "a = b=c" gives the name a and the value b=c.
    const QStringView key = TrimBlanks(content.left(equals));
    if (key.isEmpty())
        return;
    line.kind = LineKind::Entry;
    line.name = key.toString();
    line.value = Unquoted(TrimBlanks(content.mid(equals + 1)));
}

QByteArray IniFile::encodeLine(const QString& text) const
{
    // The BOM belongs to the file, not to a line.
    return EncodeText(text, m_encoding == TextEncoding::CodePage ? TextEncoding::CodePage : TextEncoding::Utf8);
}

// Only the first header with the name counts; later headers with the same name are never reached
// by lookups.
qsizetype IniFile::sectionHeader(const QString& section) const
{
    const QStringView name = TrimBlanks(section);
    if (name.isEmpty())
        return -1;
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == LineKind::Section && SameName(m_lines[i].name, name))
            return static_cast<qsizetype>(i);
    return -1;
}

qsizetype IniFile::sectionEnd(qsizetype header) const
{
    auto i = static_cast<size_t>(header) + 1;
    while (i < m_lines.size() && m_lines[i].kind != LineKind::Section)
        ++i;
    return static_cast<qsizetype>(i);
}

// Only the first entry with the key inside that first section is found; an empty key finds
// nothing.
qsizetype IniFile::entryLine(const QString& section, const QString& key) const
{
    const QStringView name = TrimBlanks(key);
    const qsizetype header = sectionHeader(section);
    if (header < 0 || name.isEmpty())
        return -1;
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const Line& line = m_lines[static_cast<size_t>(i)];
        if (line.kind == LineKind::Entry && SameName(line.name, name))
            return i;
    }
    return -1;
}

std::optional<QString> IniFile::find(const QString& section, const QString& key) const
{
    const qsizetype line = entryLine(section, key);
    if (line < 0)
        return std::nullopt;
    return m_lines[static_cast<size_t>(line)].value;
}

QString IniFile::value(const QString& section, const QString& key, const QString& defaultValue,
                       int bufferBytes) const
{
    // bufferBytes works as a buffer with room for a terminator, so the result takes at most
    // bufferBytes - 1 code-page bytes; a bufferBytes of 5 allows 4. Trailing spaces are cut from
    // the default only, since parse has already trimmed found values.
    if (bufferBytes <= 0)
        return QString();
    const std::optional<QString> found = find(section, key);
    QString text = found ? *found : defaultValue;
    if (!found) {
        qsizetype end = text.size();
        while (end > 0 && text[end - 1] == u' ')
            --end;
        text.truncate(end);
    }
    return LeftCodePageBytes(text, bufferBytes - 1);
}

bool IniFile::hasSection(const QString& section) const
{
    return sectionHeader(section) >= 0;
}

QStringList IniFile::sectionNames() const
{
    QStringList names;
    for (const Line& line : m_lines) {
        if (line.kind != LineKind::Section)
            continue;
        // Names that differ only in ASCII case appear once, in the spelling met first.
        if (std::none_of(names.cbegin(), names.cend(), [&](const QString& name) { return SameName(name, line.name); }))
            names.append(line.name);
    }
    return names;
}

QStringList IniFile::keyNames(const QString& section) const
{
    QStringList names;
    const qsizetype header = sectionHeader(section);
    if (header < 0)
        return names;
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const Line& line = m_lines[static_cast<size_t>(i)];
        if (line.kind != LineKind::Entry)
            continue;
        if (std::none_of(names.cbegin(), names.cend(), [&](const QString& name) { return SameName(name, line.name); }))
            names.append(line.name);
    }
    return names;
}

// at is the index the new line takes, anywhere from 0 to the number of lines.
void IniFile::appendLine(qsizetype at, const QString& text)
{
    // The line before it may be the last of the file, without a line end.
    if (at > 0 && m_lines[static_cast<size_t>(at - 1)].end.isEmpty())
        m_lines[static_cast<size_t>(at - 1)].end = kLineEnd;
    Line line;
    line.bytes = encodeLine(text);
    line.end = kLineEnd;
    // Parsing sets kind and name so that later lookups see the new line.
    parse(line);
    m_lines.insert(m_lines.begin() + at, std::move(line));
}

bool IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    const QString sectionName = TrimBlanks(section).toString();
    const QString keyName = TrimBlanks(key).toString();
    // These names would read back differently: a line break splits the line, and a ']' would end
    // the section name early. A key holding '=' or starting with ';' or '[' would parse as a
    // different key, a comment or a header.
    if (sectionName.isEmpty() || keyName.isEmpty() || HasLineBreak(section) || HasLineBreak(key) ||
        HasLineBreak(value) || sectionName.contains(u']') || keyName.contains(u'=') || keyName.startsWith(u';') ||
        keyName.startsWith(u'['))
        return false;

    const qsizetype existing = entryLine(sectionName, keyName);
    if (existing >= 0) {
        // Everything up to the "=" stays as written; no trail byte of the code
        // page or of UTF-8 is "=", so the first "=" byte is the separator.
        Line& line = m_lines[static_cast<size_t>(existing)];
        line.bytes = line.bytes.left(line.bytes.indexOf('=') + 1) + encodeLine(value);
        parse(line);
        return true;
    }

    const QString entry = keyName + u'=' + value;
    const qsizetype header = sectionHeader(sectionName);
    if (header >= 0) {
        // After the section's last line that is not blank, so that the blank
        // line before the next section stays where it is.
        qsizetype at = sectionEnd(header);
        // Example: with [A], x=1, a blank line and then [B], sectionEnd gives 3. The blank line at
        // 2 moves at back to 2, so the entry goes right after x=1.
        while (at - 1 > header && m_lines[static_cast<size_t>(at - 1)].blank)
            --at;
        appendLine(at, entry);
        return true;
    }

    auto at = static_cast<qsizetype>(m_lines.size());
    // A new section goes at the end of the file, after a blank line unless the file is empty or
    // already ends with one.
    if (at > 0 && !m_lines.back().blank)
        appendLine(at++, QString());
    appendLine(at++, u'[' + sectionName + u']');
    appendLine(at, entry);
    return true;
}

bool IniFile::removeKey(const QString& section, const QString& key)
{
    bool removed = false;
    // Searching again after each erase finds every duplicate of the key in the first matching
    // section, since erasing shifts the indices.
    for (qsizetype line = entryLine(section, key); line >= 0; line = entryLine(section, key)) {
        m_lines.erase(m_lines.begin() + line);
        removed = true;
    }
    return removed;
}

bool IniFile::removeSection(const QString& section)
{
    bool removed = false;
    // Each section with the name is removed, from its header up to the next header, together with
    // its comments and blank lines.
    for (qsizetype header = sectionHeader(section); header >= 0; header = sectionHeader(section)) {
        m_lines.erase(m_lines.begin() + header, m_lines.begin() + sectionEnd(header));
        removed = true;
    }
    return removed;
}

QByteArray IniFile::toBytes() const
{
    QByteArray bytes;
    // The BOM is written back only when the file had one; each line adds its own line end.
    if (m_encoding == TextEncoding::Utf8WithBom)
        bytes = kUtf8Bom;
    for (const Line& line : m_lines)
        bytes += line.bytes + line.end;
    return bytes;
}

bool IniFile::save(QString* error)
{
    if (m_path.isEmpty()) {
        if (error)
            *error = QStringLiteral("no file to write to");
        return false;
    }
    // A file that could not be read would lose everything but the change.
    if (loadFailed()) {
        if (error)
            *error = m_loadError;
        return false;
    }
    if (!WriteFileAtomically(m_path, toBytes(), std::nullopt, error))
        return false;
    // m_exists is set only after a successful write.
    m_exists = true;
    return true;
}

QString GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                                const QString& path, int bufferBytes)
{
    // Every call reads the file again; nothing is kept between calls.
    return IniFile(path).value(section, key, defaultValue, bufferBytes);
}

QStringList GetPrivateProfileSectionNames(const QString& path)
{
    return IniFile(path).sectionNames();
}

QStringList GetPrivateProfileKeyNames(const QString& section, const QString& path)
{
    return IniFile(path).keyNames(section);
}

bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& path)
{
    IniFile file(path);
    // When setValue refuses the change, the file is not written.
    return file.setValue(section, key, value) && file.save();
}

bool DeletePrivateProfileKey(const QString& section, const QString& key, const QString& path)
{
    IniFile file(path);
    // Nothing to delete counts as success, without writing, unless loadFailed reports that the
    // read failed.
    if (!file.removeKey(section, key))
        return !file.loadFailed();
    return file.save();
}

bool DeletePrivateProfileSection(const QString& section, const QString& path)
{
    IniFile file(path);
    if (!file.removeSection(section))
        return !file.loadFailed();
    return file.save();
}

}  // namespace text
