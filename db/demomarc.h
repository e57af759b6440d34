#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace demo {

// Builds a bibliographic record in the ISO 2709 exchange form the suite's
// cataloguing module writes: leader, directory and fields, with lengths and
// positions counted in bytes of the workstation's code page.
class MarcRecordBuilder {
public:
    void addControlField(const QString& tag, const QString& value);
    void addDataField(const QString& tag, const QString& indicators,
                      const std::vector<std::pair<QChar, QString>>& subfields);
    QString build() const;

private:
    struct Field {
        QString tag;
        QString text;  // terminator included
    };
    std::vector<Field> m_fields;
};

// The record text cut into pieces of at most maxBytes code-page bytes each,
// never inside a character.
QStringList SplitByCodePageBytes(const QString& text, int maxBytes);
// The text cut into pieces of at most maxCharacters characters each.
QStringList SplitByCharacters(const QString& text, int maxCharacters);

}  // namespace demo
