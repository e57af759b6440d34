// The item information window on a real X server, opened from the main
// window's menu as a worker opens it: its caption, the focus in the search
// box, the path list, the box and the copy switch on the toolbar, the three
// panels filling the window, a title found by the quick search, and Escape
// closing it unless the box is being edited; a long search's first rows on
// the screen behind its progress window; and its tabs of a title with loans,
// each shown whole.

#include "items/frmBookInfo.h"
#include "core/progresswindow.h"
#include "core/startupreaders.h"
#include "platform/db/connection.h"
#include "platform/ui/colors.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "platform/ui/tabstrip.h"
#include "shell/frmMain.h"
#include "tests/display/demodesktop.h"
#include "tests/support/columnroom.h"
#include "tests/support/str.h"
#include "tests/support/xdisplay.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using testsupport::Str;

class ItemWindowOnScreen : public displaytest::DemoDesktop {
protected:
    // Chooses the first path whose copy switch names the word; -1 for none.
    static int choosePathOffering(frmBookInfo& window, const QString& word)
    {
        for (int i = 0; i < window.cboQuickSearch->count(); ++i) {
            window.cboQuickSearch->setCurrentIndex(i);
            emit window.cboQuickSearch->activated(i);
            if (window.chkOnly->isVisible() && window.chkOnly->text().contains(word))
                return i;
        }
        return -1;
    }

    // Chooses the search path of the code as the worker does; false when
    // the list has none.
    static bool choosePath(frmBookInfo& window, const QString& code)
    {
        for (int i = 0; i < window.cboQuickSearch->count() && i < static_cast<int>(gSearchPath.size()); ++i) {
            if (gSearchPath[static_cast<size_t>(i)].Code == code) {
                window.cboQuickSearch->setCurrentIndex(i);
                emit window.cboQuickSearch->activated(i);
                return true;
            }
        }
        return false;
    }

    // Clicks into the search box, which edits its cell at once, types the
    // term and presses Enter; false when no editor opened.
    static bool typeAndEnter(frmBookInfo& window, const QString& term)
    {
        QTest::mouseClick(window.txtQuickSearch->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
        QWidget* editor = nullptr;
        for (QLineEdit* line : window.txtQuickSearch->viewport()->findChildren<QLineEdit*>()) {
            if (line->isVisible())
                editor = line;
        }
        if (!editor)
            return false;
        bool ascii = true;
        for (const QChar c : term)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii) {
            QTest::keyClicks(editor, term);
        } else {
            // Chinese comes as an input method commits it.
            QInputMethodEvent typed;
            typed.setCommitString(term);
            QApplication::sendEvent(editor, &typed);
        }
        QTest::keyClick(editor, Qt::Key_Return);
        return true;
    }

    // The window opened from the main window's menu, on the screen with its
    // caption; null when it did not open.
    frmBookInfo* openFromMenu()
    {
        Click(QStringLiteral("menu"), QStringLiteral("mnuStatBook"));
        auto* window = qobject_cast<frmBookInfo*>(WaitForForm(QStringLiteral("frmBookInfo")));
        if (window)
            displaytest::ExpectOnScreen(*window, QStringLiteral("书刊信息"));
        return window;
    }
};

TEST_F(ItemWindowOnScreen, the_window_opens_from_the_menu_and_finds_a_title_by_its_barcode)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    frmBookInfo* window = openFromMenu();
    ASSERT_NE(window, nullptr);
    QWidget* focus = displaytest::ActivateAsWorker(*window);
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focus == window->txtQuickSearch || window->txtQuickSearch->isAncestorOf(focus))
        << "the focus is in " << Str(focus->objectName());
    EXPECT_GT(window->cboQuickSearch->count(), 0);
    EXPECT_EQ(window->vsBookInfo->Rows(), 1);
    EXPECT_EQ(Str(window->tbsBookInfo->SelectedKey()), "BaseInfo");

    // The window and its parts lie on a 1024 by 768 screen; the toolbar's
    // slot shows whole.
    const QRect screen = window->screen()->geometry();
    EXPECT_TRUE(screen.contains(window->frameGeometry())) << "the window leaves the screen";
    for (QWidget* part : {static_cast<QWidget*>(window->picInfo), static_cast<QWidget*>(window->picList),
                          static_cast<QWidget*>(window->picOtherInfo)}) {
        EXPECT_TRUE(window->rect().contains(part->geometry())) << Str(part->objectName()) << " is cut off";
    }
    EXPECT_LE(window->tbStandard->geometry().bottom(), window->picInfo->geometry().top()) << "the toolbar covers the card";
    const QWidget* slot = window->cboQuickSearch->parentWidget();
    EXPECT_TRUE(window->rect().contains(QRect(slot->mapTo(window, QPoint(0, 0)), slot->size())))
        << "the search slot is cut off";
    EXPECT_GE(window->chkOnly->width(), window->chkOnly->sizeHint().width()) << "the copy switch's caption is cut";

    // A barcode typed in lower case is searched in upper case.
    const QString barcode = DemoValue(QStringLiteral("SELECT bar_code FROM indi_acct ORDER BY prop_no"));
    const int barcodePath = choosePathOffering(*window, QStringLiteral("条码"));
    if (barcodePath >= 0 && !barcode.isEmpty()) {
        ASSERT_TRUE(typeAndEnter(*window, barcode.toLower()));
        EXPECT_EQ(window->vsBookInfo->Rows(), 2);
        EXPECT_EQ(Str(window->tbsBookInfo->SelectedKey()), "CallNoInfo");
        EXPECT_EQ(Str(window->txtQuickSearch->TextMatrix(1, 1)), Str(barcode.toUpper()));
    }
    QTest::qWait(50);
    displaytest::SaveShot(*window, QStringLiteral("书刊信息 a title found"));

    // Escape drops an edit of the box first, and then closes the window.
    QPointer<QWidget> shown(window);
    window->txtQuickSearch->SetActiveCell(1, 1);
    window->txtQuickSearch->EditCell();
    if (window->txtQuickSearch->Editing()) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(shown.isNull());
        EXPECT_FALSE(window->txtQuickSearch->Editing());
    }
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(displaytest::WaitGone(shown));
}

TEST_F(ItemWindowOnScreen, a_long_title_search_shows_its_first_rows_behind_the_progress_window_until_its_cancel)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    // The title initial with the most titles, listed two and then three at a
    // time: long enough for the progress window.
    const QString initial = DemoValue(QStringLiteral(
        "SELECT substr(marc_idx_cont, 1, 1) FROM marc_idx WHERE marc_idx_grp = '02' GROUP BY 1 "
        "HAVING count(DISTINCT marc_rec_no) > 8 ORDER BY count(DISTINCT marc_rec_no) DESC, 1"));
    ASSERT_FALSE(initial.isEmpty()) << "no title initial of more than eight titles";
    frmBookInfo* window = openFromMenu();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(displaytest::ActivateAsWorker(*window), nullptr);
    ASSERT_TRUE(choosePath(*window, QStringLiteral("02"))) << "no title path";
    window->hitListFeed.firstBatchRows = 2;
    window->hitListFeed.batchRows = 3;
    window->hitListFeed.progress.aboveBatches = 0;

    // The list behind the progress window has its first rows drawn.
    QPointer<QWidget> progress;
    int rowsBehind = 0;
    QString countShown;
    {
        const displaytest::ProgressOnScreen watch(QStringLiteral("书刊查询"), [&](QWidget& shown) {
            rowsBehind = window->vsBookInfo->Rows() - 1;
            countShown = static_cast<frmShowRate&>(shown).lblCount->text();
            QTest::qWait(50);
            displaytest::SaveShot(*window, QStringLiteral("书刊信息 the first rows of a long search"));
            displaytest::SaveShot(shown, QStringLiteral("书刊信息 书刊查询"));
            static_cast<frmShowRate&>(shown).cmdCancel->click();
        });
        ASSERT_TRUE(typeAndEnter(*window, initial));
        progress = watch.shown;
    }

    ASSERT_TRUE(progress) << "no progress window for " << Str(initial);
    EXPECT_TRUE(displaytest::WaitGone(progress)) << "the progress window stayed on the screen";
    EXPECT_GE(rowsBehind, 2) << "the first rows were not listed before the progress window";
    // The window counts the titles the search finds.
    const QString titles = DemoValue(QStringLiteral("SELECT count(DISTINCT marc_rec_no) FROM marc_idx WHERE marc_idx_grp = '02' "
                                                    "AND marc_idx_cont LIKE '%1%'")
                                         .arg(initial));
    EXPECT_TRUE(countShown.startsWith(QStringLiteral("总计 %1条").arg(titles))) << Str(countShown);
    // The rows listed before the cancel stay, row 1 current.
    EXPECT_GE(window->vsBookInfo->Rows() - 1, rowsBehind);
    EXPECT_EQ(Str(window->m_strMarcNo), Str(window->vsBookInfo->TextMatrix(1, 11)));
    EXPECT_EQ(Str(window->tbsBookInfo->SelectedKey()), "CallNoInfo");
    window->close();
}

// A search of more titles than the list has room for, the call numbers
// beginning with T: its progress window stands for the item window, so that
// no window manager keeps that window over it; behind it the list shows its
// first rows; once listed, row 1 is current, highlighted and in view, and
// the row numbers show whole.
TEST_F(ItemWindowOnScreen, a_search_longer_than_the_list_shows_row_one_current_in_view_and_its_numbers_whole)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    const int titles =
        DemoValue(QStringLiteral("SELECT count(DISTINCT marc_rec_no) FROM call_no_lst WHERE call_no LIKE 'T%'")).toInt();
    ASSERT_GT(titles, 100) << "too few call numbers beginning with T";
    frmBookInfo* window = openFromMenu();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(displaytest::ActivateAsWorker(*window), nullptr);
    ASSERT_TRUE(choosePath(*window, QStringLiteral("91"))) << "no call number path";
    // The first screenful, then batches of a hundred behind the progress
    // window.
    window->hitListFeed.batchRows = 100;
    window->hitListFeed.progress.aboveBatches = 0;

    ui::Grid& list = *window->vsBookInfo;
    quint32 owner = 0;
    int topBehind = -1;
    QPointer<QWidget> progress;
    {
        const displaytest::ProgressOnScreen watch(QStringLiteral("书刊查询"), [&](QWidget& shown) {
            owner = testsupport::XTransientFor(shown);
            topBehind = list.TopRow();
            displaytest::SaveShot(*window, QStringLiteral("书刊信息 索书号 T listed"));
        });
        ASSERT_TRUE(typeAndEnter(*window, QStringLiteral("T")));
        progress = watch.shown;
    }
    ASSERT_TRUE(progress) << "no progress window";
    EXPECT_EQ(owner, static_cast<quint32>(window->internalWinId())) << "the progress window stands for another window";
    EXPECT_EQ(topBehind, 1) << "the list behind the progress window is not at its first rows";
    EXPECT_TRUE(displaytest::WaitGone(progress));

    ASSERT_EQ(list.Rows(), titles + 1);
    EXPECT_EQ(list.Row(), 1);
    EXPECT_TRUE(list.RowSelected(1));
    const auto rowOneInView = [&] {
        const QRect place = list.visualRect(list.model()->index(0, std::max(0, list.columnAt(0))));
        return place.isValid() && list.viewport()->rect().contains(place);
    };
    EXPECT_TRUE(QTest::qWaitFor(rowOneInView, testsupport::kScreenWait))
        << "row 1 is out of view, top row " << list.TopRow();
    // The last rows' numbers, the widest, show whole where the first do.
    EXPECT_TRUE(testsupport::RowHeaderShowsWhole(list, QString::number(titles))) << list.verticalHeader()->width();
    QTest::qWait(50);
    displaytest::SaveShot(*window, QStringLiteral("书刊信息 索书号 T"));
    window->close();
}

// The summary, holdings, loan, history, arrival, MARC and card tabs: a copy
// of the demo title with the most loans found by its property number, each
// tab chosen and looked at whole.

// The picture as the worker sees it now: the window painted first.
void shot(frmBookInfo& window, const QString& name)
{
    QCoreApplication::processEvents();
    window.repaint();
    displaytest::SaveShot(window, name);
}

// The grid a tab shows lies whole inside the tab area.
void expectInside(const frmBookInfo& window, const QWidget& grid, const char* tab)
{
    EXPECT_TRUE(grid.isVisible()) << tab;
    const QRect area(QPoint(0, 0), window.picOtherInfo->size());
    const QRect placed(grid.mapTo(window.picOtherInfo, QPoint(0, 0)), grid.size());
    EXPECT_TRUE(area.contains(placed)) << tab << " is cut off";
}

TEST_F(ItemWindowOnScreen, each_tab_of_a_title_with_loans_shows_its_rows_whole)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    const QString propNo = DemoValue(QStringLiteral(
        "SELECT min(item.prop_no) FROM item WHERE item.marc_rec_no = (SELECT i.marc_rec_no FROM lend_lst l, item i "
        "WHERE i.prop_no = l.prop_no GROUP BY i.marc_rec_no ORDER BY count(*) DESC, i.marc_rec_no LIMIT 1)"));
    ASSERT_FALSE(propNo.isEmpty()) << "the demo library lends nothing";
    frmBookInfo* window = openFromMenu();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(displaytest::ActivateAsWorker(*window), nullptr);

    ASSERT_GE(choosePathOffering(*window, QStringLiteral("财产")), 0) << "no property number path";
    ASSERT_TRUE(typeAndEnter(*window, propNo.toLower()));
    ASSERT_EQ(Str(window->tbsBookInfo->SelectedKey()), "CallNoInfo");

    // The copies with the searched one in blue, then the summary.
    ui::Grid& copies = *window->vsItemInfo;
    ASSERT_GT(copies.Rows(), 1);
    int searched = -1;
    for (int row = 1; row < copies.Rows(); ++row) {
        if (copies.TextMatrix(row, 2) == propNo)
            searched = row;
    }
    ASSERT_GT(searched, 0);
    EXPECT_EQ(copies.CellForeColor(searched, 1), 0xFF0000);
    expectInside(*window, copies, "复本情况");
    shot(*window, QStringLiteral("书刊信息 馆藏情况 复本情况"));
    window->optInfo[0]->click();
    EXPECT_GT(window->vsInfo->Rows(), 1);
    expectInside(*window, *window->vsInfo, "同种书刊");
    shot(*window, QStringLiteral("书刊信息 馆藏情况 同种书刊"));
    window->optInfo[1]->click();

    // The other tabs, the copy filter off so that every loan of the title shows.
    window->chkOnly->setChecked(false);
    struct Tab {
        const char* key;
        const char* caption;
        bool rows;
    } const tabs[] = {
        {"BaseInfo", "基本信息", true}, {"LendInfo", "借阅信息", true}, {"LendHistory", "借阅历史", false},
        {"ArriInfo", "即将到馆", false}, {"MarcInfo", "MARC信息", true}, {"Simple", "书目信息", true},
    };
    for (const Tab& tab : tabs) {
        SCOPED_TRACE(tab.key);
        ASSERT_TRUE(window->tbsBookInfo->Select(QString::fromLatin1(tab.key)));
        const bool marc = QLatin1String(tab.key) == QLatin1String("MarcInfo");
        QWidget& shown = marc ? static_cast<QWidget&>(*window->txtMarc) : static_cast<QWidget&>(*window->vsInfo);
        expectInside(*window, shown, tab.key);
        if (marc) {
            EXPECT_TRUE(window->txtMarc->TextMatrix(1, 1).startsWith(QStringLiteral("001    ")));
        } else if (tab.rows) {
            EXPECT_GT(window->vsInfo->Rows(), 1);
        }
        if (QLatin1String(tab.key) == QLatin1String("LendHistory")) {
            // Insert on the grid appends the backup, counted in the corner.
            window->vsInfo->setFocus();
            QTest::keyClick(window->vsInfo, Qt::Key_Insert);
            EXPECT_EQ(Str(window->vsInfo->TextMatrix(0, 0)),
                      Str(window->vsInfo->Rows() > 1 ? QString::number(window->vsInfo->Rows() - 1) : QString()));
        }
        shot(*window, QStringLiteral("书刊信息 ") + QString::fromUtf8(tab.caption));
    }
    window->close();
}

// The quick-search box, while it takes typing, is drawn as a box that takes
// typing: on the screen its editor shows the cell's colour, not the grey of a
// disabled box.
TEST_F(ItemWindowOnScreen, the_quick_search_box_looks_enabled_while_it_takes_typing)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    frmBookInfo* window = openFromMenu();
    ASSERT_NE(window, nullptr);
    displaytest::ActivateAsWorker(*window);
    QTest::mouseClick(window->txtQuickSearch->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
    QLineEdit* editor = nullptr;
    for (QLineEdit* line : window->txtQuickSearch->viewport()->findChildren<QLineEdit*>()) {
        if (line->isVisible())
            editor = line;
    }
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isEnabled());
    ASSERT_TRUE(testsupport::WaitShowsItself(*editor));
    // The screen where the editor lies, without its first pixels (the caret).
    const QWidget* top = editor->window();
    const QPoint at = testsupport::XStateOf(*top).rootGeometry.topLeft() + editor->mapTo(top, QPoint(0, 0));
    const QImage shown = QGuiApplication::primaryScreen()
                             ->grabWindow(0, at.x(), at.y(), editor->width(), editor->height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    const QColor cell = ui::ColorFromBgr(window->txtQuickSearch->BackColor());
    int alike = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x)
            alike += QColor(shown.pixel(x, y)) == cell ? 1 : 0;
    }
    EXPECT_GT(alike * 2, shown.width() * shown.height()) << "the box is not drawn in its cell's colour";
    displaytest::SaveShot(*window, QStringLiteral("书刊信息 quick search"));
    window->txtQuickSearch->FinishEditing(false);
}

}  // namespace
