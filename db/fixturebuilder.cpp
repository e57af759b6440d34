/*
 * Builds library database fixtures by inserting rows through one connection. It fills each key or
 * name a test leaves empty with a numbered or fixed default, so every call yields rows that fit
 * together. Most Add methods write the rows the program's own operation would leave and return the
 * keys later calls need. AddTitle feeds AddCopy, AddCopy feeds loans, requests, fines and
 * transfers, AddRequest feeds AddArrival, and AddReservation feeds AddReservationArrival. Counters
 * held by the builder keep generated keys, bills and timestamps distinct. Days are counted from
 * the builder's today, and a refused request or a checked statement changing other than one row
 * throws db::DbError.
 */
#include "db/fixturebuilder.h"

#include "core/workerpassword.h"
#include "db/demomarc.h"
#include "platform/db/dberror.h"
#include "platform/db/procedures/serverclock.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace demo {

namespace {

// The statement's result is checked like every other: a row the builder
// meant to change and did not is a fixture that would lie to its test.
void expectOneRow(qint64 changed, const QString& what)
{
    // Zero rows and several rows both throw. The message names the step and the count, e.g.
    // "fixture: the insert into reader changed 0 rows, not 1".
    if (changed != 1)
        throw db::DbError(db::ora::InvalidSqlStatement, QStringLiteral("fixture: %1 changed %2 rows, not 1").arg(what).arg(changed));
}

// Marked noreturn so callers can use it as a one-line guard. Every refusal carries the same
// "fixture: " prefix and error code as a failed row count, so a test sees both kinds of failure
// the same way.
[[noreturn]] void refuse(const QString& why)
{
    throw db::DbError(db::ora::InvalidSqlStatement, QStringLiteral("fixture: ") + why);
}

// A non-empty given value is returned unchanged. Otherwise the number is zero-padded to the width
// after the prefix: prefix "F", width 3 and number 7 give "F007". A number wider than the width is
// not cut, so 1234 gives "F1234". Callers advance their counter before calling, so a given key
// still uses up a number.
QString numbered(const QString& given, const QString& prefix, int width, int number)
{
    return given.isEmpty() ? prefix + QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0')) : given;
}

// Empty text is bound as SQL NULL, so optional columns the test left blank hold NULL rather than
// an empty string.
Variant textOrNull(const QString& text)
{
    return text.isEmpty() ? Variant::Null() : Variant(text);
}

// Booleans go into the flag columns as the one-character texts "1" and "0".
QString flag(bool on)
{
    return QString::fromLatin1(on ? "1" : "0");
}

// Callers pass a scoped enum cast to char, so the enum's underlying value is itself the
// one-character code the column stores.
QString code(char value)
{
    return QString(QChar::fromLatin1(value));
}

// The server's date-time as the procedures write it: date and time run together.
constexpr char kDateTimeForm[] = "yyyy-MM-ddhh:mm:ss";

// The date part is followed directly by the time part with no separator, which is the same text
// dateTime builds from a day offset and a time of day.
QString stamp(const QDateTime& instant)
{
    return instant.toString(QString::fromLatin1(kDateTimeForm));
}

// This reverses stamp. Text in any other layout, such as one with a space between date and time,
// parses to an invalid QDateTime.
QDateTime instantOf(const QString& stamped)
{
    return QDateTime::fromString(stamped, QString::fromLatin1(kDateTimeForm));
}

// Money is summed in whole fen, so that repeated amounts never drift off the cent.
qint64 fen(double yuan)
{
    // Rounds to the nearest fen, with halves going away from zero. Three overdue days at 0.1
    // compute to 0.30000000000000004 yuan, which still becomes exactly 30 fen, so sums of fen stay
    // exact.
    return std::llround(yuan * 100.0);
}

double yuan(qint64 amountInFen)
{
    // Converts back to yuan only for binding: 30 fen gives 0.3 and 2850 fen gives 28.5.
    return static_cast<double>(amountInFen) / 100.0;
}

}  // namespace

// An invalid today, such as a default-constructed QDate, falls back to the server clock's date
// read through the same session. Every relative date the builder writes is then anchored to the
// one day chosen here, so a fixture does not drift when a test runs across midnight.
FixtureBuilder::FixtureBuilder(db::Connection& session, QDate today)
    : m_session(session), m_today(today.isValid() ? today : db::ServerClock::Now(session).date())
{
}

// Builds one INSERT that names each column and binds it to a placeholder of the same name, in the
// given order. For example {{"a", x}, {"b", y}} into t gives "INSERT INTO t (a, b) VALUES (:a,
// :b)". Table and column names are spliced into the statement text, while values travel only as
// binds. The single-row check turns a silently ignored insert into an exception.
void FixtureBuilder::insert(const QString& table, const std::vector<std::pair<QString, Variant>>& values)
{
    QStringList columns;
    QStringList placeholders;
    db::BindList binds;
    for (const auto& [column, value] : values) {
        columns << column;
        placeholders << u':' + column;
        binds.push_back({column, value});
    }
    expectOneRow(m_session.Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(table, columns.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", "))),
                                   binds),
                 QStringLiteral("the insert into ") + table);
}

// Shifts today by the given number of days and formats it as yyyy-MM-dd. Negative offsets are in
// the past, so date(-3) is three days ago, date(0) is today and date(1095) is 1095 days ahead.
QString FixtureBuilder::date(int daysFromToday) const
{
    return m_today.addDays(daysFromToday).toString(QStringLiteral("yyyy-MM-dd"));
}

// The time is appended with no separator, matching kDateTimeForm. secondsOfDay 36000 gives
// 10:00:00 and 34200 gives 09:30:00. QTime::addSecs wraps past midnight without moving the date,
// so 90000 seconds gives 01:00:00 on the same day.
QString FixtureBuilder::dateTime(int daysFromToday, int secondsOfDay) const
{
    return date(daysFromToday) + QTime(0, 0).addSecs(secondsOfDay).toString(QStringLiteral("hh:mm:ss"));
}

// A location the rows name is one the library has: made with a default name
// when the test did not make it itself.
void FixtureBuilder::ensureLocation(const QString& location)
{
    // AddLocation gets only the code, so the new location takes AddLocation's default name and
    // default campus. The location counter also advances, even though the code was given.
    const db::Rowset found = m_session.Query(QStringLiteral("SELECT count(*) FROM location_lst WHERE location = :l"),
                                             {{QStringLiteral("l"), Variant(location)}});
    if (found.value(0, 0).toLong() == 0)
        AddLocation({.code = location});
}

// A code the rows name is one its code table has: made with the default
// name when the test did not make it itself.
void FixtureBuilder::ensureCode(const QString& table, const QString& keyColumn, const QString& code, const QString& nameColumn,
                                const QString& name)
{
    // Table and key column are spliced into the text and only the code is bound. An existing row
    // is left as it is, whatever name it carries, so a test that made the code itself keeps its
    // own name.
    const db::Rowset found = m_session.Query(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = :k").arg(table, keyColumn),
                                             {{QStringLiteral("k"), Variant(code)}});
    if (found.value(0, 0).toLong() == 0)
        insert(table, {{keyColumn, Variant(code)}, {nameColumn, Variant(name)}});
}

// The counter advances on every call, so after a call with a given code the next generated code
// skips a number. The code also serves as the short name, and the campus fills both
// location_property and group_id.
QString FixtureBuilder::AddLocation(const Location& location)
{
    const QString code = numbered(location.code, QStringLiteral("L"), 2, ++m_locations);
    // Without a name, the location takes a fixed prefix followed by its code.
    const QString name = location.name.isEmpty() ? QStringLiteral("馆藏地") + code : location.name;
    insert(QStringLiteral("location_lst"), {{"location", Variant(code)},
                                            {"location_name", Variant(name)},
                                            {"location_property", Variant(location.campus)},
                                            {"short_loca_name", Variant(code)},
                                            {"group_id", Variant(location.campus)}});
    return code;
}

// Names are stored trimmed and upper-cased, the same normalisation AdmitAt applies, so " pc1 "
// here and "PC1" there name one workstation. The location is ensured before the row that names it.
QString FixtureBuilder::AddWorkstation(const QString& computer, const QString& location)
{
    const QString name = computer.trimmed().toUpper();
    ensureLocation(location);
    insert(QStringLiteral("loca_comp_lst"), {{"comp_name", Variant(name)}, {"location", Variant(location)}});
    return name;
}

// Writes the worker row, then one row for each right, each admitted computer and each location.
// The returned number is the key that GrantRights, AdmitAt and the worker fields of later rows
// take.
QString FixtureBuilder::AddWorker(const Worker& worker)
{
    const QString number = numbered(worker.number, QStringLiteral("F"), 3, ++m_workers);
    // The password column gets LIB_WorkerPasswordDigest's result for the given password, not the
    // plain text from the test.
    insert(QStringLiteral("lib_worker"), {{"wkr_no", Variant(number)},
                                          {"wkr_name", Variant(worker.name)},
                                          {"password", Variant(LIB_WorkerPasswordDigest(worker.password))},
                                          {"wkr_flag", Variant(worker.flag)},
                                          {"code2", Variant(worker.code2)},
                                          {"wkr_email", Variant(worker.email)},
                                          {"wkr_tele", Variant(worker.telephone)}});
    GrantRights(number, worker.rights);
    AdmitAt(number, worker.computers);
    // Unlike the workstation's location, these locations go in as given, without ensureLocation.
    for (const QString& location : worker.locations)
        insert(QStringLiteral("user_location"), {{"wkr_no", Variant(number)}, {"location", Variant(location)}});
    return number;
}

// One user_auth_lst row per right, in list order. An empty list writes nothing.
void FixtureBuilder::GrantRights(const QString& worker, const QStringList& rights)
{
    for (const QString& right : rights)
        insert(QStringLiteral("user_auth_lst"), {{"wkr_no", Variant(worker)}, {"modu_code", Variant(right)}});
}

// Each computer is trimmed and upper-cased as in AddWorkstation, so an admission matches the
// workstation row whatever the case or surrounding spaces of the name.
void FixtureBuilder::AdmitAt(const QString& worker, const QStringList& computers)
{
    for (const QString& computer : computers)
        insert(QStringLiteral("user_comp_lst"), {{"wkr_no", Variant(worker)}, {"comp_name", Variant(computer.trimmed().toUpper())}});
}

// A generated cert id is "F" plus seven digits, so counter value 3 gives F0000003. The reader is
// registered 365 days back. Deposit, obligate and debt start at zero and volt_flag at "0"; these
// are the balances and marks that insertPayment, AddFine and AddViolation later change.
FixtureBuilder::ReaderKeys FixtureBuilder::AddReader(const Reader& reader)
{
    ReaderKeys keys;
    keys.certId = numbered(reader.certId, QStringLiteral("F"), 7, ++m_readers);
    insert(QStringLiteral("reader"), {{"cert_id", Variant(keys.certId)},
                                      {"name", Variant(reader.name)},
                                      {"redr_type_code", Variant(reader.type)},
                                      {"lend_grd", Variant(reader.lendGrade)},
                                      {"redr_reg_day", Variant(date(-365))},
                                      {"redr_flag", Variant(reader.flag)},
                                      {"deposit", Variant(0.0)},
                                      {"obligate", Variant(0.0)},
                                      {"volt_flag", Variant(QStringLiteral("0"))},
                                      {"debt_flag", Variant(0.0)},
                                      {"sex", Variant(reader.sex)},
                                      {"id_card", Variant(reader.idCard)},
                                      {"dept", Variant(reader.unit)},
                                      {"occupation", Variant(reader.occupation)},
                                      {"code01", Variant(reader.gradeGroup)},
                                      {"r_dep_id", Variant(reader.department)},
                                      {"code02", Variant(reader.code02)},
                                      {"code06", Variant(reader.code06)},
                                      {"password", Variant(reader.password)}});
    // A reader always gets at least one card: with none given, one default-constructed Card is
    // used.
    std::vector<Reader::Card> cards = reader.cards;
    if (cards.empty())
        cards.push_back({});
    for (size_t i = 0; i < cards.size(); ++i) {
        // A generated barcode is "D", the cert id and the card's index, so F0000003 with index 0
        // gives DF00000030. Each card is valid from 365 days back to 1095 days ahead and was
        // issued `issued` days from today.
        const QString barcode = cards[i].barcode.isEmpty() ? QStringLiteral("D%1%2").arg(keys.certId).arg(i) : cards[i].barcode;
        insert(QStringLiteral("reader_cert"), {{"redr_cert_id", Variant(barcode)},
                                               {"cert_id", Variant(keys.certId)},
                                               {"cert_flag", Variant(cards[i].flag)},
                                               {"bgn_date", Variant(date(-365))},
                                               {"end_date", Variant(date(1095))},
                                               {"oper_date", Variant(date(cards[i].issued))},
                                               {"charge", Variant(cards[i].charge)},
                                               {"resp_wkr", Variant(QStringLiteral("0001"))}});
        keys.cards << barcode;
    }
    return keys;
}

// Replaces any type with the same code. The delete is unchecked, so finding nothing to delete is
// fine, and the insert must then add exactly one row. The first three attributes fill redr_attr_1
// to redr_attr_3.
void FixtureBuilder::AddReaderType(const ReaderType& type)
{
    m_session.Execute(QStringLiteral("DELETE FROM reader_type WHERE redr_type_code = :k"), {{QStringLiteral("k"), Variant(type.code)}});
    insert(QStringLiteral("reader_type"),
           {{"redr_type_code", Variant(type.code)},
            {"redr_type_name", Variant(type.name.isEmpty() ? QStringLiteral("读者类型") + type.code : type.name)},
            {"redr_attr_1", Variant(type.attributes[0])},
            {"redr_attr_2", Variant(type.attributes[1])},
            {"redr_attr_3", Variant(type.attributes[2])},
            {"max_lend_qty", Variant(type.maxLoans)},
            {"max_debt_amt", Variant(type.maxDebt)},
            {"max_preg_qty", Variant(type.maxReservations)},
            {"max_preg_days", Variant(type.reservationDays)},
            {"chk_validity_period", Variant(type.checkValidity)},
            {"remark", Variant(type.remark)},
            {"code_use_flag", Variant(QStringLiteral("1"))}});
}

// Both dates are written as the date, a space and a fixed time of day. A negative solvedDaysAgo
// binds an empty string for solv_date, which is not passed through textOrNull. For example
// lostDaysAgo 3 gives the date three days back followed by " 09:00:00".
void FixtureBuilder::AddCardLoss(const CardLoss& loss)
{
    insert(QStringLiteral("cert_loss"),
           {{"redr_cert_id", Variant(loss.card)},
            {"lose_date", Variant(date(-loss.lostDaysAgo) + QStringLiteral(" 09:00:00"))},
            {"solv_date", Variant(loss.solvedDaysAgo < 0 ? QString() : date(-loss.solvedDaysAgo) + QStringLiteral(" 10:00:00"))},
            {"cert_lose_flag", Variant(loss.flag)},
            {"resp_wkr", Variant(loss.worker)},
            {"remark", Variant(loss.remark)}});
}

// Only number, name, time unit, term and renewal basis come from the rule. Lending limits,
// reservation and renewal switches, fine prices and keep days are fixed values, and the rule
// counts as registered 400 days back.
void FixtureBuilder::AddCircRule(const CircRule& rule)
{
    insert(QStringLiteral("circ_rule"),
           {{"rule_no", Variant(rule.number)},
            {"rule_name", Variant(rule.name.isEmpty() ? QStringLiteral("规则") + rule.number : rule.name)},
            {"time_unit", Variant(rule.timeUnit)},
            {"norm_term", Variant(rule.term)},
            {"limt_lend_qty", Variant(5)},
            {"max_lend_qty", Variant(10)},
            {"perg_ysno", Variant(QStringLiteral("1"))},
            {"renew_ysno", Variant(QStringLiteral("1"))},
            {"max_renew_times", Variant(1)},
            {"fst_fine_price", Variant(0.1)},
            {"other_fine_price", Variant(0.1)},
            {"renew_calc_flag", Variant(rule.renewFrom)},
            {"rule_flag", Variant(QStringLiteral("1"))},
            {"reg_day", Variant(date(-400))},
            {"resp_wkr", Variant(QStringLiteral("0001"))},
            {"rele_keep_days", Variant(7)}});
}

// Written exactly as given. Nothing here checks that the rule, locations, circulation types,
// reader types or departments it names exist.
void FixtureBuilder::AddRuleComposition(const RuleComposition& composition)
{
    insert(QStringLiteral("rule_comp"), {{"no", Variant(composition.number)},
                                         {"rule_no", Variant(composition.rule)},
                                         {"loca_code_c", Variant(composition.locations)},
                                         {"circ_type_code_c", Variant(composition.circTypes)},
                                         {"redr_type_code_c", Variant(composition.readerTypes)},
                                         {"r_dep_id", Variant(composition.departments)}});
}

// One counter value serves both the generated MARC number and the generated call number. Number 12
// with class "I247" gives F000000012 and "I247/F12". The method then writes the marc row, its
// record pieces, two index rows and the call number row.
FixtureBuilder::TitleKeys FixtureBuilder::AddTitle(const Title& title)
{
    const int number = ++m_titles;
    TitleKeys keys;
    keys.marcNo = numbered(title.marcNo, QStringLiteral("F"), 9, number);
    keys.callNo = title.callNo.isEmpty() ? title.classNo + QStringLiteral("/F") + QString::number(number) : title.callNo;
    // Catalogued and created 400 days back, which is earlier than the 300-day in-date AddCopy
    // gives the title's copies.
    const QString created = date(-400);
    insert(QStringLiteral("marc"), {{"marc_rec_no", Variant(keys.marcNo)},
                                    {"marc_type", Variant(QStringLiteral("C"))},
                                    {"doc_type_code", Variant(QStringLiteral("01"))},
                                    {"lang_code", Variant(QStringLiteral("CHI"))},
                                    {"country_code", Variant(QStringLiteral("CN"))},
                                    {"marc_use_flag", Variant(QStringLiteral("3"))},
                                    {"cata_oper", Variant(QStringLiteral("0001"))},
                                    {"cata_date", Variant(created)},
                                    {"create_oper", Variant(QStringLiteral("0001"))},
                                    {"create_date", Variant(created)},
                                    {"opac_flag", Variant(QStringLiteral("1"))},
                                    {"catalog_level", Variant(QStringLiteral("1"))},
                                    {"m_call_no", Variant(keys.callNo)},
                                    {"m_title", Variant(title.title)},
                                    {"m_author", Variant(title.author)},
                                    {"m_publisher", Variant(title.publisher)},
                                    {"m_pub_year", Variant(title.year)},
                                    {"m_isbn", Variant(title.isbn)},
                                    {"m_classno", Variant(title.classNo)}});

    // The CNMARC record as the demo's cataloguing writes it, in pieces of
    // 2000 code-page bytes, three to a row.
    MarcRecordBuilder record;
    // Control field 001 carries the MARC number, which ties the record to the marc row. The data
    // fields repeat the title, author, publisher, year, ISBN and class written into the marc
    // columns, so the record and the columns agree.
    record.addControlField(QStringLiteral("001"), keys.marcNo);
    record.addDataField(QStringLiteral("010"), QStringLiteral("  "), {{u'a', title.isbn}});
    record.addDataField(QStringLiteral("101"), QStringLiteral("0 "), {{u'a', QStringLiteral("chi")}});
    record.addDataField(QStringLiteral("200"), QStringLiteral("1 "), {{u'a', title.title}, {u'f', title.author}});
    record.addDataField(QStringLiteral("210"), QStringLiteral("  "), {{u'c', title.publisher}, {u'd', title.year}});
    record.addDataField(QStringLiteral("690"), QStringLiteral("  "), {{u'a', title.classNo}});
    record.addDataField(QStringLiteral("701"), QStringLiteral(" 0"), {{u'a', title.author}});
    const QStringList pieces = SplitByCodePageBytes(record.build(), 2000);
    // Row r takes pieces 3r, 3r+1 and 3r+2 and gets data_serial r+1. Four pieces give two rows;
    // the second holds piece 3 and two empty strings, because QStringList::value past the end
    // returns an empty QString. No pieces at all gives no marc_data row.
    for (qsizetype row = 0; row * 3 < pieces.size(); ++row) {
        insert(QStringLiteral("marc_data"), {{"marc_rec_no", Variant(keys.marcNo)},
                                             {"data_serial", Variant(static_cast<qint64>(row + 1))},
                                             {"marc01", Variant(pieces.value(row * 3))},
                                             {"marc02", Variant(pieces.value(row * 3 + 1))},
                                             {"marc03", Variant(pieces.value(row * 3 + 2))}});
    }
    // Two index rows: group "02" holds the title and group "03" the author, each stored
    // upper-cased.
    for (const auto& [group, term] : {std::pair{QStringLiteral("02"), title.title}, std::pair{QStringLiteral("03"), title.author}}) {
        insert(QStringLiteral("marc_idx"), {{"marc_rec_no", Variant(keys.marcNo)},
                                            {"marc_idx_grp", Variant(group)},
                                            {"marc_idx_cont", Variant(term.toUpper())}});
    }
    // Links the call number to the MARC record with the title's circulation type and lend grade,
    // and starts the circulation counts at zero.
    insert(QStringLiteral("call_no_lst"), {{"call_no", Variant(keys.callNo)},
                                           {"marc_rec_no", Variant(keys.marcNo)},
                                           {"circ_type_code", Variant(title.circType)},
                                           {"lend_grd", Variant(title.lendGrade)},
                                           {"cls_id", Variant(QStringLiteral("1"))},
                                           {"year_circ_times", Variant(0.0)},
                                           {"total_circ_times", Variant(0.0)}});
    return keys;
}

FixtureBuilder::CopyKeys FixtureBuilder::AddCopy(const Copy& copy)
{
    // A copy without a MARC number gets a fresh title built from an empty Title, so AddCopy({})
    // alone yields a usable copy.
    const TitleKeys title = copy.title.marcNo.isEmpty() ? AddTitle({}) : copy.title;
    CopyKeys keys;
    keys.propNo = numbered(copy.propNo, QStringLiteral("F"), 9, ++m_copies);
    // The barcode defaults to "C" plus the property number, so F000000005 gives CF000000005. The
    // location defaults to A01 and is ensured before any row names it.
    keys.barcode = copy.barcode.isEmpty() ? u'C' + keys.propNo : copy.barcode;
    keys.callNo = title.callNo;
    keys.marcNo = title.marcNo;
    keys.location = copy.location.isEmpty() ? QStringLiteral("A01") : copy.location;
    ensureLocation(keys.location);
    // Both the account row and the item row share one in-date, 300 days back.
    const QString inDate = date(-300);
    insert(QStringLiteral("indi_acct"), {{"prop_no", Variant(keys.propNo)},
                                         {"bar_code", Variant(keys.barcode)},
                                         {"call_no", Variant(keys.callNo)},
                                         {"marc_rec_no", Variant(keys.marcNo)},
                                         {"dis_location", Variant(keys.location)},
                                         {"cur_loca", Variant(keys.location)},
                                         {"book_stat_code", Variant(copy.state)},
                                         {"price", Variant(copy.price)},
                                         {"carrier_code", Variant(QStringLiteral("01"))},
                                         {"in_date", Variant(inDate)},
                                         {"resp_wkr", Variant(QStringLiteral("0001"))}});
    // A non-circulating copy stays in indi_acct only. Later updates to item then find no row:
    // AddLoan's check throws and AddReservationArrival's copyField refuses, while setCopyState and
    // AddTransfer accept the zero-row item update.
    if (!copy.circulating)
        return keys;
    // book_lend_flag starts at "0", the on-shelf value AddReservationArrival and AddTransfer
    // require. cur_loca equals location, which AddTransfer also requires.
    insert(QStringLiteral("item"), {{"prop_no", Variant(keys.propNo)},
                                    {"marc_rec_no", Variant(keys.marcNo)},
                                    {"call_no", Variant(keys.callNo)},
                                    {"location", Variant(keys.location)},
                                    {"cur_loca", Variant(keys.location)},
                                    {"bar_code", Variant(keys.barcode)},
                                    {"book_stat_code", Variant(copy.state)},
                                    {"book_lend_flag", Variant(QStringLiteral("0"))},
                                    {"price", Variant(copy.price)},
                                    {"in_date", Variant(inDate)},
                                    {"carrier_code", Variant(QStringLiteral("01"))},
                                    {"resp_wkr", Variant(QStringLiteral("0001"))},
                                    {"year_circ_times", Variant(0.0)},
                                    {"total_circ_times", Variant(0.0)}});
    return keys;
}

// Writes the open loan, then its open history row, then marks the item lent. The loan starts at
// 10:00 lentDaysAgo days back and is due loanDays after that day, so lentDaysAgo 20 with loanDays
// 30 gives a due date ten days ahead.
void FixtureBuilder::AddLoan(const Loan& loan)
{
    // Refused before any row is written, so an incomplete loan leaves the database untouched.
    if (loan.reader.isEmpty() || loan.copy.propNo.isEmpty())
        refuse(QStringLiteral("a loan needs its reader and its copy"));
    const QString lent = dateTime(-loan.lentDaysAgo, 36000);
    insert(QStringLiteral("lend_lst"), {{"cert_id", Variant(loan.reader)},
                                        {"prop_no", Variant(loan.copy.propNo)},
                                        {"lend_date", Variant(lent)},
                                        {"norm_ret_date", Variant(date(-loan.lentDaysAgo + loan.loanDays))},
                                        {"renew_times", Variant(0.0)},
                                        {"asback_times", Variant(0.0)},
                                        {"resp_wkr", Variant(loan.worker)},
                                        {"rule_no_f", Variant(loan.rule)},
                                        {"location_f", Variant(loan.copy.location)},
                                        {"pda_flag", Variant(QStringLiteral("0"))}});
    // The empty return text makes writeHistory write an open row, with NULL return date, returning
    // worker and return place. That is how the history of a current loan looks.
    writeHistory({.reader = loan.reader,
                  .copy = loan.copy,
                  .consignment = loan.consignment,
                  .reservation = loan.reservation,
                  .rule = loan.rule,
                  .worker = loan.worker},
                 lent, QString(), 0);
    // Exactly one item row must change, so the copy must be circulating and must have an item row.
    expectOneRow(m_session.Execute(QStringLiteral("UPDATE item SET book_lend_flag = '1' WHERE prop_no = :p"),
                                   {{QStringLiteral("p"), Variant(loan.copy.propNo)}}),
                 QStringLiteral("marking copy %1 lent").arg(loan.copy.propNo));
}

qint64 FixtureBuilder::AddRequest(const Request& request)
{
    // Writes a request to move a copy from its holding desk to a pick-up desk (relegate_lst) and
    // returns its key, which AddArrival takes. The holding desk defaults to A01 and the pick-up
    // desk to B01.
    if (request.reader.isEmpty() || request.title.callNo.isEmpty())
        refuse(QStringLiteral("a request needs its reader and its title"));
    const QString holding = request.holding.isEmpty() ? QStringLiteral("A01") : request.holding;
    const QString pickup = request.pickup.isEmpty() ? QStringLiteral("B01") : request.pickup;
    // Equal desks are refused. This includes a given holding of B01 with the pick-up desk left at
    // its default.
    if (holding == pickup)
        refuse(QStringLiteral("a request is collected at another desk than the one holding its copy"));
    ensureLocation(holding);
    ensureLocation(pickup);
    // A positive key is used as given. Zero or a negative key draws the next value from the
    // s_rele_key_no sequence, the same source the program's own requests use.
    const qint64 key = request.key > 0
                           ? request.key
                           : m_session.Query(QStringLiteral("SELECT s_rele_key_no.nextval FROM dual")).value(0, 0).toLong();
    qint64 place = 0;
    // Only an open request (flag "0") takes a queue place, one past the open requests already
    // queued for the same call number and holding desk. Two waiting give place 3. Other flags get
    // place 0 unless queueNumber overrides it.
    if (request.flag == QLatin1String("0")) {
        place = m_session
                    .Query(QStringLiteral("SELECT count(*) FROM relegate_lst WHERE call_no = :c AND location = :l AND relegate_flag = '0'"),
                           {{QStringLiteral("c"), Variant(request.title.callNo)}, {QStringLiteral("l"), Variant(holding)}})
                    .value(0, 0)
                    .toLong()
                + 1;
    }
    // The request is dated 09:30 daysAgo days back. Its end date defaults to keepDays after that
    // day, and an endDate given as empty text becomes NULL through textOrNull.
    insert(QStringLiteral("relegate_lst"), {{"cert_id", Variant(request.reader)},
                                            {"call_no", Variant(request.title.callNo)},
                                            {"location", Variant(holding)},
                                            {"relegate_no", Variant(request.queueNumber.value_or(place))},
                                            {"relegate_date", Variant(dateTime(-request.daysAgo, 34200))},
                                            {"relegate_keep_days", Variant(static_cast<qint64>(request.keepDays))},
                                            {"relegate_end_date", textOrNull(request.endDate.value_or(date(-request.daysAgo + request.keepDays)))},
                                            {"relegate_location", Variant(pickup)},
                                            {"wkr_no", Variant(request.worker)},
                                            {"relegate_flag", Variant(request.flag)},
                                            {"rele_key_no", Variant(key)},
                                            {"rele_send_addr", textOrNull(request.sendAddress)}});
    return key;
}

void FixtureBuilder::AddArrival(const Arrival& arrival)
{
    // Serves a request made by AddRequest with a copy of the same title. The method reads the
    // request back by key, writes the arrival for the given stage, closes the request and moves
    // its queue up. It then records the copy's consignment loan or its closed history, and finally
    // sets the item's lend flag and current place.
    const db::Rowset request = m_session.Query(
        QStringLiteral("SELECT cert_id, call_no, location, relegate_location, relegate_date, relegate_flag, relegate_no "
                       "FROM relegate_lst WHERE rele_key_no = :k"),
        {{QStringLiteral("k"), Variant(arrival.request)}});
    // Anything other than exactly one row is refused, whether the key is unknown or matches
    // several rows.
    if (request.rowCount != 1)
        refuse(QStringLiteral("no request %1 for the arrival").arg(arrival.request));
    const QString reader = request.value(0, 0).toText();
    const QString callNo = request.value(0, 1).toText();
    const QString pickup = request.value(0, 3).toText();
    const CopyKeys& copy = arrival.copy;
    // The copy must carry the request's call number. Its location is not compared with the
    // request's holding desk.
    if (copy.callNo != callNo)
        refuse(QStringLiteral("copy %1 is no copy of the requested title %2").arg(copy.propNo, callNo));

    // Stages are compared by their numeric value: 3 or more counts as collected and 4 or more as
    // returned. allocatedDaysAgo 10 gives allocated -10, lendDay -9 and returnDay -2.
    // allocatedDaysAgo 3 gives lendDay -2 and returnDay min(0, 5) = 0, so a return never lands
    // after today.
    const int stage = static_cast<int>(arrival.stage);
    const int allocated = -arrival.allocatedDaysAgo;
    const bool collected = stage >= 3;
    const bool returned = stage >= 4;
    const int lendDay = allocated + 1;
    const int returnDay = std::min(0, lendDay + 7);
    // The arrival is at 11:00 on the allocation day, the notice is sent that same day, and the
    // hold ends keepDays later. The lend date, return date and return place stay NULL until the
    // stage reaches them. relegate_end_flag stores the stage number as text, and relegate_date is
    // copied from the request row.
    insert(QStringLiteral("relegate_arri_lst"),
           {{"cert_id", Variant(reader)},
            {"prop_no", Variant(copy.propNo)},
            {"call_no", Variant(callNo)},
            {"relegate_arri_date", Variant(dateTime(allocated, 39600))},
            {"relegate_noti_date", Variant(date(allocated))},
            {"relegate_keep_end_date", Variant(date(allocated + arrival.keepDays))},
            {"relegate_keep_days", Variant(static_cast<qint64>(arrival.keepDays))},
            {"relegate_lend_date", collected ? Variant(date(lendDay)) : Variant::Null()},
            {"relegate_ret_date", returned ? Variant(date(returnDay)) : Variant::Null()},
            {"relegate_location", Variant(pickup)},
            {"relegate_find_location", Variant(copy.location)},
            {"relegate_ret_location", returned ? Variant(pickup) : Variant::Null()},
            {"relegate_end_flag", Variant(QString::number(stage))},
            {"resp_wkr", Variant(arrival.worker)},
            {"relegate_date", request.value(0, 4)},
            {"rele_key_no", Variant(arrival.request)}});
    // The request is closed and its place cleared, which must change exactly one row. The flag
    // read before this update decides whether the queue behind it is renumbered.
    expectOneRow(m_session.Execute(QStringLiteral("UPDATE relegate_lst SET relegate_flag = '1', relegate_no = 0 WHERE rele_key_no = :k"),
                                   {{QStringLiteral("k"), Variant(arrival.request)}}),
                 QStringLiteral("allocating request %1").arg(arrival.request));
    // An open request that is served leaves its queue: the ones behind it move up.
    if (request.value(0, 5).toText() == QLatin1String("0")) {
        // Uses the holding desk and place read before the update above. With places 1 to 4 and
        // place 2 served, places 3 and 4 become 2 and 3. The statement is unchecked because the
        // served request may have been last in the queue.
        m_session.Execute(QStringLiteral("UPDATE relegate_lst SET relegate_no = relegate_no - 1 WHERE call_no = :c AND location = :l "
                                         "AND relegate_flag = '0' AND relegate_no > :n"),
                          {{QStringLiteral("c"), Variant(callNo)},
                           {QStringLiteral("l"), request.value(0, 2)},
                           {QStringLiteral("n"), request.value(0, 6)}});
    }

    // Until the reader collects it, the copy is kept for them on a loan of
    // the consignment, the copy marked consigned.
    if (!returned) {
        // lentDaysAgo is the negated day offset, because AddLoan dates the loan at
        // date(-lentDaysAgo). Collected uses lendDay, otherwise the allocation day, so allocated
        // -10 not yet collected gives lentDaysAgo 10. The "1" that AddLoan writes into
        // book_lend_flag is overwritten below.
        AddLoan({.reader = reader,
                 .copy = copy,
                 .lentDaysAgo = collected ? -lendDay : -allocated,
                 .worker = arrival.worker,
                 .consignment = true});
    } else {
        // A returned arrival leaves only a closed history row, lent at 11:06:40 (40000 s) on
        // lendDay and returned at 13:53:20 (50000 s) on returnDay, with no overdue days.
        writeHistory({.reader = reader, .copy = copy, .consignment = true, .worker = arrival.worker}, dateTime(lendDay, 40000),
                     dateTime(returnDay, 50000), 0);
    }
    // "3" until collection, "1" once collected, "0" once returned.
    const QString lendFlag = !returned ? (collected ? QStringLiteral("1") : QStringLiteral("3")) : QStringLiteral("0");
    // In transit the copy still counts as at home; from receipt until it is
    // checked in it stands at the pick-up desk.
    const QString where = arrival.stage == ArrivalStage::Allocated || arrival.stage == ArrivalStage::CheckedIn ? copy.location : pickup;
    // One call sets both the lend flag and the current place, and exactly one item row must
    // change.
    expectOneRow(m_session.Execute(QStringLiteral("UPDATE item SET book_lend_flag = :f, cur_loca = :c WHERE prop_no = :p"),
                                   {{QStringLiteral("f"), Variant(lendFlag)},
                                    {QStringLiteral("c"), Variant(where)},
                                    {QStringLiteral("p"), Variant(copy.propNo)}}),
                 QStringLiteral("moving copy %1").arg(copy.propNo));
}

// ---- Loan history and overdue fines ------------------------------------------

// A history row as the lending and return procedures leave it: lent and, once
// returned, taken back at the copy's home.
void FixtureBuilder::writeHistory(const PastLoan& loan, const QString& lent, const QString& returned, int overdue)
{
    // An empty return text means an open row: ret_date, ret_wkr and the return place code2 go in
    // as NULL. archived chooses lend_hist_bak over lend_hist. The reservation, consignment and pda
    // booleans are written as "1" or "0".
    const bool closed = !returned.isEmpty();
    insert(loan.archived ? QStringLiteral("lend_hist_bak") : QStringLiteral("lend_hist"),
           {{"cert_id_f", Variant(loan.reader)},
            {"prop_no_f", Variant(loan.copy.propNo)},
            {"marc_rec_no_f", Variant(loan.copy.marcNo)},
            {"lend_date", Variant(lent)},
            {"ret_date", textOrNull(returned)},
            {"excd_days", Variant(static_cast<qint64>(overdue))},
            {"renew_times", Variant(0.0)},
            {"asback_times", Variant(0.0)},
            {"resp_wkr", Variant(loan.worker)},
            {"ret_wkr", closed ? Variant(loan.worker) : Variant::Null()},
            {"code1", Variant(loan.copy.location)},
            {"code2", closed ? Variant(loan.copy.location) : Variant::Null()},
            {"cls_id", Variant(QStringLiteral("1"))},
            {"preg_flag", Variant(flag(loan.reservation))},
            {"rele_flag", Variant(flag(loan.consignment))},
            {"copy_flag", Variant(QStringLiteral("0"))},
            {"rule_no_f", Variant(loan.rule)},
            {"pda_flag", Variant(flag(loan.pda))}});
}

FixtureBuilder::PastLoanKeys FixtureBuilder::AddPastLoan(const PastLoan& loan)
{
    // Works out the lend, due and return times in days or hours, checks that the return falls
    // between lending and today, and writes one history row. It returns the times and the overdue
    // count, so AddFine can write a fine row that matches the loan.
    if (loan.reader.isEmpty() || loan.copy.propNo.isEmpty())
        refuse(QStringLiteral("a past loan needs its reader and its copy"));
    // A returned loan may be in either history. An unreturned one is accepted only in the archive.
    if (!loan.returned && !loan.archived)
        refuse(QStringLiteral("a loan of the live history without a return is a current loan"));
    PastLoanKeys keys;
    QDateTime returned;
    // In hours, the loan starts at 09:00 lentDaysAgo days back, and term and kept count hours, so
    // kept 30 returns at 15:00 the next day. In days, the loan starts at 10:00, is due term days
    // later and comes back at 14:00 kept days later.
    if (loan.unit == TimeUnit::Hours) {
        const QDateTime lent(m_today.addDays(-loan.lentDaysAgo), QTime(9, 0));
        returned = lent.addSecs(3600LL * loan.kept);
        keys.lendDate = stamp(lent);
        keys.dueDate = stamp(lent.addSecs(3600LL * loan.term));
    } else {
        keys.lendDate = dateTime(-loan.lentDaysAgo, 36000);
        keys.dueDate = date(-loan.lentDaysAgo + loan.term);
        returned = QDateTime(m_today.addDays(-loan.lentDaysAgo + loan.kept), QTime(14, 0));
    }
    // A negative kept, or a return dated after today, is refused; a return today is allowed.
    // lentDaysAgo 5 with kept 6 days would return tomorrow and is refused.
    if (loan.kept < 0 || returned.date() > m_today)
        refuse(QStringLiteral("a past loan is returned after it was lent and before today"));
    // Overdue is kept minus term in the loan's own unit, and never below zero: term 30 and kept 33
    // give 3, kept 20 gives 0.
    keys.overdue = std::max(0, loan.kept - loan.term);
    // An unreturned archived loan keeps an empty returnDate, which writeHistory turns into an open
    // row.
    if (loan.returned)
        keys.returnDate = stamp(returned);
    writeHistory(loan, keys.lendDate, keys.returnDate, keys.overdue);
    return keys;
}

FixtureBuilder::FineKeys FixtureBuilder::AddFine(const Fine& fine)
{
    // An overdue below 1 is refused. The past loan's kept is term plus overdue, so AddPastLoan's
    // overdue count equals fine.overdue.
    if (fine.overdue < 1)
        refuse(QStringLiteral("a fine is charged for a loan returned late"));
    const bool days = fine.unit == TimeUnit::Days;
    const PastLoanKeys loan = AddPastLoan({.reader = fine.reader,
                                           .copy = fine.copy,
                                           .lentDaysAgo = fine.lentDaysAgo,
                                           .unit = fine.unit,
                                           .term = fine.term,
                                           .kept = fine.term + fine.overdue,
                                           .archived = fine.archived,
                                           .rule = fine.rule,
                                           .worker = fine.worker});
    // The amount is overdue times rate, rounded to whole fen: 3 days at 0.1 give 30 fen, bound as
    // 0.3 yuan.
    const qint64 fineFen = fen(fine.overdue * fine.rate);
    FineKeys keys{.lendDate = loan.lendDate, .returnDate = loan.returnDate, .amount = yuan(fineFen)};
    // The text the return desk hands the procedure: units, the unit and the price of one.
    const QString text = QString::number(fine.overdue) + (days ? QStringLiteral("首期天 * ") : QStringLiteral("首期小时 * "))
                         + QString::number(fine.rate, 'f', 2);
    // Written open, with debt_deal_flag "0". norm_ret_date takes the due time AddPastLoan
    // computed, and time_unit is "D" or "H" to match the loan.
    insert(QStringLiteral("exceed_fine_lst"), {{"prop_no", Variant(fine.copy.propNo)},
                                               {"cert_id", Variant(fine.reader)},
                                               {"lend_date", Variant(loan.lendDate)},
                                               {"ret_date", Variant(loan.returnDate)},
                                               {"norm_ret_date", Variant(loan.dueDate)},
                                               {"fine_amt", Variant(keys.amount)},
                                               {"renew_times", Variant(0.0)},
                                               {"asback_times", Variant(0.0)},
                                               {"debt_deal_flag", Variant(QStringLiteral("0"))},
                                               {"rule_no_f", Variant(fine.rule)},
                                               {"remark", Variant(text)},
                                               {"time_unit", Variant(days ? QStringLiteral("D") : QStringLiteral("H"))},
                                               {"location_f", Variant(fine.copy.location)}});
    // Copy, reader and lend time identify the fine row. The settlement update below extends these
    // same binds.
    const db::BindList key = {{QStringLiteral("p"), Variant(fine.copy.propNo)},
                              {QStringLiteral("c"), Variant(fine.reader)},
                              {QStringLiteral("l"), Variant(loan.lendDate)}};
    // An unpaid fine raises the reader's debt instead of being settled. The current debt, with
    // NULL read as zero, is added to the fine in fen and written back, so 1.2 owed plus 30 fen
    // gives 1.5. No bill or payment row is written on this path.
    if (fine.state == FineState::Unpaid) {
        const db::Rowset reader = m_session.Query(QStringLiteral("SELECT debt_flag FROM reader WHERE cert_id = :c"),
                                                  {{QStringLiteral("c"), Variant(fine.reader)}});
        if (reader.rowCount != 1)
            refuse(QStringLiteral("no reader %1 for the fine").arg(fine.reader));
        const qint64 debt = fen(reader.value(0, 0).isNull() ? 0.0 : reader.value(0, 0).toDouble()) + fineFen;
        expectOneRow(m_session.Execute(QStringLiteral("UPDATE reader SET debt_flag = :d WHERE cert_id = :c"),
                                       {{QStringLiteral("d"), Variant(yuan(debt))}, {QStringLiteral("c"), Variant(fine.reader)}}),
                     QStringLiteral("raising the debt of reader %1").arg(fine.reader));
        return keys;
    }

    // Settled or waived a little after the return, as the fine dialog closes it.
    const QString settled = stamp(instantOf(loan.returnDate).addSecs(600 + ++m_stamps));
    // A given bill is used as is. Otherwise generatedBill builds one from the worker and the
    // settle time.
    keys.bill = fine.bill.isEmpty() ? generatedBill(fine.worker, settled) : fine.bill;
    const bool paid = fine.state == FineState::Paid;
    // A paid fine records the full amount as collected. A waived one records zero collected, but
    // both file a payment of the full amount, under item "5" or "6".
    db::BindList settlement = key;
    settlement.push_back({QStringLiteral("real"), Variant(paid ? keys.amount : 0.0)});
    settlement.push_back({QStringLiteral("bill"), Variant(keys.bill)});
    settlement.push_back({QStringLiteral("at"), Variant(settled)});
    settlement.push_back({QStringLiteral("w"), Variant(fine.worker)});
    // Sets the collected amount, bill, settle time and worker, and marks the fine dealt with.
    // Exactly one row must change.
    expectOneRow(m_session.Execute(QStringLiteral("UPDATE exceed_fine_lst SET real_fine_amt = :real, bill_no = :bill, fine_date = :at, "
                                                  "debt_deal_flag = '1', resp_wkr = :w "
                                                  "WHERE prop_no = :p AND cert_id = :c AND lend_date = :l"),
                                   settlement),
                 QStringLiteral("settling the fine of copy %1").arg(fine.copy.propNo));
    insertPayment({.reader = fine.reader,
                   .item = paid ? QStringLiteral("5") : QStringLiteral("6"),
                   .amount = keys.amount,
                   .bill = keys.bill,
                   .worker = fine.worker,
                   .remark = text},
                  settled);
    return keys;
}

// ---- Reservations ------------------------------------------------------------

FixtureBuilder::ReservationKeys FixtureBuilder::AddReservation(const Reservation& reservation)
{
    // Writes a reservation and returns the four values that identify it: reader, call number,
    // location and date. AddReservationArrival uses them to find the row again. The location
    // defaults to A01 and the pick-up desk to that same location; both are ensured.
    if (reservation.reader.isEmpty() || reservation.title.callNo.isEmpty())
        refuse(QStringLiteral("a reservation needs its reader and its title"));
    ReservationKeys keys;
    keys.reader = reservation.reader;
    keys.callNo = reservation.title.callNo;
    keys.location = reservation.location.isEmpty() ? QStringLiteral("A01") : reservation.location;
    const QString pickup = reservation.pickup.isEmpty() ? keys.location : reservation.pickup;
    ensureLocation(keys.location);
    ensureLocation(pickup);
    // 10:30 plus the stamp counter in seconds, so two reservations by one reader for one title on
    // one day still get different dates and therefore different keys.
    keys.date = dateTime(-reservation.daysAgo, 37800 + ++m_stamps);
    // Only the Waiting state takes a queue place, one past the reservations with preg_flag "0" for
    // this title and location. Other states get place 0 unless queueNumber is given.
    if (reservation.state == ReservationState::Waiting) {
        keys.place = static_cast<int>(m_session
                                          .Query(QStringLiteral("SELECT count(*) FROM preg_lst WHERE call_no = :n AND location = :l "
                                                                "AND preg_flag = '0'"),
                                                 {{QStringLiteral("n"), Variant(keys.callNo)}, {QStringLiteral("l"), Variant(keys.location)}})
                                          .value(0, 0)
                                          .toLong())
                     + 1;
    }
    // The end date defaults to validDays after the reservation day, and an empty endDate gives
    // NULL. preg_flag is the state enum's char value.
    insert(QStringLiteral("preg_lst"), {{"cert_id", Variant(keys.reader)},
                                        {"call_no", Variant(keys.callNo)},
                                        {"location", Variant(keys.location)},
                                        {"preg_date", Variant(keys.date)},
                                        {"preg_end_date", textOrNull(reservation.endDate.value_or(date(-reservation.daysAgo + reservation.validDays)))},
                                        {"preg_keep_days", Variant(static_cast<qint64>(reservation.keepDays))},
                                        {"preg_no", Variant(static_cast<qint64>(reservation.queueNumber.value_or(keys.place)))},
                                        {"preg_send_addr", textOrNull(reservation.sendAddress)},
                                        {"take_location", Variant(pickup)},
                                        {"preg_flag", Variant(code(static_cast<char>(reservation.state)))}});
    return keys;
}

void FixtureBuilder::AddReservationArrival(const ReservationArrival& arrival)
{
    const ReservationKeys& reservation = arrival.reservation;
    // Finds the reservation by its four keys, then checks each condition in turn: flag "0" or "1",
    // a copy of the same title at the same location, a different pick-up desk when in transit, and
    // the copy on the shelf. It then writes the arrival, marks the reservation arrived, and keeps
    // or lends the copy according to the arrival state.
    const db::Rowset found = m_session.Query(
        QStringLiteral("SELECT preg_flag, take_location FROM preg_lst WHERE cert_id = :c AND call_no = :n AND location = :l "
                       "AND preg_date = :d"),
        {{QStringLiteral("c"), Variant(reservation.reader)},
         {QStringLiteral("n"), Variant(reservation.callNo)},
         {QStringLiteral("l"), Variant(reservation.location)},
         {QStringLiteral("d"), Variant(reservation.date)}});
    if (found.rowCount != 1)
        refuse(QStringLiteral("no reservation of %1 by %2 for the arrival").arg(reservation.callNo, reservation.reader));
    const QString state = found.value(0, 0).toText();
    if (state != QLatin1String("0") && state != QLatin1String("1"))
        refuse(QStringLiteral("a cancelled reservation gets no copy"));
    const CopyKeys& copy = arrival.copy;
    if (copy.callNo != reservation.callNo || copy.location != reservation.location)
        refuse(QStringLiteral("copy %1 is no copy of %2 at %3").arg(copy.propNo, reservation.callNo, reservation.location));
    const QString pickup = found.value(0, 1).toText();
    // In transit requires a pick-up desk other than the reserving location, and an empty pick-up
    // desk is refused as well.
    if (arrival.inTransit && (pickup.isEmpty() || pickup == reservation.location))
        refuse(QStringLiteral("a copy taken where it is reserved is never in transit"));
    // copyField refuses a copy with no item row. "0" is the on-shelf value AddCopy writes.
    if (copyField(copy.propNo, QStringLiteral("item"), QStringLiteral("book_lend_flag")) != QLatin1String("0"))
        refuse(QStringLiteral("copy %1 is not on the shelf").arg(copy.propNo));

    // The arrival is at 09:00 plus the stamp counter in seconds, arrivedDaysAgo days back, and the
    // notice follows one minute later.
    const QDateTime arrived(m_today.addDays(-arrival.arrivedDaysAgo), QTime(9, 0).addSecs(++m_stamps));
    // take_flag defaults to "1" when in transit and "0" otherwise, unless takeFlag is given; a
    // given empty flag writes NULL. pregarri_deal_flag is the arrival state's char value.
    insert(QStringLiteral("preg_arri_lst"),
           {{"cert_id", Variant(reservation.reader)},
            {"prop_no", Variant(copy.propNo)},
            {"call_no_f", Variant(reservation.callNo)},
            {"preg_arri_date", Variant(stamp(arrived))},
            {"noti_send_date", Variant(stamp(arrived.addSecs(60)))},
            {"keep_end_date", Variant(date(-arrival.arrivedDaysAgo + arrival.keepDays))},
            {"preg_keep_days", Variant(static_cast<qint64>(arrival.keepDays))},
            {"resp_wkr", Variant(arrival.worker)},
            {"take_location", textOrNull(pickup)},
            {"take_flag", textOrNull(arrival.takeFlag.value_or(flag(arrival.inTransit)))},
            {"pregarri_deal_flag", Variant(code(static_cast<char>(arrival.state)))}});
    // Sets "1" even when the flag was already "1". Such an update still matches one row and passes
    // the check.
    expectOneRow(m_session.Execute(QStringLiteral("UPDATE preg_lst SET preg_flag = '1' WHERE cert_id = :c AND call_no = :n "
                                                  "AND location = :l AND preg_date = :d"),
                                   {{QStringLiteral("c"), Variant(reservation.reader)},
                                    {QStringLiteral("n"), Variant(reservation.callNo)},
                                    {QStringLiteral("l"), Variant(reservation.location)},
                                    {QStringLiteral("d"), Variant(reservation.date)}}),
                 QStringLiteral("marking the reservation of %1 arrived").arg(reservation.callNo));
    // Waiting sets book_lend_flag to "2". Lent writes a reservation loan dated from the arrival
    // day. Any other state leaves the item as it was.
    if (arrival.state == ReservationArrivalState::Waiting) {
        expectOneRow(m_session.Execute(QStringLiteral("UPDATE item SET book_lend_flag = '2' WHERE prop_no = :p"),
                                       {{QStringLiteral("p"), Variant(copy.propNo)}}),
                     QStringLiteral("keeping copy %1").arg(copy.propNo));
    } else if (arrival.state == ReservationArrivalState::Lent) {
        AddLoan({.reader = reservation.reader,
                 .copy = copy,
                 .lentDaysAgo = arrival.arrivedDaysAgo,
                 .worker = arrival.worker,
                 .reservation = true});
    }
}

// ---- Losses, violations, money and points ------------------------------------

QString FixtureBuilder::generatedBill(const QString& worker, const QString& time)
{
    // Joins the worker number, every digit of the time and a two-digit counter. Counter value 7
    // ends the bill with "07", and from 100 on the suffix has three digits.
    QString digits = time;
    digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    return worker + digits + QStringLiteral("%1").arg(++m_bills, 2, 10, QLatin1Char('0'));
}

QString FixtureBuilder::copyField(const QString& propNo, const QString& table, const QString& column)
{
    // Table and column are spliced into the text and only the property number is bound. Anything
    // other than exactly one row is refused, and the value is returned as text.
    const db::Rowset found = m_session.Query(QStringLiteral("SELECT %1 FROM %2 WHERE prop_no = :p").arg(column, table),
                                             {{QStringLiteral("p"), Variant(propNo)}});
    if (found.rowCount != 1)
        refuse(QStringLiteral("no copy %1 in %2").arg(propNo, table));
    return found.value(0, 0).toText();
}

void FixtureBuilder::setCopyState(const QString& propNo, const QString& state)
{
    // indi_acct must change exactly one row. item is updated without a check, because a
    // non-circulating copy has no item row.
    const db::BindList binds = {{QStringLiteral("s"), Variant(state)}, {QStringLiteral("p"), Variant(propNo)}};
    expectOneRow(m_session.Execute(QStringLiteral("UPDATE indi_acct SET book_stat_code = :s WHERE prop_no = :p"), binds),
                 QStringLiteral("the state of copy %1").arg(propNo));
    m_session.Execute(QStringLiteral("UPDATE item SET book_stat_code = :s WHERE prop_no = :p"), binds);
}

FixtureBuilder::CompensationKeys FixtureBuilder::AddCompensation(const Compensation& compensation)
{
    // Refused while lend_lst still holds the copy. Amounts by type: Book takes the two fees, Money
    // the price plus fees, Refund the price, and BookPending nothing. Money with price 25.5 and
    // fees 2 and 1 gives 2850 fen, bound as 28.5.
    if (compensation.reader.isEmpty() || compensation.copy.propNo.isEmpty())
        refuse(QStringLiteral("a compensation needs its reader and its copy"));
    if (m_session.Query(QStringLiteral("SELECT count(*) FROM lend_lst WHERE prop_no = :p"),
                        {{QStringLiteral("p"), Variant(compensation.copy.propNo)}})
            .value(0, 0)
            .toLong()
        > 0)
        refuse(QStringLiteral("copy %1 is still on loan").arg(compensation.copy.propNo));
    const qint64 fees = fen(compensation.technicalFee) + fen(compensation.serviceFee);
    qint64 amount = 0;
    QString item;
    switch (compensation.type) {
    case CompensationType::Book: amount = fees; item = QStringLiteral("7"); break;
    case CompensationType::Money: amount = fen(compensation.price) + fees; item = QStringLiteral("3"); break;
    case CompensationType::Refund: amount = fen(compensation.price); item = QStringLiteral("4"); break;
    // BookPending leaves item empty, which marks the compensation unsettled: no bill, recoup_flag
    // "0" and no payment rows.
    case CompensationType::BookPending: break;
    }
    // Dated 11:06:40 (40000 s) plus the stamp counter, daysAgo days back.
    CompensationKeys keys{.date = dateTime(-compensation.daysAgo, 40000 + ++m_stamps), .amount = yuan(amount)};
    const bool settled = !item.isEmpty();
    if (settled)
        keys.bill = compensation.bill.isEmpty() ? generatedBill(compensation.worker, keys.date) : compensation.bill;
    insert(QStringLiteral("lost_recoup_lst"), {{"cert_id", Variant(compensation.reader)},
                                               {"prop_no", Variant(compensation.copy.propNo)},
                                               {"recoup_date", Variant(keys.date)},
                                               {"src_price", Variant(compensation.price)},
                                               {"tech_fee", Variant(compensation.technicalFee)},
                                               {"serv_fee", Variant(compensation.serviceFee)},
                                               {"real_recoup_amt", Variant(keys.amount)},
                                               {"bill_no", textOrNull(keys.bill)},
                                               {"recoup_type", Variant(code(static_cast<char>(compensation.type)))},
                                               {"recoup_flag", Variant(flag(settled))},
                                               {"resp_wkr", Variant(compensation.worker)}});
    // Money is filed as the price and each fee under the one bill.
    const std::vector<std::pair<QString, double>> movements =
        compensation.type == CompensationType::Money
            ? std::vector<std::pair<QString, double>>{{item, compensation.price},
                                                      {QStringLiteral("A"), compensation.technicalFee},
                                                      {QStringLiteral("B"), compensation.serviceFee}}
            : std::vector<std::pair<QString, double>>{{item, keys.amount}};
    // Money files three movements: the price under its item and the two fees under "A" and "B".
    // Other types file one movement of the total. A movement of zero or less is skipped, and so is
    // every movement when unsettled. A Refund is filed as outgoing.
    for (const auto& [movement, money] : movements) {
        if (!settled || money <= 0)
            continue;
        insertPayment({.reader = compensation.reader,
                       .item = movement,
                       .income = compensation.type != CompensationType::Refund,
                       .amount = money,
                       .bill = keys.bill,
                       .worker = compensation.worker},
                      keys.date);
    }
    // The copy takes the given state even while the compensation is still pending.
    setCopyState(compensation.copy.propNo, compensation.copyState);
    return keys;
}

void FixtureBuilder::AddViolationCode(const ViolationCode& violationCode)
{
    // Without a name, the code takes a fixed prefix followed by the code.
    insert(QStringLiteral("violate_code"),
           {{"volt_code", Variant(violationCode.code)},
            {"volt_name", Variant(violationCode.name.isEmpty() ? QStringLiteral("违章") + violationCode.code : violationCode.name)},
            {"df_type", Variant(violationCode.penaltyType)},
            {"df_value", Variant(violationCode.penalty)},
            {"code_use_flag", Variant(QStringLiteral("1"))}});
}

FixtureBuilder::ViolationKeys FixtureBuilder::AddViolation(const Violation& violation)
{
    // A paid violation needs a positive fine. The violation code is ensured, with the same default
    // name AddViolationCode gives.
    if (violation.reader.isEmpty())
        refuse(QStringLiteral("a violation needs its reader"));
    if (violation.paid && violation.fine <= 0)
        refuse(QStringLiteral("a paid violation has a fine"));
    ensureCode(QStringLiteral("violate_code"), QStringLiteral("volt_code"), violation.code, QStringLiteral("volt_name"),
               QStringLiteral("违章") + violation.code);
    // Punished at 10:00 plus the counter and paid at 12:00 plus the same counter value on the same
    // day, so the payment follows the punishment by exactly two hours.
    ViolationKeys keys{.punishDate = dateTime(-violation.daysAgo, 36000 + ++m_stamps)};
    const QString paidAt = dateTime(-violation.daysAgo, 43200 + m_stamps);
    if (violation.paid)
        keys.bill = violation.bill.isEmpty() ? generatedBill(violation.worker, paidAt) : violation.bill;
    // Suspended and FinedAndSuspended set a freeze end suspendedDays after the punishment day. A
    // fine above zero is stored, otherwise NULL. stateCode, when given, overrides the state's char
    // code, and an empty one writes NULL.
    const bool suspends = violation.state == ViolationState::Suspended || violation.state == ViolationState::FinedAndSuspended;
    insert(QStringLiteral("reader_volt_lst"),
           {{"cert_id", Variant(violation.reader)},
            {"punish_date", Variant(keys.punishDate)},
            {"volt_code", Variant(violation.code)},
            {"prop_no", textOrNull(violation.copy.propNo)},
            {"location_f", textOrNull(violation.copy.location)},
            {"real_fine_amt", violation.fine > 0 ? Variant(violation.fine) : Variant::Null()},
            {"fine_date", violation.paid ? Variant(paidAt) : Variant::Null()},
            {"bill_no", textOrNull(keys.bill)},
            {"froz_end_date", suspends ? Variant(date(-violation.daysAgo + violation.suspendedDays)) : Variant::Null()},
            {"volt_deal_flag", textOrNull(violation.stateCode.value_or(code(static_cast<char>(violation.state))))},
            {"resp_wkr", Variant(violation.worker)},
            {"remark", textOrNull(violation.remark)}});
    // Filed as payment item "2" at the payment time, under the violation's bill.
    if (violation.paid) {
        insertPayment({.reader = violation.reader, .item = QStringLiteral("2"), .amount = violation.fine, .bill = keys.bill,
                       .worker = violation.worker},
                      paidAt);
    }
    // A penalty in force marks the reader.
    if (suspends || violation.state == ViolationState::Fined) {
        // Fined and both suspending states mark the reader with volt_flag "1". Exactly one reader
        // row must change.
        expectOneRow(m_session.Execute(QStringLiteral("UPDATE reader SET volt_flag = '1' WHERE cert_id = :c"),
                                       {{QStringLiteral("c"), Variant(violation.reader)}}),
                     QStringLiteral("marking reader %1").arg(violation.reader));
    }
    return keys;
}

void FixtureBuilder::insertPayment(const Payment& payment, const QString& time)
{
    // The stored money is signed: income stays positive and anything else is negated, so a refund
    // of 10 is stored as -10. payment_flag defaults to the income flag, and an empty override
    // writes NULL.
    const double money = payment.income ? payment.amount : -payment.amount;
    insert(QStringLiteral("deposit_account_lst"), {{"cert_id", Variant(payment.reader)},
                                                   {"payment_item", Variant(payment.item)},
                                                   {"payment_time", Variant(time)},
                                                   {"payment_flag", textOrNull(payment.flag.value_or(flag(payment.income)))},
                                                   {"payment_money", Variant(money)},
                                                   {"payment_type", Variant(payment.type)},
                                                   {"bill_no", textOrNull(payment.bill)},
                                                   {"resp_wkr", Variant(payment.worker)},
                                                   {"remark", textOrNull(payment.remark)}});
    // The reader's balances follow their movements.
    const auto move = [&](const QString& column, double by) {
        // Adds to one balance column, reading NULL as zero. Exactly one reader row must change.
        expectOneRow(m_session.Execute(QStringLiteral("UPDATE reader SET %1 = COALESCE(%1, 0) + :m WHERE cert_id = :c").arg(column),
                                       {{QStringLiteral("m"), Variant(by)}, {QStringLiteral("c"), Variant(payment.reader)}}),
                     QStringLiteral("the %1 of reader %2").arg(column, payment.reader));
    };
    // Item "0" moves the deposit by the signed amount, and item "9" moves obligate. Type "2" then
    // lowers obligate by the absolute amount whatever the sign, so an incoming item-"9" payment of
    // type "2" leaves obligate unchanged.
    if (payment.item == QLatin1String("0"))
        move(QStringLiteral("deposit"), money);
    if (payment.item == QLatin1String("9"))
        move(QStringLiteral("obligate"), money);
    if (payment.type == QLatin1String("2"))
        move(QStringLiteral("obligate"), -std::abs(payment.amount));
}

QString FixtureBuilder::AddPayment(const Payment& payment)
{
    // The counter advances even when a time is given. A generated time is 12:30 plus the counter
    // in seconds, daysAgo days back. The time used is returned so a test can find the row.
    if (payment.reader.isEmpty())
        refuse(QStringLiteral("a payment needs its reader"));
    ++m_stamps;
    const QString time = payment.time.isEmpty() ? dateTime(-payment.daysAgo, 45000 + m_stamps) : payment.time;
    insertPayment(payment, time);
    return time;
}

QString FixtureBuilder::AddCreditPoints(const CreditPoints& points)
{
    // Ensures the credit code, then writes the detail row at 12:46:40 (46000 s) plus the counter.
    if (points.reader.isEmpty())
        refuse(QStringLiteral("credit points need their reader"));
    ensureCode(QStringLiteral("reader_credit_type"), QStringLiteral("credit_code"), points.code, QStringLiteral("credit_name"),
               QStringLiteral("积分") + points.code);
    const QString time = dateTime(-points.daysAgo, 46000 + ++m_stamps);
    insert(QStringLiteral("reader_credit_detl"), {{"cert_id", Variant(points.reader)},
                                                  {"credit_code", Variant(points.code)},
                                                  {"credit_num", Variant(static_cast<qint64>(points.points))},
                                                  {"credit_cont", textOrNull(points.text)},
                                                  {"credit_date", Variant(time)},
                                                  {"resp_wkr", Variant(points.worker)}});
    // credit_num changes by the signed points, while credit_total_num grows only by gains. Minus 5
    // lowers the balance and leaves the total as it was.
    expectOneRow(m_session.Execute(QStringLiteral("UPDATE reader SET credit_num = COALESCE(credit_num, 0) + :p, "
                                                  "credit_total_num = COALESCE(credit_total_num, 0) + :gain WHERE cert_id = :c"),
                                   {{QStringLiteral("p"), Variant(static_cast<qint64>(points.points))},
                                    {QStringLiteral("gain"), Variant(static_cast<qint64>(std::max(0, points.points)))},
                                    {QStringLiteral("c"), Variant(points.reader)}}),
                 QStringLiteral("the points of reader %1").arg(points.reader));
    return time;
}

void FixtureBuilder::AddCreditRule(const CreditRule& rule)
{
    // Replaces any rule with the same code; the delete is unchecked. A disabled rule is stored
    // with use_flag "0".
    if (rule.code.isEmpty())
        refuse(QStringLiteral("a credit rule needs its code"));
    m_session.Execute(QStringLiteral("DELETE FROM reader_credit_rule WHERE credit_code = :c"),
                      {{QStringLiteral("c"), Variant(rule.code)}});
    insert(QStringLiteral("reader_credit_rule"),
           {{"credit_code", Variant(rule.code)},
            {"credit_name", Variant(rule.name.isEmpty() ? QStringLiteral("积分规则") + rule.code : rule.name)},
            {"credit_value", Variant(static_cast<qint64>(rule.points))},
            {"use_flag", Variant(rule.enabled ? QStringLiteral("1") : QStringLiteral("0"))}});
}

// ---- Limits, shelves and suggestions ------------------------------------------

void FixtureBuilder::AddLimit(const Limit& limit)
{
    // An unknown limit type is created with a default name. The limit begins beganDaysAgo days
    // back and ends endsInDays ahead, and the operation is stamped 10:00 plus the counter.
    if (limit.reader.isEmpty())
        refuse(QStringLiteral("a limit needs its reader"));
    const db::Rowset type = m_session.Query(QStringLiteral("SELECT count(*) FROM limit_type WHERE limit_type_code = :k"),
                                            {{QStringLiteral("k"), Variant(limit.type)}});
    if (type.value(0, 0).toLong() == 0) {
        insert(QStringLiteral("limit_type"), {{"limit_type_code", Variant(limit.type)},
                                              {"limit_type_name", Variant(QStringLiteral("限制") + limit.type)},
                                              {"limit_use_flag", Variant(QStringLiteral("1"))}});
    }
    insert(QStringLiteral("reader_limit"), {{"cert_id", Variant(limit.reader)},
                                            {"f_cert_id", textOrNull(limit.related)},
                                            {"limit_flag", textOrNull(limit.flag)},
                                            {"limit_type_code", Variant(limit.type)},
                                            {"limit_bgn_date", Variant(date(-limit.beganDaysAgo))},
                                            {"limit_end_date", Variant(date(limit.endsInDays))},
                                            {"oper_wkr", Variant(limit.worker)},
                                            {"end_wkr", textOrNull(limit.endWorker)},
                                            {"remark", textOrNull(limit.remark)},
                                            {"oper_date", Variant(dateTime(-limit.beganDaysAgo, 36000 + ++m_stamps))}});
}

QString FixtureBuilder::AddShelf(const Shelf& shelf)
{
    // A generated id is "VS" plus four digits. Each title row gets in_date 10:00 plus the counter,
    // daysAgo days back, and empty title fields become NULL.
    if (shelf.reader.isEmpty())
        refuse(QStringLiteral("a shelf needs its reader"));
    const QString id = numbered(shelf.id, QStringLiteral("VS"), 4, ++m_shelves);
    insert(QStringLiteral("virtual_shelf_class"),
           {{"class_id", Variant(id)}, {"class_name", Variant(shelf.name)}, {"user_id", Variant(shelf.reader)}});
    for (const ShelfTitle& title : shelf.titles) {
        insert(QStringLiteral("virtual_shelf_book"), {{"class_id", Variant(id)},
                                                      {"m_title", textOrNull(title.title)},
                                                      {"m_author", textOrNull(title.author)},
                                                      {"m_publisher", textOrNull(title.publisher)},
                                                      {"m_pub_year", textOrNull(title.year)},
                                                      {"m_call_no", textOrNull(title.callNo)},
                                                      {"m_isbn", textOrNull(title.isbn)},
                                                      {"in_date", Variant(dateTime(-title.daysAgo, 36000 + ++m_stamps))}});
    }
    return id;
}

void FixtureBuilder::AddSuggestion(const Suggestion& suggestion)
{
    // recommendation chooses recm_doc with recm_date and order_reply_flag; otherwise the row goes
    // to suggest with sug_date and order_flag. The date defaults to today, and the three flags are
    // bound as integers.
    if (suggestion.reader.isEmpty())
        refuse(QStringLiteral("a suggestion needs its reader"));
    const bool recommendation = suggestion.recommendation;
    insert(recommendation ? QStringLiteral("recm_doc") : QStringLiteral("suggest"),
           {{"cert_id", Variant(suggestion.reader)},
            {"m_title", textOrNull(suggestion.title)},
            {"m_author", textOrNull(suggestion.author)},
            {"m_publisher", textOrNull(suggestion.publisher)},
            {recommendation ? "recm_date" : "sug_date", Variant(suggestion.date.isEmpty() ? date(0) : suggestion.date)},
            {"repeat_flag", Variant(static_cast<qint64>(suggestion.repeated))},
            {"reason", textOrNull(suggestion.reason)},
            {recommendation ? "order_reply_flag" : "order_flag", Variant(static_cast<qint64>(suggestion.ordered))},
            {"dc_reply_flag", Variant(static_cast<qint64>(suggestion.catalogued))}});
}

// ---- Processing and transfers of copies --------------------------------------

QString FixtureBuilder::AddProcessing(const Processing& processing)
{
    // Records the copy's state before processing, which copyField reads from indi_acct and which
    // must exist. A generated batch is "XB" plus four digits.
    const QString propNo = processing.copy.propNo;
    const QString before = copyField(propNo, QStringLiteral("indi_acct"), QStringLiteral("book_stat_code"));
    const QString batch = numbered(processing.batch, QStringLiteral("XB"), 4, ++m_batches);
    // A batch already there keeps its state.
    if (m_session.Query(QStringLiteral("SELECT count(*) FROM deal_batch_lst WHERE deal_batch_no = :b"),
                        {{QStringLiteral("b"), Variant(batch)}})
            .value(0, 0)
            .toLong()
        == 0) {
        insert(QStringLiteral("deal_batch_lst"),
               {{"deal_batch_no", Variant(batch)}, {"deal_stat_flag", Variant(flag(processing.batchFinished))}});
    }
    // deal_type_code is the type enum's value as two digits, so 3 gives "03". The log is dated
    // daysAgo days back.
    insert(QStringLiteral("deal_log"), {{"prop_no", Variant(propNo)},
                                        {"deal_type_code", Variant(QStringLiteral("%1").arg(static_cast<int>(processing.type), 2, 10,
                                                                                            QLatin1Char('0')))},
                                        {"deal_batch_no", Variant(batch)},
                                        {"log_date", Variant(date(-processing.daysAgo))},
                                        {"source_state", Variant(before)},
                                        {"fee", Variant(processing.fee)},
                                        {"book_target", textOrNull(processing.target)},
                                        {"resp_wkr", Variant(processing.worker)},
                                        {"remark", textOrNull(processing.remark)}});
    // An empty newState leaves the copy's state as it was.
    if (!processing.newState.isEmpty())
        setCopyState(propNo, processing.newState);
    return batch;
}

FixtureBuilder::CopyKeys FixtureBuilder::AddTransfer(const Transfer& transfer)
{
    // Reads the copy's home from indi_acct and refuses an empty target or the same home. It then
    // refuses a copy that is lent or away, ensures the target, and finds or creates the batch.
    // Finally it writes the detail and moves both the account and the item to the new home.
    const QString propNo = transfer.copy.propNo;
    const QString from = copyField(propNo, QStringLiteral("indi_acct"), QStringLiteral("dis_location"));
    if (transfer.to.isEmpty() || transfer.to == from)
        refuse(QStringLiteral("a transfer takes copy %1 to another home").arg(propNo));
    // A copy away from home or lent stays where its loan or its road expects it.
    const db::Rowset away = m_session.Query(
        QStringLiteral("SELECT count(*) FROM item WHERE prop_no = :p AND (book_lend_flag <> '0' OR cur_loca <> location)"),
        {{QStringLiteral("p"), Variant(propNo)}});
    // A copy with no item row counts zero here, so a non-circulating copy passes this check.
    if (away.value(0, 0).toLong() > 0)
        refuse(QStringLiteral("copy %1 is not on the shelf at home").arg(propNo));
    ensureLocation(transfer.to);
    // A generated batch is "DB" plus four digits. A batch that already exists is reused only if
    // its destination is this same target.
    const QString batch = numbered(transfer.batch, QStringLiteral("DB"), 4, ++m_batches);
    const db::Rowset existing = m_session.Query(QStringLiteral("SELECT dst_loca FROM goto_batch WHERE batch_no = :b"),
                                                {{QStringLiteral("b"), Variant(batch)}});
    if (existing.rowCount == 0) {
        insert(QStringLiteral("goto_batch"),
               {{"batch_no", Variant(batch)}, {"dst_loca", Variant(transfer.to)}, {"remark", textOrNull(transfer.remark)}});
    } else if (existing.value(0, 0).toText() != transfer.to) {
        refuse(QStringLiteral("batch %1 goes elsewhere than %2").arg(batch, transfer.to));
    }
    const QString state = copyField(propNo, QStringLiteral("indi_acct"), QStringLiteral("book_stat_code"));
    // The source and destination states are the same state read from indi_acct.
    insert(QStringLiteral("goto_detl"), {{"prop_no", Variant(propNo)},
                                         {"batch_no", Variant(batch)},
                                         {"deal_date", Variant(date(-transfer.daysAgo))},
                                         {"src_loca", Variant(from)},
                                         {"src_book_stat", Variant(state)},
                                         {"dst_book_stat", Variant(state)},
                                         {"wkr_no", Variant(transfer.worker)}});
    const db::BindList binds = {{QStringLiteral("to"), Variant(transfer.to)}, {QStringLiteral("p"), Variant(propNo)}};
    expectOneRow(m_session.Execute(QStringLiteral("UPDATE indi_acct SET dis_location = :to, cur_loca = :to WHERE prop_no = :p"), binds),
                 QStringLiteral("moving copy %1").arg(propNo));
    m_session.Execute(QStringLiteral("UPDATE item SET location = :to, cur_loca = :to WHERE prop_no = :p"), binds);
    // Returns the given copy keys with only the location changed, ready for later calls.
    CopyKeys moved = transfer.copy;
    moved.location = transfer.to;
    return moved;
}

// ---- Operation log and workload ----------------------------------------------

void FixtureBuilder::AddLogType(const LogType& type)
{
    // Empty data names become NULL, and without a name the type takes a fixed prefix followed by
    // its code.
    insert(QStringLiteral("log_type"), {{"log_type", Variant(type.code)},
                                        {"log_name", Variant(type.name.isEmpty() ? QStringLiteral("日志") + type.code : type.name)},
                                        {"data_name1", textOrNull(type.dataNames.value(0))},
                                        {"data_name2", textOrNull(type.dataNames.value(1))},
                                        {"data_name3", textOrNull(type.dataNames.value(2))}});
}

FixtureBuilder::LogKeys FixtureBuilder::AddLogEntry(const LogEntry& entry)
{
    ensureCode(QStringLiteral("log_type"), QStringLiteral("log_type"), entry.type, QStringLiteral("log_name"),
               QStringLiteral("日志") + entry.type);
    // The time comes from secondsOfDay and wraps past midnight, the same way dateTime's does.
    const LogKeys keys{.date = date(-entry.daysAgo), .time = QTime(0, 0).addSecs(entry.secondsOfDay).toString(QStringLiteral("hh:mm:ss"))};
    insert(QStringLiteral("log_detl"), {{"log_date", Variant(keys.date)},
                                        {"log_time", Variant(keys.time)},
                                        {"log_type", Variant(entry.type)},
                                        {"wkr_no", Variant(entry.worker)},
                                        {"computer", textOrNull(entry.computer)},
                                        {"location_name", textOrNull(entry.locationName)},
                                        {"marc_rec_no", textOrNull(entry.marcNo)},
                                        {"prop_no", textOrNull(entry.propNo)},
                                        {"cert_id", textOrNull(entry.reader)},
                                        {"data1", textOrNull(entry.data1)},
                                        {"data2", textOrNull(entry.data2)},
                                        {"data3", textOrNull(entry.data3)}});
    return keys;
}

void FixtureBuilder::AddWorkload(const Workload& work)
{
    ensureCode(QStringLiteral("job_type"), QStringLiteral("job_type"), work.job, QStringLiteral("job_name"),
               QStringLiteral("工作") + work.job);
    // The update is tried first, and when it changes no row the insert follows. Neither statement
    // is checked. Volumes 4 and then 6 for one worker, job and day leave a single row with volume
    // 10.
    const db::BindList binds = {{QStringLiteral("k"), Variant(static_cast<qint64>(work.kind))},
                                {QStringLiteral("v"), Variant(static_cast<qint64>(work.volume))},
                                {QStringLiteral("a"), Variant(work.amount)},
                                {QStringLiteral("w"), Variant(work.worker)},
                                {QStringLiteral("j"), Variant(work.job)},
                                {QStringLiteral("d"), Variant(date(-work.daysAgo))}};
    // One counter a worker, job and day: a second count of the day adds to it.
    if (m_session.Execute(QStringLiteral("UPDATE wkr_job_qty SET kind = kind + :k, volume = volume + :v, amount = amount + :a "
                                         "WHERE wkr_no_f = :w AND job_type = :j AND oper_date = :d"),
                          binds)
        == 0) {
        m_session.Execute(QStringLiteral("INSERT INTO wkr_job_qty (job_type, wkr_no_f, oper_date, kind, volume, amount) "
                                         "VALUES (:j, :w, :d, :k, :v, :a)"),
                          binds);
    }
}

}  // namespace demo
