#include "platform/db/dberror.h"
#include "platform/db/procedures/serverprocedures.h"
#include "platform/db/procedures/worktables.h"

#include <QRegularExpression>

#include <algorithm>

namespace db {

namespace {

// Values bound to one statement: few enough for any backend's limit on
// binds, many enough that 10,000 values cost a few dozen statements.
constexpr int kValuesPerStatement = 500;

QString squeezed(const QString& text)
{
    return text.simplified();
}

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

Condition readCondition(const Variant& element, int index)
{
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
    condition.column = match.captured(1).compare(QLatin1String("READER.CERT_ID"), Qt::CaseInsensitive) == 0
                           ? Compared::CertId
                           : Compared::Barcode;
    condition.value = match.captured(2).replace(QStringLiteral("''"), QStringLiteral("'"));
    return condition;
}

void insertReaders(ServerSession& session, Compared column, const QStringList& values)
{
    const QString compared = column == Compared::Barcode ? QStringLiteral("READER_CERT.redr_cert_id")
                                                       : QStringLiteral("READER.cert_id");
    for (qsizetype first = 0; first < values.size(); first += kValuesPerStatement) {
        const qsizetype count = std::min<qsizetype>(kValuesPerStatement, values.size() - first);
        BindList binds;
        QStringList names;
        binds.reserve(static_cast<size_t>(count));
        for (qsizetype i = 0; i < count; ++i) {
            const QString name = QStringLiteral("v%1").arg(i);
            names << u':' + name;
            binds.push_back({name, values.at(first + i)});
        }
        session.Execute(QStringLiteral("INSERT INTO lt_tmp_table (text) SELECT DISTINCT READER.cert_id"
                                       " FROM READER, READER_CERT WHERE READER.cert_id = READER_CERT.cert_id AND ") +
                            compared + QStringLiteral(" IN (") + names.join(u',') + u')',
                        binds);
    }
}

}  // namespace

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
    insertReaders(call.session(), Compared::Barcode, barcodes);
    insertReaders(call.session(), Compared::CertId, certIds);
}

}  // namespace db
