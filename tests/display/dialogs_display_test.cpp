// The program's boxes and Qt's file dialog on a real X server, as a worker
// reads them: a message box wide enough for its whole title, an address in a
// box selected and copied, and the open-file dialog titled with the
// program's title when its caller gives none, its type column in Chinese on
// the client folder.

#include "platform/ui/commandbar.h"
#include "platform/ui/commondialogs.h"
#include "platform/ui/messageseam.h"
#include "shell/frmMain.h"
#include "tests/display/demodesktop.h"
#include "tests/display/onscreen.h"
#include "tests/support/desktopopener.h"
#include "tests/support/str.h"
#include "tests/support/xdisplay.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QDialog>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QMenu>
#include <QMessageBox>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

using testsupport::Str;

class DialogsOnScreen : public displaytest::DemoDesktop {};

TEST_F(DialogsOnScreen, a_message_box_is_as_wide_as_its_whole_title)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    const QString title = QStringLiteral("示范大学图书馆借阅转办系统：示范大学城市学院图书馆东校区流通服务部");
    const auto box = ui::buildMessageBox({.code = {}, .title = title, .text = QStringLiteral("完成。")});
    box->show();
    ASSERT_TRUE(testsupport::WaitViewable(*box));
    const testsupport::XWindowState state = testsupport::XStateOf(*box);
    EXPECT_EQ(state.title.toStdString(), title.toStdString());
    // Room beside the title for the title bar's icon and its three buttons.
    const int titleBar = QFontMetrics(QApplication::font()).horizontalAdvance(title) + 4 * 24;
    EXPECT_GE(state.rootGeometry.width(), titleBar) << "the title bar cuts the title";
    displaytest::SaveShot(*box, QStringLiteral("long title"));
    box->close();
}

TEST_F(DialogsOnScreen, the_open_file_dialog_without_a_caption_carries_the_program_title)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    bool shown = false;
    messages.queueModal(
        [&](QDialog& dialog) {
            displaytest::ExpectOnScreen(dialog, QStringLiteral("借阅转办"));
            EXPECT_EQ(dialog.locale().language(), QLocale::Chinese);
            shown = true;
            dialog.reject();
        },
        QString::fromLatin1(ui::OpenFileDialog::kObjectName));
    ui::OpenFileDialog open;
    open.Owner = &main();
    open.ShowOpen();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(open.FileName.isEmpty());
}

// The client folder as the add-in manager's install opens it: the library's
// file and its folders named in the type column as the Chinese desktop
// names them, none of them read to guess its type.
TEST_F(DialogsOnScreen, the_open_file_dialog_names_the_client_folders_files_by_type_in_chinese)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    QStringList types;
    messages.queueModal(
        [&](QDialog& dialog) {
            auto& files = static_cast<QFileDialog&>(dialog);
            const auto* model = qobject_cast<const QFileSystemModel*>(files.proxyModel()->sourceModel());
            const auto typeOf = [&](const char* name) {
                const QModelIndex index = model->index(QDir(clientFolder()).filePath(QString::fromLatin1(name)));
                return index.isValid() ? model->type(index) : QString();
            };
            EXPECT_TRUE(QTest::qWaitFor([&] { return !typeOf("demo.db").isEmpty() && !typeOf("CFG").isEmpty(); }, 10000));
            types << typeOf("demo.db") << typeOf("vorlex.ini") << typeOf("CFG");
            const auto* list = files.findChild<QTreeView*>(QStringLiteral("treeView"));
            ASSERT_NE(list, nullptr);
            EXPECT_TRUE(list->isVisible()) << "the detail view, with its type column";
            EXPECT_EQ(list->model()->headerData(2, Qt::Horizontal).toString().toStdString(), "类型");
            // Size, type and date each as wide as its longest text, with the
            // margins the view draws it between, once the view has laid its
            // columns out for the rows.
            const int margins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
            const auto cut = [&] {
                QStringList columns;
                for (int column = 1; column <= 3; ++column) {
                    int widest = 0;
                    for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
                        const QString text = list->model()->index(row, column, list->rootIndex()).data().toString();
                        widest = std::max(widest, list->fontMetrics().horizontalAdvance(text) + margins);
                    }
                    if (list->header()->sectionSize(column) < widest)
                        columns << QStringLiteral("column %1: %2 of %3").arg(column).arg(list->header()->sectionSize(column)).arg(widest);
                }
                return columns;
            };
            if (!QTest::qWaitFor([&] { return cut().isEmpty(); }, testsupport::kScreenWait))
                ADD_FAILURE() << "cut: " << cut().join(u'\n').toStdString();
            displaytest::ExpectOnScreen(dialog, QStringLiteral("选择要安装的插件"));
            dialog.reject();
        },
        QString::fromLatin1(ui::OpenFileDialog::kObjectName));
    ui::OpenFileDialog open;
    open.Owner = &main();
    open.DialogTitle = QStringLiteral("选择要安装的插件");
    open.Filters = {{QStringLiteral("所有文件(*.*)"), QStringLiteral("*.*")}};
    open.InitDir = clientFolder();
    open.ShowOpen();
    EXPECT_EQ(types.join(u'|').toStdString(), "DB 文件|INI 文件|文件夹");
}

// A box stands for the window the worker is in (the main window here), so
// that a window manager keeps it above that window; and once the main window
// is raised over it, as a manager that raises at a click does, the box comes
// back above it: the worker never faces a program that waits for an answer
// he cannot see.
TEST_F(DialogsOnScreen, a_box_stands_for_the_main_window_and_comes_back_above_it)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    ASSERT_TRUE(testsupport::WaitViewable(main()));
    const auto box = ui::buildMessageBox({.code = {}, .title = QStringLiteral("提示"), .text = QStringLiteral("完成。")});
    box->show();
    ASSERT_TRUE(testsupport::WaitViewable(*box));
    EXPECT_EQ(testsupport::XTransientFor(*box), static_cast<quint32>(main().internalWinId()));
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time);
        testsupport::XRaiseFrame(main());
        EXPECT_TRUE(QTest::qWaitFor([&] { return testsupport::XStackPlace(*box) > testsupport::XStackPlace(main()); },
                                    testsupport::kScreenWait))
            << "the box stayed under the main window";
    }
    // Drawn again where it lies, with nothing over it.
    EXPECT_TRUE(testsupport::WaitShowsItself(*box));
    displaytest::SaveShot(main(), QStringLiteral("box-above-main"));
    box->close();
}

// The no-browser box on the screen, in a style, made ready for the
// worker's mouse: where its text stands, the address's line in it, and the
// blank between the icon and the text (the text stands flush with its
// label's edge; in the middle of the label when the icon is taller).
struct AddressBox {
    std::unique_ptr<QMessageBox> box;
    QLabel* label = nullptr;
    QRect text;
    int top = 0;
    int addressLine = 0;
    int blank = 0;
};

void ShowAddressBox(const ui::MessageRequest& request, QStyle* style, AddressBox& shown)
{
    shown.box = ui::buildMessageBox(request);
    QMessageBox& box = *shown.box;
    if (style)
        box.setStyle(style);
    box.show();
    ASSERT_TRUE(testsupport::WaitViewable(box));
    ASSERT_TRUE(testsupport::WaitShowsItself(box)) << "the box is not drawn, or lies under another window";
    displaytest::ExpectOnScreen(box, QStringLiteral("提示"));
    ASSERT_NE(displaytest::ActivateAsWorker(box), nullptr);
    shown.label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(shown.label, nullptr);
    QLabel& label = *shown.label;
    // Every line of the text has room in the box: nothing of the address cut.
    shown.text = label.contentsRect();
    const QMargins margins = label.contentsMargins();
    const int textHeight = label.heightForWidth(label.width()) - margins.top() - margins.bottom();
    EXPECT_LE(textHeight, shown.text.height()) << "the text is cut at the box's bottom";
    EXPECT_TRUE(
        testsupport::ScreenRect().contains(QRect(label.mapToGlobal(shown.text.topLeft()), shown.text.size())));
    shown.top = shown.text.top();
    if (label.alignment() & Qt::AlignVCenter)
        shown.top += std::max((shown.text.height() - textHeight) / 2, 0);
    shown.addressLine = shown.top + label.fontMetrics().lineSpacing() * 3 / 2;
    const QLabel* icon = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
    ASSERT_NE(icon, nullptr);
    shown.blank = label.mapFrom(&box, icon->geometry().topRight()).x() + 2;
    ASSERT_LT(shown.blank, shown.text.left()) << "no blank between the icon and the text";
}

// The box that asks the worker to open the cloud platform's address himself
// (no browser could be started), on the screen as the seam shows it, in the
// program's style and in the Windows style (which lets nothing select a
// box's text by itself): the address whole on its line, Ctrl+C copies the
// whole text, and a drag across the address and Ctrl+C put it on the
// clipboard, escapes and checksum included. Each drag from the blank beside
// the text begins on a box of its own, with nothing selected: the label
// must take the press there, not merely extend a selection an earlier drag
// began.
TEST_F(DialogsOnScreen, the_address_a_box_asks_the_worker_to_open_is_selected_by_a_drag_and_copied)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    ui::MessageRequest request;
    {
        testsupport::DesktopOpener none(testsupport::DesktopOpener::Kind::None);
        const std::size_t before = messages.messages().size();
        messages.queueAnswer(ui::MessageAnswer::Ok);
        main().cmdBar->Item(QStringLiteral("mnuOnlineCloud")).Click();
        ASSERT_EQ(messages.messages().size(), before + 1);
        request = messages.messages().back();
    }
    const QString address = request.text.section(u'\n', 1);
    ASSERT_TRUE(address.startsWith(QStringLiteral("http"))) << Str(request.text);
    EXPECT_GE(address.size(), 80) << "the library's name, escaped, and the checksum";
    QClipboard* clipboard = QGuiApplication::clipboard();

    // The worker's mouse and keys, through the X server.
    const auto copied = [&] {
        clipboard->clear();
        testsupport::XKeyClick('c', Qt::ControlModifier);
        EXPECT_TRUE(testsupport::WaitSettled());
        return Str(clipboard->text());
    };
    const auto drag = [&](const QLabel& label, QPoint from, QPoint to) {
        testsupport::XPointerTo(label.mapToGlobal(from));
        testsupport::XPointerButton(true);
        testsupport::XPointerTo(label.mapToGlobal((from + to) / 2));
        testsupport::XPointerTo(label.mapToGlobal(to));
        testsupport::XPointerButton(false);
        EXPECT_TRUE(testsupport::WaitSettled());
    };
    const auto close = [](AddressBox& shown) {
        shown.box->close();
        EXPECT_TRUE(displaytest::WaitGone(shown.box.get()));
    };

    const std::unique_ptr<QStyle> windows(QStyleFactory::create(QStringLiteral("Windows")));
    ASSERT_NE(windows, nullptr);
    for (QStyle* style : {static_cast<QStyle*>(nullptr), windows.get()}) {
        SCOPED_TRACE(style ? "the Windows style" : "the program's style");
        // Nothing selected yet: the whole text. A drag from the text's edge.
        {
            AddressBox shown;
            ShowAddressBox(request, style, shown);
            if (HasFatalFailure())
                return;
            EXPECT_EQ(copied(), Str(request.text));
            drag(*shown.label, QPoint(shown.text.left(), shown.addressLine), shown.text.bottomRight() + QPoint(20, 0));
            EXPECT_EQ(Str(shown.label->selectedText()), Str(address));
            EXPECT_EQ(copied(), Str(address));
            close(shown);
        }

        // From the blank, each on a fresh box.
        struct Drag {
            const char* from;
            bool middle;  // of the blank; else right beside the icon
        };
        for (const Drag& from :
             {Drag{"from the blank between the icon and the text", true}, Drag{"from right beside the icon", false}}) {
            SCOPED_TRACE(from.from);
            AddressBox shown;
            ShowAddressBox(request, style, shown);
            if (HasFatalFailure())
                return;
            ASSERT_FALSE(shown.label->hasSelectedText()) << Str(shown.label->selectedText());
            const int x = from.middle ? (shown.blank + shown.text.left()) / 2 : shown.blank;
            drag(*shown.label, QPoint(x, shown.addressLine), shown.text.bottomRight() + QPoint(20, 0));
            EXPECT_EQ(Str(shown.label->selectedText()), Str(address));
            const QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            ASSERT_EQ(focus->window(), shown.box.get());
            EXPECT_EQ(copied(), Str(address));
            close(shown);
        }

        // A click on the text takes the focus there with nothing selected:
        // the label's own Ctrl+C copies the whole text. Then a click in the
        // blank and a Shift+click past the end select from the click on.
        AddressBox shown;
        ShowAddressBox(request, style, shown);
        if (HasFatalFailure())
            return;
        QLabel& label = *shown.label;
        testsupport::XPointerClick(label.mapToGlobal(QPoint(shown.text.left() + 2, shown.top + 2)));
        EXPECT_TRUE(testsupport::WaitSettled());
        EXPECT_EQ(QApplication::focusWidget(), &label);
        EXPECT_FALSE(label.hasSelectedText()) << Str(label.selectedText());
        EXPECT_EQ(copied(), Str(request.text));
        testsupport::XPointerClick(label.mapToGlobal(QPoint(shown.blank, shown.addressLine)));
        testsupport::XPointerClick(label.mapToGlobal(shown.text.bottomRight()), Qt::ShiftModifier);
        EXPECT_TRUE(testsupport::WaitSettled());
        EXPECT_EQ(Str(label.selectedText()), Str(address));
        displaytest::Shot(*shown.box, style ? QStringLiteral("cloud-address-selected-windows-style")
                                            : QStringLiteral("cloud-address-selected"));
        close(shown);
    }
}

// Shows the window modal, as the program's windows stand over the main
// window, and waits for it on the screen.
void ShowModal(QDialog& window, const QString& title, QSize size)
{
    window.setWindowTitle(title);
    window.setWindowModality(Qt::ApplicationModal);
    window.resize(size);
    window.show();
    ASSERT_TRUE(testsupport::WaitViewable(window)) << title.toStdString();
}

// A modal window over another, the two brought back above the main window
// raised over them: brought back once. Each raise shows the modal window
// behind for a moment, and that is no window shown over them: the program
// must not take it for one and raise them again at every turn of its loop.
// Then the window behind, raised over the one in front by the window manager
// (a click on its title, a manager that raises on click): the one in front
// comes back above it once, and the program goes quiet. Left under it, the
// window behind would take no click, show no dialog, and look frozen.
TEST_F(DialogsOnScreen, two_modal_windows_come_back_above_what_the_window_manager_raises_and_the_program_goes_quiet)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    ASSERT_TRUE(testsupport::WaitViewable(main()));
    QDialog under(&main());
    ShowModal(under, QStringLiteral("打印预览"), QSize(700, 500));
    QDialog over(&under);
    ShowModal(over, QStringLiteral("字体"), QSize(240, 120));
    ASSERT_TRUE(testsupport::WaitSettled());

    testsupport::XRaiseFrame(main());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const int mainPlace = testsupport::XStackPlace(main());
            return testsupport::XStackPlace(under) > mainPlace && testsupport::XStackPlace(over) > mainPlace;
        },
        testsupport::kScreenWait))
        << "the modal windows stayed under the main window";
    EXPECT_TRUE(testsupport::WaitIdle()) << "the program raises its windows again and again";
    EXPECT_EQ(testsupport::XWindowOver(over), 0u) << "the window in front is not on top";

    for (int raise = 0; raise < 3; ++raise) {
        SCOPED_TRACE(raise);
        displaytest::ExpectBackAboveWhatIsRaised(over, under);
    }
}

// A window of the program goes away while a modal window is in front (as a
// dialog does whose own loop has ended, no longer modal), and the worker
// opens a menu on the modal window at once: the menu stays on top, also
// where the window manager gets to the program's requests only after the
// menu opened. A window going away is no window shown over the modal window,
// which would raise it again, over the menu.
TEST_F(DialogsOnScreen, a_menu_opened_as_a_window_goes_away_stays_over_the_modal_window)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    ASSERT_TRUE(testsupport::WaitViewable(main()));
    QDialog under(&main());
    ShowModal(under, QStringLiteral("借阅转办"), QSize(700, 500));
    QDialog going(&under);
    going.setWindowTitle(QStringLiteral("提示"));
    going.resize(240, 120);
    going.show();
    ASSERT_TRUE(testsupport::WaitViewable(going));
    ASSERT_TRUE(testsupport::WaitSettled());
    QMenu menu(&under);
    menu.addAction(QStringLiteral("字体"));
    {
        // The window manager is held from the going on, as on a loaded
        // machine.
        const testsupport::XServerGrab held;
        going.hide();
        // The program hears that the window is gone, and the worker's click
        // comes.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !going.windowHandle()->isExposed(); }, testsupport::kScreenWait));
        QCoreApplication::sendPostedEvents();
        menu.popup(under.mapToGlobal(under.rect().center()));
        EXPECT_TRUE(testsupport::WaitViewable(menu));
    }
    EXPECT_TRUE(testsupport::WaitSettled());
    const quint32 window = testsupport::XWindowOver(menu);
    EXPECT_EQ(window, 0u) << "the window 0x" << std::hex << window << " was raised over the menu";
    menu.hide();
}

// A modal window made without a parent, run by the desktop's seam, stands
// for the main window as a box does.
TEST_F(DialogsOnScreen, a_modal_window_without_a_parent_stands_for_the_main_window)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    ASSERT_TRUE(testsupport::WaitViewable(main()));
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("借阅转办"));
    dialog.resize(300, 120);
    quint32 owner = 0;
    QTimer::singleShot(0, &dialog, [&] {
        if (testsupport::WaitViewable(dialog))
            owner = testsupport::XTransientFor(dialog);
        dialog.reject();
    });
    ui::DesktopMessageSeam desktop;
    EXPECT_EQ(desktop.runModal(dialog), QDialog::Rejected);
    EXPECT_EQ(owner, static_cast<quint32>(main().internalWinId()));
}

// The detail view's size and date cells of a file dialog for a small and a
// large file, as a worker reads them.
QStringList CellsOf(const QFileDialog& dialog, const QString& name)
{
    const auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!list)
        return {};
    const QAbstractItemModel* model = list->model();
    for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
        if (model->index(row, 0, list->rootIndex()).data().toString() == name)
            return {model->index(row, 1, list->rootIndex()).data().toString(),
                    model->index(row, 3, list->rootIndex()).data().toString()};
    }
    return {};
}

class FileCellsOnScreen : public DialogsOnScreen {
protected:
    void SetUp() override
    {
        DialogsOnScreen::SetUp();
        ASSERT_TRUE(folder.isValid());
        for (const auto& [name, size] : {std::pair{"small.txt", 100}, std::pair{"large.dat", 3'000'000}}) {
            QFile file(folder.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_TRUE(file.resize(size));
            ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
        }
    }

    // Reads the cells once the folder is listed, and checks them.
    void ExpectChinese(QFileDialog& dialog, const QString& title)
    {
        const QLocale chinese(QLocale::Chinese, QLocale::China);
        const QString date = chinese.toString(modified, QLocale::ShortFormat);
        const QStringList small{chinese.formattedDataSize(100), date};
        const QStringList large{chinese.formattedDataSize(3'000'000), date};
        EXPECT_TRUE(QTest::qWaitFor([&] { return !CellsOf(dialog, QStringLiteral("large.dat")).isEmpty(); },
                                    testsupport::kScreenWait));
        EXPECT_EQ(CellsOf(dialog, QStringLiteral("small.txt")).join(u'|').toStdString(), small.join(u'|').toStdString());
        EXPECT_EQ(CellsOf(dialog, QStringLiteral("large.dat")).join(u'|').toStdString(), large.join(u'|').toStdString());
        EXPECT_FALSE(CellsOf(dialog, QStringLiteral("small.txt")).join(u'|').contains(QStringLiteral("bytes")));
        displaytest::ExpectOnScreen(dialog, title);
    }

    QTemporaryDir folder;
    const QDateTime modified{QDate(2026, 12, 15), QTime(21, 4, 45)};
};

TEST_F(FileCellsOnScreen, the_programs_open_file_dialog_gives_sizes_and_dates_in_chinese)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    bool shown = false;
    messages.queueModal(
        [&](QDialog& dialog) {
            ExpectChinese(static_cast<QFileDialog&>(dialog), QStringLiteral("选择文件"));
            shown = true;
            dialog.reject();
        },
        QString::fromLatin1(ui::OpenFileDialog::kObjectName));
    ui::OpenFileDialog open;
    open.Owner = &main();
    open.DialogTitle = QStringLiteral("选择文件");
    open.InitDir = folder.path();
    open.ShowOpen();
    EXPECT_TRUE(shown);
}

// Qt's own save dialog, as its print dialog opens it for the output file:
// made and run by Qt, not through the program's seam.
TEST_F(FileCellsOnScreen, qts_own_file_dialog_gives_sizes_and_dates_in_chinese)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    const QString title = QStringLiteral("打印到文件");
    bool shown = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        watch.stop();
        ExpectChinese(*dialog, title);
        shown = true;
        dialog->reject();
    });
    watch.start();
    QFileDialog::getSaveFileName(&main(), title, folder.filePath(QStringLiteral("out.pdf")), QString(), nullptr,
                                 QFileDialog::DontConfirmOverwrite);
    EXPECT_TRUE(shown);
}

}  // namespace
