#include "shell/moduleswitch.h"

#include "core/appinfo.h"
#include "core/config.h"
#include "platform/text/inifile.h"
#include "platform/ui/desktop.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QWidget>

namespace {

// The request a module switch sends, and the longest line a listener reads.
constexpr char kRaiseRequest[] = "raise";
constexpr qint64 kLongestRequest = 64;
// A local socket connects at once or not at all; the bound only guards
// against a module that hangs with its socket open.
constexpr int kConnectMilliseconds = 1000;

QString clientFolder()
{
    return LIB_GetEnv(10).toText();
}

// Someone answers on the name: a running window holds it.
bool anyoneListening(const QString& serverName)
{
    QLocalSocket probe;
    probe.connectToServer(serverName);
    const bool answered = probe.waitForConnected(kConnectMilliseconds);
    probe.abort();
    return answered;
}

}  // namespace

const std::vector<SuiteModule>& BuiltInSuiteModules()
{
    static const std::vector<SuiteModule> modules = {
        {QStringLiteral("CF"), QStringLiteral("采访"), QStringLiteral("vorlex-acq")},
        {QStringLiteral("BM"), QStringLiteral("编目"), QStringLiteral("vorlex-cat")},
        {QStringLiteral("LT"), QStringLiteral("流通"), QStringLiteral("vorlex-circ")},
        {QStringLiteral("ZI4"), App::Title(), QStringLiteral("vorlex")},
        {QStringLiteral("QK"), QStringLiteral("期刊"), QStringLiteral("vorlex-serials")},
        {QStringLiteral("XT"), QStringLiteral("系统管理"), QStringLiteral("vorlex-sysman")},
    };
    return modules;
}

std::vector<SuiteModule> SuiteModules()
{
    const text::IniFile ini(ClientFolderPath(QString::fromLatin1(kConfigurationFileName)));
    const QString section = QString::fromLatin1(kModulesSection);
    std::vector<SuiteModule> modules;
    for (const QString& tag : ini.keyNames(section)) {
        const QString value = ini.value(section, tag);
        const qsizetype bar = value.indexOf(u'|');
        SuiteModule module{tag.trimmed(), value.left(bar).trimmed(), bar < 0 ? QString() : value.mid(bar + 1).trimmed()};
        if (module.tag.isEmpty() || module.name.isEmpty())
            continue;
        if (module.program.isEmpty())
            module.program = module.name;
        modules.push_back(module);
    }
    return modules.empty() ? BuiltInSuiteModules() : modules;
}

QString ModuleWindowTitle(const QString& moduleName)
{
    return QStringLiteral("澜汐文献信息服务系统Vorlex%1.%2 - %3").arg(App::Major).arg(App::Minor).arg(moduleName);
}

QString ModuleServerName(const QString& windowTitle)
{
    // Titles hold Chinese and blanks; the digest makes a short name that any
    // file system takes and that stays within the length a socket path may have.
    const QByteArray digest = QCryptographicHash::hash(windowTitle.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("vorlex-module-") + QString::fromLatin1(digest));
}

ModuleSwitchResult OpenSiblingModule(const SuiteModule& module)
{
    try {
        QLocalSocket socket;
        socket.connectToServer(ModuleServerName(ModuleWindowTitle(module.name)));
        if (socket.waitForConnected(kConnectMilliseconds)) {
            // The listener may be this very window, on this thread: the
            // request is left in the socket and answered once control returns
            // to the event loop, so nothing waits for the answer.
            socket.write(kRaiseRequest);
            socket.write("\n");
            socket.waitForBytesWritten(kConnectMilliseconds);
            socket.disconnectFromServer();
            return ModuleSwitchResult::BroughtToFront;
        }
        // The sibling's command-line login; the arguments hold the password
        // and are never written anywhere.
        const QString login = gstrWorkerNo + QLatin1Char('/') + gstrWorkerPwd;
        return ui::StartProgram(ClientFolderPath(module.program), {login}, clientFolder()) ? ModuleSwitchResult::Started
                                                                                      : ModuleSwitchResult::NotStarted;
    } catch (const std::exception&) {
        return ModuleSwitchResult::NotStarted;
    }
}

ModuleListener::ModuleListener(QWidget& window) : QObject(&window), m_window(window) {}

ModuleListener::~ModuleListener()
{
    Close();
}

bool ModuleListener::Listen(const QString& windowTitle)
{
    Close();
    const QString name = ModuleServerName(windowTitle);
    // A second copy of a module leaves the name to the first, which the
    // worker already knows. A name nobody answers on was left behind by a
    // module that ended without closing it.
    if (anyoneListening(name))
        return false;
    QLocalServer::removeServer(name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        delete m_server;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &ModuleListener::acceptRequests);
    return true;
}

void ModuleListener::Close()
{
    if (m_server) {
        m_server->close();
        delete m_server;
    }
}

bool ModuleListener::IsListening() const
{
    return m_server && m_server->isListening();
}

void ModuleListener::acceptRequests()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(*socket); });
        // The sender may have written and gone before the connection was taken.
        if (socket->bytesAvailable() > 0)
            readRequest(*socket);
    }
}

void ModuleListener::readRequest(QLocalSocket& socket)
{
    while (socket.canReadLine()) {
        if (socket.readLine(kLongestRequest + 1).trimmed() == kRaiseRequest)
            bringToFront();
    }
    // Anything but short lines is no module switch.
    if (socket.bytesAvailable() > kLongestRequest)
        socket.abort();
}

void ModuleListener::bringToFront()
{
    if (m_window.isMinimized())
        m_window.showNormal();
    m_window.raise();
    m_window.activateWindow();
    emit BroughtToFront();
}
