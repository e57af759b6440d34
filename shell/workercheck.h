#pragma once

// The worker check of the older login dialog: whether the worker number, the
// password and this computer admit a worker, and the login values that become
// the session's once the worker is admitted. It shows nothing; the window
// shows the refusal's message, and reports a failed query through
// LIB_ErrorHandle (the failure is in the last-error record, the statement in
// gstrSQL).

#include "core/selectresult.h"

#include <QString>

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

// Makes the admitted worker the session's: gstrWorkerNo, gstrWorkerPwd,
// gstrWorkerEmail, gstrWorkerTel, gblnWorkerCode2, gstrComputerName,
// gstrLocation, gvarRights and gvarWorkerLocations.
void StoreWorkerLogin(const WorkerLoginValues& values);
