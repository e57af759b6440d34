#pragma once

// The library builder of the tests: a few typed rows at a time, each with
// sensible defaults, written so that they agree with one another the way the
// demo library's rows do (a lent copy has its loan and the loan its open
// history row; an arrival has the allocated request it serves; a copy has its
// title, call number and accession row). Each call returns the keys it made,
// for the test to use in its own statements and checks.
//
//     demo::FixtureBuilder library(*database.connect());
//     library.AddLocation({.code = "A01", .name = "总馆借书处"});
//     library.AddWorker({.number = "0002", .password = "2345", .computers = {"TESTBOX"}});
//     const auto reader = library.AddReader({});
//     const auto copy = library.AddCopy({.title = library.AddTitle({}), .location = "A01"});
//     library.AddLoan({.reader = reader.certId, .copy = copy});
//
// The rows go through the session's ordinary statements, inside whatever
// transaction the caller has open, on either backend. A failed statement
// throws the database layer's error.

#include "platform/db/connection.h"

#include <QDate>
#include <QString>
#include <QStringList>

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
        };
        std::vector<Card> cards = {};
    };
    struct ReaderKeys {
        QString certId = {};
        QStringList cards = {};
    };
    ReaderKeys AddReader(const Reader& reader);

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

private:
    void insert(const QString& table, const std::vector<std::pair<QString, Variant>>& values);
    QString date(int daysFromToday) const;
    QString dateTime(int daysFromToday, int secondsOfDay) const;
    void ensureLocation(const QString& location);

    db::Connection& m_session;
    QDate m_today;
    int m_locations = 0;
    int m_workers = 0;
    int m_readers = 0;
    int m_titles = 0;
    int m_copies = 0;
};

}  // namespace demo
