/*
 * Looks a reader up by one of five keys for the window that asked and hands the result back
 * according to the operation keyword. findReader maps the operation to a group and builds that
 * group's LIKE statement for the key. It runs the statement and dispatches on the row count to
 * noReader, oneReader or severalReaders. These show a message, fill the shared reader lists, or
 * call the window's members by name through latebound. Shared globals such as gstrSQL, gintRet,
 * gvarResult, gintAutoSeek and the lists here carry the outcome; any exception on the way ends in
 * LIB_ErrorHandle.
 */
#include "readers/readerlookup.h"

#include "core/libdb.h"
#include "core/messages.h"
#include "platform/ui/screen.h"
#include "readers/latebound.h"
#include "shell/currentreader.h"

#include <QPointer>
#include <QWidget>

// A one-row reader-list look-up fills this with the found reader id followed by an empty entry;
// the window's selected index picks from it.
QStringList gstrRedrIdList;
// Parallel to gstrRedrIdList: the found card barcode and an empty entry, at the same positions.
QStringList gstrRedrBarcodeList;
// A one-row reader-list look-up sets this to 1; nothing else here changes it.
qint16 gintRedrListCount = 0;
qint16 gintRedrSearchLoaded = 0;

namespace {

// The key a look-up compares on. Code branches on Barcode, CertId and Name in building and handing
// back, while IdCard and Code06 are singled out only in findReader's catch.
enum class Lookup { Barcode, CertId, IdCard, Code06, Name };
// The five ways a result is handed back, chosen from the operation keyword by groupOf. Each group
// has its own statement shape, messages and window members.
enum class Group { ReaderList, Management, Violation, Reservation, ReaderInfo };

// What tells the five look-ups apart: their key pieces and their messages.
struct LookupTexts {
    Lookup lookup;
    // The key column as the statements compare it.
    const char* column;
    // The key condition of the reader-list group, of the reader-management
    // group (the four on reader columns) and of the violation group, and the
    // key piece of the reservation and reader-information groups.
    const char* listKey;
    const char* managementKey;
    const char* violationKey;
    const char* infoKey;
    // No row: the reader-list group's error box; the reader-management
    // group's "loss"/"reNewChg" box (a question offering the loss list when
    // it begins with "Q"); the "log" message; the reader-information message.
    const char16_t* listNone;
    const char16_t* lossNone;
    const char* logNone;
    const char* infoNone;
};

// The name is compared upper-cased, so that a name with lower-case Latin
// letters is found from a window that upper-cases what the worker types.
const LookupTexts kBarcode{Lookup::Barcode,
                           "reader_cert.redr_cert_id",
                           " WHERE    reader_cert.redr_cert_id LIKE  ",
                           "",
                           "    AND reader_cert.redr_cert_id LIKE ",
                           "  WHERE reader_cert.redr_cert_id LIKE ",
                           u"E该证件已注销或该条码不存在,请重输!",
                           u"E该证件已注销或非本馆读者!",
                           "ELT201",
                           "ELT205"};
const LookupTexts kCertId{Lookup::CertId,
                          "reader.cert_id",
                          " WHERE    reader.cert_id LIKE ",
                          " AND      reader.cert_id LIKE ",
                          "    AND reader.cert_id LIKE ",
                          "  WHERE reader.cert_id LIKE ",
                          u"E该证件已注销或该证号不存在,请重输!",
                          u"Q该读者已注销或非本馆读者,是否查看挂失列表?",
                          "ELT101",
                          "ELT101"};
const LookupTexts kIdCard{Lookup::IdCard,
                          "reader.id_card",
                          " WHERE    reader.id_card LIKE ",
                          " AND      reader.id_card LIKE ",
                          "    AND reader.id_card LIKE ",
                          "  WHERE reader.id_card LIKE ",
                          u"E读者已注销或非本馆读者,请重输!",
                          u"E该读者已注销或非本馆读者!",
                          "ELT204",
                          "ELT201"};
const LookupTexts kCode06{Lookup::Code06,
                          "reader.code06",
                          " WHERE    reader.code06 LIKE ",
                          " AND      reader.code06 LIKE ",
                          "    AND reader.code06 LIKE ",
                          "  WHERE reader.code06 LIKE ",
                          u"E读者已注销或非本馆读者,请重输!",
                          u"E该读者已注销或非本馆读者!",
                          "ELT204",
                          "ELT201"};
const LookupTexts kName{Lookup::Name,
                        "UPPER(reader.name)",
                        " WHERE    UPPER(reader.name) like ",
                        " AND      UPPER(reader.name) LIKE ",
                        "    AND UPPER(reader.name) LIKE ",
                        "  WHERE UPPER(reader.name) LIKE ",
                        u"E读者已注销或非本馆读者,请重输!",
                        u"Q非本馆读者,是否查看挂失列表?",
                        "ELT204",
                        "ELT201"};

// The match is exact and case-sensitive, and any other operation, the empty one included, falls to
// ReaderInfo. For example, "reNewUpd" is Management, while "reNewupd" is ReaderInfo.
Group groupOf(const QString& operation)
{
    for (const char* keyword : {"new", "money", "hasten", "point"}) {
        if (operation == QLatin1String(keyword))
            return Group::ReaderList;
    }
    for (const char* keyword : {"log", "loss", "reNewChg", "reNewUpd"}) {
        if (operation == QLatin1String(keyword))
            return Group::Management;
    }
    for (const char* keyword : {"volt", "exceed", "amends", "back"}) {
        if (operation == QLatin1String(keyword))
            return Group::Violation;
    }
    for (const char* keyword : {"pregadjust", "pregarriman"}) {
        if (operation == QLatin1String(keyword))
            return Group::Reservation;
    }
    return Group::ReaderInfo;
}

// The smallest text above every text that begins with prefix, in the binary
// order both backends compare texts in; empty when there is none.
QString prefixEnd(const QString& prefix)
{
    // This works on code points rather than UTF-16 units, so a character outside the BMP is
    // incremented as a whole.
    QList<uint> points = prefix.toUcs4();
    while (!points.isEmpty()) {
        // For example, "AB" gives "AC". A last point that passes U+10FFFF is dropped and the one
        // before it is incremented instead, so "A" followed by U+10FFFF gives "B".
        uint last = points.takeLast() + 1;
        // U+D800 to U+DFFF are surrogate values that cannot stand alone, so the point after U+D7FF
        // is U+E000.
        if (last >= 0xD800 && last <= 0xDFFF)
            last = 0xE000;
        if (last <= 0x10FFFF) {
            points.append(last);
            return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), points.size());
        }
    }
    // This is reached for an empty prefix or one made only of U+10FFFF; PrefixRange then writes
    // only the lower bound.
    return {};
}

// The search pattern as the statements take it, the quoted prefix and "%";
// a text no stored value can hold (a NUL, half of a surrogate pair) is the
// empty literal, which matches nothing, rather than a statement the database
// layer refuses.
// Beside the name's LIKE goes a range over the same upper-cased name, the
// text before the first wildcard: SQLite's LIKE uses no index on an
// expression, its comparisons do.
QString patternPiece(const LookupTexts& texts, const QString& searchText)
{
    // The search text is upper-cased for every key, but only the name column is upper-cased on the
    // database side as well.
    const QString upper = searchText.toUpper();
    // For example, "zhang" becomes the quoted form of "ZHANG%".
    QString piece = LIB_SqlQuoteLookup(upper + u'%');
    if (texts.lookup != Lookup::Name)
        return piece;
    // PrefixRange gets the upper-cased text without the added "%". For "zhang" that gives
    // UPPER(reader.name) >= "ZHANG" and < "ZHANH", each quoted through LIB_SqlQuoteLookup.
    return piece + PrefixRange(QString::fromLatin1(texts.column), upper);
}

QString statementOf(const LookupTexts& texts, Group group, const QString& operation, const QString& pattern)
{
    // Each key piece ends in LIKE and pattern is appended right after it, so pattern must be one
    // whole quoted literal, plus the name range.
    const bool barcode = texts.lookup == Lookup::Barcode;
    switch (group) {
    case Group::ReaderList:
        // Column 0 is the card barcode and column 1 the reader id, which is how oneReader reads
        // them into the two lists; cancelled cards (cert_flag "0") are left out.
        return QStringLiteral(" SELECT   reader_cert.redr_cert_id, "
                              "          reader.cert_id "
                              " FROM     reader_cert,reader ") +
               QString::fromLatin1(texts.listKey) + pattern +
               (barcode ? QStringLiteral(" AND      reader.cert_id = reader_cert.cert_id ")
                        : QStringLiteral(" AND      reader.cert_id=reader_cert.cert_id ")) +
               QStringLiteral(" AND      reader_cert.cert_flag <> ") + LIB_SqlQuote("0");
    case Group::Management: {
        QString sql;
        // The barcode key has an empty managementKey because this statement carries its own WHERE
        // on redr_cert_id and puts the join after the pattern.
        if (barcode) {
            sql = QStringLiteral(" SELECT DISTINCT reader.cert_id "
                                 "  FROM     reader,reader_cert "
                                 "  WHERE    reader_cert.redr_cert_id LIKE ") +
                  pattern + QStringLiteral("  AND      reader.cert_id=reader_cert.cert_id ");
        } else {
            sql = (texts.lookup == Lookup::CertId ? QStringLiteral(" SELECT   DISTINCT reader.cert_id ")
                                                  : QStringLiteral(" SELECT    DISTINCT reader.cert_id ")) +
                  QStringLiteral(" FROM     reader,reader_cert "
                                 " WHERE    reader.cert_id=reader_cert.cert_id ") +
                  QString::fromLatin1(texts.managementKey) + pattern;
        }
        // Only lost cards count for a renewal of a lost card; every card,
        // cancelled ones too, for the log.
        if (operation == u"reNewUpd") {
            sql += (barcode ? QStringLiteral(" AND reader_cert.cert_flag = ")
                            : QStringLiteral(" AND       reader_cert.cert_flag = ")) +
                   LIB_SqlQuote("2");
        } else if (operation == u"loss" || operation == u"reNewChg") {
            sql += QStringLiteral(" AND reader_cert.cert_flag <> ") + LIB_SqlQuote("0");
        }
        // Column 0 is the reader id, and DISTINCT folds a reader with several matching cards into
        // one row, so the row count counts readers.
        return sql;
    }
    case Group::Violation:
        // Column 0 is the reader id and column 1 the card barcode. Each distinct reader and card
        // pair is a row, so one reader with two live matching cards counts as several rows.
        return (texts.lookup == Lookup::CertId ? QStringLiteral(" SELECT distinct reader.cert_id ,reader_cert.redr_cert_id ")
                                               : QStringLiteral(" SELECT DISTINCT reader.cert_id,reader_cert.redr_cert_id ")) +
               QStringLiteral("   FROM reader,reader_cert "
                              "  WHERE reader.cert_id=reader_cert.cert_id ") +
               QString::fromLatin1(texts.violationKey) + pattern + QStringLiteral("    AND reader_cert.cert_flag <> ") +
               LIB_SqlQuote("0");
    case Group::Reservation:
        // Only the reader id is returned, one row per reader who has a matching card that is not
        // cancelled.
        return QStringLiteral(" SELECT DISTINCT reader.cert_id "
                              "   FROM reader_cert,reader ") +
               QString::fromLatin1(texts.infoKey) + pattern + QStringLiteral("    AND reader_cert.cert_flag <> ") +
               LIB_SqlQuote("0") + QStringLiteral("    AND reader_cert.cert_id = reader.cert_id ");
    case Group::ReaderInfo:
        // Unlike the other groups, the information group has no card-state condition, so readers
        // whose cards are all cancelled are found too.
        if (barcode) {
            return QStringLiteral(" SELECT distinct reader_cert.cert_id "
                                  "   FROM reader,reader_cert "
                                  "  WHERE reader.cert_id=reader_cert.cert_id "
                                  "    AND reader_cert.redr_cert_id LIKE ") +
                   pattern + QStringLiteral(" ORDER BY reader_cert.cert_id ");
        }
        // Keys other than the barcode read reader alone, under infoKey's own WHERE, so a reader
        // with no card row is found as well.
        return QStringLiteral(" SELECT reader.cert_id "
                              "   FROM reader ") +
               QString::fromLatin1(texts.infoKey) + pattern + QStringLiteral(" ORDER BY reader.cert_id ");
    }
    return {};
}

void setPointer(int pointer)
{
    Screen.SetMousePointer(pointer);
}

// Column numbers follow the select list of the group's statement in statementOf.
QString field(const SelectResult& result, int column)
{
    return result(2, column).toText();
}

// The groups that show the hourglass while they look up put the default
// pointer back before each box and each call into the window.
bool pointerGroup(Group group)
{
    // ReaderList and Management show no hourglass. findReader also skips the hourglass for a name
    // look-up in the violation group, although that group still resets the pointer afterwards.
    return group == Group::Violation || group == Group::Reservation || group == Group::ReaderInfo;
}

// Called for zero rows. The reader-list group shows listNone and leaves the pointer alone; the
// management group resets the pointer only for a barcode look-up under reNewUpd or log.
void noReader(const LookupTexts& texts, Group group, const QString& operation, const QPointer<QWidget>& window)
{
    const bool barcode = texts.lookup == Lookup::Barcode;
    switch (group) {
    case Group::ReaderList:
        LIB_ShowMsg(QString::fromUtf16(texts.listNone), 0);
        return;
    case Group::Management:
        if (operation == u"reNewUpd") {
            if (barcode)
                setPointer(vbDefault);
            // An answer of 1 opens the loss list through the window's tbRedrMgrClick; any other
            // answer ends the look-up.
            if (LIB_ShowMsg(QStringLiteral("Q该读者未挂失或非本馆读者,是否查看挂失列表?"), 0) == 1)
                latebound::Call(window, "tbRedrMgrClick", Q_ARG(QString, QStringLiteral("CertLossList")));
        } else if (operation == u"log") {
            if (barcode)
                setPointer(vbDefault);
            LIB_ShowMsg(QString::fromLatin1(texts.logNone), 0);
        } else {
            const QString message = QString::fromUtf16(texts.lossNone);
            // Only the cert id and name lossNone texts begin with "Q"; for the others the answer
            // is ignored.
            if (LIB_ShowMsg(message, 0) == 1 && message.startsWith(u'Q'))
                latebound::Call(window, "tbRedrMgrClick", Q_ARG(QString, QStringLiteral("CertLossList")));
        }
        return;
    case Group::Violation:
    case Group::Reservation:
        setPointer(vbDefault);
        // The violation and reservation groups share this one message whatever the key.
        LIB_ShowMsg(QStringLiteral("E该证件已注销或非本馆读者!"), 0);
        return;
    case Group::ReaderInfo:
        setPointer(vbDefault);
        // infoNone depends on the key: the barcode and cert id keys have their own codes, and the
        // other three share one.
        LIB_ShowMsg(QString::fromLatin1(texts.infoNone), 0);
        return;
    }
}

// Called for one row. Each group passes the found values to its own window member; a missing
// member or a destroyed window raises through latebound and ends in findReader's catch.
void oneReader(const LookupTexts& texts, Group group, const QString& operation, const SelectResult& result,
               const QPointer<QWidget>& window)
{
    const bool barcode = texts.lookup == Lookup::Barcode;
    switch (group) {
    case Group::ReaderList: {
        // The lists get two entries, the match and an empty one, so index 0 or 1 stays within
        // them.
        gstrRedrIdList = QStringList{field(result, 1), QString()};
        gstrRedrBarcodeList = QStringList{field(result, 0), QString()};
        gintRedrListCount = 1;
        // Only a barcode match clears gintAutoSeek; a single match by another key leaves it
        // unchanged.
        if (barcode)
            gintAutoSeek = 0;
        if (operation == u"new") {
            latebound::SetProperty(window, "m_intOperState", 3);
            latebound::SetProperty(window, "m_intSelRedrIndex", 0);
            // The index is read back after the write, so the text box shows the window's stored
            // value one-based: 0 shows as "1".
            const int shown = latebound::Property(window, "m_intSelRedrIndex").toInt();
            latebound::SetControlText(window, "txtRedrIndex", QString::number(shown + 1));
            const int index = latebound::Property(window, "m_intSelRedrIndex").toInt();
            // The index is read once more before use; a value outside the list raises
            // SubscriptOutOfRange.
            if (index < 0 || index >= gstrRedrIdList.size())
                throw RuntimeError(vbErr::SubscriptOutOfRange);
            latebound::Call(window, "intShowRedrinfo", Q_ARG(QString, gstrRedrIdList.at(index)));
        } else if (operation == u"money") {
            latebound::Call(window, "frmMoneySet", Q_ARG(QString, gstrRedrIdList.at(0)),
                            Q_ARG(QString, gstrRedrBarcodeList.at(0)));
        } else if (operation == u"point") {
            // "point" acts only on a barcode match; a single match by another key does nothing
            // further.
            if (barcode) {
                latebound::Call(window, "frmPointSet", Q_ARG(QString, gstrRedrIdList.at(0)),
                                Q_ARG(QString, gstrRedrBarcodeList.at(0)));
            }
        } else if (operation == u"hasten") {
            latebound::Call(window, "HastenRedrOne", Q_ARG(QString, gstrRedrIdList.at(0)));
        }
        return;
    }
    case Group::Management:
        latebound::Call(window, "subRedrOper", Q_ARG(QString, QString()), Q_ARG(QString, field(result, 0)),
                        Q_ARG(QString, QString()));
        return;
    case Group::Violation:
        setPointer(vbDefault);
        // The arguments are the reader id and the barcode, then an empty text for a barcode
        // look-up or "1" for every other key.
        latebound::Call(window, "subPeccancyOper", Q_ARG(QString, field(result, 1)), Q_ARG(QString, field(result, 0)),
                        Q_ARG(QString, barcode ? QString() : QStringLiteral("1")));
        return;
    case Group::Reservation:
        setPointer(vbDefault);
        latebound::Call(window, "subPregOper", Q_ARG(QString, field(result, 0)));
        return;
    case Group::ReaderInfo: {
        setPointer(vbDefault);
        const QString certId = field(result, 0);
        // lRedrSearch is 0 here and 1 in severalReaders, and in both cases the grid is cut back to
        // one row before the window fills it.
        latebound::SetProperty(window, "lRedrSearch", 0);
        latebound::SetGridRows(window, "vsRedrInfo", 1);
        // The reader id stands for the barcode too: after a one-reader
        // look-up gstrRedrBarcode holds the reader id, which the fine
        // settlement relies on.
        latebound::Call(window, "frmRedrInfoSet", Q_ARG(QString, certId), Q_ARG(QString, certId),
                        Q_ARG(SelectResult, result));
        return;
    }
    }
}

// Called for two or more rows. Only the reader-information group passes the result to the window,
// while the management group already has it in gvarResult. The other groups set gintAutoSeek and
// ask the window to run its own query.
void severalReaders(Group group, const QString& operation, const SelectResult& result, const QPointer<QWidget>& window)
{
    switch (group) {
    case Group::ReaderList:
        // The lists keep the reader of the last single match.
        gintAutoSeek = 1;
        // "point" has no several-reader action, so only gintAutoSeek changes.
        if (operation == u"new")
            latebound::Call(window, "tbClick", Q_ARG(QString, QStringLiteral("Query")));
        else if (operation == u"money")
            latebound::Call(window, "cmdSearch_Click");
        else if (operation == u"hasten")
            latebound::Call(window, "tbOpDeferHastenClick", Q_ARG(QString, QStringLiteral("HastenRedr")));
        return;
    case Group::Management:
        gintAutoSeek = 1;
        latebound::Call(window, "tbRedrMgrClick", Q_ARG(QString, QStringLiteral("Query")));
        return;
    case Group::Violation:
        gintAutoSeek = 1;
        setPointer(vbDefault);
        latebound::Call(window, "tbOpPeccancyClick", Q_ARG(QString, QStringLiteral("Query")));
        return;
    case Group::Reservation:
        gintAutoSeek = 1;
        setPointer(vbDefault);
        latebound::Call(window, "subPregRedrSearch");
        return;
    case Group::ReaderInfo: {
        // The window lists every reader and restores the pointer itself.
        setPointer(vbHourglass);
        gintAutoSeek = 1;
        latebound::SetProperty(window, "lRedrSearch", 1);
        latebound::SetGridRows(window, "vsRedrInfo", 1);
        const QString first = field(result, 0);
        // Both current-reader globals take the same reader id, matching what frmRedrInfoSet gets
        // in the one-row case.
        gstrRedrCertId = first;
        gstrRedrBarcode = first;
        latebound::Call(window, "frmRedrInfoSet", Q_ARG(QString, first), Q_ARG(QString, first),
                        Q_ARG(SelectResult, result));
        return;
    }
    }
}

void findReader(const LookupTexts& texts, const QString& searchText, QWidget* caller, const QString& operation)
{
    // The guarded pointer means that a window destroyed during a message box makes the next
    // latebound call raise error 91 rather than touch a deleted object.
    const QPointer<QWidget> window(caller);
    const Group group = groupOf(operation);
    try {
        // The hourglass shows for the violation, reservation and information groups, except for a
        // name look-up in the violation group.
        if (pointerGroup(group) && !(texts.lookup == Lookup::Name && group == Group::Violation))
            setPointer(vbHourglass);
        const QString pattern = patternPiece(texts, searchText);
        // The reader-management group only reads: it begins no transaction,
        // which on SQLite would hold the write lock of every workstation.
        gstrSQL = statementOf(texts, group, operation, pattern);
        SelectResult result;
        // A negative return is a database error: the hourglass groups get the default pointer
        // back, LIB_ErrorHandle reports the error, and nothing is handed on.
        gintRet = LIB_DB_Select(gstrSQL, result, 0);
        if (gintRet < 0) {
            if (pointerGroup(group))
                setPointer(vbDefault);
            LIB_ErrorHandle();
            return;
        }
        // Only the management group publishes the whole result in gvarResult, and it does so
        // before any message or window call.
        if (group == Group::Management)
            gvarResult = result;
        const qsizetype rows = result.RowCount();
        if (rows == 0)
            noReader(texts, group, operation, window);
        else if (rows == 1)
            oneReader(texts, group, operation, result, window);
        else
            severalReaders(group, operation, result, window);
    } catch (...) {
        LIB_SetErrFromCurrentException();
        // The catch resets the pointer only for identity-card and code06 look-ups; LIB_ErrorHandle
        // then reports what LIB_SetErrFromCurrentException recorded.
        if (texts.lookup == Lookup::IdCard || texts.lookup == Lookup::Code06)
            setPointer(vbDefault);
        LIB_ErrorHandle();
    }
}

}  // namespace

// The five entry points differ only in the LookupTexts they pass. A null window is accepted, and
// the first window access then raises error 91.
void FindReaderByBarcode(const QString& searchText, QWidget* window, const QString& operation)
{
    findReader(kBarcode, searchText, window, operation);
}

void FindReaderByCertId(const QString& searchText, QWidget* window, const QString& operation)
{
    findReader(kCertId, searchText, window, operation);
}

void FindReaderByIdCard(const QString& searchText, QWidget* window, const QString& operation)
{
    findReader(kIdCard, searchText, window, operation);
}

void FindReaderByCode06(const QString& searchText, QWidget* window, const QString& operation)
{
    findReader(kCode06, searchText, window, operation);
}

void FindReaderByName(const QString& searchText, QWidget* window, const QString& operation)
{
    findReader(kName, searchText, window, operation);
}

// For example, column UPPER(reader.name) with pattern "WANG%LI" gives the prefix "WANG", so the
// range is ">= WANG" and "< WANH", both quoted. A pattern that is empty or starts with a wildcard
// gives no range.
QString PrefixRange(const QString& column, const QString& pattern)
{
    qsizetype wildcard = pattern.size();
    // Either "%" or "_" ends the prefix, since from there on either can match any text.
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern.at(i) == u'%' || pattern.at(i) == u'_') {
            wildcard = i;
            break;
        }
    }
    const QString prefix = pattern.left(wildcard);
    if (prefix.isEmpty())
        return {};
    QString range = QStringLiteral(" AND ") + column + QStringLiteral(" >= ") + LIB_SqlQuoteLookup(prefix);
    const QString end = prefixEnd(prefix);
    if (!end.isEmpty())
        range += QStringLiteral(" AND ") + column + QStringLiteral(" < ") + LIB_SqlQuoteLookup(end);
    return range;
}
