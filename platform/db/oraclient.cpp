/*
 * Implements the client objects over one db::Connection. OraSession opens an OraDatabase from a
 * DSN and an account text. OraDatabase runs statements and procedure blocks with binds drawn from
 * its OraParameters, and wraps the rows of a query in an OraDynaset; OraField reads one column of
 * it at the current row. Each db::DbError that reaches the database or session methods is recorded
 * as the last server error text and rethrown as OraServerError, while misuse of parameters or
 * dynasets raises RuntimeError directly. The client folder for relative SQLite paths is one
 * process-wide setting.
 */
#include "platform/db/oraclient.h"

#include "platform/db/procedures/registry.h"
#include "platform/db/sqltext.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// Being [[noreturn]] lets operator() end without a return after it.
[[noreturn]] void noSuchParameter(const QString& name)
{
    throw RuntimeError(vbErr::AutomationError, QStringLiteral("OIP-04118: invalid parameter name %1").arg(name));
}

[[noreturn]] void noCurrentRecord()
{
    throw RuntimeError(vbErr::AutomationError, QStringLiteral("OIP-04108: no current record"));
}

// A function-local static: it exists from first use, and every session shares the one value.
QString& clientFolderSetting()
{
    static QString folder;
    return folder;
}

}  // namespace

// --- parameters -------------------------------------------------------------

Variant OraParameter::Get_Value(int index) const
{
    // Only table parameters have elements; a scalar parameter, or an index outside 0 to
    // ArraySize()-1, raises subscript out of range.
    if (!m_isTable || index < 0 || index >= ArraySize())
        throw RuntimeError(vbErr::SubscriptOutOfRange);
    return m_elements[static_cast<size_t>(index)];
}

void OraParameter::Put_Value(const Variant& value, int index)
{
    if (!m_isTable || index < 0 || index >= ArraySize())
        throw RuntimeError(vbErr::SubscriptOutOfRange);
    m_elements[static_cast<size_t>(index)] = value;
}

OraParameter& OraParameters::Add(const QString& name, const Variant& value, int ioType)
{
    // Names compare in any case, so adding "ID" after "id" raises OIP-04119.
    if (Find(name))
        throw RuntimeError(vbErr::AutomationError, QStringLiteral("OIP-04119: duplicate parameter name %1").arg(name));
    // Each parameter sits behind a unique_ptr, so the returned reference stays valid when later
    // Adds grow the vector, until Remove drops that name.
    auto parameter = std::make_unique<OraParameter>();
    parameter->m_name = name;
    parameter->m_value = value;
    parameter->m_ioType = ioType;
    m_parameters.push_back(std::move(parameter));
    return *m_parameters.back();
}

OraParameter& OraParameters::AddTable(const QString& name, int ioType, int serverType, int arraySize, int elementSize)
{
    // Checked before Add, so a refused size leaves no parameter behind under that name.
    if (arraySize <= 0)
        throw RuntimeError(vbErr::InvalidProcedureCall);
    OraParameter& parameter = Add(name, Variant(), ioType);
    parameter.m_serverType = serverType;
    parameter.m_isTable = true;
    parameter.m_elementSize = elementSize;
    parameter.m_elements.assign(static_cast<size_t>(arraySize), Variant::Null());
    return parameter;
}

void OraParameters::Remove(const QString& name)
{
    // Add forbids names equal in any case, so this erases at most one entry.
    std::erase_if(m_parameters, [&](const auto& p) { return p->Name().compare(name, Qt::CaseInsensitive) == 0; });
}

OraParameter* OraParameters::Find(const QString& name)
{
    for (auto& p : m_parameters) {
        if (p->Name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    }
    return nullptr;
}

const OraParameter* OraParameters::Find(const QString& name) const
{
    // The non-const Find changes nothing, so casting away const only reuses its search.
    return const_cast<OraParameters*>(this)->Find(name);
}

OraParameter& OraParameters::operator()(const QString& name)
{
    if (OraParameter* p = Find(name))
        return *p;
    noSuchParameter(name);
}

bool OraParameters::IsTableParameter(const QString& name) const
{
    const OraParameter* p = Find(name);
    return p && p->IsTable();
}

Variant OraParameters::ParameterValue(const QString& name) const
{
    const OraParameter* p = Find(name);
    if (!p)
        noSuchParameter(name);
    return p->Value();
}

const std::vector<Variant>& OraParameters::TableElements(const QString& name) const
{
    const OraParameter* p = Find(name);
    if (!p)
        noSuchParameter(name);
    return p->Elements();
}

void OraParameters::SetParameterValue(const QString& name, const Variant& value)
{
    (*this)(name).SetValue(value);
}

// --- dynasets ---------------------------------------------------------------

QString OraField::Name() const
{
    // Every column accessor first checks that the dynaset is open, since Close empties the columns
    // these index.
    m_dynaset->requireOpen();
    return m_dynaset->m_rows.columns[static_cast<size_t>(m_index)].name;
}

int OraField::Type() const
{
    m_dynaset->requireOpen();
    return m_dynaset->m_rows.columns[static_cast<size_t>(m_index)].typeCode;
}

int OraField::Size() const
{
    m_dynaset->requireOpen();
    return m_dynaset->m_rows.columns[static_cast<size_t>(m_index)].size;
}

const Variant& OraField::Value() const
{
    // IsEOF is also true for a closed dynaset, so reading after Close or past the last row raises
    // OIP-04108.
    if (m_dynaset->IsEOF())
        noCurrentRecord();
    return m_dynaset->m_rows.value(m_dynaset->m_current, m_index);
}

int OraField::GetChunkByte(QByteArray& buffer, qint64 offset, int count) const
{
    // A query without rows has nothing to read, which callers take as an
    // empty value (a reader without a photograph).
    if (m_dynaset->IsEOF())
        return 0;
    const Variant& value = Value();
    if (value.isNull() || offset < 0 || count <= 0)
        return 0;
    const QByteArray bytes = value.toBytes();
    if (offset >= bytes.size())
        return 0;
    // Example: a 10-byte value read at offset 8 with count 5 copies and returns 2.
    const qsizetype n = std::min<qsizetype>(count, bytes.size() - offset);
    buffer = bytes.mid(offset, n);
    return static_cast<int>(n);
}

void OraDynaset::requireOpen() const
{
    if (m_closed)
        throw RuntimeError(vbErr::AutomationError, QStringLiteral("OIP-04110: the dynaset is closed"));
}

OraField OraDynaset::Fields(int index) const
{
    requireOpen();
    if (index < 0 || index >= FieldCount())
        throw RuntimeError(vbErr::SubscriptOutOfRange);
    return OraField(this, index);
}

OraField OraDynaset::Fields(const QString& name) const
{
    requireOpen();
    for (int i = 0; i < FieldCount(); ++i) {
        // The first column whose name matches in any case wins.
        if (m_rows.columns[static_cast<size_t>(i)].name.compare(name, Qt::CaseInsensitive) == 0)
            return OraField(this, i);
    }
    throw RuntimeError(vbErr::AutomationError, QStringLiteral("OIP-04111: invalid field name %1").arg(name));
}

void OraDynaset::MoveNext()
{
    requireOpen();
    // m_current stops at rowCount, one past the last row, where IsEOF becomes true; further calls
    // leave it there.
    if (m_current < m_rows.rowCount)
        ++m_current;
}

void OraDynaset::Close()
{
    // Replacing the rowset frees the fetched rows now, not when the dynaset is destroyed.
    m_closed = true;
    m_rows = db::Rowset();
}

db::Rowset OraDynaset::TakeRows()
{
    requireOpen();
    // Moved out before Close, which then only resets the emptied rowset.
    db::Rowset rows = std::move(m_rows);
    Close();
    return rows;
}

// --- database ---------------------------------------------------------------

void OraDatabase::raise(const db::DbError& error)
{
    // The text is kept before throwing, so LastServerErrText shows it once the caller has caught
    // the error.
    m_lastServerErrText = error.text();
    throw OraServerError(error);
}

db::BindList OraDatabase::bindsFor(const QString& sql) const
{
    db::BindList binds;
    // Most statements name no parameter; they are not taken apart twice.
    if (m_parameters.Count() == 0 || !sql.contains(u':'))
        return binds;
    // Only Bind tokens count, and the name is the token without its first character. Names with no
    // parameter, and table parameters, are left out without error; a name written twice is bound
    // twice.
    const db::SqlTokens tokens(sql);
    for (size_t i = 0; i < tokens.count(); ++i) {
        if (tokens.at(i).kind != db::SqlToken::Kind::Bind)
            continue;
        const QString name = tokens.text(i).mid(1).toString();
        const OraParameter* parameter = m_parameters.Find(name);
        if (parameter && !parameter->IsTable())
            binds.push_back({name, parameter->Value()});
    }
    return binds;
}

void OraDatabase::runBlock(const QString& sql)
{
    // An unknown procedure raises PLS-00201 with its name upper-cased before any argument is
    // checked.
    const db::ParsedCall call = db::ParseProcedureBlock(sql);
    const db::Procedure* procedure = db::FindProcedure(call.name);
    if (!procedure) {
        throw db::DbError(db::ora::PlsqlCompilationError,
                          QStringLiteral("line 1, column 7: PLS-00201: identifier '%1' must be declared").arg(call.name.toUpper()));
    }
    // Every bind argument has to name a parameter before anything runs; one missing raises "not
    // all variables bound" with nothing changed.
    for (const db::CallArgument& argument : call.arguments) {
        if (argument.isBind && !m_parameters.HasParameter(argument.bindName))
            throw db::DbError(db::ora::NotAllVariablesBound, QStringLiteral("not all variables bound"));
    }
    // Output values reach the caller only when the call succeeds.
    std::vector<std::pair<QString, Variant>> before;
    // Only scalar bind parameters are saved; table parameters keep whatever a failed procedure
    // wrote.
    for (const db::CallArgument& argument : call.arguments) {
        if (argument.isBind && !m_parameters.IsTableParameter(argument.bindName))
            before.emplace_back(argument.bindName, m_parameters.ParameterValue(argument.bindName));
    }
    db::ProcedureContext context(*m_connection, call, &m_parameters);
    try {
        // A procedure that only reads has nothing to undo; a transaction
        // opened for it would, on SQLite, wait for the write lock another
        // workstation holds (the server clock read before a desk's work).
        // A procedure's statements all go through the session's Query and
        // Execute, so its savepoint rides in their messages.
        if (db::ProcedureOnlyReads(call.name))
            (*procedure)(context);
        else
            m_connection->RunAtomically([&] { (*procedure)(context); }, db::Connection::CallSavepoint::Deferred);
    } catch (...) {
        // On any exception each saved value is put back, then the exception goes on unchanged.
        for (const auto& [name, value] : before)
            m_parameters.SetParameterValue(name, value);
        throw;
    }
}

qint64 OraDatabase::ExecuteSQL(const QString& sql)
{
    try {
        // A procedure block reports 0 changed rows.
        if (db::IsProcedureBlock(sql)) {
            runBlock(sql);
            return 0;
        }
        return m_connection->Execute(sql, bindsFor(sql));
    } catch (const db::DbError& error) {
        // raise never returns, so nothing follows the catch; exceptions other than db::DbError
        // pass through as they are.
        raise(error);
    }
}

void OraDatabase::HoldForTransaction(const QString& name)
{
    try {
        m_connection->HoldForTransaction(name);
    } catch (const db::DbError& error) {
        raise(error);
    }
}

std::shared_ptr<OraDynaset> OraDatabase::CreateDynaset(const QString& sql, int)
{
    try {
        return std::make_shared<OraDynaset>(m_connection->Query(sql, bindsFor(sql)));
    } catch (const db::DbError& error) {
        raise(error);
    }
}

std::shared_ptr<OraDynaset> OraDatabase::CreateDynasetHexDumpsUndone(const QString& sql)
{
    try {
        return std::make_shared<OraDynaset>(m_connection->QueryHexDumpsUndone(sql, bindsFor(sql)));
    } catch (const db::DbError& error) {
        raise(error);
    }
}

std::shared_ptr<OraDynaset> OraDatabase::CreateDynasetByKey(const QString& sql)
{
    try {
        return std::make_shared<OraDynaset>(m_connection->QueryByKey(sql, bindsFor(sql)));
    } catch (const db::DbError& error) {
        raise(error);
    }
}

void OraDatabase::RunInTurn(std::span<db::StatementInTurn> statements, qsizetype* failed)
{
    try {
        // All binds are read from the parameters before the first statement runs.
        for (db::StatementInTurn& statement : statements)
            statement.binds = bindsFor(statement.sql);
        m_connection->RunInTurn(statements, failed);
    } catch (const db::DbError& error) {
        raise(error);
    }
}

void OraDatabase::QueryInBatches(const QString& sql, int batchRows, const db::Connection::BatchSink& sink,
                                 bool hexDumpsUndone, int firstBatchRows, bool readAhead, bool planForFirstRows)
{
    try {
        m_connection->QueryInBatches(sql, bindsFor(sql), batchRows, sink, hexDumpsUndone, firstBatchRows, readAhead,
                                     planForFirstRows);
    } catch (const db::DbError& error) {
        raise(error);
    }
}

// --- session ----------------------------------------------------------------

std::shared_ptr<OraSession> OraSession::Create()
{
    // The constructor is private, out of make_shared's reach, so new is used.
    return std::shared_ptr<OraSession>(new OraSession());
}

std::shared_ptr<OraDatabase> OraSession::OpenDatabase(const QString& name, const QString& connect, int)
{
    try {
        db::ConnectOptions options;
        options.dsn = db::Dsn::Parse(name, ClientFolder());
        // Splits at the first "/": "lib/pa/ss" gives account "lib" and password "pa/ss". With no
        // slash the whole text is the account and the password is empty.
        const qsizetype slash = connect.indexOf(u'/');
        options.user = slash < 0 ? connect : connect.left(slash);
        options.password = slash < 0 ? QString() : connect.mid(slash + 1);
        // A new open replaces the session's database; the earlier OraDatabase lives on only while
        // callers hold it.
        m_database.reset(new OraDatabase(db::Connection::Open(options)));
        return m_database;
    } catch (const db::DbError& error) {
        // A parse or connect failure leaves no database to hold the text, so only the session
        // keeps it.
        m_lastServerErrText = error.text();
        throw OraServerError(error);
    }
}

void OraSession::BeginTrans()
{
    // Without an open database, BeginTrans and Rollback do nothing, unlike CommitTrans.
    if (m_database)
        m_database->connection().Begin();
}

void OraSession::CommitTrans()
{
    if (!m_database) {
        // A commit without a connection keeps nothing, and says so.
        const db::DbError error(db::ora::NotConnected, QStringLiteral("not connected to ORACLE"));
        m_lastServerErrText = error.text();
        throw OraServerError(error);
    }
    try {
        m_database->connection().Commit();
    } catch (const db::DbError& error) {
        m_lastServerErrText = error.text();
        // The failure is recorded on both the session and its database, so either
        // LastServerErrText shows it.
        m_database->m_lastServerErrText = error.text();
        throw OraServerError(error);
    }
}

void OraSession::Rollback()
{
    if (m_database)
        m_database->connection().Rollback();
}

// An empty folder is stored as empty, which makes ClientFolder fall back.
void OraSession::SetClientFolder(const QString& folder)
{
    // Taken from the working folder of this moment, once: a theme or an
    // add-in moves the working folder later, and a relative client folder
    // would then name another folder each time.
    clientFolderSetting() = folder.isEmpty() ? folder : QDir::cleanPath(QDir(folder).absolutePath());
}

QString OraSession::ClientFolder()
{
    if (!clientFolderSetting().isEmpty())
        return clientFolderSetting();
    // applicationDirPath needs a QCoreApplication; without one the working folder is used.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}
