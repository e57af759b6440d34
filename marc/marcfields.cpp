/*
 * Reads fields and subfields out of a parsed record by walking its directory, and turns display
 * elements into text through the spec lists of the display parameters. The scans share two
 * process-wide cursors, a 0-based field index and a 1-based character position, so repeated calls
 * give successive values and a caller resets them before a new search. The record getters run
 * their scans inside reported, which turns a run-time or standard exception into a reported
 * failure and an empty result.
 */
#include "marc/marcfields.h"

#include "core/lasterror.h"
#include "marc/marcpara.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/runtime/strings.h"

#include <optional>

namespace {

const QChar kDelimiter(kSubfieldDelimiter);

// For the getters that report their own failures.
template <typename Body>
QString reported(Body&& body)
{
    try {
        return body();
    } catch (const RuntimeError& error) {
        Err.Set(error);
    } catch (const std::exception& error) {
        Err.Set(RuntimeError(vbErr::InternalError, QString::fromUtf8(error.what())));
    }
    LIB_ErrorHandle();
    return QString();
}

QString scanField(const MarcRec& record, const QString& tag, bool pastIt)
{
    // A field whose directory entry points outside the data gives empty here though the tag
    // matched.
    while (gintFieldCursor < record.FieldCount) {
        if (record.Directory[static_cast<size_t>(gintFieldCursor)].Tag == tag) {
            const QString text = BM_FieldText(record, gintFieldCursor);
            if (pastIt)
                ++gintFieldCursor;
            return text;
        }
        ++gintFieldCursor;
    }
    return QString();
}

// The next subfield with the code from the character cursor, or nothing.
std::optional<QString> nextSubfield(const QString& fieldText, const QString& code)
{
    const qsizetype from = std::max<qsizetype>(gintCharCursor, 1) - 1;
    const qsizetype found = fieldText.indexOf(kDelimiter + code, from);
    if (found < 0 || code.isEmpty())
        return std::nullopt;
    const qsizetype valueStart = found + 1 + code.size();
    const qsizetype next = fieldText.indexOf(kDelimiter, valueStart);
    // With no delimiter after it, the value runs to the end; the cursor lands inside the value,
    // and as no delimiter lies beyond it the next search in this text finds nothing.
    if (next < 0) {
        gintCharCursor = static_cast<qint16>(valueStart + 1 + 2);
        return fieldText.mid(valueStart);
    }
    // next + 1 is the 1-based position of the following delimiter, so the next search starts on
    // it. Example, writing the delimiter as $: in "$aX$bY" code a gives X and cursor 4; code b
    // then searches from index 3 and gives Y.
    gintCharCursor = static_cast<qint16>(next + 1);
    return fieldText.mid(valueStart, next - valueStart);
}

QString subfieldOfText(const QString& fieldText, const QString& code)
{
    const qsizetype found = fieldText.indexOf(kDelimiter + code);
    if (found < 0 || code.isEmpty())
        return QString();
    const qsizetype valueStart = found + 1 + code.size();
    const qsizetype next = fieldText.indexOf(kDelimiter, valueStart);
    return next < 0 ? fieldText.mid(valueStart) : fieldText.mid(valueStart, next - valueStart);
}

QString getSubfield(const MarcRec& record, const QString& spec)
{
    const QString trimmed = rt::Trim(spec);
    if (trimmed.size() != 4)
        return QString();
    const QString tag = trimmed.left(3);
    const QString code = trimmed.mid(3, 1);
    for (;;) {
        const QString field = scanField(record, tag, false);
        // Tags up to 009 in text order are control fields without subfields: the whole text is one
        // value, and the field cursor moves past it so the next call finds the next one.
        if (tag <= QLatin1String("009")) {
            gintCharCursor = 1;
            ++gintFieldCursor;
            return field;
        }
        const QString rest = field.mid(2);
        // No further field with the tag, or one with nothing past its indicators: both cursors go
        // back to the start, so the next call begins the scan anew.
        if (rest.isEmpty()) {
            BM_ResetMarcCursor();
            return QString();
        }
        if (const std::optional<QString> value = nextSubfield(rest, code))
            return *value;
        // This field has no more subfields with the code: the search goes on in the next field
        // from its first character.
        ++gintFieldCursor;
        gintCharCursor = 1;
    }
}

QString getAllSubfields(const MarcRec& record, const QString& spec)
{
    QStringList values;
    for (;;) {
        const QString value = getSubfield(record, spec);
        // An empty value ends the list, so a subfield present but empty ends the collection at
        // that point.
        if (value.isEmpty())
            return values.join(QStringLiteral(", "));
        values.append(value);
    }
}

QString getEmbeddedSubfield(const MarcRec& record, const QString& spec)
{
    if (spec.size() != 8)
        return QString();
    const QString tag = spec.left(3);
    const QString embeddedTag = spec.mid(4, 3);
    const QString code = spec.mid(7, 1);
    const QString marker = kDelimiter + QStringLiteral("1");
    for (;;) {
        const QString rest = scanField(record, tag, false).mid(2);
        if (rest.isEmpty()) {
            BM_ResetMarcCursor();
            return QString();
        }
        const qsizetype found = rest.indexOf(marker + embeddedTag, std::max<qsizetype>(gintCharCursor, 1) - 1);
        // Example: spec "4611200a" looks in 461 fields for the delimiter, 1 and 200; the text
        // after those five characters up to the next such marker is the embedded field, whose own
        // two indicators are dropped before subfield a is taken.
        if (found >= 0) {
            gintCharCursor = static_cast<qint16>(found + 2);
            const qsizetype start = found + 5;
            const qsizetype next = rest.indexOf(marker, start);
            const QString embedded = next < 0 ? rest.mid(start) : rest.mid(start, next - start);
            if (embeddedTag == QLatin1String("001"))
                return embedded;
            const QString value = subfieldOfText(embedded.mid(2), code);
            if (!value.isEmpty())
                return value;
        }
        ++gintFieldCursor;
        gintCharCursor = 1;
    }
}

QString bySpecList(const MarcRec& record, const QString& specList, bool all)
{
    // Each item is taken as it stands between the commas: the four-character
    // getter trims its spec, so " 210c" still finds 210c, but " 200" is no
    // three-character item and finds nothing.
    QString list = specList;
    while (!rt::Trim(list).isEmpty()) {
        BM_ResetMarcCursor();
        const qsizetype comma = list.indexOf(u',');
        const QString item = comma < 0 ? list : list.left(comma);
        list = comma < 0 ? QString() : list.mid(comma + 1);
        QString value;
        if (item.size() == 3) {
            value = BM_FieldToText(BM_FindField(record, item));
        } else if (item.size() == 8 && BM_MarcTypeIndex(record) == 0 && rt::Val(item.left(3)) > 400 &&
                   rt::Val(item.left(3)) < 500) {
            // Embedded items are read only for CNMARC records with linking tags 401 to 499; any
            // other eight-character item goes to the subfield getter, which finds something only
            // when trimming leaves four characters.
            value = BM_GetEmbeddedSubfield(record, item);
        } else {
            value = all ? BM_GetAllSubfields(record, item) : BM_GetSubfield(record, item);
        }
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

QString cnTitle(const MarcRec& record)
{
    BM_ResetMarcCursor();
    const QString field = BM_FindField(record, QStringLiteral("200"));
    QString title;
    const QStringList pieces = field.split(kDelimiter);
    // Only the first 200 field is read; piece 0 holds its indicators. Subfields come in the
    // field's order, not title_field's, and only those listed as 200 plus their code are kept.
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QString& piece = pieces[i];
        if (piece.isEmpty())
            continue;
        const QChar code = piece[0];
        if (std::find(gTitleFieldCN.begin(), gTitleFieldCN.end(), QStringLiteral("200") + code) == gTitleFieldCN.end())
            continue;
        // Each kept subfield is preceded by its separator, and the leading one is cut at the end.
        // Example: "$aMain$eSub" with 200a and 200e listed gives " Main:Sub", returned as
        // "Main:Sub".
        const QChar separator = code == u'a' ? u' ' : code == u'd' ? u'=' : code == u'e' ? u':' : code == u'i' ? u',' : u'.';
        title += separator + piece.mid(1);
    }
    // Entries of other tags add every value they find, each after a full stop.
    for (const QString& entry : gTitleFieldCN) {
        if (entry.left(3) == QLatin1String("200"))
            continue;
        BM_ResetMarcCursor();
        for (QString value = BM_GetSubfield(record, entry); !value.isEmpty(); value = BM_GetSubfield(record, entry))
            title += u'.' + value;
    }
    return title.mid(1);
}

QString usTitle(const MarcRec& record)
{
    QString title;
    for (const QString& entry : gTitleFieldUS) {
        BM_ResetMarcCursor();
        for (QString value = BM_GetSubfield(record, entry); !value.isEmpty(); value = BM_GetSubfield(record, entry))
            title += u' ' + value;
    }
    return title.mid(1);
}

}  // namespace

qint16 BM_MarcTypeIndex(const MarcRec& record)
{
    if (record.MarcType == QLatin1String("U"))
        return 1;
    if (record.MarcType == QLatin1String("c"))
        return 2;
    if (record.MarcType == QLatin1String("u"))
        return 3;
    return 0;
}

QString BM_GetNextField(const MarcRec& record, const QString& tag)
{
    return reported([&] { return scanField(record, tag, true); });
}

QString BM_FindField(const MarcRec& record, const QString& tag)
{
    return reported([&] { return scanField(record, tag, false); });
}

QString BM_GetNextSubfield(const QString& fieldText, const QString& code)
{
    return nextSubfield(fieldText, code).value_or(QString());
}

QString BM_GetSubfieldOfText(const QString& fieldText, const QString& code)
{
    return subfieldOfText(fieldText, code);
}

QString BM_GetSubfield(const MarcRec& record, const QString& spec)
{
    return reported([&] { return getSubfield(record, spec); });
}

QString BM_GetAllSubfields(const MarcRec& record, const QString& spec)
{
    return reported([&] { return getAllSubfields(record, spec); });
}

QString BM_GetEmbeddedSubfield(const MarcRec& record, const QString& spec)
{
    return reported([&] { return getEmbeddedSubfield(record, spec); });
}

QString BM_FieldToText(const QString& fieldText)
{
    QString text = fieldText.mid(2);
    for (qsizetype at = text.indexOf(kDelimiter); at >= 0; at = text.indexOf(kDelimiter, at + 1))
        text.replace(at, std::min<qsizetype>(2, text.size() - at), QStringLiteral(" "));
    return rt::Trim(text);
}

QString BM_GetFirstBySpecList(const MarcRec& record, const QString& specList)
{
    return bySpecList(record, specList, false);
}

QString BM_GetAllBySpecList(const MarcRec& record, const QString& specList)
{
    return bySpecList(record, specList, true);
}

QString BM_GetMarcElement(const MarcRec& record, qint16 element)
{
    // Element number to display row and whether all values are wanted.
    struct Mapping {
        int row;
        bool all;
    };
    // Indexed by element number: the row of gMarcShowPara for the record's type, counted in
    // marc_idx_grp order, and whether every value is joined. Example: element 2 reads row 4 with
    // all values.
    static const Mapping kElements[] = {{1, false}, {2, false}, {4, true},  {8, false},  {7, true},
                                        {3, false}, {9, false}, {6, false}, {10, false}, {-1, false},
                                        {1, false}, {2, false}, {3, false}, {4, false}};
    if (element < 0 || element > 13 || element == 9)
        return QString();
    const qint16 type = BM_MarcTypeIndex(record);
    // Titles of CNMARC and USMARC come from title_field; the authority types take element 0 from
    // display row 1 like any other element.
    if (element == 0 && type == 0)
        return cnTitle(record);
    if (element == 0 && type == 1)
        return usTitle(record);
    const Mapping mapping = kElements[element];
    const std::vector<MarcParaRow>& rows = gMarcShowPara[static_cast<size_t>(type)];
    if (static_cast<size_t>(mapping.row) >= rows.size())
        return QString();
    const QString& specs = rows[static_cast<size_t>(mapping.row)].MarcField;
    return mapping.all ? BM_GetAllBySpecList(record, specs) : BM_GetFirstBySpecList(record, specs);
}
