/*
 * Drives the barcode reading rule window as a worker would and checks what it leaves behind. An
 * Editor finds controls by object name, types into line edits through QTest and clicks each button
 * at a point where it takes the click. The tests then read back the list lines, the segment file
 * under the client folder, the Type and Used settings, the rule globals and ApplyBarReadRule's
 * output. The fixture calls ForgetBarReadRule before each test and again after destroying loaded
 * forms, so values set in one test start from that reset in the next.
 */
#include "circrules/frmBarReadRule.h"

#include "circrules/barreadrule.h"
#include "tests/circrules/barreadrulefixture.h"
#include "platform/runtime/settings.h"
#include "platform/ui/scriptedmessages.h"
#include "tests/support/fixtures.h"
#include "tests/support/str.h"
#include "tests/support/testdatabase.h"
#include "tests/support/windowtest.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include <ostream>

namespace {

using ui::MessageAnswer;

using testsupport::Str;

using testsupport::DeleteLaterNow;

using testsupport::Setting;

// The window as a worker sees it: its controls found by name, typed into
// and clicked.
class Editor {
public:
    // The window is shown at once so that click and selectLine work on a laid-out window, with
    // real button heights and item rectangles.
    Editor() : m_window(new frmBarReadRule)
    {
        m_window->show();
    }

    frmBarReadRule* window() const { return m_window.data(); }
    // Treats the window as gone either when it was deleted, which nulls the QPointer, or when it
    // reports IsUnloaded while still alive. The null test comes first so IsUnloaded is never
    // called through a null pointer.
    bool unloaded() const { return !m_window || m_window->IsUnloaded(); }

    // A missing child is reported as a test failure with its name, but null is still returned.
    // Callers use the result directly, so a wrong name fails the test loudly and never passes by
    // accident.
    template <typename Control>
    Control* control(const char* name) const
    {
        auto* found = m_window->findChild<Control*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    void click(const char* name) const
    {
        QAbstractButton* button = control<QAbstractButton>(name);
        // A check box or option takes clicks on its box and caption only, at
        // its left; a push button anywhere.
        const bool indicator = qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button);
        // For a check box or option the click lands at (h/2, h/2). That point sits within a square
        // at the left edge as wide as the button is high: a 20-pixel-high box is clicked at (10,
        // 10), inside its indicator, while its centre could lie past a short caption.
        const int middle = button->height() / 2;
        QTest::mouseClick(button, Qt::LeftButton, {}, indicator ? QPoint(middle, middle) : button->rect().center());
    }

    // Replaces the whole text: select all, Delete, then the keys one at a time. Each key passes
    // through the box's own key filtering, which the tests of refused keys rely on.
    void type(const char* box, const QString& keys) const
    {
        QLineEdit* edit = control<QLineEdit>(box);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, keys);
    }

    QString text(const char* box) const { return control<QLineEdit>(box)->text(); }

    void addSegment(const QString& start, const QString& length) const
    {
        type("txtStart", start);
        type("txtLength", length);
        click("cmdNew");
    }

    // A QListWidget takes mouse events on its viewport, so the click goes there, at the centre of
    // the row's visual rectangle.
    void selectLine(int row) const
    {
        auto* list = control<QListWidget>("lstContent");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }

    QStringList lines() const
    {
        auto* list = control<QListWidget>("lstContent");
        QStringList all;
        for (int row = 0; row < list->count(); ++row)
            all << list->item(row)->text();
        return all;
    }

    bool checked(const char* button) const { return control<QAbstractButton>(button)->isChecked(); }

private:
    // A QPointer, so a window deleted by its own close leaves this null instead of dangling.
    QPointer<frmBarReadRule> m_window;
};

class BarReadRuleEditor : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        testsupport::ForgetBarReadRule();
    }

    void TearDown() override
    {
        // Forms are destroyed before the rule is reset again, and the base class's tear-down runs
        // last.
        testsupport::DestroyLoadedForms();
        SetUp();
        WindowTest::TearDown();
    }

    QString segmentFilePath() const { return folder.filePath(QStringLiteral("CFG/Lt/BarReadRule.ini")); }

    QByteArray segmentFile() const
    {
        QFile file(segmentFilePath());
        // "<missing>" tells an absent file apart from an empty one: quitting expects no file,
        // while saving separator mode with no segments expects an empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    testsupport::TestClientFolder folder;
};

TEST_F(BarReadRuleEditor, the_window_shows_its_captions)
{
    Editor editor;
    EXPECT_EQ(Str(editor.window()->windowTitle()), "读者条码读取规则");
    EXPECT_EQ(Str(editor.control<QGroupBox>("fraType")->title()), "读者条码读取规则");
    const std::vector<std::pair<const char*, const char*>> buttons = {
        {"chkBarReadRule", "使用读取规则"}, {"optType0", "按起始位置及长度读取"}, {"optType1", "按分隔符读取"},
        {"cmdNew", "新增(&N)"},            {"cmdDelete", "删除(&D)"},          {"cmdOk", "确定(&O)"},
        {"cmdCancel", "退出(&Q)"},
    };
    for (const auto& [name, caption] : buttons)
        EXPECT_EQ(Str(editor.control<QAbstractButton>(name)->text()), caption) << name;
    const std::vector<std::pair<const char*, const char*>> labels = {
        {"lblTitle0", "起始位置："}, {"lblTitle1", "截取长度："}, {"lblTitle2", "序号      起始位置      截取长度"}};
    for (const auto& [name, caption] : labels)
        EXPECT_EQ(Str(editor.control<QLabel>(name)->text()), caption) << name;
}

// The first window sees the rule as ForgetBarReadRule left it; the globals are set only
// afterwards, so the second window reads the new values when it opens.
TEST_F(BarReadRuleEditor, opening_shows_the_rule_in_memory)
{
    {
        Editor editor;
        EXPECT_TRUE(editor.checked("optType1")) << "a rule never loaded: separator mode";
        EXPECT_FALSE(editor.checked("chkBarReadRule"));
        EXPECT_TRUE(editor.lines().isEmpty());
    }
    gblnBarReadByPosition = true;
    gintBarReadUsed = 1;
    // Three segments with an empty one last give only two list lines.
    gBarReadSegments = {{"1", "4"}, {"12", "2"}, {}};
    Editor editor;
    EXPECT_TRUE(editor.checked("optType0"));
    EXPECT_FALSE(editor.checked("optType1"));
    EXPECT_TRUE(editor.checked("chkBarReadRule"));
    // Each line is a two-digit number, eight blanks, the start padded to 14 columns, then the
    // length: "1" becomes "1" followed by 13 blanks and "12" becomes "12" followed by 12 blanks.
    EXPECT_EQ(editor.lines(), QStringList({"01        1             4", "02        12            2"}));
}

TEST_F(BarReadRuleEditor, adding_lays_out_trimmed_digits_and_ignores_everything_else)
{
    Editor editor;
    // Blanks get past the key filter, though letters do not. The list shows the trimmed values
    // while the boxes keep what was typed.
    editor.addSegment(QStringLiteral(" 3 "), QStringLiteral("8 "));
    EXPECT_EQ(editor.lines(), QStringList({"01        3             8"}));
    EXPECT_EQ(Str(editor.text("txtStart")), " 3 ") << "the boxes keep what was typed";
    EXPECT_EQ(Str(editor.text("txtLength")), "8 ");

    editor.type("txtStart", QStringLiteral("1a-2.x"));
    EXPECT_EQ(Str(editor.text("txtStart")), "12") << "keys other than digits are ignored";
    editor.type("txtStart", QStringLiteral("12345678901234567"));
    EXPECT_EQ(Str(editor.text("txtStart")), "12345678901234") << "a start fits its 14-character field";

    // Segments the rule could not apply are not added.
    const std::vector<std::pair<QString, QString>> refused = {
        {"", "4"}, {"4", ""}, {"  ", "4"}, {"0", "4"}, {"000", "4"}, {"32768", "1"}, {"1", "99999"}};
    // Refused: an empty or blank start or length, a start of zero however many zeros, a start of
    // 32768 (one past the largest 16-bit signed value) and a length of 99999. Each refusal must
    // leave the single line already added.
    for (const auto& [start, length] : refused) {
        editor.addSegment(start, length);
        EXPECT_EQ(editor.lines().size(), 1) << Str(start) << "," << Str(length);
    }

    // A length of zero is accepted, and the start keeps its leading zero in the line.
    editor.addSegment(QStringLiteral("05"), QStringLiteral("0"));
    EXPECT_EQ(editor.lines(), QStringList({"01        3             8", "02        05            0"}));
}

TEST_F(BarReadRuleEditor, deleting_renumbers_the_lines_after_the_removed_one)
{
    Editor editor;
    editor.addSegment(QStringLiteral("1"), QStringLiteral("4"));
    editor.addSegment(QStringLiteral("9"), QStringLiteral("2"));
    editor.addSegment(QStringLiteral("20"), QStringLiteral("3"));
    // With no line selected, Delete does nothing.
    editor.click("cmdDelete");
    EXPECT_EQ(editor.lines().size(), 3) << "nothing selected, nothing deleted";

    editor.selectLine(0);
    editor.click("cmdDelete");
    EXPECT_EQ(editor.lines(), QStringList({"01        9             2", "02        20            3"}));
    // A second Delete straight after a deletion finds no line selected.
    editor.click("cmdDelete");
    EXPECT_EQ(editor.lines().size(), 2) << "after a deletion no line is selected";

    editor.selectLine(1);
    editor.click("cmdDelete");
    EXPECT_EQ(editor.lines(), QStringList({"01        9             2"}));
}

TEST_F(BarReadRuleEditor, ok_saves_switches_and_segments_and_the_next_scan_uses_them)
{
    {
        Editor editor;
        editor.click("optType0");
        editor.click("chkBarReadRule");
        editor.addSegment(QStringLiteral(" 1"), QStringLiteral("4"));
        editor.addSegment(QStringLiteral("9"), QStringLiteral(" 2 "));
        editor.click("cmdOk");
        EXPECT_TRUE(editor.unloaded());
    }
    // Each segment is written as "start,length" with CRLF, trimmed: " 1" becomes "1" and " 2 "
    // becomes "2". Position mode saves Type as "True", and the ticked box saves Used as "1".
    EXPECT_EQ(segmentFile(), QByteArray("1,4\r\n9,2\r\n"));
    EXPECT_EQ(Str(Setting(QStringLiteral("Type"))), "True");
    EXPECT_EQ(Str(Setting(QStringLiteral("Used"))), "1");
    EXPECT_TRUE(gblnBarReadByPosition);
    EXPECT_EQ(gintBarReadUsed, 1);
    // Worked through: segment (1,4) takes "ABCD" and segment (9,2) takes positions 9 and 10, "IJ",
    // giving "ABCDIJ".
    EXPECT_EQ(Str(ApplyBarReadRule(QStringLiteral("ABCDEFGHIJKL"))), "ABCDIJ");
    // Deferred deletions are run now so the closed window is gone before the same rule is
    // reopened.
    DeleteLaterNow();

    Editor reopened;
    EXPECT_TRUE(reopened.checked("optType0"));
    EXPECT_TRUE(reopened.checked("chkBarReadRule"));
    EXPECT_EQ(reopened.lines(), QStringList({"01        1             4", "02        9             2"}));
}

TEST_F(BarReadRuleEditor, saving_separator_mode_without_segments_writes_an_empty_file)
{
    gblnBarReadByPosition = true;
    gintBarReadUsed = 1;
    // One segment in memory shows as one line; it is deleted before OK, so the file is written
    // empty rather than left out.
    gBarReadSegments = {{"1", "4"}, {}};
    {
        Editor editor;
        editor.click("optType1");
        editor.selectLine(0);
        editor.click("cmdDelete");
        editor.click("cmdOk");
        EXPECT_TRUE(editor.unloaded());
    }
    EXPECT_EQ(segmentFile(), QByteArray());
    EXPECT_EQ(Str(Setting(QStringLiteral("Type"))), "False");
    EXPECT_EQ(Str(Setting(QStringLiteral("Used"))), "1");
    EXPECT_FALSE(gblnBarReadByPosition);
    // With position mode off, the code comes back whole.
    EXPECT_EQ(Str(ApplyBarReadRule(QStringLiteral("ABCDEFGHIJKL"))), "ABCDEFGHIJKL");
}

TEST_F(BarReadRuleEditor, quitting_writes_nothing)
{
    gblnBarReadByPosition = true;
    gBarReadSegments = {{"1", "4"}, {}};
    const std::vector<std::pair<const char*, std::function<void(Editor&)>>> ways = {
        {"退出", [](Editor& editor) { editor.click("cmdCancel"); }},
        {"the close box", [](Editor& editor) { editor.window()->close(); }},
        // Escape in the box the worker typed in leaves as 退出 does.
        {"Escape", [](Editor& editor) { QTest::keyClick(editor.control<QLineEdit>("txtLength"), Qt::Key_Escape); }},
    };
    // Each way of leaving gets a fresh window with unsaved edits. Afterwards there must be no
    // segment file, no settings and unchanged globals; gintBarReadUsed is never set here, so 0 is
    // the value the reset left.
    for (const auto& [way, leave] : ways) {
        Editor editor;
        editor.click("optType1");
        editor.click("chkBarReadRule");
        editor.addSegment(QStringLiteral("9"), QStringLiteral("2"));
        leave(editor);
        EXPECT_TRUE(editor.unloaded()) << way;
        EXPECT_FALSE(ui::IsFormLoaded(editor.window())) << way;
        EXPECT_EQ(segmentFile(), QByteArray("<missing>")) << way;
        EXPECT_EQ(Str(Setting(QStringLiteral("Type"))), "<absent>") << way;
        EXPECT_EQ(Str(Setting(QStringLiteral("Used"))), "<absent>") << way;
        EXPECT_TRUE(gblnBarReadByPosition) << way;
        EXPECT_EQ(gintBarReadUsed, 0) << way;
        EXPECT_EQ(gBarReadSegments, (std::vector<BarReadSegment>{{"1", "4"}, {}})) << way;
    }
}

TEST_F(BarReadRuleEditor, a_failed_save_is_reported_and_the_window_keeps_what_was_typed)
{
    // The Lt folder's name taken by a file: the segment file cannot be written.
    {
        // A file created where the CFG/Lt folder would be keeps the segment file from being
        // written.
        QFile blocker(folder.filePath(QStringLiteral("CFG/Lt")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    gBarReadSegments = {{"7", "7"}, {}};
    Editor editor;
    editor.click("optType0");
    editor.click("chkBarReadRule");
    editor.addSegment(QStringLiteral("1"), QStringLiteral("4"));
    // Answers the one error box the failed save is expected to show.
    messages.queueAnswer(MessageAnswer::Ok);
    editor.click("cmdOk");

    ASSERT_EQ(messages.messages().size(), 1u);
    const ui::MessageRequest& box = messages.messages().front();
    EXPECT_EQ(box.icon, ui::MessageIcon::Error);
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("读者条码读取规则没有保存成功："))) << Str(box.text);
    EXPECT_FALSE(editor.unloaded());
    EXPECT_TRUE(editor.checked("optType0"));
    EXPECT_TRUE(editor.checked("chkBarReadRule"));
    // The window keeps the segment loaded from memory plus the one added, ready to save again.
    EXPECT_EQ(editor.lines(), QStringList({"01        7             7", "02        1             4"}));
    EXPECT_EQ(Str(Setting(QStringLiteral("Type"))), "<absent>");
    EXPECT_EQ(Str(Setting(QStringLiteral("Used"))), "<absent>");
    // The globals stay as they were even though position mode was chosen, so they are updated only
    // after the file is written.
    EXPECT_FALSE(gblnBarReadByPosition);
    EXPECT_EQ(gintBarReadUsed, 0);
    EXPECT_EQ(gBarReadSegments, (std::vector<BarReadSegment>{{"7", "7"}, {}}));

    // Once the folder is there, the same window saves.
    ASSERT_TRUE(QFile::remove(folder.filePath(QStringLiteral("CFG/Lt"))));
    // The same window, with its edits, saves once the blocking file is removed; the file lists
    // both segments in order.
    editor.click("cmdOk");
    EXPECT_TRUE(editor.unloaded());
    EXPECT_EQ(segmentFile(), QByteArray("7,7\r\n1,4\r\n"));
}

}  // namespace
