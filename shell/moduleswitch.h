#pragma once

// The module switch. The program is one module of a suite that shares one
// database and one login; the menu "模块切换" jumps to another module. A
// module is recognised only by the title of its main window, so every
// module's main window listens on a local socket named after its title, and
// the switch finds a running module by connecting to that name.

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class QLocalServer;
class QLocalSocket;
class QWidget;

// One module of the suite.
struct SuiteModule {
    QString tag;      // the key of its menu item is "mnuJump" followed by the tag
    QString name;     // the menu caption and the end of its main window's title
    QString program;  // its program file; a relative path is taken from the client folder

    QString MenuKey() const { return QStringLiteral("mnuJump") + tag; }
    bool operator==(const SuiteModule&) const = default;
};

// The configuration file's section that lists the suite's modules, one key
// per module in menu order: the tag as the key, the name and the program as
// the value, separated by "|" ("LT=流通|vorlex-circ"). Without a program the
// name is the program's file name.
inline constexpr char kModulesSection[] = "Modules";

// The suite's modules in menu order, this program included: the section
// "Modules" of the configuration file, or the built-in list when the section
// is missing or holds no entry with a tag and a name.
std::vector<SuiteModule> SuiteModules();
const std::vector<SuiteModule>& BuiltInSuiteModules();

// The title of a module's main window: "澜汐文献信息服务系统Vorlex", this
// program's major and minor version, " - " and the module's name. Only a
// module of the same version is recognised.
QString ModuleWindowTitle(const QString& moduleName);

// The local socket the main window with that title listens on: in the
// user's runtime folder (readable by the user only, so one user's modules
// never answer another's), named by a digest of the title.
QString ModuleServerName(const QString& windowTitle);

enum class ModuleSwitchResult {
    BroughtToFront,  // a running copy was asked to come to the front
    Started,         // none runs; the program was started
    NotStarted,      // none runs and the program could not be started
};

// Brings the module's running main window to the front; when none runs,
// starts its program with the command line "worker/password", on which a
// module of the suite logs that worker in at once, and does not wait for it.
// A running module keeps its own login. Nothing is reported either way.
ModuleSwitchResult OpenSiblingModule(const SuiteModule& module);

// What a main window answers to: it listens on its title's socket and comes
// to the front when a module switch asks.
class ModuleListener : public QObject {
    Q_OBJECT

public:
    explicit ModuleListener(QWidget& window);
    ~ModuleListener() override;

    // Listens for the title; a socket left behind by a module that ended
    // without closing it is taken over. False when another running window
    // holds the title already.
    bool Listen(const QString& windowTitle);
    void Close();
    bool IsListening() const;

signals:
    // The window was asked to come to the front, and was brought there.
    void BroughtToFront();

private:
    void acceptRequests();
    void readRequest(QLocalSocket& socket);
    void bringToFront();

    QWidget& m_window;
    QPointer<QLocalServer> m_server;
};
