#pragma once

// The worker check of the login windows: whether the worker number, the
// password and this computer admit a worker, and the login values that become
// the session's once the worker is admitted; the check of the stored password
// for the override, and the worker's own password change. None of it shows
// anything; the window shows the refusal's message, and reports a failed
// query through LIB_ErrorHandle (the failure is in the last-error record, the
// statement in gstrSQL).

#include "core/selectresult.h"

#include <QString>

// Set once a login has passed its checks; the re-login reads it.
extern bool gblnDlgOk;

// The logged-in worker's e-mail address and telephone, from lib_worker.
extern QString gstrWorkerEmail;
extern QString gstrWorkerTel;
// The logged-in worker's locations (user_location.location in column 0).
extern SelectResult gvarWorkerLocations;

// Who a login attempt is about to let in. It becomes the session's worker
// only through StoreWorkerLogin, so that a refused attempt leaves the running
// worker's identity whole.
struct WorkerLoginValues {
    QString workerNo;
    QString password;  // as typed
    QString email;
    QString telephone;
    bool code2 = false;
    QString computerName;
    QString location;
    SelectResult rights;
    SelectResult locations;
};

enum class WorkerCheckResult {
    Passed,
    UnknownWorker,         // ECM500
    DisabledWorker,        // ECM501
    WrongPassword,         // ECM502
    UnregisteredComputer,  // ECM503
    QueryFailed,           // recorded in the last-error record, not yet reported
};

struct WorkerCheckRequest {
    // The number the worker's row is looked up by.
    QString lookupNo;
    // The number the login stores and reads the worker's computers by.
    QString workerNo;
    // As typed; compared with the stored digest without regard to case.
    QString password;
    // ROOT may use a computer nobody registered for it (location "").
    bool rootOnAnyComputer = false;
};

// Checks the worker and, when admitted, fills the values. The database is
// only read.
WorkerCheckResult CheckWorkerAdmission(const WorkerCheckRequest& request, WorkerLoginValues& values);

// The message code of a refusal ("ECM500" ... "ECM503"); empty for a pass or
// a failed query.
QString WorkerCheckMessage(WorkerCheckResult result);

enum class ConsignWorkstationResult {
    AtConsignDesk,
    NoConsignDesk,  // ILT003
    QueryFailed,    // recorded in the last-error record, not yet reported
};

// Whether the computer stands at a location with a consignment desk
// (location_sort.oper_type '3'); ROOT may log in at any computer.
ConsignWorkstationResult CheckConsignWorkstation(const QString& computerName, const QString& workerNo);

// Makes the admitted worker the session's: gstrWorkerNo, gstrWorkerPwd,
// gstrWorkerEmail, gstrWorkerTel, gblnWorkerCode2, gstrComputerName,
// gstrLocation, gvarRights and gvarWorkerLocations.
void StoreWorkerLogin(const WorkerLoginValues& values);

enum class StoredPasswordResult {
    Matches,
    Differs,      // also when the worker's row is gone
    QueryFailed,  // recorded in the last-error record, not yet reported
};

// Whether the typed password is the one stored for the worker now: a
// password changed since the login is the one that counts. Compared with the
// stored digest as the login compares it (blanks around it and letter case
// ignored).
StoredPasswordResult CheckStoredPassword(const QString& workerNo, const QString& typed);

enum class PasswordChangeResult {
    Stored,
    ConfirmationDiffers,  // ECM510
    Empty,                // the new password is only blanks
    UnknownWorker,        // ECM500: the worker's row is gone
    Failed,               // recorded in the last-error record, not yet reported; nothing stored
};

// Stores the worker's new password, as the digest of the trimmed text, once
// the confirmation matches it exactly. The worker's row is locked first, so
// that a worker removed meanwhile is never told the password was changed; the
// digest never goes into gstrSQL, which the error reporter writes to the
// daily log. The transaction has ended when it returns, whatever the result.
PasswordChangeResult ChangeWorkerPassword(const QString& workerNo, const QString& newPassword, const QString& confirmation);

// The message a refused change shows; empty for a stored or failed one.
QString PasswordChangeMessage(PasswordChangeResult result);
