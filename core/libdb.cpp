#include "core/libdb.h"

#include "core/config.h"
#include "core/logfile.h"
#include "core/selectfault.h"
#include "core/messages.h"
#include "core/unicodemarc.h"
#include "platform/db/servernotice.h"
#include "platform/db/textgate.h"
#include "platform/runtime/beep.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/strings.h"
#include "platform/ui/screen.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <exception>
#include <optional>

std::shared_ptr<OraSession> gOraSession;
std::shared_ptr<OraDatabase> gOraDatabase;
QString gstrDbName;
QString gstrDbUser;
QString gstrDbPassword;
QString gstrSQL;
qint16 gintRet = 0;
SelectResult gvarResult;
qint16 gintOraVersion = 0;

namespace {

// The session must be gone before the application object is: the database
// drivers are plugins that unload with it.
void releaseSessionAtExit()
{
    gOraDatabase.reset();
    gOraSession.reset();
}

// The server's notices (its warnings, the last words of a connection it
// ends) go to the daily log with the client's other unattended reports. A
// notice arrives in the middle of some statement: the record of that
// statement's failure stays as it is, and nothing beeps for it.
void logServerNotice(const QString& text)
{
    const QString folder = LIB_GetEnv(15).toText();
    if (!folder.isEmpty() && QDir(folder).exists()) {
        const LastErrorRecord pending = LastError;
        const bool written = LIB_WriteLogFile(QString(), QStringLiteral("Server notice: ") + text, 0) == 0;
        LastError = pending;
        if (written)
            return;
    }
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// The number after the first "ORA-" of a text, or -1 when it holds none.
qint32 oraNumberIn(const QString& text)
{
    const qsizetype at = text.indexOf(QLatin1String("ORA-"));
    if (at < 0)
        return -1;
    return static_cast<qint32>(rt::Val(QStringView(text).mid(at + 4, 5)));
}

// Fills the record for a failed helper. The ORA number is taken only from a
// failure the server reported: the last server error text outlives the
// failure it belongs to, and a client-side failure must not be reported as,
// say, a lost connection seen minutes earlier.
void recordFailure(qint32 kind, const char* helper, const RuntimeError& error)
{
    Beep();
    LastError.gintErrKind = kind;
    LastError.gstrErrProc = QString::fromLatin1(helper);
    LastError.gstrErrDesc = error.description();
    const auto* server = dynamic_cast<const OraServerError*>(&error);
    LastError.glngOraErr = server ? LIB_DB_OraErrNo() : -1;
    // Without a database there is no server error text to read it from.
    if (server && !gOraDatabase)
        LastError.glngOraErr = server->oraNumber();
}

// Turns a fetched value into what its cell holds, by the field's type code.
void toCellValue(Variant& value, int typeCode)
{
    switch (typeCode) {
    case db::typecode::Text:
        if (value.isText()) {
            const QString& text = value.textRef();
            if (!text.isEmpty() && text.back() == u' ')
                value = Variant(rt::RTrim(text));
        } else if (value.isNull() || value.isEmpty()) {
            value = Variant(QString());
        } else {
            value = Variant(rt::RTrim(value.toText()));
        }
        return;
    case db::typecode::Integer:
    case db::typecode::Long:
    case db::typecode::Double:
        if (value.kind() == Variant::Kind::Double)
            return;
        if (value.isNull() || value.isEmpty())
            value = Variant(0.0);
        else if (value.isNumber())
            value = Variant(value.toDouble());
        else
            value = Variant(rt::Val(value.toText()));
        return;
    default:
        value = Variant();
        return;
    }
}

// A text cell that holds a DUMP text gets the text it stands for.
void decodeDumpCell(Variant& value)
{
    if (!value.isText())
        return;
    const QString& text = value.textRef();
    if (text.startsWith(QLatin1String("Typ=")) || text == QLatin1String("NULL"))
        value = Variant(BM_DecodeDump(text));
}

// Calls the helpers made to the server (LIB_DB_ServerCalls).
qint64 serverCalls = 0;
// Rows the selects handed to their callers (LIB_DB_RowsRead).
qint64 rowsRead = 0;

// The fetched rows as a result, their values turned into what the cells hold.
// A column whose hexadecimal dump the layer undid (dumpUndone) holds the text
// the dump would decode to, neither trimmed nor decoded.
SelectResult resultOfRows(db::Rowset&& data, bool decodeDumps)
{
    const qsizetype rows = data.rowCount;
    const int fields = static_cast<int>(data.columns.size());
    SelectResult table = SelectResult::Adopt(rows, fields, std::move(data.values));
    Variant* head = table.headData();
    std::vector<int> codes(static_cast<size_t>(fields));
    std::vector<char> undone(static_cast<size_t>(fields));
    for (int i = 0; i < fields; ++i) {
        const db::Column& column = data.columns[static_cast<size_t>(i)];
        head[i] = Variant(column.name);
        head[fields + i] = Variant(column.typeCode);
        codes[static_cast<size_t>(i)] = column.typeCode;
        undone[static_cast<size_t>(i)] = column.dumpUndone;
    }
    int column = 0;
    table.values().forEach([&](Variant& value) {
        if (undone[static_cast<size_t>(column)]) {
            // The text the dump would have decoded to, blanks and all.
            if (!value.isText())
                value = Variant(QString());
            if (++column == fields)
                column = 0;
            return;
        }
        const int code = codes[static_cast<size_t>(column)];
        toCellValue(value, code);
        if (decodeDumps && code == db::typecode::Text)
            decodeDumpCell(value);
        if (++column == fields)
            column = 0;
    });
    return table;
}

// The helper's own work, kept apart so that the result variable is assigned
// only once everything has been read.
// undoHexDumps: the hexadecimal dumps the layer makes itself come back as the
// text they dump (what decoding them gives).
std::function<bool(const QString&)>& selectFaultForTests()
{
    static std::function<bool(const QString&)> check;
    return check;
}

qint16 LIB_DB_SelectToArray(const QString& sql, SelectResult& result, qint16, bool decodeDumps = false,
                            bool undoHexDumps = false, bool byKey = false)
{
    ++serverCalls;
    try {
        if (selectFaultForTests() && selectFaultForTests()(sql))
            throw OraServerError(db::DbError(db::ora::TableDoesNotExist, QStringLiteral("table or view does not exist")));
        std::shared_ptr<OraDynaset> dynaset = undoHexDumps ? LIB_Database().CreateDynasetHexDumpsUndone(sql)
                                              : byKey      ? LIB_Database().CreateDynasetByKey(sql)
                                                           : LIB_Database().CreateDynaset(sql, 0);
        result = resultOfRows(dynaset->TakeRows(), decodeDumps);
        rowsRead += result.RowCount();
        return 0;
    } catch (const RuntimeError& error) {
        recordFailure(ERR_KIND_SELECT, "LIB_DB_Select", error);
        return -1;
    }
}

// A commit whose answer the lost connection took: the reconnect, then the
// new session's server, decide what the worker is told and what the caller
// gets. The record holds the commit's failure.
qint16 settleLostCommit(const db::CommitInDoubt& commit, const LastErrorRecord& before)
{
    const LastErrorRecord failure = LastError;
    // A transaction that changed no row kept nothing either way; the
    // reconnect is offered all the same, as for any lost connection. The
    // reconnect leaves the caller's statement in gstrSQL, which its report logs.
    const bool reconnected = LIB_OfferReconnect();
    db::CommitOutcome outcome = commit.wroteNothing ? db::CommitOutcome::NotCommitted : db::CommitOutcome::Unknown;
    if (reconnected && gOraDatabase)
        outcome = gOraDatabase->connection().OutcomeOf(commit);
    if (outcome == db::CommitOutcome::Committed) {
        // As a commit that succeeded: the record as it was before.
        LastError = before;
        LIB_ShowMsg(QString::fromUtf16(kCommitKeptMessage), 0);
        return 0;
    }
    LastError = failure;
    LastError.gintErrKind = ERR_KIND_COMMIT_LOST;
    const bool notCommitted = outcome == db::CommitOutcome::NotCommitted;
    LastError.gstrErrMsgID = QString::fromUtf16(notCommitted ? kCommitLostMessage : kCommitUnknownMessage);
    const QString id = commit.transactionId ? QString::number(*commit.transactionId) : QStringLiteral("unknown");
    LastError.gstrErrDesc += notCommitted ? QStringLiteral("; the transaction (id %1) did not commit").arg(id)
                                  : QStringLiteral("; whether the transaction (id %1) committed is not known").arg(id);
    return -1;
}

}  // namespace

OraDatabase& LIB_Database()
{
    if (!gOraDatabase)
        throw RuntimeError(vbErr::ObjectVariableNotSet);
    return *gOraDatabase;
}

qint16 LIB_DB_Connect()
{
    static const bool releaseRegistered = [] {
        if (QCoreApplication::instance())
            qAddPostRoutine(&releaseSessionAtExit);
        return true;
    }();
    Q_UNUSED(releaseRegistered);
    db::SetServerNoticeHandler(&logServerNotice);
    Screen.SetMousePointer(vbHourglass);
    // The session and the database opened on it are replaced together or not
    // at all: a connect that fails (the reporter's reconnect among them)
    // leaves the pair before it, and what was read about it, in place, so
    // that a commit never goes to a session whose database is another
    // connection's, or to none.
    struct Previous {
        std::shared_ptr<OraSession> session = gOraSession;
        std::shared_ptr<OraDatabase> database = gOraDatabase;
        bool unicodeMarc = gblnUnicodeMarc;
        bool wideMarcTable = gblnWideMarcTable;
        qint16 idxTermBytes = gintIdxTermBytes;
        qint16 oraVersion = gintOraVersion;
        void restore() const
        {
            gOraSession = session;
            gOraDatabase = database;
            gblnUnicodeMarc = unicodeMarc;
            gblnWideMarcTable = wideMarcTable;
            gintIdxTermBytes = idxTermBytes;
            gintOraVersion = oraVersion;
        }
    } const previous;
    try {
        std::shared_ptr<OraSession> session = OraSession::Create();
        std::shared_ptr<OraDatabase> opened = session->OpenDatabase(gstrDbName, gstrDbUser + u'/' + gstrDbPassword, 0);
        // The probes below read through the new pair.
        gOraSession = std::move(session);
        gOraDatabase = std::move(opened);
        Screen.SetMousePointer(vbDefault);
        // A database without the MARC tables (a tool's, or a test's) has no
        // MARC text to read: it is taken as byte storage, and the new session
        // keeps no server error from asking. Any other failure of a probe
        // fails the connect.
        auto unlessNoTable = [](bool (*probe)()) {
            try {
                return probe();
            } catch (const OraServerError& error) {
                if (error.oraNumber() != db::ora::TableDoesNotExist)
                    throw;
                gOraDatabase->LastServerErrReset();
                return false;
            }
        };
        gblnUnicodeMarc = unlessNoTable(&BM_IsUnicodeMarc);
        gblnWideMarcTable = unlessNoTable(&BM_IsWideMarcTable);
        gintIdxTermBytes = BM_IndexTermMaxBytes();
        gintOraVersion = LIB_GetOraVersion();
        return 0;
    } catch (const RuntimeError& error) {
        previous.restore();
        Beep();
        LastError.gintErrKind = ERR_KIND_CONNECT;
        // The server's refusal by its own number (a bad account 1017, no
        // listener 12541), as the description gives it; the run-time error's
        // number only for a failure that names none.
        const qint32 oraNumber = oraNumberIn(error.description());
        LastError.glngOraErr = oraNumber >= 0 ? oraNumber : error.number();
        LastError.gstrErrDesc = error.description();
        LastError.gstrErrProc = QStringLiteral("LIB_DB_Connect");
        return -1;
    }
}

qint16 LIB_DB_Close()
{
    return 0;
}

void LIB_DB_KeepAlive()
{
    const LastErrorRecord pending = LastError;
    const QString statement = gstrSQL;
    const qint16 returned = gintRet;
    try {
        SelectResult alive;
        LIB_DB_Select(QStringLiteral(" SELECT count(*) FROM hanzi "), alive, 0);
    } catch (...) {
    }
    LastError = pending;
    gstrSQL = statement;
    gintRet = returned;
}

qint16 LIB_DB_BeginTrans()
{
    ++serverCalls;
    if (gOraSession)
        gOraSession->BeginTrans();
    return 0;
}

qint16 LIB_DB_CommitTrans()
{
    ++serverCalls;
    const LastErrorRecord before = LastError;
    try {
        if (!gOraSession)
            throw OraServerError(db::DbError(db::ora::NotConnected, QStringLiteral("not connected to ORACLE")));
        gOraSession->CommitTrans();
        return 0;
    } catch (const RuntimeError& error) {
        recordFailure(ERR_KIND_EXECUTE, "LIB_DB_CommitTrans", error);
        std::optional<db::CommitInDoubt> lost;
        if (gOraDatabase) {
            // A command sent with the COMMIT (a commit mark) that failed is
            // the statement the report logs; a failure of the COMMIT itself
            // logs the transaction's last statement, the work it concerns.
            if (const QString& failed = gOraDatabase->connection().FailedCommitStatement();
                !failed.isEmpty() && failed != QLatin1String("COMMIT"))
                gstrSQL = failed;
            lost = gOraDatabase->connection().LostCommit();
        }
        if (!lost)
            return -1;
        return settleLostCommit(*lost, before);
    }
}

bool LIB_DB_CommitUnknownAfterReconnect()
{
    return LastError.gintErrKind == ERR_KIND_COMMIT_LOST &&
           LastError.gstrErrMsgID == QString::fromUtf16(kCommitUnknownMessage) && gOraDatabase &&
           !gOraDatabase->connection().IsLost();
}

void LIB_ErrorHandleReadAgain(const std::function<void()>& readAgain)
{
    const bool unknown = LIB_DB_CommitUnknownAfterReconnect();
    LIB_ErrorHandle();
    if (unknown && readAgain)
        readAgain();
}

qint16 LIB_DB_Rollback()
{
    ++serverCalls;
    if (gOraSession)
        gOraSession->Rollback();
    return 0;
}

qint16 LIB_DB_Select(const QString& sql, SelectResult& result, qint16 option)
{
    return LIB_DB_SelectToArray(sql, result, option);
}

void LIB_DB_SetSelectFaultForTests(std::function<bool(const QString& sql)> check)
{
    selectFaultForTests() = std::move(check);
}

qint16 LIB_DB_SelectDump(const QString& sql, SelectResult& result, qint16 option)
{
    // A dump the layer makes itself is not made at all: decoding it would
    // give back the very text it dumps.
    return LIB_DB_SelectToArray(sql, result, option, gblnUnicodeMarc, gblnUnicodeMarc);
}


qint16 LIB_DB_SelectByKey(const QString& sql, SelectResult& result)
{
    return LIB_DB_SelectToArray(sql, result, 0, false, false, true);
}

qint16 LIB_DB_SelectInTurn(std::span<const SelectInTurn> selects)
{
    // A select the tests make fail fails in its turn, after the ones before it.
    size_t faulted = 0;
    while (faulted < selects.size() && !(selectFaultForTests() && selectFaultForTests()(selects[faulted].sql)))
        ++faulted;
    std::vector<db::StatementInTurn> statements;
    statements.reserve(faulted);
    for (size_t i = 0; i < faulted; ++i)
        statements.push_back({selects[i].sql, {}, true, {}, 0, selects[i].byKey});
    // The results of the selects that ran, each a call of its own.
    const auto take = [&](size_t count) {
        for (size_t i = 0; i < count; ++i) {
            ++serverCalls;
            *selects[i].result = resultOfRows(std::move(statements[i].rows), false);
            rowsRead += selects[i].result->RowCount();
        }
    };
    qsizetype failed = 0;
    try {
        if (!statements.empty())
            LIB_Database().RunInTurn(statements, &failed);
        if (faulted < selects.size()) {
            failed = static_cast<qsizetype>(faulted);
            throw OraServerError(db::DbError(db::ora::TableDoesNotExist, QStringLiteral("table or view does not exist")));
        }
    } catch (const RuntimeError& error) {
        take(static_cast<size_t>(failed));
        ++serverCalls;
        gstrSQL = selects[static_cast<size_t>(failed)].sql;
        recordFailure(ERR_KIND_SELECT, "LIB_DB_Select", error);
        return -1;
    }
    take(selects.size());
    return 0;
}

qint16 LIB_DB_SelectMarc(QString& sql, SelectResult& result, qint16 option)
{
    if (gblnUnicodeMarc)
        sql = DumpMarcBriefColumns(sql);
    return LIB_DB_SelectDump(sql, result, option);
}

qint16 LIB_DB_SelectInBatches(const QString& sql, int batchRows, const SelectBatch& onBatch, bool dumps, int firstBatchRows,
                              bool readAhead, bool planForFirstRows)
{
    ++serverCalls;
    const bool unicodeDumps = dumps && gblnUnicodeMarc;
    bool first = true;
    bool stopped = false;
    // The caller's own failure is no failure of the select's.
    std::exception_ptr callerFailure;
    try {
        LIB_Database().QueryInBatches(
            sql, batchRows,
            [&](db::Rowset& rows) {
                // A batch after the first is a call of its own on a server.
                if (!first)
                    ++serverCalls;
                first = false;
                SelectResult batch = resultOfRows(std::move(rows), unicodeDumps);
                rowsRead += batch.RowCount();
                try {
                    stopped = !onBatch(batch);
                } catch (...) {
                    callerFailure = std::current_exception();
                    stopped = true;
                }
                // A batch read ahead is freed on the thread that read it.
                batch.GiveBackValues(rows.values);
                return !stopped;
            },
            unicodeDumps, firstBatchRows, readAhead, planForFirstRows);
    } catch (const RuntimeError& error) {
        if (!callerFailure) {
            recordFailure(ERR_KIND_SELECT, "LIB_DB_Select", error);
            return -1;
        }
    }
    if (callerFailure)
        std::rethrow_exception(callerFailure);
    return stopped ? 1 : 0;
}

qint16 LIB_DB_Execute(const QString& sql, qint16 option)
{
    qint64 changed = 0;
    return LIB_DB_ExecuteCount(sql, changed, option);
}

qint16 LIB_DB_ExecuteCount(const QString& sql, qint64& changed, qint16 option)
{
    ++serverCalls;
    changed = 0;
    try {
        QString text = rt::Trim(sql);
        if (option == 1)
            text.replace(QLatin1String("''"), QLatin1String("' '"));
        changed = LIB_Database().ExecuteSQL(text);
        return 0;
    } catch (const RuntimeError& error) {
        recordFailure(ERR_KIND_EXECUTE, "LIB_DB_Execute", error);
        return -1;
    }
}

qint16 LIB_DB_HoldForTransaction(const QString& name)
{
    ++serverCalls;
    try {
        LIB_Database().HoldForTransaction(name);
        return 0;
    } catch (const RuntimeError& error) {
        recordFailure(ERR_KIND_EXECUTE, "LIB_DB_HoldForTransaction", error);
        return -1;
    }
}

namespace {

// A statement that changed another number of rows than it must, recorded.
qint16 recordRowsChanged(qint64 changed, qint64 expected, const QString& message)
{
    Beep();
    LastError.gintErrKind = ERR_KIND_ROWS_CHANGED;
    LastError.gstrErrProc = QStringLiteral("LIB_DB_ExecuteExpect");
    LastError.gstrErrDesc = QStringLiteral("rows changed: %1, expected: %2").arg(changed).arg(expected);
    LastError.gstrErrMsgID = message.isEmpty() ? QString::fromUtf16(kRowsChangedMessage) : message;
    LastError.glngOraErr = -1;
    return -1;
}

}  // namespace

qint16 LIB_DB_ExecuteExpect(const QString& sql, qint64 expected, const QString& message)
{
    qint64 changed = 0;
    if (LIB_DB_ExecuteCount(sql, changed, 0) != 0)
        return -1;
    if (changed == expected)
        return 0;
    return recordRowsChanged(changed, expected, message);
}

qint16 LIB_DB_ExecuteInTurn(std::span<const ExecuteInTurn> statements)
{
    if (statements.empty())
        return 0;
    std::vector<db::StatementInTurn> inTurn;
    inTurn.reserve(statements.size());
    for (const ExecuteInTurn& statement : statements)
        inTurn.push_back({rt::Trim(statement.sql), {}, false, {}, 0});
    qsizetype failed = 0;
    try {
        LIB_Database().RunInTurn(inTurn, &failed);
    } catch (const RuntimeError& error) {
        serverCalls += failed + 1;
        gstrSQL = statements[static_cast<size_t>(failed)].sql;
        recordFailure(ERR_KIND_EXECUTE, "LIB_DB_Execute", error);
        return -1;
    }
    serverCalls += static_cast<qint64>(statements.size());
    for (size_t i = 0; i < statements.size(); ++i) {
        const qint64 expected = statements[i].expected;
        if (expected >= 0 && inTurn[i].affected != expected) {
            gstrSQL = statements[i].sql;
            return recordRowsChanged(inTurn[i].affected, expected, statements[i].message);
        }
    }
    gstrSQL = statements.back().sql;
    return 0;
}

qint16 LIB_DB_CallProc(const QString& call, qint16 option)
{
    ++serverCalls;
    try {
        const QString text = rt::Trim(call);
        const qsizetype blank = text.indexOf(u' ');
        if (blank < 0)
            throw RuntimeError(vbErr::InvalidProcedureCall);
        QString block = text.left(blank) + u'(' + text.mid(blank + 1) + u')';
        if (option == 1)
            block.replace(QLatin1String("''"), QLatin1String("' '"));
        LIB_Database().ExecuteSQL(QStringLiteral("Begin ") + block + QStringLiteral("; end;"));
        return 0;
    } catch (const RuntimeError& error) {
        recordFailure(ERR_KIND_EXECUTE, "LIB_DB_CallProc", error);
        return -1;
    }
}

qint64 LIB_DB_ServerCalls()
{
    return serverCalls;
}

qint64 LIB_DB_RowsRead()
{
    return rowsRead;
}

qint32 LIB_DB_OraErrNo()
{
    if (!gOraDatabase)
        return -1;
    return oraNumberIn(gOraDatabase->LastServerErrText());
}

QString LIB_SqlQuote(const Variant& value)
{
    if (value.isNull())
        return QStringLiteral("''");
    QString text = value.toText();
    text.replace(u'\'', QLatin1String("''"));
    return u'\'' + text + u'\'';
}

QString LIB_SqlQuoteLookup(const QString& text)
{
    try {
        db::RequireSendableText(text, u"the text looked up");
    } catch (const db::DbError&) {
        return QStringLiteral("''");
    }
    return LIB_SqlQuote(text);
}

QString LIB_GetServerDate()
{
    ++serverCalls;
    static const QString name = QStringLiteral("SVRDATE");
    static const QString block = QStringLiteral("Begin SYS_GetServerDate(:SVRDATE); end;");
    try {
        OraParameters& parameters = LIB_Database().Parameters();
        parameters.Add(name, QString(), ORAPARM_OUTPUT).SetServerType(ORATYPE_VARCHAR2);
        LIB_Database().DbExecuteSQL(block);
        const QString date = parameters(name).Value().toText();
        parameters.Remove(name);
        return date;
    } catch (const RuntimeError& error) {
        if (gOraDatabase)
            gOraDatabase->Parameters().Remove(name);
        const auto* server = dynamic_cast<const OraServerError*>(&error);
        if (!server || !LIB_IsConnectionLost(server->oraNumber())) {
            Err.Set(error);
            LIB_ErrorHandle();
            return QString();
        }
        // The clock is often the first thing an action asks of a session the
        // server has ended. Its lost connection is recorded as a statement's
        // (the clock's block the statement its report logs) and reported by
        // the caller, as a statement's is: a reconnect offered here would let
        // the caller go on, with no date, on a new session and outside the
        // transaction it had begun. Left dead, the session runs nothing of
        // the caller's until the report's reconnect.
        gstrSQL = block;
        recordFailure(ERR_KIND_EXECUTE, "LIB_GetServerDate", error);
        return QString();
    }
}

bool LIB_DB_TransactionHoldsLibrary()
{
    return gOraDatabase && gOraDatabase->connection().backend() == db::Backend::Sqlite;
}

QString LIB_GetServerDateAfresh()
{
    if (!gOraDatabase)
        return LIB_GetServerDate();
    const db::Connection::ClockAfresh afresh(gOraDatabase->connection());
    return LIB_GetServerDate();
}

qint16 LIB_GetOraVersion()
{
    gstrSQL = QStringLiteral("select value from NLS_DATABASE_PARAMETERS where PARAMETER='NLS_RDBMS_VERSION'");
    gintRet = LIB_DB_Select(gstrSQL, gvarResult, 0);
    // A failed query fails the connect, rather than taking a version from
    // whatever an earlier query left in gvarResult.
    if (gintRet != 0)
        throw RuntimeError(vbErr::AutomationError, LastError.gstrErrDesc, QStringLiteral("OracleInProcServer"));
    return rt::CInt(rt::Val(gvarResult(2, 0).toText()));
}
