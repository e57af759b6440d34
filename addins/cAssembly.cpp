#include "addins/cAssembly.h"

#include "addins/addinbridge.h"
#include "addins/mRegisterTypeLib.h"
#include "addins/mUtility.h"
#include "core/config.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/logfile.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/text/paths.h"
#include "platform/ui/desktop.h"
#include "platform/ui/messageseam.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <array>

namespace {

constexpr std::size_t kMostArguments = 5;

// An argument as the add-in receives it. A number stays 64 bits wide: an
// object handle is a pointer, which a 32-bit integer would cut.
QVariant argumentOf(const Variant& value)
{
    switch (value.kind()) {
    case Variant::Kind::Empty:
    case Variant::Kind::Null:
        return {};
    case Variant::Kind::Boolean:
        return value.toBool();
    case Variant::Kind::Long:
        return static_cast<qint64>(value.toLong());
    case Variant::Kind::Double:
        return value.toDouble();
    case Variant::Kind::Text:
        return value.textRef();
    case Variant::Kind::Bytes:
        return value.toBytes();
    }
    return {};
}

// The program's file: a path as it is on disk (without regard to case), or a
// bare name found in the current folder or on the program search path; ""
// when there is none.
QString programFile(const QString& program)
{
    if (program.isEmpty())
        return {};
    const QString resolved = text::ResolvePath(program);
    if (QFileInfo(resolved).isFile())
        return QFileInfo(resolved).absoluteFilePath();
    if (program.contains(u'/') || program.contains(u'\\'))
        return {};
    return QStandardPaths::findExecutable(program);
}

// An argument on the program's command line. A value stays one argument
// whatever it holds (a password with blanks and quotes, a folder ending in a
// backslash), quoted as the program splits its command line; an empty value
// adds nothing, a number its digits.
QString commandLineText(const Variant& value)
{
    if (value.isEmpty() || value.isNull())
        return {};
    return QuoteCommandLineArgument(value.toText());
}

}  // namespace

void ShowAddinError(const QString& title, const QString& text)
{
    ui::showMessage({.code = {},
                     .title = title,
                     .text = text,
                     .icon = ui::MessageIcon::Error,
                     .buttons = ui::MessageButtons::Ok,
                     .defaultButton = ui::MessageAnswer::Ok});
}

void MaskAddinSecretsInErr()
{
    for (const QString& secret : {gstrDbPassword, gstrWorkerPwd}) {
        if (secret.isEmpty())
            continue;
        Err.Description.replace(secret, QStringLiteral("***"));
        Err.Source.replace(secret, QStringLiteral("***"));
    }
}

bool cAssembly::LoadAssemblyLibrary(const QString& strFile)
{
    m_object = addin::BindToObject(ClassName);
    if (!m_object)
        m_object = addin::CreateObjectByProgID(ClassName);
    if (m_object)
        return true;
    if (RegisterComLibrary(strFile, true)) {
        // The calls of this run will do nothing; say which class and library,
        // or the add-in would fail without a trace.
        LIB_WriteLogFile(QString(),
                         QStringLiteral("装载") + ClassName + QStringLiteral("对象失败，其库已注册：") + strFile, 0);
        return true;
    }
    ShowAddinError(QStringLiteral("错误提示"), QStringLiteral("装载") + ClassName + QStringLiteral("对象失败！"));
    return false;
}

bool cAssembly::UnRegisteLibrary()
{
    return RegisterComLibrary(AssemblyFile, false);
}

void cAssembly::Release()
{
    m_object.reset();
}

bool cAssembly::CallProcessByName(const QString& ProcName, Arguments& Argv)
{
    if (!m_object)
        return true;
    if (Argv.empty() || Argv.size() - 1 > kMostArguments)
        return true;
    const std::size_t count = Argv.size() - 1;
    std::array<QVariant, kMostArguments> values;
    std::array<QVariant*, kMostArguments> references{};
    for (std::size_t i = 0; i < count; ++i) {
        values[i] = argumentOf(Argv[i + 1]);
        references[i] = &values[i];
    }
    // The object is kept for the call even should the method release it.
    const std::shared_ptr<addin::AddinObject> object = m_object;
    try {
        addin::CallByName(*object, ProcName, std::span<QVariant* const>(references.data(), count));
    } catch (...) {
        LIB_SetErrFromCurrentException();
        MaskAddinSecretsInErr();
        LIB_ErrorHandle();
        return false;
    }
    return true;
}

QString cAssembly::CommandLine(const Arguments& Argv) const
{
    // The comma after each argument but the last stays, joined to it: the
    // programs written for this command line read it so.
    QString commandLine = ProgName;
    const qsizetype n = static_cast<qsizetype>(Argv.size()) - 1;
    for (qsizetype i = 1; i <= n; ++i) {
        commandLine += u' ';
        commandLine += commandLineText(Argv[static_cast<std::size_t>(i)]);
        if (i < n)
            commandLine += u',';
    }
    return commandLine;
}

void cAssembly::RunExecute(const Arguments& Argv)
{
    const QString program = programFile(ProgName);
    // The error names neither the program's arguments nor its command line:
    // the argument macros carry the worker's and the database's passwords.
    if (program.isEmpty())
        throw RuntimeError(vbErr::FileNotFound);
    // The program is ProgName whole; the text after it is split as a program
    // reads its own command line.
    const QStringList arguments =
        SplitCommandLine(QStringLiteral("p") + CommandLine(Argv).mid(ProgName.size())).mid(1);
    if (!ui::StartProgram(program, arguments))
        ShowAddinError(QStringLiteral("错误提示"), QStringLiteral("外部调用执行失败！"));
}
