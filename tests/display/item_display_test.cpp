// The item information window on a real X server, opened from the main
// window's menu as a worker opens it: its caption, the focus in the search
// box, the path list, the box and the copy switch on the toolbar, the three
// panels filling the window, a title found by the quick search, and Escape
// closing it unless the box is being edited.

#include "items/frmBookInfo.h"
#include "platform/db/connection.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/grid.h"
#include "platform/ui/tabstrip.h"
#include "shell/frmMain.h"
#include "tests/display/demodesktop.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

std::string Str(const QString& text)
{
    return text.toStdString();
}

class ItemWindowOnScreen : public displaytest::DemoDesktop {
protected:
    QString demoValue(const QString& sql)
    {
        db::ConnectOptions options;
        options.dsn = db::Dsn::Parse(QStringLiteral("sqlite:demo.db"), clientFolder());
        const db::Rowset found = db::Connection::Open(options)->Query(sql);
        if (found.rowCount < 1) {
            ADD_FAILURE() << "the demo library has no row for: " << Str(sql);
            return {};
        }
        return found.value(0, 0).toText();
    }
};

TEST_F(ItemWindowOnScreen, the_window_opens_from_the_menu_and_finds_a_title_by_its_barcode)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    Click(QStringLiteral("menu"), QStringLiteral("mnuStatBook"));
    auto* window = qobject_cast<frmBookInfo*>(WaitForForm(QStringLiteral("frmBookInfo")));
    ASSERT_NE(window, nullptr);
    displaytest::ExpectOnScreen(*window, QStringLiteral("书刊信息"));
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
    const QString barcode = demoValue(QStringLiteral("SELECT bar_code FROM indi_acct ORDER BY prop_no"));
    int barcodePath = -1;
    for (int i = 0; i < window->cboQuickSearch->count(); ++i) {
        window->cboQuickSearch->setCurrentIndex(i);
        emit window->cboQuickSearch->activated(i);
        if (window->chkOnly->isVisible() && window->chkOnly->text().contains(QStringLiteral("条码"))) {
            barcodePath = i;
            break;
        }
    }
    if (barcodePath >= 0 && !barcode.isEmpty()) {
        // The box edits its cell as soon as it is clicked.
        QTest::mouseClick(window->txtQuickSearch->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
        QWidget* editor = nullptr;
        for (QLineEdit* line : window->txtQuickSearch->viewport()->findChildren<QLineEdit*>()) {
            if (line->isVisible())
                editor = line;
        }
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, barcode.toLower());
        QTest::keyClick(editor, Qt::Key_Return);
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

}  // namespace
