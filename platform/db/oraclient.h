#pragma once

// The database client the system's code talks to: a session, the database
// opened on it, its result sets (dynasets) with their fields, and the bind
// parameters of a database. Under it one Connection reaches SQLite or
// PostgreSQL; server procedures run in the layer.
//
// Failures are raised as the original client raised them, as run-time errors:
// OraServerError (number 440, the server's "ORA-nnnnn: ..." text as its
// description) for everything the server refused, RuntimeError otherwise.

#include "platform/db/connection.h"
#include "platform/db/procedures/procedurecontext.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/runtime/variant.h"

#include <QString>

#include <memory>
#include <vector>

inline constexpr int ORAPARM_INPUT = 1;
inline constexpr int ORAPARM_OUTPUT = 2;
inline constexpr int ORAPARM_BOTH = 3;
inline constexpr int ORATYPE_VARCHAR2 = 1;
inline constexpr int ORATYPE_NUMBER = 2;

// A failure the database server reported.
class OraServerError : public RuntimeError {
public:
    explicit OraServerError(const db::DbError& error)
        : RuntimeError(vbErr::AutomationError, error.text(), QStringLiteral("OracleInProcServer")),
          m_oraNumber(error.oraNumber())
    {
    }
    int oraNumber() const noexcept { return m_oraNumber; }

private:
    int m_oraNumber;
};

class OraParameter {
public:
    const QString& Name() const { return m_name; }
    const Variant& Value() const { return m_value; }
    void SetValue(const Variant& value) { m_value = value; }
    int ServerType() const { return m_serverType; }
    void SetServerType(int type) { m_serverType = type; }
    int IOType() const { return m_ioType; }

    // Table (array) parameters: a fixed number of elements, each a text of at
    // most the element size.
    bool IsTable() const { return m_isTable; }
    int ArraySize() const { return static_cast<int>(m_elements.size()); }
    int ElementSize() const { return m_elementSize; }
    Variant Get_Value(int index) const;
    void Put_Value(const Variant& value, int index);
    const std::vector<Variant>& Elements() const { return m_elements; }

private:
    friend class OraParameters;
    QString m_name;
    Variant m_value;
    int m_ioType = ORAPARM_INPUT;
    int m_serverType = ORATYPE_VARCHAR2;
    bool m_isTable = false;
    int m_elementSize = 0;
    std::vector<Variant> m_elements;
};

// The bind parameters of a database, by name in any case.
class OraParameters : public db::ParameterStore {
public:
    OraParameter& Add(const QString& name, const Variant& value, int ioType);
    OraParameter& AddTable(const QString& name, int ioType, int serverType, int arraySize, int elementSize);
    // Removing a name that is not there does nothing.
    void Remove(const QString& name);
    // The parameter of that name; error 440 when there is none.
    OraParameter& operator()(const QString& name);
    OraParameter* Find(const QString& name);
    const OraParameter* Find(const QString& name) const;
    int Count() const { return static_cast<int>(m_parameters.size()); }

    bool HasParameter(const QString& name) const override { return Find(name) != nullptr; }
    bool IsTableParameter(const QString& name) const override;
    Variant ParameterValue(const QString& name) const override;
    const std::vector<Variant>& TableElements(const QString& name) const override;
    void SetParameterValue(const QString& name, const Variant& value) override;

private:
    std::vector<std::unique_ptr<OraParameter>> m_parameters;
};

class OraDynaset;

// One column of a dynaset, read at its current row.
class OraField {
public:
    OraField(const OraDynaset* dynaset, int index) : m_dynaset(dynaset), m_index(index) {}
    QString Name() const;
    int Type() const;
    int Size() const;
    // The current row's value: Null for NULL, text as stored, numbers, bytes.
    const Variant& Value() const;
    // Copies up to count bytes of a binary value from offset into buffer and
    // returns how many it copied; 0 past the end, and 0 when there is no row.
    int GetChunkByte(QByteArray& buffer, qint64 offset, int count) const;

private:
    const OraDynaset* m_dynaset;
    int m_index;
};

class OraDynaset {
public:
    explicit OraDynaset(db::Rowset rows) : m_rows(std::move(rows)) {}

    qsizetype RecordCount() const { return m_rows.rowCount; }
    int FieldCount() const { return static_cast<int>(m_rows.columns.size()); }
    OraField Fields(int index) const;
    OraField Fields(const QString& name) const;
    // The client's EOF property.
    bool IsEOF() const { return m_closed || m_current >= m_rows.rowCount; }
    void MoveFirst() { m_current = 0; }
    void MoveNext();
    void Close();

    // Hands the fetched rows over whole (the dynaset is closed afterwards);
    // the query layer fills its result from them without copying.
    db::Rowset TakeRows();

private:
    friend class OraField;
    void requireOpen() const;

    db::Rowset m_rows;
    qsizetype m_current = 0;
    bool m_closed = false;
};

class OraSession;

class OraDatabase {
public:
    // Runs one statement, or one "Begin P(args); end;" block, with the bind
    // parameters its text names. Returns the rows a statement changed.
    qint64 ExecuteSQL(const QString& sql);
    // The same, for blocks that use bind parameters.
    qint64 DbExecuteSQL(const QString& sql) { return ExecuteSQL(sql); }
    std::shared_ptr<OraDynaset> CreateDynaset(const QString& sql, int options);
    // The same, for a caller that decodes every hexadecimal dump it selects
    // (db::Connection::QueryHexDumpsUndone).
    std::shared_ptr<OraDynaset> CreateDynasetHexDumpsUndone(const QString& sql);
    // The same, for a read by a key, whose plan is the same for every value
    // (db::Connection::QueryByKey).
    std::shared_ptr<OraDynaset> CreateDynasetByKey(const QString& sql);
    // Statements run in turn (db::Connection::RunInTurn), each with the bind
    // parameters its text names; failures as ExecuteSQL's.
    void RunInTurn(std::span<db::StatementInTurn> statements, qsizetype* failed);
    // The rows of a select handed a batch at a time as they are read
    // (db::Connection::QueryInBatches), with the bind parameters its text
    // names; hexDumpsUndone as for CreateDynasetHexDumpsUndone. Failures are
    // raised as CreateDynaset raises them, a db::DbError out of sink among
    // them; anything else sink throws goes on up as it is. firstBatchRows as
    // readAhead and planForFirstRows as db::Connection::QueryInBatches takes
    // them.
    void QueryInBatches(const QString& sql, int batchRows, const db::Connection::BatchSink& sink,
                        bool hexDumpsUndone = false, int firstBatchRows = 0, bool readAhead = false,
                        bool planForFirstRows = false);
    // Holds name until the open transaction ends
    // (db::Connection::HoldForTransaction); failures as ExecuteSQL's.
    void HoldForTransaction(const QString& name);
    OraParameters& Parameters() { return m_parameters; }
    // The text of the last failure the server reported; not reset by later calls.
    const QString& LastServerErrText() const { return m_lastServerErrText; }
    void LastServerErrReset() { m_lastServerErrText.clear(); }

    db::Connection& connection() { return *m_connection; }

private:
    friend class OraSession;
    explicit OraDatabase(std::shared_ptr<db::Connection> connection) : m_connection(std::move(connection)) {}
    [[noreturn]] void raise(const db::DbError& error);
    db::BindList bindsFor(const QString& sql) const;
    void runBlock(const QString& sql);

    std::shared_ptr<db::Connection> m_connection;
    OraParameters m_parameters;
    QString m_lastServerErrText;
};

class OraSession {
public:
    // The client's session object ("OracleInProcServer.XOraSession").
    static std::shared_ptr<OraSession> Create();

    // name: the DSN; connect: account, "/", password.
    std::shared_ptr<OraDatabase> OpenDatabase(const QString& name, const QString& connect, int options);

    void BeginTrans();
    // Commits; raises OraServerError when the commit fails (nothing of it was
    // kept), ORA-03114 when no database is open on the session.
    void CommitTrans();
    void Rollback();
    const QString& LastServerErrText() const { return m_lastServerErrText; }

    // The folder a relative SQLite path in a DSN is taken from: the folder of
    // the configuration file. A relative folder is kept as the absolute one
    // it names from the working folder at the time it is set.
    static void SetClientFolder(const QString& folder);
    static QString ClientFolder();

private:
    OraSession() = default;
    std::shared_ptr<OraDatabase> m_database;
    QString m_lastServerErrText;
};
