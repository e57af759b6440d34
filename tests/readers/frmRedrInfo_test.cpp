// The reader information window as a worker uses it: opened for the desk's
// reader, a key typed into the query box and Enter pressed, a reader picked
// in the list, the window closed while a long list is listed.

#include "readers/frmRedrInfo.h"

#include "circrules/barreadrule.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/grid.h"
#include "readers/readerdisplay.h"
#include "readers/readerwindows.h"
#include "tests/readers/readerfixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <functional>

namespace readertest {
namespace {

// Runs an action at the given turn of pending events from now: each turn
// posts the next, and Qt runs an event posted during a turn at the next one.
// A list being fed lets events run once before each row, so turn 2 comes
// once its first reader is listed.
class AtTurn : public QObject {
public:
    // The first event is posted at once, so turn 1 runs the action at the first pass through
    // pending events.
    AtTurn(int turn, std::function<void()> action) : m_turns(turn), m_action(std::move(action))
    {
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }
    bool ran() const { return m_ran; }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        // Each event counts one turn down and posts the next: with turn 2, the first event reposts
        // and the second runs the action.
        if (--m_turns > 0) {
            QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        } else {
            m_ran = true;
            m_action();
        }
        // The user event is consumed here and never reaches QObject.
        return true;
    }

private:
    int m_turns;
    std::function<void()> m_action;
    bool m_ran = false;
};

// Opens the window as the main window does, types keys, reads the list and the card, and resets
// the globals that cases change.
class RedrInfoWindow : public ReaderFixture {
public:
    void TearDown() override
    {
        // The QPointer is null when a case already destroyed the window, so only a live window is
        // unloaded.
        if (window)
            LIB_UnloadForm(window);
        // The bar reading mode and the union reader id are changed by cases; they are reset so no
        // case inherits the last one's values.
        gintBarReadUsed = 0;
        gblnBarReadByPosition = false;
        gstrGeneralInfoCertId.clear();
        ReaderFixture::TearDown();
    }

    // Opened as the main window opens it, for the desk's reader.
    frmRedrInfo& open(const QString& certId)
    {
        // pInitialize reads the desk's reader from this global, so it must be set first.
        gstrRedrCertId = certId;
        // The window is kept between opens, so opening again exercises its reset of query, list
        // and dates.
        if (!window)
            window = new frmRedrInfo;
        window->pInitialize();
        // pInitialize can unload or destroy the window, as when its reader query fails, so the
        // window is shown only while it still exists and is loaded.
        if (window && !window->IsUnloaded())
            window->show();
        return *window;
    }

    // The key typed into the box under the combo's entry, and Enter.
    void enter(int entry, const QString& text)
    {
        // The combo entry picks the key kind: 0 card, 1 reader id, 2 identity card, 3 name, 4
        // code06, as the lookup cases use them.
        window->cboQuery->setCurrentIndex(entry);
        window->txtQuery->setText(text);
        QTest::keyClick(window->txtQuery, Qt::Key_Return);
    }

    // Row 0 is the header, so listed readers start at row 1; column 2 holds the reader id.
    QStringList listColumn(int col) const
    {
        QStringList texts;
        for (int row = 1; row < window->vsRedrInfo->Rows(); ++row)
            texts << window->vsRedrInfo->TextMatrix(row, col);
        return texts;
    }
    QStringList listRow(int row) const
    {
        QStringList texts;
        // A list row's eleven values sit in columns 1 to 11, with the department in column 10.
        for (int col = 1; col <= 11; ++col)
            texts << window->vsRedrInfo->TextMatrix(row, col);
        return texts;
    }
    // The nine card values, row by row.
    QStringList card() const
    {
        QStringList texts;
        // Of these cells, row 3 column 2 holds the reader id and row 3 column 8 the department,
        // which other cases read directly.
        for (int row : {1, 3, 5}) {
            for (int col : {2, 5, 8})
                texts << window->vsRedr->TextMatrix(row, col);
        }
        return texts;
    }
    // True when the General toolbar item, the union card button, is enabled.
    bool generalEnabled() const { return window->tbStandard->Item(QStringLiteral("General")).Enabled(); }

    QPointer<frmRedrInfo> window;
};

TEST_F(RedrInfoWindow, the_current_card_is_the_highest_state_then_the_newest_issue)
{
    struct Case {
        const char* label;
        std::vector<demo::FixtureBuilder::Reader::Card> cards;
        const char* current;
    };
    // The state decides first, highest winning, then the issue date, newest winning. L2 in state 2
    // beats the newer L1 in state 1, and X1 in state 1 beats X0 in state 0 though X0 was issued
    // today.
    const Case cases[] = {
        {"all four states", {{"C0", "0", -10}, {"C1", "1", -5}, {"C2", "2", -20}, {"C3", "3", -30}}, "C3"},
        {"two valid cards", {{"V1", "1", -100}, {"V2", "1", -5}}, "V2"},
        {"a lost card before a valid one", {{"L1", "1", -1}, {"L2", "2", -50}}, "L2"},
        {"a cancelled card last", {{"X0", "0", 0}, {"X1", "1", -200}}, "X1"},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString certId = QStringLiteral("RC%1").arg(++number);
        library.AddReader({.certId = certId, .name = "王五", .type = "02", .cards = c.cards, .idCard = "110101",
                           .unit = "图书馆", .occupation = "馆员", .gradeGroup = "2020", .department = "D01"});
        open(certId);
        ASSERT_EQ(window->vsRedrInfo->Rows(), 2);
        EXPECT_EQ(listRow(1), QStringList({c.current, certId, "王五", "110101", "教师", "图书馆", "普通", "馆员", "2020",
                                           "中文系", "02"}));
        EXPECT_EQ(card(), QStringList({c.current, "王五", "普通", certId, "教师", "中文系", "110101", "图书馆", "2020"}));
        // A click on row 1 makes the listed reader the desk's: the barcode global takes the
        // current card, the reader id stays, and lRedrSearch becomes 2.
        ClickCell(*window->vsRedrInfo, 1, 3);
        EXPECT_EQ(Str(gstrRedrBarcode), c.current);
        EXPECT_EQ(Str(gstrRedrCertId), Str(certId));
        EXPECT_EQ(window->lRedrSearch, 2);
        // A new window for the next reader: this one would now show the
        // desk's reader in the card alone.
        LIB_UnloadForm(window);
        // Runs the pending deferred delete, so the QPointer turns null and the next open makes a
        // new window.
        testsupport::DeleteLaterNow();
    }
}

TEST_F(RedrInfoWindow, a_department_without_a_row_shows_its_code)
{
    // D02 has a department row and shows its name; D99 has none and shows its code; an empty code
    // stays empty, in the list and the card alike.
    const std::pair<const char*, const char*> cases[] = {{"D02", "物理系"}, {"D99", "D99"}, {"", ""}};
    int number = 0;
    for (const auto& [code, shown] : cases) {
        SCOPED_TRACE(code);
        const QString certId = QStringLiteral("RD%1").arg(++number);
        library.AddReader({.certId = certId, .department = QString::fromLatin1(code)});
        open(certId);
        EXPECT_EQ(window->vsRedrInfo->TextMatrix(1, 10), QString::fromUtf8(shown));
        EXPECT_EQ(window->vsRedr->TextMatrix(3, 8), QString::fromUtf8(shown));
    }
}

TEST_F(RedrInfoWindow, the_union_card_button_follows_code02_and_keeps_the_last_union_id)
{
    struct Case {
        const char* code02;
        bool enabled;
        const char* unionId;  // kept from the reader before when disabled
    };
    // In these cases the button is enabled exactly when code02 ends in a dash, and the text before
    // that dash becomes the union id, so U123- gives U123. A disabled reader, as with U123-L09, an
    // empty code or U456, leaves the id of the reader before.
    const Case cases[] = {
        {"U123-", true, "U123"}, {"U123-L09", false, "U123"}, {"", false, "U123"},
        {"U456", false, "U123"}, {"U789-", true, "U789"},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code02);
        const QString certId = QStringLiteral("RU%1").arg(++number);
        library.AddReader({.certId = certId, .code02 = QString::fromLatin1(c.code02)});
        open(certId);
        EXPECT_EQ(generalEnabled(), c.enabled);
        EXPECT_EQ(window->GeneralEnabled(), c.enabled);
        EXPECT_EQ(Str(gstrGeneralInfoCertId), c.unionId);
    }
    // The dormant branch: the union's own readers by their type.
    gstrGeneralUrl = "http://union.example";
    // With a union url set and union type 2, a type 02 reader enables the button though its code02
    // has text after the dash, and its own reader id becomes the union id.
    gintGeneralRedrType = 2;
    library.AddReader({.certId = "RU9", .type = "02", .code02 = "X-L01"});
    open("RU9");
    EXPECT_TRUE(generalEnabled());
    EXPECT_EQ(Str(gstrGeneralInfoCertId), "RU9");
}

TEST_F(RedrInfoWindow, a_reader_without_card_or_type_gets_an_empty_row_and_card_without_a_message)
{
    // RW1 opens with the button on, so each case shows it switched off again.
    library.AddReader({.certId = "RW1", .name = "有证", .code02 = "W-"});
    library.AddReader({.certId = "RT1", .type = "99"});
    // RN1 is written straight to the table with no card, while RT1's type 99 has no row in the
    // fixture.
    database.run({"INSERT INTO reader (cert_id, name, redr_type_code, lend_grd) VALUES ('RN1', '无证', '01', '1')"});
    for (const char* certId : {"RT1", "RN1"}) {
        SCOPED_TRACE(certId);
        open("RW1");
        ASSERT_TRUE(generalEnabled());
        gstrRedrCertId = QString::fromLatin1(certId);
        // Re-running the set-up with lRedrSearch at 0 adds the reader as row 2 below RW1; that row
        // and the card stay blank.
        window->lRedrSearch = 0;
        window->subInitForm();
        ASSERT_EQ(window->vsRedrInfo->Rows(), 3);
        EXPECT_EQ(listRow(2), QStringList(11, QString()));
        EXPECT_EQ(card(), QStringList(9, QString()));
        EXPECT_FALSE(generalEnabled());
        // The reader picture is still set, and no message box is raised.
        EXPECT_FALSE(window->imgRedr->pixmap().isNull());
        EXPECT_TRUE(messages.messages().empty());
    }
}

TEST_F(RedrInfoWindow, enter_looks_the_key_up_and_shows_one_reader_a_list_or_nothing)
{
    library.AddReader({.certId = "RA01", .name = "alice", .cards = {{.barcode = "KA1成"}}, .idCard = "11A001",
                       .code06 = "CA01"});
    library.AddReader({.certId = "RB01", .name = "Bob", .cards = {{.barcode = "KB1"}}, .idCard = "11B001",
                       .code06 = "CB01"});
    library.AddReader({.certId = "RB02", .name = "bobby", .cards = {{.barcode = "KB2"}}, .idCard = "11B002",
                       .code06 = "CB02"});
    // Separator mode: only a scanned "*SS*" ending becomes 成.
    gintBarReadUsed = 1;
    gblnBarReadByPosition = false;
    open(QString());
    // Five key entries, index 3 being the name.
    ASSERT_EQ(window->cboQuery->count(), 5);
    EXPECT_EQ(window->cboQuery->itemText(3), QStringLiteral("姓名"));

    struct Case {
        const char* label;
        int entry;
        const char* typed;
        const char* box;          // the box after Enter
        QStringList list;         // the list's reader ids
        const char* cardCertId;   // the card's reader id
        const char* redrBarcode;  // gstrRedrBarcode after
        const char* message;      // a code shown, or empty
    };
    // The box ends trimmed, upper-cased and wholly selected. " ka1*ss* " becomes KA1*SS*, and the
    // reading rule turns the *SS* ending into 成, matching RA01's card. One match sets the barcode
    // global to the reader id; several show the first listed reader and set it to that reader's
    // card, KB1. alice is found as ALICE. KZ matches nothing, raises ELT205 and leaves list, card
    // and global unchanged.
    const Case cases[] = {
        {"card through the reading rule", 0, " ka1*ss* ", "KA1成", {"RA01"}, "RA01", "RA01", ""},
        {"two readers by card prefix", 0, "kb", "KB", {"RB01", "RB02"}, "RB01", "KB1", ""},
        {"no card: the list stays", 0, "KZ", "KZ", {"RB01", "RB02"}, "RB01", "KB1", "ELT205"},
        {"reader id", 1, "ra01", "RA01", {"RA01"}, "RA01", "RA01", ""},
        {"identity card", 2, "11b", "11B", {"RB01", "RB02"}, "RB01", "KB1", ""},
        {"a name stored in lower case", 3, "alice", "ALICE", {"RA01"}, "RA01", "RA01", ""},
        {"code06", 4, "cb02", "CB02", {"RB02"}, "RB02", "RB02", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Only the failing case queues an answer, carrying the expected code, so zero steps left
        // proves the message was shown.
        if (*c.message)
            messages.queueAnswer(ui::MessageAnswer::Ok, {.code = QString::fromLatin1(c.message)});
        enter(c.entry, QString::fromUtf8(c.typed));
        EXPECT_EQ(window->txtQuery->text(), QString::fromUtf8(c.box));
        EXPECT_EQ(window->txtQuery->selectedText(), QString::fromUtf8(c.box));
        EXPECT_EQ(listColumn(2), c.list);
        EXPECT_EQ(Str(window->vsRedr->TextMatrix(3, 2)), c.cardCertId);
        EXPECT_EQ(Str(gstrRedrBarcode), c.redrBarcode);
        // Each lookup leaves the mouse pointer back at the default.
        EXPECT_EQ(Screen.MousePointer(), vbDefault);
        EXPECT_EQ(messages.stepsLeft(), 0u);
    }
}

TEST_F(RedrInfoWindow, enter_with_blanks_empties_the_box_and_leaves_the_key_to_the_window)
{
    library.AddReader({.certId = "RA01"});
    open("RA01");
    window->txtQuery->setText(QStringLiteral("   "));
    // 13 is Enter. With only blanks typed, the key is left as it came, so the window still
    // receives it, while the box empties and the list stays.
    int keyAscii = 13;
    window->txtQuery_KeyPress(keyAscii);
    EXPECT_EQ(keyAscii, 13);
    EXPECT_EQ(window->txtQuery->text(), QString());
    EXPECT_EQ(listColumn(2), QStringList({"RA01"}));
    EXPECT_TRUE(messages.messages().empty());
    // Another key is typed as it comes.
    keyAscii = 'a';
    window->txtQuery_KeyPress(keyAscii);
    EXPECT_EQ(keyAscii, 'a');
}

TEST_F(RedrInfoWindow, choosing_another_key_empties_the_query_box)
{
    open(QString());
    window->txtQuery->setText(QStringLiteral("KA1"));
    window->cboQuery->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which Qt sends only on a user's choice, so the
    // signal is emitted by hand.
    emit window->cboQuery->activated(2);
    EXPECT_EQ(window->txtQuery->text(), QString());
}

TEST_F(RedrInfoWindow, the_search_button_with_text_looks_up_as_enter_does)
{
    library.AddReader({.certId = "RA01", .cards = {{.barcode = "KA1"}}});
    open(QString());
    window->txtQuery->setText(QStringLiteral("ka1"));
    // As with Enter, the key is upper-cased into the box and looked up.
    window->tbStandard->Item(QStringLiteral("Search")).Click();
    EXPECT_EQ(listColumn(2), QStringList({"RA01"}));
    EXPECT_EQ(window->txtQuery->text(), QStringLiteral("KA1"));
}

TEST_F(RedrInfoWindow, a_click_on_a_listed_reader_shows_it_in_the_card)
{
    for (const char* certId : {"RB01", "RB02", "RB03"})
        library.AddReader({.certId = certId, .name = QStringLiteral("Bob") + certId});
    open(QString());
    enter(3, QStringLiteral("bob"));
    ASSERT_EQ(listColumn(2), QStringList({"RB01", "RB02", "RB03"}));
    EXPECT_EQ(Str(window->vsRedr->TextMatrix(3, 2)), "RB01");
    // Clicking row 3 makes RB03 the desk's reader with the fixture's card DRB030, and the list is
    // not rebuilt.
    ClickCell(*window->vsRedrInfo, 3, 2);
    EXPECT_EQ(Str(window->vsRedr->TextMatrix(3, 2)), "RB03");
    EXPECT_EQ(Str(gstrRedrCertId), "RB03");
    EXPECT_EQ(Str(gstrRedrBarcode), "DRB030");
    EXPECT_EQ(listColumn(2), QStringList({"RB01", "RB02", "RB03"}));
}

TEST_F(RedrInfoWindow, a_click_and_an_enter_during_a_long_list_change_nothing_in_it)
{
    for (const char* certId : {"RB01", "RB02", "RB03", "RB04"})
        library.AddReader({.certId = certId, .name = QStringLiteral("Bob") + certId});
    library.AddReader({.certId = "RZ01", .name = "Zed", .cards = {{.barcode = "KZ1"}}});
    open(QString());
    // Made before Enter, the worker counts its turns among the events run inside the listing. It
    // therefore acts once RB01 is listed: it clicks row 1 and enters a card key that would match
    // RZ01.
    AtTurn worker(2, [this] {
        ClickCell(*window->vsRedrInfo, 1, 2);
        window->cboQuery->setCurrentIndex(0);
        window->txtQuery->setText(QStringLiteral("KZ1"));
        QTest::keyClick(window->txtQuery, Qt::Key_Return);
    });
    window->cboQuery->setCurrentIndex(3);
    window->txtQuery->setText(QStringLiteral("bob"));
    QTest::keyClick(window->txtQuery, Qt::Key_Return);
    ASSERT_TRUE(worker.ran());
    // Neither action took effect: all four readers stay listed, the card keeps RB01, and no
    // message was raised.
    EXPECT_EQ(listColumn(2), QStringList({"RB01", "RB02", "RB03", "RB04"}));
    EXPECT_EQ(Str(window->vsRedr->TextMatrix(3, 2)), "RB01");
    EXPECT_EQ(Str(gstrRedrCertId), "RB01");
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(RedrInfoWindow, closing_the_window_while_a_list_is_listed_stops_at_the_next_reader)
{
    for (const char* certId : {"RB01", "RB02", "RB03", "RB04"})
        library.AddReader({.certId = certId, .name = QStringLiteral("Bob") + certId});
    for (const bool byEscape : {true, false}) {
        SCOPED_TRACE(byEscape ? "Escape" : "the close box");
        open(QString());
        int rowsWhenClosed = -1;
        AtTurn worker(2, [&] {
            // At the second turn one reader is listed, so the rows, header included, read 2.
            rowsWhenClosed = window->vsRedrInfo->Rows();
            if (byEscape)
                QTest::keyClick(window->txtQuery, Qt::Key_Escape);
            else
                window->close();
        });
        enter(3, QStringLiteral("bob"));
        ASSERT_TRUE(worker.ran());
        EXPECT_EQ(rowsWhenClosed, 2);
        // Destroyed once the Enter that listed has been handled.
        ASSERT_FALSE(window.isNull()) << "destroyed under the list";
        EXPECT_TRUE(window->IsUnloaded());
        // Listing stopped after the close, so no reader after the first was added.
        EXPECT_EQ(window->vsRedrInfo->Rows(), 2);
        // The deferred delete runs only now, turning the pointer null.
        testsupport::DeleteLaterNow();
        EXPECT_TRUE(window.isNull());
        EXPECT_EQ(Screen.MousePointer(), vbDefault);
    }
}

TEST_F(RedrInfoWindow, opening_it_again_resets_query_list_and_dates_and_keeps_the_mode_of_the_last_feeding)
{
    library.AddReader({.certId = "RA01", .name = "alice"});
    library.AddReader({.certId = "RB01", .name = "Bob"});
    library.AddReader({.certId = "RB02", .name = "bobby"});
    open("RA01");
    enter(3, QStringLiteral("bo"));
    ASSERT_EQ(listColumn(2), QStringList({"RB01", "RB02"}));
    ASSERT_EQ(window->lRedrSearch, 2);
    window->cboQuery->setCurrentIndex(2);
    window->txtQuery->setText(QStringLiteral("typed"));
    // Key, text and start date are changed, so the next open must reset each of them.
    window->dtpFrom->setDate(QDate(2020, 1, 1));

    // After a list click the desk's reader fills the card alone.
    open("RA01");
    EXPECT_EQ(window->vsRedrInfo->Rows(), 1);
    EXPECT_EQ(Str(window->vsRedr->TextMatrix(3, 2)), "RA01");
    EXPECT_EQ(window->txtQuery->text(), QString());
    EXPECT_EQ(window->cboQuery->currentIndex(), 0);
    EXPECT_EQ(window->dtpTo->date(), QDate(2026, 12, 1));
    // The start date resets to one year before the end date.
    EXPECT_EQ(window->dtpFrom->date(), QDate(2025, 12, 1));
    EXPECT_EQ(window->cboLend->count(), 2);
    // The window is back in the mode of its own set-up feeding.
    EXPECT_EQ(window->lRedrSearch, 0);

    // Opened again now: the last feeding was the set-up's own, mode 0.
    open("RA01");
    // This open lists the desk's reader as well as showing it in the card.
    EXPECT_EQ(listColumn(2), QStringList({"RA01"}));
}

TEST_F(RedrInfoWindow, a_reader_query_that_fails_is_reported_and_closes_the_window)
{
    library.AddReader({.certId = "RA01"});
    // With the grade table renamed, the reader query in pInitialize fails.
    database.run({"ALTER TABLE lend_grd RENAME TO lend_grd_gone"});
    // One Ok is queued for the error report and must be used up.
    messages.queueAnswer(ui::MessageAnswer::Ok);
    gstrRedrCertId = "RA01";
    window = new frmRedrInfo;
    window->pInitialize();
    // The window is either destroyed at once or left unloaded.
    EXPECT_TRUE(window.isNull() || window->IsUnloaded());
    EXPECT_EQ(messages.stepsLeft(), 0u);
}

TEST_F(RedrInfoWindow, escape_closes_the_window_and_the_caption_is_the_systems)
{
    open(QString());
    // The caption is the system's fixed title.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("读者信息查询"));
    QTest::keyClick(window->txtQuery, Qt::Key_Escape);
    EXPECT_TRUE(window.isNull() || window->IsUnloaded());
}

}  // namespace
}  // namespace readertest
