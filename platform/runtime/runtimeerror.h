#pragma once

#include <QString>

#include <exception>

// The classic run-time error: a number and a description, as the original
// runtime raised them. It is the one exception type the system throws for
// run-time failures; every event handler traps it through one wrapper.
class RuntimeError : public std::exception {
public:
    explicit RuntimeError(int number, QString description = {}, QString source = {});

    int number() const noexcept { return m_number; }
    const QString& description() const noexcept { return m_description; }
    const QString& source() const noexcept { return m_source; }
    const char* what() const noexcept override { return m_what.constData(); }

    // The runtime's own text for a number ("Subscript out of range" for 9).
    static QString standardText(int number);

private:
    int m_number;
    QString m_description;
    QString m_source;
    QByteArray m_what;
};

// The run-time error numbers the system raises or tells apart, by the
// runtime's own names for them. Code names a number through these; the
// table of standard texts is the one place that lists the numbers bare.
namespace vbErr {
inline constexpr int InvalidProcedureCall = 5;
inline constexpr int Overflow = 6;
inline constexpr int SubscriptOutOfRange = 9;
inline constexpr int TypeMismatch = 13;
inline constexpr int InternalError = 51;
inline constexpr int FileNotFound = 53;
inline constexpr int DeviceIoError = 57;
inline constexpr int PathFileAccessError = 75;
inline constexpr int ObjectVariableNotSet = 91;
inline constexpr int InvalidUseOfNull = 94;
inline constexpr int ObjectUnloaded = 364;
inline constexpr int InvalidPropertyValue = 380;
inline constexpr int InvalidPropertyArrayIndex = 381;
inline constexpr int NoSuchPropertyOrMethod = 438;
inline constexpr int AutomationError = 440;
inline constexpr int PrinterError = 482;
}  // namespace vbErr

// The runtime's Err object: the pending run-time error that a handler caught,
// read by the error reporter when nothing else was recorded.
class ErrObject {
public:
    int Number = 0;
    QString Description;
    QString Source;

    void Clear();
    void Set(const RuntimeError& error);
    [[noreturn]] void Raise(int number, const QString& source = {}, const QString& description = {});
};

extern ErrObject Err;
