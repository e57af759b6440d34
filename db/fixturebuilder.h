#pragma once

// The library builder of the tests: a few typed rows at a time, each with
// sensible defaults, written so that they agree with one another the way the
// demo library's rows do (a lent copy has its loan and the loan its open
// history row; an arrival has the allocated request it serves; a copy has its
// title, call number and accession row; a fine has its late return and, once
// settled, the account movement of its bill; a reader's debt, deposit,
// prepaid balance and points are the sums of their rows). Each call returns
// the keys it made, for the test to use in its own statements and checks.
//
//     demo::FixtureBuilder library(*database.connect());
//     library.AddLocation({.code = "A01", .name = "总馆借书处"});
//     library.AddWorker({.number = "0002", .password = "2345", .computers = {"TESTBOX"}});
//     const auto reader = library.AddReader({});
//     const auto copy = library.AddCopy({.title = library.AddTitle({}), .location = "A01"});
//     library.AddLoan({.reader = reader.certId, .copy = copy});
//     library.AddFine({.reader = reader.certId, .copy = library.AddCopy({}), .overdue = 3});
//
// The rows go through the session's ordinary statements, inside whatever
// transaction the caller has open, on either backend. A failed statement
// throws the database layer's error.

#include "platform/db/connection.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace demo {

class FixtureBuilder {
public:
    // "today" for the dates the rows carry: the server's date when not given.
    explicit FixtureBuilder(db::Connection& session, QDate today = {});

    QDate Today() const { return m_today; }

    // ---- Places -------------------------------------------------------------
    struct Location {
        QString code = {};  // L01, L02 ... when empty
        QString name = {};  // "馆藏地" and the code when empty
        QString campus = QStringLiteral("01");  // location_property and group_id
    };
    QString AddLocation(const Location& location);

    // A computer registered at a location (loca_comp_lst). The name is kept
    // in upper case, as the login looks it up.
    QString AddWorkstation(const QString& computer, const QString& location);

    // ---- Workers ------------------------------------------------------------
    struct Worker {
        QString number = {};  // F001, F002 ... when empty
        QString name = QStringLiteral("测试");
        QString password = QStringLiteral("1234");  // stored as its digest
        QString flag = QStringLiteral("1");         // wkr_flag: 1 in service
        QString code2 = QStringLiteral("0");        // 1: may administer
        QString email = {};
        QString telephone = {};
        QStringList rights = {QStringLiteral("4025")};  // module codes; 4025 lets the worker log in
        QStringList computers = {};  // user_comp_lst: the computers the worker may log in at
        QStringList locations = {};  // user_location
    };
    QString AddWorker(const Worker& worker);
    // Further rights or computers for a worker already there.
    void GrantRights(const QString& worker, const QStringList& rights);
    void AdmitAt(const QString& worker, const QStringList& computers);

    // ---- Readers ------------------------------------------------------------
    struct Reader {
        QString certId = {};  // F0000001 ... when empty
        QString name = QStringLiteral("张三");
        QString type = QStringLiteral("01");       // redr_type_code
        QString lendGrade = QStringLiteral("1");
        QString flag = QStringLiteral("1");        // redr_flag: 1 registered
        // The reader's cards, one row each (reader_cert); when empty, one
        // valid card "D" + the reader's number. A card's flag is 1 valid, 0
        // cancelled, 2 lost, 3 suspended.
        struct Card {
            QString barcode = {};
            QString flag = QStringLiteral("1");
            int issued = -365;  // oper_date, days from today
            double charge = 5.0;  // the card fee
        };
        std::vector<Card> cards = {};
        // What the reader windows show beside the name and type; empty
        // values are stored as NULL.
        QString sex = {};
        QString idCard = {};
        QString unit = {};        // dept
        QString occupation = {};
        QString gradeGroup = {};  // code01
        QString department = {};  // r_dep_id
        QString code02 = {};      // the union card number
        QString code06 = {};
        QString password = {};  // stored as given
    };
    struct ReaderKeys {
        QString certId = {};
        QStringList cards = {};
    };
    ReaderKeys AddReader(const Reader& reader);

    // A reader type with its rights (reader_type), replacing the type of
    // that code.
    struct ReaderType {
        QString code = {};
        QString name = {};  // "读者类型" and the code when empty
        QString attributes[3] = {};  // redr_attr_1 to 3
        int maxLoans = 10;
        double maxDebt = 50;
        int maxReservations = 3;
        int reservationDays = 7;
        QString checkValidity = QStringLiteral("1");  // chk_validity_period
        QString remark = {};
    };
    void AddReaderType(const ReaderType& type);

    // A loss report of a card (cert_loss).
    struct CardLoss {
        QString card = {};
        int lostDaysAgo = 30;
        int solvedDaysAgo = 20;  // solv_date; none when negative
        QString flag = QStringLiteral("1");  // cert_lose_flag, as the desks write it
        QString worker = QStringLiteral("0001");
        QString remark = {};
    };
    void AddCardLoss(const CardLoss& loss);

    // ---- Circulation rules ---------------------------------------------------
    // A circulation rule (circ_rule); the columns not named keep sensible
    // values.
    struct CircRule {
        QString number = {};  // rule_no
        QString name = {};  // "规则" and the number when empty
        QString timeUnit = QStringLiteral("D");  // H hours, else days
        int term = 30;  // norm_term
        QString renewFrom = QStringLiteral("1");  // renew_calc_flag: 0 from today, else from the due date
    };
    void AddCircRule(const CircRule& rule);
    // A composition row (rule_comp): the rule that the patterns select.
    struct RuleComposition {
        int number = 0;  // no; the rows are matched from the highest down
        QString rule = {};
        QString locations = QStringLiteral("*");
        QString circTypes = QStringLiteral("*");
        QString readerTypes = QStringLiteral("*");
        QString departments = {};
    };
    void AddRuleComposition(const RuleComposition& composition);

    // ---- Titles and copies --------------------------------------------------
    struct Title {
        QString marcNo = {};  // F000000001 ... when empty
        QString title = QStringLiteral("红楼梦");
        QString author = QStringLiteral("曹雪芹");
        QString publisher = QStringLiteral("人民文学出版社");
        QString year = QStringLiteral("1982");
        QString isbn = QStringLiteral("978-7-02-000220-7");
        QString classNo = QStringLiteral("I242.4");
        QString callNo = {};  // classNo/F<n> when empty
        QString circType = QStringLiteral("01");   // circ_type_code
        QString lendGrade = QStringLiteral("1");
    };
    // The title's record (marc), its CNMARC text (marc_data) in the storage
    // form of the code page, its title and author index terms (marc_idx) and
    // its call number (call_no_lst).
    struct TitleKeys {
        QString marcNo = {};
        QString callNo = {};
    };
    TitleKeys AddTitle(const Title& title);

    struct Copy {
        TitleKeys title = {};  // a new default title when empty
        QString location = {};  // home (dis_location / location); A01 when empty
        QString propNo = {};  // F000000001 ... when empty
        QString barcode = {};  // "C" + the property number when empty
        QString state = QStringLiteral("41");      // book_stat_code: 41 on the shelf
        QString price = QStringLiteral("25.00");
        // false: a copy of the register alone (indi_acct), not or no longer
        // in circulation: being accepted or catalogued, withdrawn, given
        // away, exchanged or lost.
        bool circulating = true;
    };
    // The copy (item) and its accession row (indi_acct), on the shelf at home.
    struct CopyKeys {
        QString propNo = {};
        QString barcode = {};
        QString callNo = {};
        QString marcNo = {};
        QString location = {};
    };
    CopyKeys AddCopy(const Copy& copy);

    // ---- Circulation --------------------------------------------------------
    struct Loan {
        QString reader = {};  // cert_id
        CopyKeys copy = {};
        int lentDaysAgo = 1;
        int loanDays = 30;
        QString rule = QStringLiteral("0000000001");
        QString worker = QStringLiteral("0001");
        bool consignment = false;  // lend_hist.rele_flag
        bool reservation = false;  // lend_hist.preg_flag: lent to the reader it was kept for
    };
    // The loan (lend_lst), its open history row (lend_hist), and the copy
    // marked lent.
    void AddLoan(const Loan& loan);

    struct Request {
        QString reader = {};
        TitleKeys title = {};
        QString holding = {};  // the location the copy comes from
        QString pickup = {};  // the desk the reader collects it at; not the holding
        int daysAgo = 1;
        int keepDays = 15;
        QString flag = QStringLiteral("0");        // 0 open, 1 allocated, 2 cancelled, 3 cancelled by the reader
        qint64 key = 0;        // rele_key_no; the next free one when 0
        QString worker = QStringLiteral("0001");
        // relegate_end_date as stored, instead of the day and the keep days.
        std::optional<QString> endDate = {};
        // relegate_no as stored, instead of the next place of an open request.
        std::optional<qint64> queueNumber = {};
        QString sendAddress = {};  // rele_send_addr
    };
    // A consignment request (relegate_lst). An open one takes the next place
    // in its title's queue at the holding location. Returns its key.
    qint64 AddRequest(const Request& request);

    // Where an arrival stands on the consignment road (relegate_end_flag).
    enum class ArrivalStage {
        Allocated = 1,   // sent from the holding location, the copy kept for the reader
        Received = 2,    // waiting at the pick-up desk
        Collected = 3,   // lent to the reader
        Returned = 4,    // returned at the pick-up desk, on its way home
        CheckedIn = 5,   // back home on the shelf
    };
    struct Arrival {
        qint64 request = 0;    // the request it serves, made allocated
        CopyKeys copy = {};  // a copy of the request's title at its holding location
        ArrivalStage stage = ArrivalStage::Allocated;
        int allocatedDaysAgo = 1;
        int keepDays = 10;
        QString worker = QStringLiteral("0001");
    };
    // The arrival (relegate_arri_lst), the request marked allocated, and the
    // copy where the stage puts it: kept for the reader with a loan until it
    // is collected, lent when collected, at the pick-up desk when returned
    // there, home when checked in.
    void AddArrival(const Arrival& arrival);

    // ---- Loan history and overdue fines --------------------------------------
    // What a loan's term and overdue time are counted in (exceed_fine_lst.time_unit).
    enum class TimeUnit { Days, Hours };
    struct PastLoan {
        QString reader = {};
        CopyKeys copy = {};
        int lentDaysAgo = 40;
        TimeUnit unit = TimeUnit::Days;
        int term = 30;  // the loan's term, in the unit
        int kept = 14;  // how long the reader kept the copy, in the unit; overdue beyond the term
        // The archive (lend_hist_bak) rather than the live history.
        bool archived = false;
        // false: an archived loan whose return was never recorded.
        bool returned = true;
        bool consignment = false;  // rele_flag
        bool reservation = false;  // preg_flag
        bool pda = false;          // pda_flag: lent through the hand-held reader
        QString rule = QStringLiteral("0000000001");
        QString worker = QStringLiteral("0001");
    };
    struct PastLoanKeys {
        QString lendDate = {};
        QString returnDate = {};  // empty when the return was never recorded
        QString dueDate = {};     // a date; for an hour loan a date-time
        int overdue = 0;          // excd_days: units past the term
    };
    // A closed loan of the history, lent and returned at the copy's home; it
    // leaves the copy and its current loans as they are.
    PastLoanKeys AddPastLoan(const PastLoan& loan);

    // How an overdue fine stands (debt_deal_flag and the settlement's columns).
    enum class FineState {
        Unpaid,  // '0', the reader's debt raised by it
        Paid,    // '1', collected under a bill, with its account movement (item 5)
        Waived,  // '1', nothing collected, with its account movement (item 6)
    };
    struct Fine {
        QString reader = {};
        CopyKeys copy = {};
        int lentDaysAgo = 45;
        TimeUnit unit = TimeUnit::Days;
        int term = 30;     // in the unit
        int overdue = 10;  // units past the term; at least 1
        double rate = 0.10;  // yuan a unit; the fine is overdue units times the rate
        FineState state = FineState::Unpaid;
        QString bill = {};  // a settled fine's bill; the worker and the settlement's time when empty
        bool archived = false;  // its loan in the archive
        QString rule = QStringLiteral("0000000001");
        QString worker = QStringLiteral("0001");
    };
    struct FineKeys {
        QString lendDate = {};    // with the reader and the copy, the fine's key
        QString returnDate = {};
        double amount = 0;        // fine_amt
        QString bill = {};        // empty while unpaid
    };
    // The overdue return (the history row with its overdue units) and the fine
    // as LT_retbook_new books it (exceed_fine_lst), settled or waived as the
    // fine dialog leaves it when the state says so.
    FineKeys AddFine(const Fine& fine);

    // ---- Reservations --------------------------------------------------------
    enum class ReservationState : char {
        Waiting = '0',
        Arrived = '1',            // a copy came for it
        Cancelled = '2',
        CancelledByReader = '3',  // through self-service
    };
    struct Reservation {
        QString reader = {};
        TitleKeys title = {};
        QString location = {};  // where the copies are reserved; A01 when empty
        QString pickup = {};    // where the reader takes the copy; the location when empty
        int daysAgo = 3;
        int validDays = 30;  // preg_end_date: the last day the reservation waits
        int keepDays = 7;    // how long an arrived copy is kept
        ReservationState state = ReservationState::Waiting;
        // preg_end_date as stored, instead of the day and the valid days.
        std::optional<QString> endDate = {};
        // preg_no as stored, instead of the next place of a waiting one.
        std::optional<int> queueNumber = {};
        QString sendAddress = {};  // preg_send_addr
    };
    struct ReservationKeys {
        QString reader = {};
        QString callNo = {};
        QString location = {};
        QString date = {};  // preg_date
        int place = 0;      // preg_no in the title's queue at the location; 0 unless waiting
    };
    // A reservation (preg_lst); a waiting one takes the next place in its
    // title's queue at the location.
    ReservationKeys AddReservation(const Reservation& reservation);

    enum class ReservationArrivalState : char {
        Waiting = '0',  // kept for the reader
        Lent = '1',
        Deleted = '2',
    };
    struct ReservationArrival {
        ReservationKeys reservation = {};
        CopyKeys copy = {};  // a copy of the reserved title at the reservation's location
        ReservationArrivalState state = ReservationArrivalState::Waiting;
        int arrivedDaysAgo = 1;
        int keepDays = 7;  // keep_end_date: the arrival's day and these days
        // On its way to a pick-up desk other than the reservation's location
        // (take_flag '1').
        bool inTransit = false;
        QString worker = QStringLiteral("0001");
        // take_flag as stored, instead of the one inTransit gives.
        std::optional<QString> takeFlag = {};
    };
    // The copy that came for a reservation (preg_arri_lst) in the shape
    // LT_retpregbook writes it; the reservation marked arrived and the copy
    // where the state puts it: kept for the reader ('2'), lent to them with its
    // loan, or back on the shelf when the arrival was deleted.
    void AddReservationArrival(const ReservationArrival& arrival);

    // ---- Losses, violations, money and points --------------------------------
    enum class CompensationType : char {
        Book = '1',         // replaced by a copy the reader brought; the fees collected
        Money = '2',        // the price and the fees collected
        Refund = '3',       // a compensation paid back
        BookPending = '4',  // a replacement copy still being processed; nothing settled
    };
    struct Compensation {
        QString reader = {};
        CopyKeys copy = {};  // not on loan
        int daysAgo = 10;
        CompensationType type = CompensationType::Money;
        double price = 25.00;  // src_price
        double technicalFee = 5.00;
        double serviceFee = 2.00;
        QString bill = {};  // generated when empty; none for a pending one
        QString copyState = QStringLiteral("39");  // the lost copy's state afterwards
        QString worker = QStringLiteral("0001");
    };
    struct CompensationKeys {
        QString date = {};  // recoup_date
        double amount = 0;  // real_recoup_amt
        QString bill = {};
    };
    // A compensation for a lost copy (lost_recoup_lst) with the account
    // movements that settled it (a brought copy's fees item 7; money the
    // price item 3 and the fees items A and B; a refund item 4, paid out),
    // and the copy's new state.
    CompensationKeys AddCompensation(const Compensation& compensation);

    struct ViolationCode {
        QString code = {};
        QString name = {};  // "违章" and the code when empty
        QString penaltyType = QStringLiteral("1");  // df_type
        double penalty = 0;  // df_value
    };
    void AddViolationCode(const ViolationCode& code);

    // volt_deal_flag.
    enum class ViolationState : char {
        Dealt = '0',
        Suspended = '1',
        Fined = '2',
        FinedAndSuspended = '3',
        ReservationNotCollected = '4',
        ConsignmentNotCollected = '5',
    };
    struct Violation {
        QString reader = {};
        QString code = QStringLiteral("01");  // made with a default name when the library lacks it
        CopyKeys copy = {};  // the copy concerned, if any
        int daysAgo = 5;
        ViolationState state = ViolationState::Suspended;
        double fine = 0;  // real_fine_amt; none when 0
        bool paid = false;  // the fine collected under a bill, with its account movement (item 2)
        QString bill = {};  // a paid fine's bill; generated when empty
        int suspendedDays = 30;  // froz_end_date, for the suspending states
        QString worker = QStringLiteral("0001");
        QString remark = {};
        // volt_deal_flag as stored, instead of the state's code.
        std::optional<QString> stateCode = {};
    };
    struct ViolationKeys {
        QString punishDate = {};  // with the reader, the violation's key
        QString bill = {};
    };
    // A violation (reader_volt_lst); a penalty in force (states 1 to 3) marks
    // the reader (volt_flag '1').
    ViolationKeys AddViolation(const Violation& violation);

    struct Payment {
        QString reader = {};
        QString item = QStringLiteral("8");  // payment_item: 0 deposit, 5 fine, 9 prepayment ...
        QString type = QStringLiteral("0");  // payment_type: 0 cash, 1 card, 2 prepayment deduction ...
        bool income = true;  // payment_flag '1'; money paid out is stored negative
        double amount = 10;
        int daysAgo = 1;
        QString bill = {};
        QString worker = QStringLiteral("0001");
        QString remark = {};
        // payment_flag as stored, instead of the one income gives.
        std::optional<QString> flag = {};
        // payment_time as stored, instead of the day and a time of it.
        QString time = {};
    };
    // A movement of the reader's account (deposit_account_lst). A deposit
    // (item 0) moves the reader's deposit, a prepayment (item 9) and a
    // prepayment deduction (type 2) the prepaid balance (obligate). Returns
    // its time.
    QString AddPayment(const Payment& payment);

    struct CreditPoints {
        QString reader = {};
        QString code = QStringLiteral("900001");  // made with a default name when the library lacks it
        int points = 10;  // negative for a deduction
        QString text = {};
        int daysAgo = 1;
        QString worker = QStringLiteral("0001");
    };
    // A movement of the reader's credit points (reader_credit_detl); the
    // reader's points (credit_num, and credit_total_num for a gain) follow it.
    // Returns its time.
    QString AddCreditPoints(const CreditPoints& points);

    struct CreditRule {
        QString code = QStringLiteral("900002");  // points against an overdue fine
        QString name = {};  // "积分规则" and the code when empty
        int points = -100;  // credit_value; for 900002 minus the points that pay one jiao
        bool enabled = true;  // use_flag '1', else '0'
    };
    // A credit rule (reader_credit_rule), replacing the rule of that code.
    void AddCreditRule(const CreditRule& rule);

    // ---- Limits, shelves and suggestions --------------------------------------
    struct Limit {
        QString reader = {};     // cert_id: the reader limited
        QString related = {};    // f_cert_id: the guarantor or related reader
        QString flag = QStringLiteral("1");  // limit_flag: 1 in force
        QString type = QStringLiteral("01");  // limit_type_code, made in use as "限制" and the code when the library lacks it
        int beganDaysAgo = 10;   // limit_bgn_date
        int endsInDays = 20;     // limit_end_date, from today
        QString worker = QStringLiteral("0001");  // oper_wkr
        QString endWorker = {};  // end_wkr
        QString remark = {};
    };
    // A limit or guarantee of a reader (reader_limit).
    void AddLimit(const Limit& limit);

    struct ShelfTitle {
        QString title = QStringLiteral("红楼梦");
        QString author = QStringLiteral("曹雪芹");
        QString publisher = QStringLiteral("人民文学出版社");
        QString year = QStringLiteral("1982");
        QString callNo = QStringLiteral("I242.4/1");
        QString isbn = QStringLiteral("978-7-02-000220-7");
        int daysAgo = 1;  // in_date
    };
    struct Shelf {
        QString reader = {};
        QString id = {};  // class_id; VS0001 ... when empty
        QString name = QStringLiteral("我的书架");
        std::vector<ShelfTitle> titles = {};
    };
    // A shelf of the reader's virtual bookshelf (virtual_shelf_class) and the
    // titles on it (virtual_shelf_book). Returns its id.
    QString AddShelf(const Shelf& shelf);

    struct Suggestion {
        QString reader = {};
        // A recommendation (recm_doc) rather than a purchase suggestion (suggest).
        bool recommendation = false;
        QString title = QStringLiteral("红楼梦");
        QString author = QStringLiteral("曹雪芹");
        QString publisher = QStringLiteral("人民文学出版社");
        QString date = {};  // sug_date or recm_date as stored; today when empty
        int repeated = 0;   // repeat_flag
        QString reason = {};
        int ordered = 0;    // order_flag or order_reply_flag
        int catalogued = 0;  // dc_reply_flag
    };
    void AddSuggestion(const Suggestion& suggestion);

    // ---- Processing and transfers of copies ----------------------------------
    enum class ProcessingType { Repair = 1, Recheck, Withdrawal, Gift, Exchange };  // deal_type_code 01 to 05
    struct Processing {
        CopyKeys copy = {};
        ProcessingType type = ProcessingType::Repair;
        QString batch = {};  // XB0001 ... when empty
        bool batchFinished = false;  // deal_stat_flag '1', else '0' in progress
        int daysAgo = 5;
        double fee = 0;
        QString target = {};    // book_target
        QString newState = {};  // the copy's state afterwards; unchanged when empty
        QString worker = QStringLiteral("0001");
        QString remark = {};
    };
    // A processing step of a copy (deal_log) in its batch (deal_batch_lst,
    // made when new). Returns the batch number.
    QString AddProcessing(const Processing& processing);

    struct Transfer {
        CopyKeys copy = {};  // on the shelf
        QString to = {};     // the new home
        QString batch = {};  // DB0001 ... when empty; an existing batch must go to the same place
        int daysAgo = 30;
        QString worker = QStringLiteral("0001");
        QString remark = {};
    };
    // A transfer of a copy to a new home (goto_detl in its batch goto_batch):
    // the copy's register and circulating rows move there. Returns the copy's
    // keys at its new home.
    CopyKeys AddTransfer(const Transfer& transfer);

    // ---- Operation log and workload ------------------------------------------
    struct LogType {
        QString code = {};  // five digits, the first the business type
        QString name = {};  // "日志" and the code when empty
        QStringList dataNames = {};  // the captions of data1 to data3
    };
    void AddLogType(const LogType& type);

    struct LogEntry {
        QString type = QStringLiteral("41001");  // made with a default name when the library lacks it
        int daysAgo = 0;
        int secondsOfDay = 36000;
        QString worker = QStringLiteral("0001");
        QString computer = QStringLiteral("TESTBOX");
        QString locationName = {};
        QString marcNo = {};
        QString propNo = {};
        QString reader = {};
        QString data1 = {};
        QString data2 = {};
        QString data3 = {};
    };
    struct LogKeys {
        QString date = {};  // log_date
        QString time = {};  // log_time
    };
    // A row of the operation log (log_detl).
    LogKeys AddLogEntry(const LogEntry& entry);

    struct Workload {
        QString worker = QStringLiteral("0001");
        QString job = QStringLiteral("401");  // made with a default name when the library lacks it
        int daysAgo = 0;
        int kind = 0;
        int volume = 1;
        double amount = 0;
    };
    // Adds to the worker's counter of the job and day (wkr_job_qty), as
    // XT_wkr_job_qty does.
    void AddWorkload(const Workload& work);

private:
    void insert(const QString& table, const std::vector<std::pair<QString, Variant>>& values);
    QString date(int daysFromToday) const;
    QString dateTime(int daysFromToday, int secondsOfDay) const;
    void ensureLocation(const QString& location);
    void ensureCode(const QString& table, const QString& keyColumn, const QString& code, const QString& nameColumn,
                    const QString& name);
    void writeHistory(const PastLoan& loan, const QString& lent, const QString& returned, int overdue);
    void insertPayment(const Payment& payment, const QString& time);
    void setCopyState(const QString& propNo, const QString& state);
    QString copyField(const QString& propNo, const QString& table, const QString& column);
    QString generatedBill(const QString& worker, const QString& time);

    db::Connection& m_session;
    QDate m_today;
    int m_locations = 0;
    int m_workers = 0;
    int m_readers = 0;
    int m_titles = 0;
    int m_copies = 0;
    int m_bills = 0;
    int m_batches = 0;
    int m_stamps = 0;
    int m_shelves = 0;
};

}  // namespace demo
