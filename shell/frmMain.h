#pragma once

// The multiple-document main window. Every working window of the program
// opens inside it or is owned by it, and every command starts from its menu
// bar or its toolbar as the key of the clicked item. It lives from the login
// to the end of the program: closing it ends the program.

#include "core/form.h"
#include "platform/ui/imagelist.h"
#include "shell/moduleswitch.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <vector>

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QStatusBar;
class QTimer;

namespace ui {
class CommandBar;
class CommandItem;
}  // namespace ui

class frmMain : public WindowLifecycle<QMainWindow> {
    Q_OBJECT

public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // The window's load step. False when the window unloaded itself on the
    // way (it is then gone).
    bool Load();

    // The main window while it is loaded; nullptr before the login and after
    // it closed.
    static frmMain* Instance();

    QMdiArea* mdiArea() const { return m_mdiArea; }

    // The command band at the top: the menu control, with the toolbar
    // control below it. Its height is the menu bar's plus, while the toolbar
    // is shown, the toolbar's.
    QWidget* pic = nullptr;
    ui::CommandBar* cmdBar = nullptr;  // the menu bar "MenuMain"
    ui::CommandBar* tbToolBar = nullptr;  // the toolbar band "Standard"
    // Three panels: the library and the worker, the date, the time.
    QStatusBar* sbStatusBar = nullptr;
    std::array<QLabel*, 3> sbPanels{};
    // The pictures of both command bars.
    ui::ImageList ilsMain;
    // The 60-second keep-alive of the database session.
    QTimer* tmLink = nullptr;

    // The suite's modules the switch menu was built from.
    const std::vector<SuiteModule>& Modules() const { return m_modules; }
    ModuleListener& Listener() const { return *m_listener; }

    // Creates the menus and the toolbar; once, at load.
    void BuildMainMenu();
    // A further menu control for a bar that leaves the band, floating, owned
    // by the main window; it lives as long as the main window.
    ui::CommandBar* cmdBar_NewBar();
    // The menu bar's height changed: the band follows.
    void cmdBar_HeightChanged();

    // The commands, by the key of the clicked item.
    void cmdBar_ButtonClick(ui::CommandItem* item);
    void tbToolbar_ButtonClick(ui::CommandItem* item);

    // Keeps the database session alive. Silent: it leaves gstrSQL, gintRet
    // and the last-error record as they were, also when it fails.
    void tmLink_Timer();

    // Another worker takes over the running program through the login window.
    void ReLogin();
    // Opens the reader information window on the reader last loaded at the
    // consignment desk.
    void ShowReaderInfo();

    // Shows the window as a child of the main window (inside it the first
    // time, brought to the front afterwards). A DeskWindow or any other
    // widget; either is registered as a child window. Null when the window
    // went instead of showing (its load at the first show failed): its frame
    // is not shown and goes with it.
    QMdiSubWindow* ShowMdiChild(QWidget* window);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Asks the worker, then unloads every other window; a window that
    // refuses keeps the program open.
    void QueryUnload(bool& cancel) override { MDIForm_QueryUnload(cancel); }
    void FormUnload() override { MDIForm_Unload(); }

private:
    bool loadSteps();
    void readSettings();
    void readDisplaySettings();
    void loadOverrideDialog();
    void setWorkerPanel();
    void updateClock();
    void layoutBand();

    void MDIForm_QueryUnload(bool& cancel);
    void MDIForm_Unload();

    // The add-ins and the theme, at load: loaded, started and merged into
    // the menus; the theme chosen, loaded and applied.
    void loadAddins();
    void MergeAddinMenus();
    void loadTheme();

    // "command" is the clicked item's caption (CommandCaption).
    bool runConsignPage(const QString& key, const QString& command, bool fromToolbar);
    void openManager(const QString& right, const QString& name, const QString& caption);
    // Shows a window the worker asked for as owned by the main window, in
    // front of the others and counted as the one used last
    // (ui::BringToFront).
    QWidget* showOwned(QWidget* window);
    // Puts the owned modeless windows back in front of the main window, the
    // one the worker used last on top: a window manager that does not keep a
    // window in front of its owner would leave them behind at a click on the
    // main window, with no way back but the window list.
    void raiseOwnedWindows();
    void showToolbar(bool shown);
    void tileChildren(Qt::Orientation orientation);
    void arrangeIcons();
    void showBarReadRule();
    void showAbout();
    void showFindText(const QString& command);
    void openPage(const QString& address);
    void openOnlineService();
    void runAddinItem(const char* path, const char* kind, const QString& key);

    QMdiArea* m_mdiArea = nullptr;
    QTimer* m_clock = nullptr;
    std::vector<ui::CommandBar*> m_newBars;
    QPointer<QWidget> m_admAuth;
    bool m_raisePending = false;
    // What the queued raise of the modal windows raises: those in front of
    // the program's other windows, or the one in front alone.
    enum class ModalRaise { None, Front, All };
    ModalRaise m_modalRaise = ModalRaise::None;
    ModuleListener* m_listener = nullptr;
    std::vector<SuiteModule> m_modules;
    // The campus query failed: the window closes without asking.
    bool m_loadFailed = false;
};
