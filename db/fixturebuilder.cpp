#include "db/fixturebuilder.h"

#include "core/workerpassword.h"
#include "db/demomarc.h"
#include "platform/db/dberror.h"
#include "platform/db/procedures/serverclock.h"

#include <QTime>

#include <algorithm>

namespace demo {

namespace {

// The statement's result is checked like every other: a row the builder
// meant to change and did not is a fixture that would lie to its test.
void expectOneRow(qint64 changed, const QString& what)
{
    if (changed != 1)
        throw db::DbError(db::ora::InvalidSqlStatement, QStringLiteral("fixture: %1 changed %2 rows, not 1").arg(what).arg(changed));
}

[[noreturn]] void refuse(const QString& why)
{
    throw db::DbError(db::ora::InvalidSqlStatement, QStringLiteral("fixture: ") + why);
}

QString numbered(const QString& given, const QString& prefix, int width, int number)
{
    return given.isEmpty() ? prefix + QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0')) : given;
}

}  // namespace

FixtureBuilder::FixtureBuilder(db::Connection& session, QDate today)
    : m_session(session), m_today(today.isValid() ? today : db::ServerClock::Now(session).date())
{
}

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

QString FixtureBuilder::date(int daysFromToday) const
{
    return m_today.addDays(daysFromToday).toString(QStringLiteral("yyyy-MM-dd"));
}

QString FixtureBuilder::dateTime(int daysFromToday, int secondsOfDay) const
{
    return date(daysFromToday) + QTime(0, 0).addSecs(secondsOfDay).toString(QStringLiteral("hh:mm:ss"));
}

// A location the rows name is one the library has: made with a default name
// when the test did not make it itself.
void FixtureBuilder::ensureLocation(const QString& location)
{
    const db::Rowset found = m_session.Query(QStringLiteral("SELECT count(*) FROM location_lst WHERE location = :l"),
                                             {{QStringLiteral("l"), Variant(location)}});
    if (found.value(0, 0).toLong() == 0)
        AddLocation({.code = location});
}

QString FixtureBuilder::AddLocation(const Location& location)
{
    const QString code = numbered(location.code, QStringLiteral("L"), 2, ++m_locations);
    const QString name = location.name.isEmpty() ? QStringLiteral("馆藏地") + code : location.name;
    insert(QStringLiteral("location_lst"), {{"location", Variant(code)},
                                            {"location_name", Variant(name)},
                                            {"location_property", Variant(location.campus)},
                                            {"short_loca_name", Variant(code)},
                                            {"group_id", Variant(location.campus)}});
    return code;
}

QString FixtureBuilder::AddWorkstation(const QString& computer, const QString& location)
{
    const QString name = computer.trimmed().toUpper();
    ensureLocation(location);
    insert(QStringLiteral("loca_comp_lst"), {{"comp_name", Variant(name)}, {"location", Variant(location)}});
    return name;
}

QString FixtureBuilder::AddWorker(const Worker& worker)
{
    const QString number = numbered(worker.number, QStringLiteral("F"), 3, ++m_workers);
    insert(QStringLiteral("lib_worker"), {{"wkr_no", Variant(number)},
                                          {"wkr_name", Variant(worker.name)},
                                          {"password", Variant(LIB_WorkerPasswordDigest(worker.password))},
                                          {"wkr_flag", Variant(worker.flag)},
                                          {"code2", Variant(worker.code2)},
                                          {"wkr_email", Variant(worker.email)},
                                          {"wkr_tele", Variant(worker.telephone)}});
    GrantRights(number, worker.rights);
    AdmitAt(number, worker.computers);
    for (const QString& location : worker.locations)
        insert(QStringLiteral("user_location"), {{"wkr_no", Variant(number)}, {"location", Variant(location)}});
    return number;
}

void FixtureBuilder::GrantRights(const QString& worker, const QStringList& rights)
{
    for (const QString& right : rights)
        insert(QStringLiteral("user_auth_lst"), {{"wkr_no", Variant(worker)}, {"modu_code", Variant(right)}});
}

void FixtureBuilder::AdmitAt(const QString& worker, const QStringList& computers)
{
    for (const QString& computer : computers)
        insert(QStringLiteral("user_comp_lst"), {{"wkr_no", Variant(worker)}, {"comp_name", Variant(computer.trimmed().toUpper())}});
}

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
                                      {"debt_flag", Variant(0.0)}});
    std::vector<Reader::Card> cards = reader.cards;
    if (cards.empty())
        cards.push_back({});
    for (size_t i = 0; i < cards.size(); ++i) {
        const QString barcode = cards[i].barcode.isEmpty() ? QStringLiteral("D%1%2").arg(keys.certId).arg(i) : cards[i].barcode;
        insert(QStringLiteral("reader_cert"), {{"redr_cert_id", Variant(barcode)},
                                               {"cert_id", Variant(keys.certId)},
                                               {"cert_flag", Variant(cards[i].flag)},
                                               {"bgn_date", Variant(date(-365))},
                                               {"end_date", Variant(date(1095))},
                                               {"oper_date", Variant(date(-365))},
                                               {"charge", Variant(5.0)},
                                               {"resp_wkr", Variant(QStringLiteral("0001"))}});
        keys.cards << barcode;
    }
    return keys;
}

FixtureBuilder::TitleKeys FixtureBuilder::AddTitle(const Title& title)
{
    const int number = ++m_titles;
    TitleKeys keys;
    keys.marcNo = numbered(title.marcNo, QStringLiteral("F"), 9, number);
    keys.callNo = title.callNo.isEmpty() ? title.classNo + QStringLiteral("/F") + QString::number(number) : title.callNo;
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
    record.addControlField(QStringLiteral("001"), keys.marcNo);
    record.addDataField(QStringLiteral("010"), QStringLiteral("  "), {{u'a', title.isbn}});
    record.addDataField(QStringLiteral("101"), QStringLiteral("0 "), {{u'a', QStringLiteral("chi")}});
    record.addDataField(QStringLiteral("200"), QStringLiteral("1 "), {{u'a', title.title}, {u'f', title.author}});
    record.addDataField(QStringLiteral("210"), QStringLiteral("  "), {{u'c', title.publisher}, {u'd', title.year}});
    record.addDataField(QStringLiteral("690"), QStringLiteral("  "), {{u'a', title.classNo}});
    record.addDataField(QStringLiteral("701"), QStringLiteral(" 0"), {{u'a', title.author}});
    const QStringList pieces = SplitByCodePageBytes(record.build(), 2000);
    for (qsizetype row = 0; row * 3 < pieces.size(); ++row) {
        insert(QStringLiteral("marc_data"), {{"marc_rec_no", Variant(keys.marcNo)},
                                             {"data_serial", Variant(static_cast<qint64>(row + 1))},
                                             {"marc01", Variant(pieces.value(row * 3))},
                                             {"marc02", Variant(pieces.value(row * 3 + 1))},
                                             {"marc03", Variant(pieces.value(row * 3 + 2))}});
    }
    for (const auto& [group, term] : {std::pair{QStringLiteral("02"), title.title}, std::pair{QStringLiteral("03"), title.author}}) {
        insert(QStringLiteral("marc_idx"), {{"marc_rec_no", Variant(keys.marcNo)},
                                            {"marc_idx_grp", Variant(group)},
                                            {"marc_idx_cont", Variant(term.toUpper())}});
    }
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
    const TitleKeys title = copy.title.marcNo.isEmpty() ? AddTitle({}) : copy.title;
    CopyKeys keys;
    keys.propNo = numbered(copy.propNo, QStringLiteral("F"), 9, ++m_copies);
    keys.barcode = copy.barcode.isEmpty() ? u'C' + keys.propNo : copy.barcode;
    keys.callNo = title.callNo;
    keys.marcNo = title.marcNo;
    keys.location = copy.location.isEmpty() ? QStringLiteral("A01") : copy.location;
    ensureLocation(keys.location);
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

void FixtureBuilder::AddLoan(const Loan& loan)
{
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
    insert(QStringLiteral("lend_hist"), {{"cert_id_f", Variant(loan.reader)},
                                         {"prop_no_f", Variant(loan.copy.propNo)},
                                         {"marc_rec_no_f", Variant(loan.copy.marcNo)},
                                         {"lend_date", Variant(lent)},
                                         {"excd_days", Variant(0.0)},
                                         {"renew_times", Variant(0.0)},
                                         {"asback_times", Variant(0.0)},
                                         {"resp_wkr", Variant(loan.worker)},
                                         {"code1", Variant(loan.copy.location)},
                                         {"cls_id", Variant(QStringLiteral("1"))},
                                         {"preg_flag", Variant(QStringLiteral("0"))},
                                         {"rele_flag", Variant(QString::fromLatin1(loan.consignment ? "1" : "0"))},
                                         {"copy_flag", Variant(QStringLiteral("0"))},
                                         {"rule_no_f", Variant(loan.rule)},
                                         {"pda_flag", Variant(QStringLiteral("0"))}});
    expectOneRow(m_session.Execute(QStringLiteral("UPDATE item SET book_lend_flag = '1' WHERE prop_no = :p"),
                                   {{QStringLiteral("p"), Variant(loan.copy.propNo)}}),
                 QStringLiteral("marking copy %1 lent").arg(loan.copy.propNo));
}

qint64 FixtureBuilder::AddRequest(const Request& request)
{
    if (request.reader.isEmpty() || request.title.callNo.isEmpty())
        refuse(QStringLiteral("a request needs its reader and its title"));
    const QString holding = request.holding.isEmpty() ? QStringLiteral("A01") : request.holding;
    const QString pickup = request.pickup.isEmpty() ? QStringLiteral("B01") : request.pickup;
    if (holding == pickup)
        refuse(QStringLiteral("a request is collected at another desk than the one holding its copy"));
    ensureLocation(holding);
    ensureLocation(pickup);
    const qint64 key = request.key > 0
                           ? request.key
                           : m_session.Query(QStringLiteral("SELECT s_rele_key_no.nextval FROM dual")).value(0, 0).toLong();
    qint64 place = 0;
    if (request.flag == QLatin1String("0")) {
        place = m_session
                    .Query(QStringLiteral("SELECT count(*) FROM relegate_lst WHERE call_no = :c AND location = :l AND relegate_flag = '0'"),
                           {{QStringLiteral("c"), Variant(request.title.callNo)}, {QStringLiteral("l"), Variant(holding)}})
                    .value(0, 0)
                    .toLong()
                + 1;
    }
    insert(QStringLiteral("relegate_lst"), {{"cert_id", Variant(request.reader)},
                                            {"call_no", Variant(request.title.callNo)},
                                            {"location", Variant(holding)},
                                            {"relegate_no", Variant(place)},
                                            {"relegate_date", Variant(dateTime(-request.daysAgo, 34200))},
                                            {"relegate_keep_days", Variant(static_cast<qint64>(request.keepDays))},
                                            {"relegate_end_date", Variant(date(-request.daysAgo + request.keepDays))},
                                            {"relegate_location", Variant(pickup)},
                                            {"wkr_no", Variant(request.worker)},
                                            {"relegate_flag", Variant(request.flag)},
                                            {"rele_key_no", Variant(key)}});
    return key;
}

void FixtureBuilder::AddArrival(const Arrival& arrival)
{
    const db::Rowset request = m_session.Query(
        QStringLiteral("SELECT cert_id, call_no, location, relegate_location, relegate_date, relegate_flag, relegate_no "
                       "FROM relegate_lst WHERE rele_key_no = :k"),
        {{QStringLiteral("k"), Variant(arrival.request)}});
    if (request.rowCount != 1)
        refuse(QStringLiteral("no request %1 for the arrival").arg(arrival.request));
    const QString reader = request.value(0, 0).toText();
    const QString callNo = request.value(0, 1).toText();
    const QString pickup = request.value(0, 3).toText();
    const CopyKeys& copy = arrival.copy;
    if (copy.callNo != callNo)
        refuse(QStringLiteral("copy %1 is no copy of the requested title %2").arg(copy.propNo, callNo));

    const int stage = static_cast<int>(arrival.stage);
    const int allocated = -arrival.allocatedDaysAgo;
    const bool collected = stage >= 3;
    const bool returned = stage >= 4;
    const int lendDay = allocated + 1;
    const int returnDay = std::min(0, lendDay + 7);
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
    expectOneRow(m_session.Execute(QStringLiteral("UPDATE relegate_lst SET relegate_flag = '1', relegate_no = 0 WHERE rele_key_no = :k"),
                                   {{QStringLiteral("k"), Variant(arrival.request)}}),
                 QStringLiteral("allocating request %1").arg(arrival.request));
    // An open request that is served leaves its queue: the ones behind it move up.
    if (request.value(0, 5).toText() == QLatin1String("0")) {
        m_session.Execute(QStringLiteral("UPDATE relegate_lst SET relegate_no = relegate_no - 1 WHERE call_no = :c AND location = :l "
                                         "AND relegate_flag = '0' AND relegate_no > :n"),
                          {{QStringLiteral("c"), Variant(callNo)},
                           {QStringLiteral("l"), request.value(0, 2)},
                           {QStringLiteral("n"), request.value(0, 6)}});
    }

    // Until the reader collects it, the copy is kept for them on a loan of
    // the consignment, the copy marked consigned.
    if (!returned) {
        AddLoan({.reader = reader,
                 .copy = copy,
                 .lentDaysAgo = collected ? -lendDay : -allocated,
                 .worker = arrival.worker,
                 .consignment = true});
    } else {
        const QString lent = dateTime(lendDay, 40000);
        insert(QStringLiteral("lend_hist"), {{"cert_id_f", Variant(reader)},
                                             {"prop_no_f", Variant(copy.propNo)},
                                             {"marc_rec_no_f", Variant(copy.marcNo)},
                                             {"lend_date", Variant(lent)},
                                             {"ret_date", Variant(dateTime(returnDay, 50000))},
                                             {"excd_days", Variant(0.0)},
                                             {"resp_wkr", Variant(arrival.worker)},
                                             {"ret_wkr", Variant(arrival.worker)},
                                             {"code1", Variant(copy.location)},
                                             {"code2", Variant(copy.location)},
                                             {"rele_flag", Variant(QStringLiteral("1"))},
                                             {"rule_no_f", Variant(QStringLiteral("0000000001"))}});
    }
    const QString lendFlag = !returned ? (collected ? QStringLiteral("1") : QStringLiteral("3")) : QStringLiteral("0");
    // In transit the copy still counts as at home; from receipt until it is
    // checked in it stands at the pick-up desk.
    const QString where = arrival.stage == ArrivalStage::Allocated || arrival.stage == ArrivalStage::CheckedIn ? copy.location : pickup;
    expectOneRow(m_session.Execute(QStringLiteral("UPDATE item SET book_lend_flag = :f, cur_loca = :c WHERE prop_no = :p"),
                                   {{QStringLiteral("f"), Variant(lendFlag)},
                                    {QStringLiteral("c"), Variant(where)},
                                    {QStringLiteral("p"), Variant(copy.propNo)}}),
                 QStringLiteral("moving copy %1").arg(copy.propNo));
}

}  // namespace demo
