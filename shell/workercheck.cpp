/*
 * Checks a worker's login against the database, stores the outcome in program-wide globals, and
 * changes a worker's password. CheckWorkerAdmission runs its queries in order into a local
 * candidate: the worker row, the registered computers, the rights, then the locations. Only a full
 * pass copies the candidate into the caller's values, and StoreWorkerLogin then copies those
 * values into the globals. Each check returns an enum. The message functions map some outcomes to
 * message texts and give empty text for success and query failure. All query texts are built in
 * the shared gstrSQL, except the password update's.
 */
#include "shell/workercheck.h"

#include "core/config.h"
#include "core/dbtransaction.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/oplog.h"
#include "core/workerpassword.h"
#include "platform/runtime/strings.h"

bool gblnDlgOk = false;
QString gstrWorkerEmail;
QString gstrWorkerTel;
// Holds the worker's locations from user_location once StoreWorkerLogin has copied them.
SelectResult gvarWorkerLocations;

WorkerCheckResult CheckWorkerAdmission(const WorkerCheckRequest& request, WorkerLoginValues& values)
{
    WorkerLoginValues candidate;
    candidate.workerNo = request.workerNo;

    // This first lookup uses request.lookupNo with LIB_SqlQuoteLookup, while the later queries use
    // request.workerNo.
    gstrSQL = QStringLiteral("SELECT password, wkr_flag, code2,wkr_email, wkr_tele FROM LIB_WORKER WHERE wkr_no=") +
              LIB_SqlQuoteLookup(request.lookupNo);
    SelectResult row;
    if (LIB_DB_Select(gstrSQL, row, 0) < 0)
        return WorkerCheckResult::QueryFailed;
    if (row.RowCount() == 0)
        return WorkerCheckResult::UnknownWorker;
    // Data rows are numbered from 2, so row 2 is the first match. The columns follow the SELECT
    // order: password 0, wkr_flag 1, code2 2, email 3, telephone 4.
    if (row(2, 1).toText() == QLatin1String("0"))
        return WorkerCheckResult::DisabledWorker;
    // The stored value is a digest of the upper-cased password, so the
    // comparison stays without regard to case.
    if (!LIB_WorkerPasswordMatches(request.password, row(2, 0).toText()))
        return WorkerCheckResult::WrongPassword;
    candidate.email = row(2, 3).toText();
    candidate.telephone = row(2, 4).toText();
    candidate.password = request.password;
    // code2 is true only for the exact text "1".
    candidate.code2 = row(2, 2).toText() == QLatin1String("1");

    const QString worker = LIB_SqlQuote(request.workerNo);
    gstrSQL = QStringLiteral(" SELECT loca_comp_lst.comp_name, loca_comp_lst.location FROM USER_COMP_LST,LOCA_COMP_LST ") +
              QStringLiteral(" WHERE user_comp_lst.wkr_no=") + worker +
              QStringLiteral(" AND user_comp_lst.comp_name=loca_comp_lst.comp_name");
    SelectResult computers;
    if (LIB_DB_Select(gstrSQL, computers, 0) < 0)
        return WorkerCheckResult::QueryFailed;
    candidate.computerName = LIB_LocalComputerName();
    // Both sides are upper-cased, so the computer name matches without regard to case.
    const QString computer = candidate.computerName.toUpper();
    bool registered = false;
    // Rows run from 2 to RowCount()+1. With 3 rows that is 2, 3 and 4, and the first matching
    // computer decides the location.
    for (qsizetype r = 2; r <= computers.RowCount() + 1; ++r) {
        if (computers(r, 0).toText().toUpper() == computer) {
            candidate.location = computers(r, 1).toText();
            registered = true;
            break;
        }
    }
    // ROOT with rootOnAnyComputer passes without a registered computer, and its location then
    // stays empty.
    if (!registered && !(request.rootOnAnyComputer && request.workerNo == QLatin1String("ROOT")))
        return WorkerCheckResult::UnregisteredComputer;

    gstrSQL = QStringLiteral("SELECT user_auth_lst.modu_code") + QStringLiteral(" FROM user_auth_lst") +
              QStringLiteral(" WHERE user_auth_lst.wkr_no = ") + worker;
    if (LIB_DB_Select(gstrSQL, candidate.rights, 0) < 0)
        return WorkerCheckResult::QueryFailed;
    gstrSQL = QStringLiteral("SELECT location FROM user_location WHERE wkr_no = ") + worker;
    if (LIB_DB_Select(gstrSQL, candidate.locations, 0) < 0)
        return WorkerCheckResult::QueryFailed;
    // Only this line touches values, so on every failure the caller's values stay as they were.
    values = std::move(candidate);
    return WorkerCheckResult::Passed;
}

QString WorkerCheckMessage(WorkerCheckResult result)
{
    switch (result) {
    case WorkerCheckResult::UnknownWorker:
        return QStringLiteral("ECM500");
    case WorkerCheckResult::DisabledWorker:
        return QStringLiteral("ECM501");
    case WorkerCheckResult::WrongPassword:
        return QStringLiteral("ECM502");
    case WorkerCheckResult::UnregisteredComputer:
        return QStringLiteral("ECM503");
    case WorkerCheckResult::Passed:
    case WorkerCheckResult::QueryFailed:
        break;
    }
    // Passed and QueryFailed give an empty text, which leaves it to the caller to tell them apart.
    return {};
}

ConsignWorkstationResult CheckConsignWorkstation(const QString& computerName, const QString& workerNo)
{
    // The computer name is upper-cased before it is compared with comp_name.
    gstrSQL = QStringLiteral(" SELECT loca_comp_lst.comp_name FROM loca_comp_lst,location_sort ") +
              QStringLiteral("  WHERE loca_comp_lst.comp_name= ") + LIB_SqlQuote(computerName.toUpper()) +
              QStringLiteral("    AND location_sort.oper_type= ") + LIB_SqlQuote("3") +
              QStringLiteral("    AND loca_comp_lst.location=location_sort.location ");
    // The result lands in the shared gvarResult and gintRet.
    gintRet = LIB_DB_Select(gstrSQL, gvarResult, 0);
    if (gintRet < 0)
        return ConsignWorkstationResult::QueryFailed;
    // A query failure is reported even for ROOT. Otherwise ROOT counts as being at a consignment
    // desk whether or not a row exists.
    if (gvarResult.RowCount() == 0 && workerNo != QLatin1String("ROOT"))
        return ConsignWorkstationResult::NoConsignDesk;
    return ConsignWorkstationResult::AtConsignDesk;
}

// Copies each field into its global, overwriting whatever login was stored before.
void StoreWorkerLogin(const WorkerLoginValues& values)
{
    gstrWorkerEmail = values.email;
    gstrWorkerTel = values.telephone;
    gstrWorkerNo = values.workerNo;
    gstrWorkerPwd = values.password;
    gblnWorkerCode2 = values.code2;
    gstrComputerName = values.computerName;
    gstrLocation = values.location;
    gvarRights = values.rights;
    gvarWorkerLocations = values.locations;
}

StoredPasswordResult CheckStoredPassword(const QString& workerNo, const QString& typed)
{
    gstrSQL = QStringLiteral("SELECT password FROM lib_worker WHERE wkr_no=") + LIB_SqlQuote(workerNo);
    SelectResult row;
    if (LIB_DB_Select(gstrSQL, row, 0) < 0)
        return StoredPasswordResult::QueryFailed;
    // A worker with no row gives Differs, not a separate outcome.
    if (row.RowCount() > 0 && LIB_WorkerPasswordMatches(typed, row(2, 0).toText()))
        return StoredPasswordResult::Matches;
    return StoredPasswordResult::Differs;
}

PasswordChangeResult ChangeWorkerPassword(const QString& workerNo, const QString& newPassword, const QString& confirmation)
{
    // The confirmation is compared before trimming, so "abc " and "abc" differ. If both are "  abc
    // ", the digest of "abc" is stored.
    if (confirmation != newPassword)
        return PasswordChangeResult::ConfirmationDiffers;
    const QString password = rt::Trim(newPassword);
    // Nobody could log in with a password of blanks: the worker would be locked out.
    if (password.isEmpty())
        return PasswordChangeResult::Empty;
    // The worker number is trimmed and upper-cased here, unlike in CheckStoredPassword.
    const QString worker = LIB_SqlQuote(rt::Trim(workerNo).toUpper());

    // Every way out before the commit rolls back, so that the row is no
    // longer locked when the window reports the failure.
    DbTransaction transaction;
    // FOR UPDATE NOWAIT locks the worker's row. A row already locked elsewhere makes the select
    // fail at once, which gives Failed.
    gstrSQL = QStringLiteral("SELECT wkr_no FROM lib_worker WHERE wkr_no=") + worker + QStringLiteral(" FOR UPDATE NOWAIT");
    SelectResult row;
    if (LIB_DB_Select(gstrSQL, row, 0) < 0)
        return PasswordChangeResult::Failed;
    if (row.RowCount() == 0)
        return PasswordChangeResult::UnknownWorker;
    // gstrSQL gets the statement with the password left out, while the statement that is executed,
    // holding the digest, stays in a local.
    gstrSQL = QStringLiteral(" UPDATE lib_worker SET password=… WHERE wkr_no=") + worker;
    const QString update = QStringLiteral(" UPDATE lib_worker SET password=") +
                           LIB_SqlQuote(LIB_WorkerPasswordDigest(password)) + QStringLiteral(" WHERE wkr_no=") + worker;
    // A non-zero result from Commit counts as failure, just as a negative result from the update
    // does.
    if (LIB_DB_Execute(update, 0) < 0 || transaction.Commit() != 0)
        return PasswordChangeResult::Failed;
    return PasswordChangeResult::Stored;
}

QString PasswordChangeMessage(PasswordChangeResult result)
{
    switch (result) {
    case PasswordChangeResult::ConfirmationDiffers:
        return QStringLiteral("ECM510");
    case PasswordChangeResult::Empty:
        return QStringLiteral("E新口令不能为空，请重新输入！");
    case PasswordChangeResult::UnknownWorker:
        // An unknown worker gets the same message as at login.
        return QStringLiteral("ECM500");
    case PasswordChangeResult::Stored:
    case PasswordChangeResult::Failed:
        break;
    }
    return QString();
}
