#pragma once

#include <QString>

#include <exception>

namespace db {

// The Oracle error numbers this layer reports, in the server's own numbering.
namespace ora {
inline constexpr int UniqueConstraint = 1;
inline constexpr int SessionKilled = 28;
inline constexpr int ResourceBusy = 54;            // row locked (NOWAIT or lock timeout)
inline constexpr int Deadlock = 60;
inline constexpr int InvalidSqlStatement = 900;
inline constexpr int InvalidIdentifier = 904;
inline constexpr int InvalidCharacter = 911;
inline constexpr int InconsistentDatatypes = 932;
inline constexpr int TableDoesNotExist = 942;
inline constexpr int NameAlreadyUsed = 955;
inline constexpr int InvalidCursor = 1001;
inline constexpr int NotAllVariablesBound = 1008;
inline constexpr int UserRequestedCancel = 1013;
inline constexpr int InvalidLogon = 1017;
inline constexpr int InsufficientPrivileges = 1031;
inline constexpr int HostdefExtensionMissing = 1041;  // the session is gone from under the call
inline constexpr int CannotInsertNull = 1400;
inline constexpr int CannotUpdateToNull = 1407;
inline constexpr int ValueLargerThanPrecision = 1438;
inline constexpr int DivisorIsZero = 1476;
inline constexpr int InvalidNumberFormatModel = 1481;
inline constexpr int InvalidNumber = 1722;
inline constexpr int QuotedStringNotTerminated = 1756;
inline constexpr int TransactionRolledBack = 2091;
inline constexpr int InvalidAlterSessionOption = 2248;  // a held session setting would change
inline constexpr int SequenceDoesNotExist = 2289;
inline constexpr int CheckConstraint = 2290;
inline constexpr int ParentKeyNotFound = 2291;
inline constexpr int ChildRecordFound = 2292;
inline constexpr int KeysReferencedByForeignKeys = 2449;
inline constexpr int EndOfFileOnChannel = 3113;    // the connection was lost under the statement
inline constexpr int NotConnected = 3114;          // the connection had been lost before it
inline constexpr int NumericOrValueError = 6502;
inline constexpr int PlsqlCompilationError = 6550;
inline constexpr int ValueTooLarge = 12899;
inline constexpr int NoListener = 12541;
inline constexpr int UnknownService = 12514;
inline constexpr int UnresolvedIdentifier = 12154;
inline constexpr int InvalidNlsEnvironment = 12705;  // the session cannot hold the settings the client needs
inline constexpr int ReadOnlyDatabase = 16000;
inline constexpr int PartialMultibyteCharacter = 29275;  // text that is not whole characters
inline constexpr int InvalidUnistrEscape = 30186;
inline constexpr int InternalError = 600;
}  // namespace ora

// A failure as the database server reports it: an ORA number and a message.
// Its text is what the client's last server error text holds afterwards.
class DbError : public std::exception {
public:
    DbError(int oraNumber, QString message)
        : m_number(oraNumber), m_message(std::move(message)),
          m_text(QStringLiteral("ORA-%1: %2").arg(m_number, 5, 10, QLatin1Char('0')).arg(m_message)),
          m_utf8(m_text.toUtf8())
    {
    }

    int oraNumber() const noexcept { return m_number; }
    const QString& message() const noexcept { return m_message; }
    // "ORA-00001: unique constraint (PK_READER) violated: ..."
    const QString& text() const noexcept { return m_text; }
    const char* what() const noexcept override { return m_utf8.constData(); }

    bool isConnectionLost() const noexcept
    {
        return m_number == ora::EndOfFileOnChannel || m_number == ora::NotConnected;
    }

private:
    int m_number;
    QString m_message;
    QString m_text;
    QByteArray m_utf8;
};

}  // namespace db
