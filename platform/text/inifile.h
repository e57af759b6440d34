#pragma once

#include "platform/text/textfile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// INI files with the private-profile semantics the system's files were
// written for:
//  - "[name]" opens a section; "key=value" is an entry; a line whose first
//    character other than blanks is ";" is a comment; any other line is kept
//    but means nothing;
//  - section and key names match in any ASCII letter case (Chinese names
//    match exactly); blanks and tabs around names and values are ignored; a
//    value enclosed in a pair of matching quotes (" or ') reads without them;
//  - the first section of a name is the one read and written, and in it the
//    first key of a name; entries before the first section belong to none;
//  - a value is read through a buffer of 256 bytes of the code page, so at
//    most 255 bytes of it are taken, never half a character;
//  - a missing file reads as empty; a write creates it.
// A write changes only the lines it must: every other line, comments and
// lines it cannot parse included, stays byte for byte, and the file keeps its
// encoding (a new file is written in the code page, the client's own format).
// New lines end with CR LF. The file is replaced atomically and keeps its
// permission bits.
namespace text {

// The buffer the system reads each value through.
inline constexpr int kProfileBufferBytes = 256;

class IniFile {
public:
    // An empty file in the code page, with no path; toBytes() gives its text.
    IniFile();
    // Reads the file at path (resolved as paths.h says). A missing file is
    // empty; one that exists but cannot be read is empty too, and loadFailed()
    // says so and save() refuses to overwrite it.
    explicit IniFile(const QString& path);

    const QString& path() const { return m_path; }
    TextEncoding encoding() const { return m_encoding; }
    // The file was there when read, or has been saved since.
    bool exists() const { return m_exists; }
    bool loadFailed() const { return !m_loadError.isEmpty(); }
    const QString& loadError() const { return m_loadError; }

    // The whole value of the key, or nothing when the section or the key is
    // missing. An entry "key=" is there with the empty value.
    std::optional<QString> find(const QString& section, const QString& key) const;
    // The value as the system's read gives it: the default when the key is
    // missing (with its trailing blanks dropped), at most bufferBytes - 1
    // bytes of the code page either way.
    QString value(const QString& section, const QString& key, const QString& defaultValue = QString(),
                  int bufferBytes = kProfileBufferBytes) const;
    bool hasSection(const QString& section) const;
    // Names as written in the file, in file order; a name repeated in another
    // case is listed once.
    QStringList sectionNames() const;
    QStringList keyNames(const QString& section) const;

    // Writes the value: replaced in place when the key is there, appended at
    // the end of its section when it is not, in a new section at the end of
    // the file when the section is missing. False, and nothing changed, for
    // an empty section or key name, a line break in any of the three, a "]"
    // in the section name, or a key with "=" or beginning with ";" or "[".
    bool setValue(const QString& section, const QString& key, const QString& value);
    // Removes every entry of the key in the section read; true when one was there.
    bool removeKey(const QString& section, const QString& key);
    // Removes every section of the name with its lines; true when one was there.
    bool removeSection(const QString& section);

    // The file's bytes as they stand.
    QByteArray toBytes() const;
    // Writes the file back to path() atomically (textfile.h).
    bool save(QString* error = nullptr);

private:
    enum class LineKind { Other, Section, Entry };
    struct Line {
        QByteArray bytes;  // without the line end
        QByteArray end;    // "\r\n", "\n" or nothing for a last line without one
        LineKind kind = LineKind::Other;
        QString name;      // section or key name, trimmed
        QString value;     // entry value, trimmed and unquoted
        bool blank = false;
    };

    void parse(Line& line) const;
    QByteArray encodeLine(const QString& text) const;
    qsizetype sectionHeader(const QString& section) const;
    qsizetype sectionEnd(qsizetype header) const;
    qsizetype entryLine(const QString& section, const QString& key) const;
    void appendLine(qsizetype at, const QString& text);

    QString m_path;
    TextEncoding m_encoding = TextEncoding::CodePage;
    bool m_exists = false;
    QString m_loadError;
    std::vector<Line> m_lines;
};

// One-shot calls under the names the system's code uses; each reads the file
// anew. Code that reads many keys of one file loads an IniFile once.
QString GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                                const QString& path, int bufferBytes = kProfileBufferBytes);
QStringList GetPrivateProfileSectionNames(const QString& path);
QStringList GetPrivateProfileKeyNames(const QString& section, const QString& path);
// True when the value is in the file.
bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& path);
// True when the key or section is no longer in the file; a missing file
// stays missing.
bool DeletePrivateProfileKey(const QString& section, const QString& key, const QString& path);
bool DeletePrivateProfileSection(const QString& section, const QString& path);

}  // namespace text
