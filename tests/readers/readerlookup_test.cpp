// The five reader look-ups against a window of another module: for each
// keyword group and no, one or several matching readers, the members called
// with their arguments and the pointer at each call, the shared lists and
// flags, and the boxes shown, answered through the seam.

#include "readers/readerlookup.h"

#include "tests/readers/readerfixture.h"
#include "tests/readers/recordingwindow.h"
#include "tests/support/hostiletext.h"

#include <QPointer>

#include <functional>

namespace readertest {
namespace {

using Lookup = void (*)(const QString&, QWidget*, const QString&);

// What the differences between the look-ups come to, with the texts that
// match one reader, two and none in the fixture's library.
struct LookupCase {
    // Used only in the SCOPED_TRACE label of the table test.
    const char* name;
    Lookup find;
    // Texts matched as beginnings: "one" matches a single fixture reader, "several" matches RB01
    // and RB02, and "none" matches nobody.
    QString one;
    QString several;
    QString none;
    const char16_t* listNone;  // the reader-list group's error box
    const char16_t* lossNone;  // "loss"/"reNewChg": E box, or Q offering the loss list
    // Message code shown for the "log" keyword when nobody matches.
    const char* logNone;
    // Message code shown by the Info group when nobody matches; the hostile-text test accepts
    // ELT205 or ELT201 for the same reason.
    const char* infoNone;
    // Set only for the barcode look-up; expectedOf uses it for autoSeek after one list reader, the
    // "point" keyword, the pointer after "log" and "reNewUpd", and the third subPeccancyOper
    // argument.
    bool barcode;
};

// The id card and code06 texts are typed in lower case ("11a", "ca") but still find "11A001" and
// "CA01".
const LookupCase kLookups[] = {
    {"FindReaderByBarcode", &FindReaderByBarcode, "KA", "KB", "KZ", u"E该证件已注销或该条码不存在,请重输!",
     u"E该证件已注销或非本馆读者!", "ELT201", "ELT205", true},
    {"FindReaderByCertId", &FindReaderByCertId, "RA", "RB", "RZ", u"E该证件已注销或该证号不存在,请重输!",
     u"Q该读者已注销或非本馆读者,是否查看挂失列表?", "ELT101", "ELT101", false},
    {"FindReaderByIdCard", &FindReaderByIdCard, "11a", "11B", "11Z", u"E读者已注销或非本馆读者,请重输!",
     u"E该读者已注销或非本馆读者!", "ELT204", "ELT201", false},
    {"FindReaderByCode06", &FindReaderByCode06, "ca", "CB", "CZ", u"E读者已注销或非本馆读者,请重输!",
     u"E该读者已注销或非本馆读者!", "ELT204", "ELT201", false},
    // A name stored in lower case is found by a text in either case.
    {"FindReaderByName", &FindReaderByName, "al", "BO", "zz", u"E读者已注销或非本馆读者,请重输!",
     u"Q非本馆读者,是否查看挂失列表?", "ELT204", "ELT201", false},
};

// The keyword families the look-ups branch on; each maps to one window action set in expectedOf.
enum class Group { List, Management, Violation, Reservation, Info };
enum class Found { None, One, Several };

struct KeywordCase {
    const char* keyword;
    Group group;
};

// Keywords are told apart case-sensitively: "New" and "NEW" fall to the Info group together with
// "", and so does the unknown "other".
const KeywordCase kKeywords[] = {
    {"new", Group::List},           {"money", Group::List},          {"hasten", Group::List},
    {"point", Group::List},         {"log", Group::Management},      {"loss", Group::Management},
    {"reNewChg", Group::Management}, {"reNewUpd", Group::Management}, {"volt", Group::Violation},
    {"exceed", Group::Violation},   {"amends", Group::Violation},    {"back", Group::Violation},
    {"pregadjust", Group::Reservation}, {"pregarriman", Group::Reservation}, {"", Group::Info},
    {"New", Group::Info},           {"NEW", Group::Info},            {"other", Group::Info},
};

// What a case should leave: the calls, the pointer at each, the pointer
// after, the box (a code, or a literal with its type letter) and the flag.
struct ExpectedLookup {
    QStringList calls;
    // Arrow by default because resetShared puts the pointer at the arrow before each case.
    int pointerInCalls = vbArrow;
    int pointerAfter = vbArrow;
    QString box;
    int autoSeek = 7;
};

// A value that no look-up writes, so a case that leaves gintAutoSeek alone can be told apart from
// one that sets it to 0 or 1.
constexpr int kUntouched = 7;

// Derives a case's expected result from the look-up row, the keyword's group and how many readers
// match, choosing the window calls, pointers, box and autoSeek value.
ExpectedLookup expectedOf(const LookupCase& lookup, const KeywordCase& keyword, Found found)
{
    ExpectedLookup e;
    const QString op = QString::fromLatin1(keyword.keyword);
    // In these three groups the pointer is set to vbDefault both during and after the calls,
    // whatever the match count.
    const bool pointerGroup = keyword.group == Group::Violation || keyword.group == Group::Reservation ||
                              keyword.group == Group::Info;
    if (pointerGroup) {
        e.pointerInCalls = vbDefault;
        e.pointerAfter = vbDefault;
    }
    switch (keyword.group) {
    case Group::List:
        if (found == Found::None) {
            e.box = QString::fromUtf16(lookup.listNone);
        } else if (found == Found::One) {
            // Only the barcode look-up resets autoSeek to 0 for a single list reader; the others
            // leave it at kUntouched.
            e.autoSeek = lookup.barcode ? 0 : kUntouched;
            // "point" calls frmPointSet only from the barcode look-up; with any other look-up, one
            // match records no call and shows no box.
            if (op == u"new")
                e.calls = {"m_intOperState=3", "m_intSelRedrIndex=0", "txtRedrIndex=1", "intShowRedrinfo(RA01)"};
            else if (op == u"money")
                e.calls = {"frmMoneySet(RA01,KA1)"};
            else if (op == u"point" && lookup.barcode)
                e.calls = {"frmPointSet(RA01,KA1)"};
            else if (op == u"hasten")
                e.calls = {"HastenRedrOne(RA01)"};
        } else {
            // Several matches set autoSeek to 1 and open the window's query action; "point" gets
            // no call here.
            e.autoSeek = 1;
            if (op == u"new")
                e.calls = {"tbClick(Query)"};
            else if (op == u"money")
                e.calls = {"cmdSearch_Click()"};
            else if (op == u"hasten")
                e.calls = {"tbOpDeferHastenClick(HastenRedr)"};
        }
        break;
    case Group::Management:
        if (found == Found::One) {
            e.calls = {"subRedrOper(,RA01,)"};
        } else if (found == Found::Several) {
            e.autoSeek = 1;
            e.calls = {"tbRedrMgrClick(Query)"};
        } else if (op == u"reNewUpd") {
            e.box = QStringLiteral("Q该读者未挂失或非本馆读者,是否查看挂失列表?");
            e.calls = {"tbRedrMgrClick(CertLossList)"};
            if (lookup.barcode) {
                e.pointerInCalls = vbDefault;
                e.pointerAfter = vbDefault;
            }
        } else if (op == u"log") {
            e.box = QString::fromLatin1(lookup.logNone);
            if (lookup.barcode)
                e.pointerAfter = vbDefault;
        } else {
            // "loss" and "reNewChg" show the look-up's own text; a Q box opens the loss list on
            // Ok, an E box ends the look-up.
            e.box = QString::fromUtf16(lookup.lossNone);
            if (e.box.startsWith(u'Q'))
                e.calls = {"tbRedrMgrClick(CertLossList)"};
        }
        break;
    case Group::Violation:
        if (found == Found::None) {
            e.box = QStringLiteral("E该证件已注销或非本馆读者!");
        } else if (found == Found::One) {
            // The barcode look-up passes an empty third argument, the others "1":
            // "subPeccancyOper(KA1,RA01,)" against "subPeccancyOper(KA1,RA01,1)".
            e.calls = {QStringLiteral("subPeccancyOper(KA1,RA01,%1)").arg(lookup.barcode ? "" : "1")};
        } else {
            e.autoSeek = 1;
            e.calls = {"tbOpPeccancyClick(Query)"};
        }
        break;
    case Group::Reservation:
        if (found == Found::None) {
            e.box = QStringLiteral("E该证件已注销或非本馆读者!");
        } else if (found == Found::One) {
            e.calls = {"subPregOper(RA01)"};
        } else {
            e.autoSeek = 1;
            e.calls = {"subPregRedrSearch()"};
        }
        break;
    case Group::Info:
        if (found == Found::None) {
            e.box = QString::fromLatin1(lookup.infoNone);
        } else if (found == Found::One) {
            // lRedrSearch is written while the grid still has four rows; by the time
            // frmRedrInfoSet is called the grid has been cut to one row, and the cert id fills the
            // first two arguments.
            e.calls = {"lRedrSearch=0 rows=4", "frmRedrInfoSet(RA01,RA01,RA01,rows=1)"};
        } else {
            // The window lists the readers under the hourglass and puts the
            // pointer back itself.
            e.autoSeek = 1;
            e.pointerInCalls = vbHourglass;
            e.pointerAfter = vbHourglass;
            // The first matching reader, RB01, is passed as both cert id and barcode, and the
            // result carries both matches.
            e.calls = {"lRedrSearch=1 rows=4", "frmRedrInfoSet(RB01,RB01,RB01|RB02,rows=1)"};
        }
        break;
    }
    return e;
}

class ReaderLookup : public ReaderFixture {
public:
    void SetUp() override
    {
        ReaderFixture::SetUp();
        // Every card is reported lost ("2"): the renewal of a lost card finds
        // them, and every other group counts them as not cancelled.
        library.AddReader({.certId = "RA01", .name = "alice", .cards = {{.barcode = "KA1", .flag = "2"}},
                           .idCard = "11A001", .code06 = "CA01"});
        // RB01 and RB02 share every "several" prefix: "KB", "RB", "11B", "CB" and "BO" for the
        // names.
        library.AddReader({.certId = "RB01", .name = "Bob", .cards = {{.barcode = "KB1", .flag = "2"}},
                           .idCard = "11B001", .code06 = "CB01"});
        library.AddReader({.certId = "RB02", .name = "bobby", .cards = {{.barcode = "KB2", .flag = "2"}},
                           .idCard = "11B002", .code06 = "CB02"});
    }

    // The state a case starts from: lists and flag that a case must leave
    // alone when it does not write them, the pointer at the arrow.
    void resetShared()
    {
        // The trailing empty entry is kept in the expected lists too, so a rewrite must leave the
        // same shape, e.g. {"RA01", ""}.
        gstrRedrIdList = QStringList{"OLD", ""};
        gstrRedrBarcodeList = QStringList{"OLDCARD", ""};
        gintRedrListCount = 5;
        gintAutoSeek = kUntouched;
        // Emptied so that the Management check reads a result written by the look-up and not one
        // left over from an earlier case.
        gvarResult = SelectResult();
        // Sentinels that only the Info group with several matches overwrites, both with RB01.
        gstrRedrCertId = "BEFORE";
        gstrRedrBarcode = "BEFORE";
        Screen.SetMousePointer(vbArrow);
    }

    void queueBox(const QString& box, ui::MessageAnswer answer = ui::MessageAnswer::Ok)
    {
        // A six-character text whose second character is upper case is queued as a message code,
        // e.g. "ELT201"; any other text is a literal whose leading type letter is dropped before
        // matching, e.g. "E该证件..." is matched as "该证件...".
        if (box.size() == 6 && box.at(1).isUpper())
            messages.queueAnswer(answer, {.code = box});
        else
            messages.queueAnswer(answer, {.text = box.mid(1)});
    }
};

TEST_F(ReaderLookup, every_lookup_answers_each_keyword_group_for_no_one_and_several_readers)
{
    // 5 look-ups × 18 keywords × 3 match counts gives 270 cases, each starting from resetShared.
    for (const LookupCase& lookup : kLookups) {
        for (const KeywordCase& keyword : kKeywords) {
            for (const Found found : {Found::None, Found::One, Found::Several}) {
                const QString text = found == Found::None ? lookup.none : found == Found::One ? lookup.one : lookup.several;
                SCOPED_TRACE(std::string(lookup.name) + "(\"" + Str(text) + "\", \"" + keyword.keyword + "\")");
                const ExpectedLookup e = expectedOf(lookup, keyword, found);
                resetShared();
                if (!e.box.isEmpty())
                    queueBox(e.box);
                // A fresh window per case, so its calls and pointers hold only this case's calls.
                RecordingWindow window;
                const size_t shown = messages.messages().size();
                lookup.find(text, &window, QString::fromLatin1(keyword.keyword));

                EXPECT_EQ(window.calls, e.calls);
                for (int pointer : window.pointers)
                    EXPECT_EQ(pointer, e.pointerInCalls);
                EXPECT_EQ(Screen.MousePointer(), e.pointerAfter);
                // Exactly one message is expected when a box is expected, and none otherwise.
                EXPECT_EQ(messages.messages().size(), shown + (e.box.isEmpty() ? 0 : 1));
                EXPECT_EQ(gintAutoSeek, e.autoSeek);
                // Every queued answer must have been used, so a box that was expected but not
                // shown fails here.
                EXPECT_EQ(messages.stepsLeft(), 0u);
                // Only a list keyword with exactly one match writes the shared lists: one id, one
                // card and a count of 1.
                const bool listOne = keyword.group == Group::List && found == Found::One;
                EXPECT_EQ(gstrRedrIdList, listOne ? QStringList({"RA01", ""}) : QStringList({"OLD", ""}));
                EXPECT_EQ(gstrRedrBarcodeList, listOne ? QStringList({"KA1", ""}) : QStringList({"OLDCARD", ""}));
                EXPECT_EQ(gintRedrListCount, listOne ? 1 : 5);
                if (keyword.group == Group::Management) {
                    ASSERT_FALSE(gvarResult.IsEmpty());
                    // Every Management case writes gvarResult, with one row per match: 0, 1 or 2.
                    EXPECT_EQ(gvarResult.RowCount(), found == Found::None ? 0 : found == Found::One ? 1 : 2);
                }
                const bool infoSeveral = keyword.group == Group::Info && found == Found::Several;
                EXPECT_EQ(Str(gstrRedrCertId), infoSeveral ? "RB01" : "BEFORE");
                EXPECT_EQ(Str(gstrRedrBarcode), infoSeveral ? "RB01" : "BEFORE");
            }
        }
    }
}

TEST_F(ReaderLookup, a_question_answered_cancel_ends_the_lookup_without_the_loss_list)
{
    struct Case {
        Lookup find;
        const char* text;
        const char* keyword;
        const char16_t* question;
    };
    const Case cases[] = {
        {&FindReaderByBarcode, "KZ", "reNewUpd", u"该读者未挂失或非本馆读者,是否查看挂失列表?"},
        {&FindReaderByName, "zz", "reNewUpd", u"该读者未挂失或非本馆读者,是否查看挂失列表?"},
        {&FindReaderByCertId, "RZ", "loss", u"该读者已注销或非本馆读者,是否查看挂失列表?"},
        {&FindReaderByName, "zz", "reNewChg", u"非本馆读者,是否查看挂失列表?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + c.keyword);
        // Cancel on the loss-list question must stop the look-up before tbRedrMgrClick is called.
        messages.queueAnswer(ui::MessageAnswer::Cancel, {.text = QString::fromUtf16(c.question)});
        RecordingWindow window;
        c.find(QString::fromLatin1(c.text), &window, QString::fromLatin1(c.keyword));
        EXPECT_EQ(window.calls, QStringList());
        ASSERT_FALSE(messages.messages().empty());
        // The question is shown with OK and Cancel, which is what makes Cancel a possible answer.
        EXPECT_EQ(messages.messages().back().buttons, ui::MessageButtons::OkCancel);
    }
}

TEST_F(ReaderLookup, cancelled_cards_count_only_where_no_card_state_is_asked_and_two_cards_make_two_list_rows)
{
    // The card flag "0" is the cancelled state, per the test's name.
    library.AddReader({.certId = "RX01", .cards = {{.barcode = "KX1", .flag = "0"}}});
    // Neither of these two flags is cancelled, so both cards of RY01 count.
    library.AddReader({.certId = "RY01", .cards = {{.barcode = "KY1", .flag = "1"}, {.barcode = "KY2", .flag = "3"}}});
    struct Case {
        const char* text;
        const char* keyword;
        QStringList calls;
        QString box;
    };
    // A cancelled card is found by the Info group and by "log"; the list, violation and
    // reservation groups and "loss"/"reNewChg" treat its reader as not found.
    const Case cases[] = {
        {"KX", "", {"lRedrSearch=0 rows=4", "frmRedrInfoSet(RX01,RX01,RX01,rows=1)"}, {}},
        {"KX", "log", {"subRedrOper(,RX01,)"}, {}},
        {"KX", "new", {}, "该证件已注销或该条码不存在,请重输!"},
        {"KX", "volt", {}, "该证件已注销或非本馆读者!"},
        {"KX", "pregadjust", {}, "该证件已注销或非本馆读者!"},
        {"KX", "loss", {}, "该证件已注销或非本馆读者!"},
        {"KX", "reNewChg", {}, "该证件已注销或非本馆读者!"},
        // Two cards not cancelled: two rows of the reader list, one reader.
        {"KY", "new", {"tbClick(Query)"}, {}},
        {"KY", "", {"lRedrSearch=0 rows=4", "frmRedrInfoSet(RY01,RY01,RY01,rows=1)"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " \"" + c.keyword + "\"");
        if (!c.box.isEmpty())
            messages.queueAnswer(ui::MessageAnswer::Ok, {.text = c.box});
        RecordingWindow window;
        FindReaderByBarcode(QString::fromLatin1(c.text), &window, QString::fromLatin1(c.keyword));
        EXPECT_EQ(window.calls, c.calls);
        EXPECT_EQ(messages.stepsLeft(), 0u);
    }
}

TEST_F(ReaderLookup, percent_and_underscore_match_as_wildcards_and_a_latin_name_is_found_in_any_case)
{
    // The name contains a space and mixed case, so it exercises both the wildcard cases and the
    // case-insensitive match.
    library.AddReader({.certId = "RN01", .name = "Mary Lou", .cards = {{.barcode = "KN1"}}});
    struct Case {
        Lookup find;
        const char* text;
        QString found;  // the ids frmRedrInfoSet is given, "|"-joined
    };
    // "_" stands for exactly one character ("R_01" matches RB01 but not RB02) and a leading "%"
    // for any run of characters ("%02" matches only RB02).
    const Case cases[] = {
        {&FindReaderByCertId, "R_01", "RA01|RB01|RN01"},
        {&FindReaderByCertId, "%02", "RB02"},
        {&FindReaderByBarcode, "K_1", "RA01|RB01|RN01"},
        {&FindReaderByName, "b_b", "RB01|RB02"},
        {&FindReaderByName, "MARY L", "RN01"},
        {&FindReaderByName, "mary l", "RN01"},
        {&FindReaderByName, "ALICE", "RA01"},
        {&FindReaderByName, "%lou", "RN01"},
        {&FindReaderByIdCard, "%001", "RA01|RB01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RecordingWindow window;
        // An empty keyword takes the Info group, whose path ends in frmRedrInfoSet with the joined
        // ids.
        c.find(QString::fromLatin1(c.text), &window, QString());
        ASSERT_EQ(window.calls.size(), 2);
        // The second recorded call is frmRedrInfoSet; the joined ids must appear between commas in
        // it.
        EXPECT_TRUE(window.calls.at(1).contains(u',' + c.found + u',')) << Str(window.calls.at(1));
    }
}

TEST_F(ReaderLookup, a_hostile_text_stays_one_literal_and_finds_nobody)
{
    for (const testsupport::HostileText& hostile : testsupport::HostileTexts()) {
        for (const Lookup find : {&FindReaderByBarcode, &FindReaderByName}) {
            SCOPED_TRACE(hostile.label);
            // One Ok answer for the not-found box that each hostile text is expected to produce.
            messages.queueAnswer(ui::MessageAnswer::Ok);
            RecordingWindow window;
            find(hostile.text, &window, QString());
            EXPECT_EQ(window.calls, QStringList());
            ASSERT_FALSE(messages.messages().empty());
            const QString code = messages.messages().back().code;
            EXPECT_TRUE(code == u"ELT205" || code == u"ELT201") << Str(code);
            // A failed statement would set an error kind, so this tells "found nobody" apart from
            // a statement that could not run.
            EXPECT_EQ(LastError.gintErrKind, ERR_KIND_NONE);
        }
    }
}

// A window that lacks the members a group calls.
class BareWindow : public QWidget {
public:
    // The object name that the daily log prefixes to the missing member, as in
    // "frmBare.subRedrOper".
    BareWindow() { setObjectName(QStringLiteral("frmBare")); }
};

TEST_F(ReaderLookup, a_member_the_window_lacks_is_error_438_and_what_was_done_before_stays)
{
    struct Case {
        Lookup find;
        const char* text;
        const char* keyword;
        const char* member;
    };
    const Case cases[] = {
        {&FindReaderByBarcode, "KA", "new", "m_intOperState"},
        {&FindReaderByCertId, "RA", "money", "frmMoneySet"},
        {&FindReaderByName, "al", "log", "subRedrOper"},
        {&FindReaderByIdCard, "11B", "volt", "tbOpPeccancyClick"},
        {&FindReaderByCode06, "CA", "pregadjust", "subPregOper"},
        {&FindReaderByBarcode, "KA", "", "lRedrSearch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        // Cleared so that the "new" case can show the lists were written before the window was
        // reached.
        gstrRedrIdList.clear();
        // Set to the hourglass so that the pointer's return to vbDefault after the error is
        // visible.
        Screen.SetMousePointer(vbHourglass);
        // ECM206 is the box each missing member is expected to raise, once per case.
        messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ECM206"});
        BareWindow window;
        c.find(QString::fromLatin1(c.text), &window, QString::fromLatin1(c.keyword));
        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(Screen.MousePointer(), vbDefault);
        // Read from the client folder the fixture set up for the daily log.
        const QStringList log = folder.logLines();
        ASSERT_FALSE(log.isEmpty());
        EXPECT_TRUE(log.join(u'\n').contains(QStringLiteral("frmBare.") + QString::fromLatin1(c.member))) << Str(log.join(u'\n'));
        if (QString::fromLatin1(c.keyword) == u"new") {
            // The lists were written before the window was reached.
            EXPECT_EQ(gstrRedrIdList, QStringList({"RA01", ""}));
        }
    }
}

TEST_F(ReaderLookup, the_reader_management_lookups_leave_the_other_workstations_free_to_write)
{
    // The four Management keywords, each run with one match on "KA".
    for (const char* keyword : {"log", "loss", "reNewChg", "reNewUpd"}) {
        SCOPED_TRACE(keyword);
        RecordingWindow window;
        FindReaderByBarcode("KA", &window, QString::fromLatin1(keyword));
        // Another workstation's change of the reader, on a session of its
        // own that waits a second for a lock at most.
        EXPECT_NO_THROW(database.run({"UPDATE reader SET remark = 'seen' WHERE cert_id = 'RA01'"}));
    }
}

TEST_F(ReaderLookup, a_failed_select_is_reported_and_calls_nothing)
{
    // Renaming reader and dropping the two tables makes every look-up statement fail.
    database.run({"DROP TABLE reader_portrait", "DROP TABLE cert_loss", "ALTER TABLE reader RENAME TO reader_gone"});
    // One keyword for each group except Management's other keywords: Info, List, Management,
    // Violation and Reservation.
    for (const char* keyword : {"", "new", "log", "volt", "pregadjust"}) {
        SCOPED_TRACE(keyword);
        Screen.SetMousePointer(vbHourglass);
        messages.queueAnswer(ui::MessageAnswer::Ok);
        RecordingWindow window;
        FindReaderByCertId("RA", &window, QString::fromLatin1(keyword));
        EXPECT_EQ(window.calls, QStringList());
        // Even a failed statement must put the pointer back to vbDefault.
        EXPECT_EQ(Screen.MousePointer(), vbDefault);
        EXPECT_EQ(messages.stepsLeft(), 0u);
    }
}

}  // namespace
}  // namespace readertest
