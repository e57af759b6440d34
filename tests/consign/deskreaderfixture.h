#pragma once

// The library behind the reader loading and request tests of the
// consignment desk, as a worker at desk A01 (campus 01) finds it after the
// login on 2026-12-01 09:30: the holding locations B01 and C01 of the other
// campuses, two reader types, one circulation rule for the known
// circulation types, the messages and the system parameters the desk reads,
// the code tables loaded. The rows each test needs are added through the
// fixture builder and the few routines below, on a session of the test's
// own; the desk works on the client's session.

#include "consign/desk/frmConsign.h"
#include "core/codetables.h"
#include "core/config.h"
#include "core/libdb.h"
#include "core/oplog.h"
#include "db/demolibrary.h"
#include "db/fixturebuilder.h"
#include "db/schema.h"
#include "marc/marcpara.h"
#include "platform/db/procedures/serverclock.h"
#include "shell/currentreader.h"
#include "shell/shelldialogs.h"
#include "tests/support/fixtures.h"
#include "tests/support/gridclick.h"
#include "platform/ui/grid.h"
#include "tests/support/str.h"
#include "tests/support/windowtest.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <map>
#include <memory>
#include <string>

namespace desktest {

using testsupport::Str;

using testsupport::ClickCell;

// Its members are public: the tables of cases reach them from their rows.
class DeskReaderFixture : public testsupport::WindowTest {
public:
    void SetUp() override
    {
        WindowTest::SetUp();
        database.createSchema(*session);
        library.AddLocation({.code = "A01", .name = "总馆借书处", .campus = "01"});
        library.AddLocation({.code = "B01", .name = "东校区书库", .campus = "05"});
        library.AddLocation({.code = "C01", .name = "西校区书库", .campus = "07"});
        library.AddWorker({.number = "0001", .name = "李强", .password = "1234",
                           .rights = {"4025", "4026", "4027", "4028"}});
        // 01 checks the card's validity, 02 does not; 01 takes at most three
        // loans, a debt under 10.00, two open requests kept up to 30 days.
        execute({
            "INSERT INTO reader_type (redr_type_code, redr_type_name, chk_validity_period, max_lend_qty, "
            "max_debt_amt, max_rele_qty, max_rele_days, code_use_flag) VALUES ('01', '本科生', '1', 3, 10, 2, 30, '1')",
            "INSERT INTO reader_type (redr_type_code, redr_type_name, chk_validity_period, max_lend_qty, "
            "max_debt_amt, max_rele_qty, max_rele_days, code_use_flag) VALUES ('02', '教师', '0', 10, 50, 5, 60, '1')",
            // Rule 1: at most three loans at a location, two of one
            // circulation type; circulation type 09 has no rule.
            "INSERT INTO circ_rule (rule_no, rule_name, time_unit, norm_term, limt_lend_qty, max_lend_qty, "
            "preg_keep_days, rele_keep_days) VALUES ('0000000001', '普通', 'D', 30, 2, 3, 7, 10)",
            "INSERT INTO rule_comp (no, rule_no, loca_code_c, circ_type_code_c, redr_type_code_c) "
            "VALUES (1, '0000000001', '*', '01,02', '*')",
            "INSERT INTO violate_code (volt_code, volt_name, df_type, df_value, code_use_flag) "
            "VALUES ('01', '超期', '1', 0, '1')",
        });
        database.connectClient();
        std::vector<std::vector<Variant>> messageRows;
        for (const demo::DemoMessage& message : demo::DemoMessages())
            messageRows.push_back({QString::fromLatin1(message.code), QString::fromUtf16(message.text)});
        gvarMessages = testsupport::MakeResult({"msg_id", "msg_content"}, messageRows);
        setSystemParameters({});
        gstrWorkerNo = "0001";
        gstrWorkerPwd = "1234";
        gstrLocation = "A01";
        gstrComputerName = "DESK-A01";
        ASSERT_EQ(LIB_DB_Select("SELECT modu_code FROM user_auth_lst WHERE wkr_no='0001'", gvarRights, 0), 0);
        ASSERT_EQ(LoadBaseCodeTables(), 0);
        db::ServerClock::Pin(QDateTime(QDate(2026, 12, 1), QTime(9, 30, 0)));
        // The override dialog, reached by name as the main window keeps it.
        RegisterShellDialogs();
        // The display elements the lists show of a CNMARC record: title,
        // author (row 2) and publisher (row 8), as the library's parameters
        // give them.
        gTitleFieldCN = {"200a", "200e", "200d", ""};
        gMarcShowPara[0].assign(11, MarcParaRow{});
        gMarcShowPara[0][2].MarcField = "200f,701a,702a";
        gMarcShowPara[0][8].MarcField = "210c";
    }

    void TearDown() override
    {
        gTitleFieldCN.clear();
        gMarcShowPara[0].clear();
        WindowTest::TearDown();
    }

    // The desk in a mode ("Apply" or "Lend"), entered as the worker enters it.
    frmConsign& openDesk(const QString& mode)
    {
        if (!desk) {
            desk = new frmConsign;
            desk->show();
        }
        desk->RunDeskCommand(mode);
        return *desk;
    }

    // The card scanned into the reader box and loaded, as the desk's Enter
    // handler loads it after reading the box.
    qint16 scan(const QString& card)
    {
        desk->txtReader->setText(card);
        return desk->LoadConsignReader();
    }

    // The system parameters, with the library's name (1) always there.
    void setSystemParameters(const std::map<int, QString>& values)
    {
        std::vector<std::vector<Variant>> rows = {{"1", "澜汐大学图书馆"}};
        for (const auto& [code, value] : values)
            rows.push_back({QString::number(code), value});
        gvarSysParams = testsupport::MakeResult({"sys_para_code", "sys_para_value"}, rows);
    }

    // A reader with one card "D" + id + "0"; what differs from a reader in
    // good standing of type 01.
    struct DeskReader {
        QString type = QStringLiteral("01");
        QString lendGrade = QStringLiteral("1");
        QString flag = QStringLiteral("1");     // redr_flag; 0 cancelled
        QString cancelled = {};                 // redr_del_day
        QString cardFlag = QStringLiteral("1");  // 0 refused, 2 lost
        int cardFromDays = -365;                // bgn_date, days from today
        int cardToDays = 365;                   // end_date
        double debt = 0;                        // debt_flag
        QString voltFlag = QStringLiteral("0");
    };
    struct DeskReaderKeys {
        QString certId;
        QString card;
    };
    DeskReaderKeys addReader(const DeskReader& reader)
    {
        const auto keys = library.AddReader(
            {.type = reader.type, .lendGrade = reader.lendGrade, .flag = reader.flag, .cards = {{.flag = reader.cardFlag}}});
        const QDate today = library.Today();
        execute({QStringLiteral("UPDATE reader SET redr_del_day = %1, debt_flag = %2, volt_flag = '%3', sex = 'F', "
                                     "dept = '计算机学院', year_lend_qty = 4, total_lend_qty = 27 WHERE cert_id = '%4'")
                          .arg(reader.cancelled.isEmpty() ? QStringLiteral("NULL") : "'" + reader.cancelled + "'")
                          .arg(reader.debt, 0, 'f', 2)
                          .arg(reader.voltFlag, keys.certId),
                      QStringLiteral("UPDATE reader_cert SET bgn_date = '%1', end_date = '%2' WHERE cert_id = '%3'")
                          .arg(today.addDays(reader.cardFromDays).toString("yyyy-MM-dd"),
                               today.addDays(reader.cardToDays).toString("yyyy-MM-dd"), keys.certId)});
        return {keys.certId, keys.cards.value(0)};
    }

    // A violation of the reader: deal flag 0 dealt with, 1 suspension, 2
    // fine, 3 fine and suspension, the suspension's last day days from today.
    void addViolation(const QString& certId, const QString& dealFlag, int suspendedToDays, const QString& punished = "2026-10-0110:00:00")
    {
        execute({QStringLiteral("INSERT INTO reader_volt_lst (cert_id, punish_date, volt_code, prop_no, location_f, "
                                     "real_fine_amt, fine_date, bill_no, froz_end_date, volt_deal_flag, resp_wkr, remark) "
                                     "VALUES ('%1', '%2', '01', 'P0000001', 'B01', 1.5, NULL, NULL, '%3', '%4', '0001', '超期')")
                          .arg(certId, punished,
                               library.Today().addDays(suspendedToDays).toString("yyyy-MM-dd"), dealFlag)});
    }

    // Runs statements on the test's session (a new session for each would
    // cost a test a tenth of a second and more on a loaded machine).
    void execute(const QStringList& statements)
    {
        for (const QString& statement : statements)
            session->Execute(statement);
    }

    // The rows of a query as one text, a line per row and "|" between the
    // values, for comparing what a step left in the database.
    std::string rows(const QString& sql)
    {
        const db::Rowset found = session->Query(sql);
        std::string text;
        for (qsizetype r = 0; r < found.rowCount; ++r) {
            for (qsizetype c = 0; c < static_cast<qsizetype>(found.columns.size()); ++c)
                text += (c ? "|" : "") + Str(found.value(r, c).toText());
            text += "\n";
        }
        return text;
    }

    testsupport::TestDatabase database;
    QPointer<frmConsign> desk;
    testsupport::TestClientFolder folder{QString()};
    std::shared_ptr<db::Connection> session = database.connect();
    demo::FixtureBuilder library{*session, QDate(2026, 12, 1)};
};

}  // namespace desktest
