/*
 * Tests the options dialog frmOption. It shows the globals gintFineLend, gintFineReturn,
 * gintReturnClear and gstrSdsd, and on OK writes them back to those globals and to the settings
 * store under the application title, in sections "Settings" and "Option". Each test deletes both
 * sections and sets the globals before opening the dialog, so Stored reports "missing" for any key
 * the dialog did not write. The file also covers ZI4_CutCheckDigit, which drops the last character
 * of a scanned code while gstrSdsd is on, and opening the form by name.
 */
#include "shell/frmOption.h"

#include "core/appinfo.h"
#include "platform/runtime/settings.h"
#include "platform/ui/forms.h"
#include "platform/ui/scriptedmessages.h"
#include "shell/mainsettings.h"
#include "shell/shelldialogs.h"
#include "tests/support/fixtures.h"
#include "tests/support/str.h"
#include "tests/support/windowtest.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using testsupport::Str;

// What a key holds in the settings store; "missing" when it holds nothing.
std::string Stored(const char* section, const char* key)
{
    // The "missing" default tells a key that was never written apart from one written as an empty
    // string.
    return Str(rt::GetSetting(App::Title(), QString::fromLatin1(section), QString::fromLatin1(key), "missing"));
}

// No database: the dialog reads and writes the option values and the settings store only.
class OptionsDialog : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        // Both sections are deleted so every test starts with an empty store.
        rt::DeleteSetting(App::Title(), "Settings");
        rt::DeleteSetting(App::Title(), "Option");
        setValues(0, 0, 1, "0");
    }

    void TearDown() override
    {
        testsupport::DestroyLoadedForms();
        // Globals back to zeros and an empty option, then the store is emptied again so nothing
        // leaks into the next test.
        setValues(0, 0, 0, "");
        rt::DeleteSetting(App::Title(), "Settings");
        rt::DeleteSetting(App::Title(), "Option");
        WindowTest::TearDown();
    }

    static void setValues(qint16 fineLend, qint16 fineReturn, qint16 returnClear, const QString& sdsd)
    {
        gintFineLend = fineLend;
        gintFineReturn = fineReturn;
        gintReturnClear = returnClear;
        gstrSdsd = sdsd;
    }

    static QPointer<frmOption> open()
    {
        auto* window = new frmOption;
        window->show();
        return window;
    }

    // A check box is clicked on its indicator, at its left end.
    static void tick(QAbstractButton* button)
    {
        // The click lands 6 pixels in from the left edge, halfway down.
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(6, button->height() / 2));
    }

};

TEST_F(OptionsDialog, it_opens_with_the_current_values_and_shows_only_the_check_digit_option)
{
    struct Case {
        qint16 fineLend;
        qint16 fineReturn;
        qint16 returnClear;
        const char* sdsd;
        bool clearWhenReaderChanges;
        bool sdsdTicked;
    } const cases[] = {
        {1, 0, 1, "1", true, true},
        {0, 1, 0, "0", false, false},
        {0, 0, 5, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sdsd);
        setValues(c.fineLend, c.fineReturn, c.returnClear, QString::fromLatin1(c.sdsd));
        QPointer<frmOption> window = open();
        EXPECT_EQ(Str(window->windowTitle()), "系统选项");
        ASSERT_EQ(window->sstOption->count(), 1);
        EXPECT_EQ(Str(window->sstOption->tabText(0)), "通用设置");
        EXPECT_EQ(Str(window->chkSdsd->text()), "图书条码忽略校验位");
        EXPECT_TRUE(window->chkSdsd->isVisible());
        // The two frames are hidden, yet their controls still reflect the values, as the checks
        // below show.
        EXPECT_FALSE(window->fraOption[0]->isVisible());
        EXPECT_FALSE(window->fraOption[1]->isVisible());
        EXPECT_EQ(window->chkFineLend->isChecked(), c.fineLend == 1);
        EXPECT_EQ(window->chkFineReturn->isChecked(), c.fineReturn == 1);
        // A returnClear of 1 selects the first option; 0 or 5 select the second.
        EXPECT_EQ(window->optReturnClear[0]->isChecked(), c.clearWhenReaderChanges);
        EXPECT_EQ(window->optReturnClear[1]->isChecked(), !c.clearWhenReaderChanges);
        // "1" opens ticked; "0" and an unset option open unticked.
        EXPECT_EQ(window->chkSdsd->isChecked(), c.sdsdTicked);
        testsupport::DestroyLoadedForms();
    }
}

TEST_F(OptionsDialog, ok_saves_every_setting_and_sets_the_values_at_once)
{
    struct Case {
        qint16 fineLend;
        qint16 fineReturn;
        qint16 returnClear;
        const char* sdsd;
        const char* sdsdAfter;  // the box is clicked once
        const char* returnClearAfter;
    } const cases[] = {
        {1, 1, 0, "0", "1", "0"},
        {0, 0, 1, "1", "0", "1"},
        // An unset option opens off; a return-screen value other than 1 means "不清屏" and,
        // left as shown, is written back as it was.
        {0, 1, 2, "", "1", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sdsd);
        setValues(c.fineLend, c.fineReturn, c.returnClear, QString::fromLatin1(c.sdsd));
        QPointer<frmOption> window = open();
        // One click toggles only the check digit option; the other values are left as shown.
        tick(window->chkSdsd);
        QTest::mouseClick(window->cmdOK, Qt::LeftButton);

        EXPECT_TRUE(!window || window->IsUnloaded());
        EXPECT_EQ(Str(gstrSdsd), c.sdsdAfter);
        EXPECT_EQ(gintFineLend, c.fineLend);
        EXPECT_EQ(gintFineReturn, c.fineReturn);
        // For case three, returnClear 2 was shown as the second option and left alone, so "2" is
        // written back rather than "0".
        EXPECT_EQ(QString::number(gintReturnClear).toStdString(), c.returnClearAfter);
        EXPECT_EQ(Stored("Option", "Sdsd"), c.sdsdAfter);
        EXPECT_EQ(Stored("Settings", "FineLend"), std::to_string(c.fineLend));
        EXPECT_EQ(Stored("Settings", "FineReturn"), std::to_string(c.fineReturn));
        EXPECT_EQ(Stored("Settings", "ReturnClear"), c.returnClearAfter);
        // The next scan sees the option without reopening anything.
        EXPECT_EQ(Str(ZI4_CutCheckDigit("12345X")), std::string(c.sdsdAfter) == "1" ? "12345" : "12345X");
        // After a restart the main window reads the saved value.
        EXPECT_EQ(Str(ReadTextSetting("Option", "Sdsd", "0")), c.sdsdAfter);
    }
}

// Values no control can show (written by hand): the worker who changes a
// control writes 1 or 0; one who puts it back as shown, or leaves it, writes
// the value as it was read.
TEST_F(OptionsDialog, a_changed_control_writes_one_or_zero_and_one_left_as_shown_the_value_it_was_shown_from)
{
    struct Case {
        const char* name;
        qint16 fineLend;
        qint16 fineReturn;
        qint16 returnClear;
        const char* sdsd;
        std::function<void(frmOption&)> change;
        // The expected store values, in the order FineLend, FineReturn, ReturnClear, Sdsd.
        const char* stored[4];  // FineLend, FineReturn, ReturnClear, Sdsd
    };
    // No worker reaches the hidden controls; they are changed by code.
    const std::vector<Case> cases = {
        {"nothing changed", 3, -1, 2, "1x", [](frmOption&) {}, {"3", "-1", "2", "1x"}},
        {"lend fine ticked over 3", 3, 0, 1, "0", [](frmOption& w) { w.chkFineLend->click(); }, {"1", "0", "1", "0"}},
        {"lend fine ticked over -1", -1, 0, 1, "0", [](frmOption& w) { w.chkFineLend->click(); }, {"1", "0", "1", "0"}},
        {"lend fine cleared", 1, 0, 1, "0", [](frmOption& w) { w.chkFineLend->click(); }, {"0", "0", "1", "0"}},
        {"return fine cleared over -1", 0, -1, 1, "0", [](frmOption& w) { w.chkFineReturn->click(); }, {"0", "0", "1", "0"}},
        {"return fine cleared over 2", 0, 2, 1, "0", [](frmOption& w) { w.chkFineReturn->click(); }, {"0", "0", "1", "0"}},
        {"return fine ticked", 0, 0, 1, "0", [](frmOption& w) { w.chkFineReturn->click(); }, {"0", "1", "1", "0"}},
        {"clearing chosen over 2", 0, 0, 2, "0", [](frmOption& w) { w.optReturnClear[0]->click(); }, {"0", "0", "1", "0"}},
        {"keeping chosen", 0, 0, 1, "0", [](frmOption& w) { w.optReturnClear[1]->click(); }, {"0", "0", "0", "0"}},
        {"check digit cleared over 1x", 0, 0, 1, "1x", [](frmOption& w) { tick(w.chkSdsd); }, {"0", "0", "1", "0"}},
        {"check digit ticked over 3", 0, 0, 1, "3", [](frmOption& w) { tick(w.chkSdsd); }, {"0", "0", "1", "1"}},
        {"check digit ticked over 1.4", 0, 0, 1, "1.4", [](frmOption& w) { tick(w.chkSdsd); }, {"0", "0", "1", "1"}},
        {"check digit ticked and cleared again over 3", 0, 0, 1, "3",
         [](frmOption& w) {
             // Two clicks return the box to its shown state, so the original "3" is written rather
             // than "0".
             tick(w.chkSdsd);
             tick(w.chkSdsd);
         },
         {"0", "0", "1", "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setValues(c.fineLend, c.fineReturn, c.returnClear, QString::fromLatin1(c.sdsd));
        QPointer<frmOption> window = open();
        c.change(*window);
        QTest::mouseClick(window->cmdOK, Qt::LeftButton);
        EXPECT_TRUE(!window || window->IsUnloaded());
        EXPECT_EQ(Stored("Settings", "FineLend"), c.stored[0]);
        EXPECT_EQ(Stored("Settings", "FineReturn"), c.stored[1]);
        EXPECT_EQ(Stored("Settings", "ReturnClear"), c.stored[2]);
        EXPECT_EQ(Stored("Option", "Sdsd"), c.stored[3]);
        EXPECT_EQ(std::to_string(gintFineLend), c.stored[0]);
        EXPECT_EQ(std::to_string(gintFineReturn), c.stored[1]);
        EXPECT_EQ(std::to_string(gintReturnClear), c.stored[2]);
        EXPECT_EQ(Str(gstrSdsd), c.stored[3]);
        testsupport::DestroyLoadedForms();
    }
}

TEST_F(OptionsDialog, cancel_changes_and_saves_nothing)
{
    setValues(1, 0, 1, "0");
    QPointer<frmOption> window = open();
    tick(window->chkSdsd);
    // Two controls are changed before Cancel to show that neither reaches the globals or the
    // store.
    tick(window->chkFineLend);
    ASSERT_TRUE(window->chkSdsd->isChecked());
    QTest::mouseClick(window->cmdCancel, Qt::LeftButton);

    EXPECT_TRUE(!window || window->IsUnloaded());
    EXPECT_EQ(Str(gstrSdsd), "0");
    EXPECT_EQ(gintFineLend, 1);
    // All four keys stay unwritten after Cancel.
    for (const auto& [section, key] : {std::pair{"Option", "Sdsd"}, std::pair{"Settings", "FineLend"},
                                       std::pair{"Settings", "FineReturn"}, std::pair{"Settings", "ReturnClear"}})
        EXPECT_EQ(Stored(section, key), "missing") << key;
}

TEST_F(OptionsDialog, the_worker_starts_at_the_check_digit_option_and_enter_confirms)
{
    setValues(0, 0, 1, "0");
    QPointer<frmOption> window = open();
    EXPECT_TRUE(window->cmdOK->isDefault());
    EXPECT_FALSE(window->cmdCancel->isDefault());
    // The focus starts on the check box, so Space toggles it and Return presses the default OK.
    ASSERT_EQ(window->focusWidget(), window->chkSdsd) << "not the tab's caption";
    QTest::keyClick(window->focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(window->chkSdsd->isChecked());
    QTest::keyClick(window->focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(!window || window->IsUnloaded());
    EXPECT_EQ(Str(gstrSdsd), "1");
    EXPECT_EQ(Stored("Option", "Sdsd"), "1");
}

// The options dialog with a QueryUnload that may keep it, to see that Escape
// goes the way every unload goes.
class WatchedOptions : public frmOption {
public:
    // When true, QueryUnload cancels the unload and the form stays loaded.
    bool refuse = false;
    // Counts QueryUnload calls; the Escape test expects exactly one.
    int asked = 0;

protected:
    void QueryUnload(bool& cancel) override
    {
        ++asked;
        cancel = refuse;
    }
};

TEST_F(OptionsDialog, escape_cancels_through_the_unload_and_saves_nothing)
{
    // Both outcomes of QueryUnload are tried; in each, nothing is saved.
    for (const bool refuse : {true, false}) {
        SCOPED_TRACE(refuse);
        setValues(1, 0, 1, "0");
        QPointer<WatchedOptions> window = new WatchedOptions;
        window->refuse = refuse;
        window->show();
        tick(window->chkSdsd);
        QTest::keyClick(window->focusWidget(), Qt::Key_Escape);
        // The object still exists even after an allowed unload, so asked can be read in both
        // cases.
        ASSERT_TRUE(window);
        EXPECT_EQ(window->asked, 1);
        // A refused unload keeps the form loaded and visible; an allowed one unloads and hides it.
        EXPECT_EQ(ui::IsFormLoaded(window), refuse);
        EXPECT_EQ(window->isVisible(), refuse);
        EXPECT_EQ(Str(gstrSdsd), "0");
        EXPECT_EQ(Stored("Option", "Sdsd"), "missing");
        testsupport::DestroyLoadedForms();
    }
}

TEST_F(OptionsDialog, the_check_digit_is_cut_only_while_the_option_is_on)
{
    struct Case {
        const char* sdsd;
        const char* scanned;
        const char* passedOn;
    } const cases[] = {
        {"0", "B0012345", "B0012345"},
        {"0", "B0012345 ", "B0012345 "},
        {"", "B0012345", "B0012345"},
        {"2", "B0012345", "B0012345"},
        {"1", "B0012345", "B001234"},
        {" 1", "B0012345", "B001234"},
        {"1", "7", ""},
        {"1", "", ""},
        // A scanner's trailing blank goes, not the check digit before it.
        {"1", "B0012345 ", "B001234"},
        {"1", "B0012345  ", "B001234"},
        {"1", "   ", ""},
        // Only the end is trimmed; the callers trim the rest.
        {"1", " B0012345", " B001234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("[") + c.sdsd + "] [" + c.scanned + "]");
        gstrSdsd = QString::fromLatin1(c.sdsd);
        EXPECT_EQ(Str(ZI4_CutCheckDigit(QString::fromLatin1(c.scanned))), c.passedOn);
    }
}

TEST_F(OptionsDialog, the_main_window_opens_it_by_name)
{
    RegisterShellDialogs();
    // Registration must come first so the name "frmOption" can be resolved to the form.
    QWidget* window = ui::LoadFormByName("frmOption", nullptr);
    ASSERT_NE(qobject_cast<frmOption*>(window), nullptr);
    EXPECT_EQ(Str(window->objectName()), "frmOption");
    // A second load returns the same window instead of creating another.
    EXPECT_EQ(ui::LoadFormByName("frmOption", nullptr), window) << "a second command brings up the same window";
}

}  // namespace
