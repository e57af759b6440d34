/*
 * Implements LT_COMMON.GetReaderData. It accepts one fixed reader select text and a table of
 * conditions, each comparing either a card barcode or a reader id with a quoted value, and copies
 * the matching reader ids into the session's lt_tmp_table. All conditions are read and split into
 * barcode and reader id lists before anything is written, so a refused condition throws before any
 * row is inserted. The inserts go out in batches of bound IN lists, and the statement text for a
 * full batch is built once and reused.
 */
#include "platform/db/dberror.h"
#include "platform/db/procedures/serverprocedures.h"
#include "platform/db/procedures/worktables.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <vector>

namespace db {

namespace {

// Values bound to one statement: few enough for any backend's limit on
// binds, many enough that 10,000 values cost a few dozen statements.
constexpr int kValuesPerStatement = 500;

// Runs of whitespace collapse to one space and both ends are trimmed, so line breaks and indenting
// in the select text do not matter.
QString squeezed(const QString& text)
{
    return text.simplified();
}

// Only this one select is accepted, in any letter case; any added clause makes the comparison
// fail.
bool isReaderSelect(const QString& text)
{
    static const QString expected =
        QStringLiteral("SELECT READER.CERT_ID FROM READER, READER_CERT WHERE READER.CERT_ID = READER_CERT.CERT_ID");
    return squeezed(text).toUpper() == expected;
}

enum class Compared { Barcode, CertId };

struct Condition {
    Compared column;
    QString value;
};

// The value of a condition in exactly the form the client writes it (" AND
// ( column = 'value' ) "), without the pattern: a file's thousands of
// conditions. Any other spelling is left to the pattern.
std::optional<QString> clientValue(const QString& text, QLatin1String head)
{
    // The size check keeps head and tail from overlapping on a short text. A lone apostrophe
    // inside gives nullopt so that the pattern decides; for the barcode head followed by
    // "O''Brien' ) " the value is O'Brien.
    static const QLatin1String tail("' ) ");
    if (!text.startsWith(head) || !text.endsWith(tail) || text.size() < head.size() + tail.size())
        return std::nullopt;
    const QStringView quoted = QStringView(text).sliced(head.size(), text.size() - head.size() - tail.size());
    QString value;
    value.reserve(quoted.size());
    for (qsizetype i = 0; i < quoted.size(); ++i) {
        if (quoted[i] == u'\'') {
            // Only doubled apostrophes stand inside the literal.
            if (i + 1 >= quoted.size() || quoted[i + 1] != u'\'')
                return std::nullopt;
            ++i;
        }
        value += quoted[i];
    }
    return value;
}

// The fast paths match the column spelling with its exact case and spacing, and anything else goes
// to the pattern, which accepts either column in any case. A null element is matched as empty
// text, which the pattern never accepts, so it is refused with its one-based position.
Condition readCondition(const Variant& element, int index)
{
    if (!element.isNull()) {
        const QString text = element.toText();
        if (std::optional<QString> value = clientValue(text, QLatin1String(" AND (  READER_CERT.redr_cert_id = '")))
            return {Compared::Barcode, std::move(*value)};
        if (std::optional<QString> value = clientValue(text, QLatin1String(" AND (  READER.cert_id = '")))
            return {Compared::CertId, std::move(*value)};
    }
    static const QRegularExpression shape(
        QStringLiteral(R"(^\s*AND\s*\(\s*(READER_CERT\.REDR_CERT_ID|READER\.CERT_ID)\s*=\s*'((?:[^']|'')*)'\s*\)\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = shape.match(element.isNull() ? QString() : element.toText());
    if (!match.hasMatch()) {
        throw DbError(readers::ConditionRefused,
                      QStringLiteral("LT_COMMON.GETREADERDATA: condition %1 is not a card barcode or reader id comparison")
                          .arg(index + 1));
    }
    Condition condition;
    // The captured name is compared ignoring case, because the pattern matched it that way.
    condition.column = match.captured(1).compare(QLatin1String("READER.CERT_ID"), Qt::CaseInsensitive) == 0
                           ? Compared::CertId
                           : Compared::Barcode;
    // Doubled apostrophes in the captured literal become single ones, the same result the fast
    // path gives.
    condition.value = match.captured(2).replace(QStringLiteral("''"), QStringLiteral("'"));
    return condition;
}

// The bind names of a statement's values, v0 to v499, made once.
const std::vector<QString>& bindNames()
{
    static const std::vector<QString> names = [] {
        std::vector<QString> made;
        made.reserve(kValuesPerStatement);
        for (int i = 0; i < kValuesPerStatement; ++i)
            made.push_back(u'v' + QString::number(i));
        return made;
    }();
    return names;
}

// count must not exceed kValuesPerStatement, because the names come from bindNames. For a count of
// 3 by barcode, the list reads "IN (:v0,:v1,:v2)". DISTINCT removes duplicates only within the one
// statement.
QString insertStatement(Compared column, qsizetype count)
{
    QString sql = QStringLiteral("INSERT INTO lt_tmp_table (text) SELECT DISTINCT READER.cert_id"
                                 " FROM READER, READER_CERT WHERE READER.cert_id = READER_CERT.cert_id AND ");
    sql += column == Compared::Barcode ? QLatin1String("READER_CERT.redr_cert_id") : QLatin1String("READER.cert_id");
    sql += QLatin1String(" IN (");
    const std::vector<QString>& names = bindNames();
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0)
            sql += u',';
        sql += u':';
        sql += names[static_cast<size_t>(i)];
    }
    sql += u')';
    return sql;
}

// An empty list runs no statement. For 1,200 values the batches are 500, 500 and 200: the first
// two use the cached text, and the last builds a statement with 200 names. Bind names restart at
// v0 in each batch.
void insertReaders(ServerSession& session, Compared column, const QStringList& values)
{
    // A full batch's statement is the same text every time.
    static const QString fullByBarcode = insertStatement(Compared::Barcode, kValuesPerStatement);
    static const QString fullByCertId = insertStatement(Compared::CertId, kValuesPerStatement);
    const std::vector<QString>& names = bindNames();
    for (qsizetype first = 0; first < values.size(); first += kValuesPerStatement) {
        const qsizetype count = std::min<qsizetype>(kValuesPerStatement, values.size() - first);
        BindList binds;
        binds.reserve(static_cast<size_t>(count));
        for (qsizetype i = 0; i < count; ++i)
            binds.push_back({names[static_cast<size_t>(i)], values.at(first + i)});
        if (count == kValuesPerStatement)
            session.Execute(column == Compared::Barcode ? fullByBarcode : fullByCertId, binds);
        else
            session.Execute(insertStatement(column, count), binds);
    }
}

}  // namespace

// The second argument says how many leading elements of the table to read, and elements past that
// count are ignored. A count of 0 reads nothing and inserts nothing.
void LT_COMMON_GetReaderData(ProcedureContext& call)
{
    call.RequireArguments(3);
    const Variant select = call.In(0);
    if (select.isNull() || !isReaderSelect(select.toText())) {
        throw DbError(readers::SelectRefused,
                      QStringLiteral("LT_COMMON.GETREADERDATA: the select text is not the reader select"));
    }
    const std::vector<Variant>& elements = call.InTable(2);
    const Variant size = call.In(1);
    bool isNumber = false;
    // The count must parse as a whole number after trimming, so "3.0" fails toLongLong and is
    // refused. A null count becomes -1 and fails the same check.
    const qint64 count = size.isNull() ? -1 : size.toText().trimmed().toLongLong(&isNumber);
    if (!isNumber || count < 0 || count > static_cast<qint64>(elements.size())) {
        throw DbError(readers::CountRefused,
                      QStringLiteral("LT_COMMON.GETREADERDATA: %1 conditions asked, %2 given")
                          .arg(size.isNull() ? QStringLiteral("NULL") : size.toText())
                          .arg(elements.size()));
    }
    QStringList barcodes;
    QStringList certIds;
    for (qint64 i = 0; i < count; ++i) {
        const Condition condition = readCondition(elements[static_cast<size_t>(i)], static_cast<int>(i));
        (condition.column == Compared::Barcode ? barcodes : certIds).append(condition.value);
    }
    // The session's work table (db/connection: a temporary table made when
    // the session opens) empties at the end of this transaction.
    if (call.session().backend() == Backend::Sqlite)
        EmptyAtCommit(call.session(), QStringLiteral("temp.lt_tmp_table"));
    // Barcode conditions are inserted before reader id conditions, whatever their order in the
    // table.
    insertReaders(call.session(), Compared::Barcode, barcodes);
    insertReaders(call.session(), Compared::CertId, certIds);
}

}  // namespace db
