/*
 * Lends copies, takes them back with any fine, and sets a returned copy aside for the first
 * reservation waiting for it. LT_lendbook and LT_lendbook_new turn their arguments into a
 * LoanRequest, and Lend runs its checks as one batch and its writes as another. LT_retbook_new
 * locks the loan, moves its renewals and recalls into the history and records a fine against the
 * reader's debt. LT_retpregbook serves the reservation queue of the copy's call number at its
 * location. Times come from ServerClock, and stored texts are compared through TextOf, so
 * blank-padded and NULL values match the client's view.
 */
#include "platform/db/dberror.h"
#include "platform/db/procedures/holdloankey.h"
#include "platform/db/procedures/serverclock.h"
#include "platform/db/procedures/serverprocedures.h"

#include <QRegularExpression>

#include <cmath>

namespace db {

namespace {

// Every read of the procedures finds its rows by a key.
StatementInTurn Read(const QString& sql, BindList binds)
{
    return {sql, std::move(binds), true, {}, 0, true};
}

StatementInTurn Write(const QString& sql, BindList binds)
{
    return {sql, std::move(binds), false, {}, 0};
}

// Throws the DbError, so a caller can write a bare "if (...) Refuse(...)" and nothing after it
// runs; [[noreturn]] tells the compiler so too.
[[noreturn]] void Refuse(int number, const QString& message)
{
    throw DbError(number, message);
}

// A stored text as the client compares it: right-trimmed, NULL as "".
QString TextOf(const Variant& value)
{
    // NULL and an empty value both give an empty QString, so a missing column and an empty one
    // compare the same.
    if (value.isNull() || value.isEmpty())
        return QString();
    QString text = value.toText();
    // Only trailing blanks go, so "A12  " becomes "A12"; leading blanks and other whitespace stay.
    while (!text.isEmpty() && text.back() == u' ')
        text.chop(1);
    return text;
}

Variant NullIfEmpty(const QString& text)
{
    // The reverse of TextOf when binding: an empty text is written as NULL, not as "".
    return text.isEmpty() ? Variant::Null() : Variant(text);
}

// Has no blank between date and time and is 18 characters long. The date fills indexes 0 to 9 and
// the time starts at index 10, which ParseDateTime and Lend's left(10) rely on.
constexpr char kDateTimeForm[] = "yyyy-MM-ddhh:mm:ss";

QString DateTimeText(const QDateTime& instant)
{
    return instant.toString(QString::fromLatin1(kDateTimeForm));
}

QString DateText(const QDate& day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

// "yyyy-mm-dd", or the date and "hh:mm:ss" with or without a blank between
// them, naming a day and time that exist.
bool IsDueDate(const QString& text)
{
    // Group 1 is the date and group 2 is the optional time, which may follow one blank or none.
    static const QRegularExpression form(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})(?: ?(\\d{2}:\\d{2}:\\d{2}))?$"));
    const QRegularExpressionMatch match = form.match(text);
    // The pattern alone would accept a month of 13 or a day of 32, so the captured date must also
    // be a real day to QDate.
    if (!match.hasMatch() || !QDate::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd")).isValid())
        return false;
    // A bare date passes; a given time must exist, so "24:00:00" is refused.
    return match.captured(2).isEmpty() || QTime::fromString(match.captured(2), QStringLiteral("hh:mm:ss")).isValid();
}

void RequireDueDate(const QString& procedure, const QString& dueDate)
{
    if (!IsDueDate(dueDate)) {
        Refuse(circ::InvalidDueDate, QStringLiteral("%1: the due date '%2' is not a date (yyyy-mm-dd) or a date and time "
                                                    "(yyyy-mm-ddhh:mm:ss)")
                                         .arg(procedure, dueDate));
    }
}

// ---- Loans ------------------------------------------------------------------

constexpr char kLend[] = "lend_lst";

// Arguments 1 to 7 of LT_lendbook_new (LT_lendbook has the first six), held
// to the lend_lst columns they fill.
constexpr DeclaredColumn kLoanColumns[] = {
    DeclaredColumn::Text(kLend, "cert_id", 20, true),
    DeclaredColumn::Text(kLend, "prop_no", 20, true),
    DeclaredColumn::Text(kLend, "norm_ret_date", 19, true),
    DeclaredColumn::Text(kLend, "rule_no_f", 10),
    DeclaredColumn::Text(kLend, "attachment", 60),
    DeclaredColumn::Text(kLend, "resp_wkr", 10),
    DeclaredColumn::Text(kLend, "pda_flag", 1),
};
// Argument 11 of the signed call: the server date-time that becomes the
// loan's lend_date.
constexpr DeclaredColumn kSignedDateTime = DeclaredColumn::Text(kLend, "lend_date", 19);

// How far the signed date-time may lie from the server's clock: the desk
// reads it just before the call, so an older one is a call replayed.
constexpr qint64 kSignatureFreshSeconds = 600;

// Filled by LoanArguments and the entry points, then consumed whole by Lend. rule, attachment and
// worker stay Variants, so a NULL argument is bound as NULL and not as "".
struct LoanRequest {
    QString certId;
    QString propNo;
    QString dueDate;
    Variant rule;
    Variant attachment;
    Variant worker;
    // Stays "0" when argument 7 is not passed or is NULL.
    QString pdaFlag = QStringLiteral("0");
    bool count = true;  // reader, copy and title counters
    bool hold = false;  // a hold loan for a consignment (lend_hist.rele_flag)
    QString lendDate;   // the server date-time text
};

bool SameText(const QString& a, const QString& b)
{
    // Compared whole, so that the time taken does not tell how much of a
    // forged signature was right.
    if (a.size() != b.size())
        return false;
    // Each differing bit is ORed in and the loop never stops early, so the loop's time depends
    // only on the length.
    char16_t difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<char16_t>(a[i].unicode() ^ b[i].unicode());
    return difference == 0;
}

// A server date-time text "yyyy-mm-ddhh:mm:ss", or an invalid instant.
QDateTime ParseDateTime(const QString& text)
{
    // Unlike IsDueDate, no blank is allowed between date and time: only the 18-character server
    // form matches.
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}\\d{2}:\\d{2}:\\d{2}$"));
    if (!form.match(text).hasMatch())
        return {};
    const QDate day = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(10), QStringLiteral("hh:mm:ss"));
    // The regex passes a day such as 31 in a 30-day month, so both parts are checked again. The
    // result is labelled UTC to match how CheckSignature relabels the clock.
    return day.isValid() && time.isValid() ? QDateTime(day, time, Qt::UTC) : QDateTime();
}

// Accepts a signature only when its date-time parses, lies within kSignatureFreshSeconds of now in
// either direction, and equals HoldLoanSignature of that text and the copy.
void CheckSignature(const QString& procedure, const Variant& signedAt, const Variant& signature, const QString& propNo,
                    const QDateTime& now)
{
    const QString at = TextOf(signedAt);
    const QDateTime signedInstant = ParseDateTime(at);
    // now is rebuilt from its date and time fields as UTC, so the two wall-clock readings are
    // compared as they stand. Signed at 10:00:00 with the clock at 10:09:59 gives 599 s and
    // passes; at 10:10:01 it gives 601 s and is refused.
    const bool fresh = signedInstant.isValid() &&
                       std::llabs(signedInstant.secsTo(QDateTime(now.date(), now.time(), Qt::UTC))) <= kSignatureFreshSeconds;
    // One message for every failure: the caller learns nothing of what was
    // wrong, and neither the key nor the expected signature is ever shown.
    if (!fresh || !SameText(TextOf(signature), HoldLoanSignature(at, propNo)))
        Refuse(circ::SignatureRefused, QStringLiteral("%1: the hold loan of copy %2 is not signed by the allocation desk")
                                           .arg(procedure, propNo));
}

// Validates the due date, runs five reads in one batch, refuses a missing reader or copy, a copy
// already lent, or a copy kept for someone else, and then writes the loan, its history, the copy's
// state and the counters in a second batch.
void Lend(ProcedureContext& call, LoanRequest loan)
{
    ServerSession& session = call.session();
    // Upper-cased once for every refusal message below.
    const QString procedure = call.name().toUpper();
    // Checked before any statement is sent, so a bad date costs no round trip and locks no row.
    RequireDueDate(procedure, loan.dueDate);

    // The checks, and then the writes, need no answer of one another before
    // the next is sent: each group goes to the server together. The copy's
    // row and then the reader's are locked first, in the order the desks
    // lock them: a desk that counts the reader's loans under his lock waits
    // for this loan, and counts it.
    std::vector<StatementInTurn> checks = {
        Read(QStringLiteral("SELECT prop_no FROM item WHERE prop_no = :p FOR UPDATE"), {Bind("p", loan.propNo)}),
        Read(QStringLiteral("SELECT cert_id FROM reader WHERE cert_id = :c FOR UPDATE"), {Bind("c", loan.certId)}),
        Read(QStringLiteral("SELECT item.marc_rec_no, item.location, item.call_no, call_no_lst.cls_id "
                            "FROM item LEFT JOIN call_no_lst ON call_no_lst.call_no = item.call_no WHERE item.prop_no = :p"),
             {Bind("p", loan.propNo)}),
        Read(QStringLiteral("SELECT cert_id FROM lend_lst WHERE prop_no = :p"), {Bind("p", loan.propNo)}),
        Read(QStringLiteral("SELECT cert_id FROM preg_arri_lst WHERE prop_no = :p AND pregarri_deal_flag = '0'"),
             {Bind("p", loan.propNo)}),
    };
    // The result of checks[0] is not read; it is there for its lock. checks[1] is the reader,
    // checks[2] the copy's details, checks[3] an existing loan and checks[4] the open reservations
    // holding the copy.
    session.RunInTurn(checks);
    // Checked before the copy, so when both are missing the reader is reported.
    if (checks[1].rows.rowCount == 0)
        Refuse(circ::UnknownReader, QStringLiteral("%1: reader %2 does not exist").arg(procedure, loan.certId));
    const Rowset& copy = checks[2].rows;
    if (copy.rowCount == 0)
        Refuse(circ::UnknownCopy, QStringLiteral("%1: copy %2 does not exist").arg(procedure, loan.propNo));
    // Columns of checks[2]: 0 marc_rec_no, 1 location, 2 call_no, 3 cls_id; columns 0 and 3 are
    // read when the history row is written.
    const QString location = TextOf(copy.value(0, 1));
    const QString callNo = TextOf(copy.value(0, 2));

    // Built once because the unique-constraint handler below reuses it.
    const QString onLoan = QStringLiteral("%1: copy %2 is already on loan").arg(procedure, loan.propNo);
    if (checks[3].rows.rowCount > 0)
        Refuse(circ::CopyOnLoan, onLoan);

    // A copy kept for a reservation goes to that reservation's reader only;
    // lending it to them ends the reservation.
    const Rowset& held = checks[4].rows;
    // True when any held row is this reader's. With rows for readers A and B, a loan to B goes
    // ahead even though A's row is also open.
    bool ownReservation = false;
    for (qsizetype r = 0; r < held.rowCount; ++r)
        ownReservation = ownReservation || TextOf(held.value(r, 0)) == loan.certId;
    // No held rows means no reservation applies, so the loan goes ahead.
    if (held.rowCount > 0 && !ownReservation) {
        Refuse(circ::CopyHeldForReservation,
               QStringLiteral("%1: copy %2 is kept for another reader's reservation").arg(procedure, loan.propNo));
    }

    // A new loan has no renewals or recalls; the one :times bind fills every such count with 0.
    const Variant noTimes(0);
    std::vector<StatementInTurn> writes;
    // Must stay first in the batch: the handler below treats a failure at index 0 as the copy
    // already being on loan.
    writes.push_back(Write(QStringLiteral("INSERT INTO lend_lst (cert_id, prop_no, lend_date, norm_ret_date, renew_times, "
                                          "asback_times, resp_wkr, attachment, rule_no_f, location_f, pda_flag) "
                                          "VALUES (:c, :p, :lent, :due, :times, :times, :wkr, :att, :rule, :loc, :pda)"),
                           {Bind("c", loan.certId), Bind("p", loan.propNo), Bind("lent", loan.lendDate), Bind("due", loan.dueDate),
                            Bind("times", noTimes), Bind("wkr", loan.worker), Bind("att", loan.attachment),
                            Bind("rule", loan.rule), Bind("loc", NullIfEmpty(location)), Bind("pda", loan.pdaFlag)}));
    // preg_flag records that the loan served the reader's own reservation, rele_flag that it is a
    // hold loan; excd_days starts at 0.
    writes.push_back(Write(QStringLiteral("INSERT INTO lend_hist (cert_id_f, prop_no_f, marc_rec_no_f, lend_date, excd_days, "
                                          "renew_times, asback_times, resp_wkr, code1, cls_id, attachment, preg_flag, rele_flag, "
                                          "copy_flag, rule_no_f, pda_flag) VALUES (:c, :p, :marc, :lent, :times, :times, "
                                          ":times, :wkr, :loc, :cls, :att, :preg, :rele, '0', :rule, :pda)"),
                           {Bind("c", loan.certId), Bind("p", loan.propNo), Bind("marc", NullIfEmpty(TextOf(copy.value(0, 0)))),
                            Bind("lent", loan.lendDate), Bind("times", noTimes), Bind("wkr", loan.worker),
                            Bind("loc", NullIfEmpty(location)), Bind("cls", NullIfEmpty(TextOf(copy.value(0, 3)))),
                            Bind("att", loan.attachment), Bind("preg", QString::fromLatin1(ownReservation ? "1" : "0")),
                            Bind("rele", QString::fromLatin1(loan.hold ? "1" : "0")), Bind("rule", loan.rule),
                            Bind("pda", loan.pdaFlag)}));

    // The date part of the lend time. In the signed call lendDate is the caller's text, which
    // ParseDateTime has already held to the 18-character form, so this is its date.
    const QString today = loan.lendDate.left(10);
    // A loan that is not counted only marks the copy lent. The COALESCE calls treat NULL counters
    // as 0, and fst_use_date keeps any value it already has.
    const QString markLent =
        loan.count ? QStringLiteral("UPDATE item SET book_lend_flag = '1', year_circ_times = COALESCE(year_circ_times, 0) + 1, "
                                    "total_circ_times = COALESCE(total_circ_times, 0) + 1, "
                                    "fst_use_date = COALESCE(fst_use_date, :today), last_use_date = :today WHERE prop_no = :p")
                   : QStringLiteral("UPDATE item SET book_lend_flag = '1' WHERE prop_no = :p");
    // :today is bound only when the counting statement, which uses it, is chosen.
    BindList itemBinds = {Bind("p", loan.propNo)};
    if (loan.count)
        itemBinds.push_back(Bind("today", today));
    writes.push_back(Write(markLent, std::move(itemBinds)));

    // Closes this reader's open reservation row for the copy, which the checks found.
    if (ownReservation) {
        writes.push_back(Write(QStringLiteral("UPDATE preg_arri_lst SET pregarri_deal_flag = '1' "
                                              "WHERE cert_id = :c AND prop_no = :p AND pregarri_deal_flag = '0'"),
                               {Bind("c", loan.certId), Bind("p", loan.propNo)}));
    }
    if (loan.count) {
        writes.push_back(Write(QStringLiteral("UPDATE reader SET total_lend_qty = COALESCE(total_lend_qty, 0) + 1, "
                                              "year_lend_qty = COALESCE(year_lend_qty, 0) + 1 WHERE cert_id = :c"),
                               {Bind("c", loan.certId)}));
        // call_no_lst is counted only when the copy has a call number.
        if (!callNo.isEmpty()) {
            writes.push_back(Write(QStringLiteral("UPDATE call_no_lst SET year_circ_times = COALESCE(year_circ_times, 0) + 1, "
                                                  "total_circ_times = COALESCE(total_circ_times, 0) + 1 WHERE call_no = :n"),
                                   {Bind("n", callNo)}));
        }
    }
    // RunInTurn reports the index of the statement that failed here; it stays -1 if the failure
    // came before any statement.
    qsizetype failed = -1;
    try {
        session.RunInTurn(writes, &failed);
    } catch (const DbError& error) {
        // Another desk lent the copy since the check: a loan is never
        // overwritten.
        if (failed == 0 && error.oraNumber() == ora::UniqueConstraint)
            Refuse(circ::CopyOnLoan, onLoan);
        // Every other failure reaches the caller unchanged.
        throw;
    }
}

// count is 6 or 7; only that many declared columns are read, so values[6] exists only when count
// is 7, and the count > 6 test guards it.
LoanRequest LoanArguments(const ProcedureContext& call, int count)
{
    const std::vector<Variant> values = call.InColumns(std::span(kLoanColumns).first(static_cast<size_t>(count)));
    LoanRequest loan;
    loan.certId = values[0].toText();
    loan.propNo = values[1].toText();
    loan.dueDate = values[2].toText();
    loan.rule = values[3];
    loan.attachment = values[4];
    loan.worker = values[5];
    if (count > 6 && !values[6].isNull())
        loan.pdaFlag = values[6].toText();
    return loan;
}

// ---- Returns ----------------------------------------------------------------

constexpr char kHist[] = "lend_hist";

// The arguments of LT_retbook_new, held to the columns they fill.
constexpr DeclaredColumn kReturnColumns[] = {
    DeclaredColumn::Text(kFine, "prop_no", 20, true),
    DeclaredColumn::Text(kFine, "cert_id", 20, true),
    DeclaredColumn::Text(kFine, "norm_ret_date", 19),
    DeclaredColumn::Number(kHist, "excd_days", 6),
    DeclaredColumn::Number(kFine, "fine_amt", 10, 2),
    DeclaredColumn::Text(kFine, "time_unit", 1),
    DeclaredColumn::Text(kFine, "remark", 400),
    DeclaredColumn::Text(kHist, "ret_wkr", 10),
};

// An amount in whole fen, from a value already held to two decimals.
qint64 Fen(const Variant& amount)
{
    // NULL or empty counts as no amount. llround absorbs binary error: 1.15 is held as 1.1499…,
    // and times 100 it rounds to 115.
    return amount.isNull() || amount.isEmpty() ? 0 : std::llround(amount.toDouble() * 100.0);
}

Variant Yuan(qint64 fen)
{
    // Back to a decimal amount, e.g. 1345 fen gives 13.45.
    return static_cast<double>(fen) / 100.0;
}

}  // namespace

// Takes six arguments and always makes a counted hold loan lent at the server's time, with
// pda_flag "0".
void LT_lendbook(ProcedureContext& call)
{
    call.RequireArguments(6);
    LoanRequest loan = LoanArguments(call, 6);
    loan.hold = true;
    loan.lendDate = DateTimeText(ServerClock::Now(call.session()));
    Lend(call, loan);
}

void LT_lendbook_new(ProcedureContext& call)
{
    // Returns how many arguments were given, 8 or 12; the 12-argument form is the signed hold
    // loan.
    const int count = call.RequireArguments({8, 12});
    const QDateTime now = ServerClock::Now(call.session());
    LoanRequest loan = LoanArguments(call, 7);
    // Argument 8 chooses whether the reader, copy and title counters move; after trimming it must
    // be exactly "0" or "1".
    const QString counted = call.In(7).toText().trimmed();
    if (counted != QLatin1String("0") && counted != QLatin1String("1")) {
        Refuse(circ::InvalidArgument,
               QStringLiteral("%1: argument 8 must be '0' or '1'").arg(call.name().toUpper()));
    }
    loan.count = counted == QLatin1String("1");
    // The default lend time; a valid signature replaces it below.
    loan.lendDate = DateTimeText(now);
    if (count == 12) {
        // Arguments 9 and 10 are reserved and not stored.
        const Variant signedAt = ColumnValue(call.In(10), kSignedDateTime);
        CheckSignature(call.name().toUpper(), signedAt, call.In(11), loan.propNo, now);
        loan.hold = true;
        // The loan is dated at the signed instant, which CheckSignature has placed within ten
        // minutes of the server's clock.
        loan.lendDate = signedAt.toText();
    }
    Lend(call, loan);
}

// Ends the loan of one copy to one reader and records a positive fine against the reader's debt.
void LT_retbook_new(ProcedureContext& call)
{
    call.RequireArguments(8);
    ServerSession& session = call.session();
    const QString procedure = call.name().toUpper();
    const std::vector<Variant> values = call.InColumns(kReturnColumns);
    const QString propNo = values[0].toText();
    const QString certId = values[1].toText();
    const Variant& dueDate = values[2];
    // The due date is optional here; it is checked only when given and is stored only with a fine.
    if (!dueDate.isNull())
        RequireDueDate(procedure, dueDate.toText());
    // A NULL overdue count is stored as 0.
    const Variant units = values[3].isNull() ? Variant(0) : values[3];
    // Negative fines are refused; a zero fine takes the path without a fine row.
    const qint64 fineFen = Fen(values[4]);
    if (fineFen < 0)
        Refuse(circ::InvalidArgument, QStringLiteral("%1: a fine cannot be negative").arg(procedure));
    const QString returned = DateTimeText(ServerClock::Now(session));

    // The loan row is locked for the whole return; finding none means this reader does not hold
    // this copy.
    const Rowset loan = session.Query(
        QStringLiteral("SELECT lend_date, rule_no_f, location_f, renew_date, renew_times, asback_date, asback_times "
                       "FROM lend_lst WHERE prop_no = :p AND cert_id = :c FOR UPDATE"),
        {Bind("p", propNo), Bind("c", certId)});
    if (loan.rowCount == 0)
        Refuse(circ::NoSuchLoan, QStringLiteral("%1: copy %2 is not on loan to reader %3").arg(procedure, propNo, certId));
    const QString lent = TextOf(loan.value(0, 0));
    // The fine belongs where the copy was lent; a loan from before the
    // location was kept takes the copy's home.
    QString location = TextOf(loan.value(0, 2));
    // Used only for the fine row's location_f.
    if (location.isEmpty()) {
        const Rowset copy = session.Query(QStringLiteral("SELECT location FROM item WHERE prop_no = :p"), {Bind("p", propNo)});
        if (copy.rowCount > 0)
            location = TextOf(copy.value(0, 0));
    }

    // The writes need no answer of one another before the next is sent, and
    // go to the server together; with a fine, the reader's debt is read under
    // its lock among them, and written with the copy's state after.
    std::vector<StatementInTurn> writes;
    writes.push_back(Write(QStringLiteral("DELETE FROM lend_lst WHERE prop_no = :p AND cert_id = :c"),
                           {Bind("p", propNo), Bind("c", certId)}));
    // The renewals and recalls of the loan go into its history.
    writes.push_back(Write(QStringLiteral("UPDATE lend_hist SET ret_date = :ret, excd_days = :units, ret_wkr = :wkr, "
                                          "renew_date = :renew_date, renew_times = :renew_times, asback_date = :asback_date, "
                                          "asback_times = :asback_times "
                                          "WHERE cert_id_f = :c AND prop_no_f = :p AND ret_date IS NULL"),
                           {Bind("ret", returned), Bind("units", units), Bind("wkr", values[7]),
                            Bind("renew_date", loan.value(0, 3)), Bind("renew_times", loan.value(0, 4)),
                            Bind("asback_date", loan.value(0, 5)), Bind("asback_times", loan.value(0, 6)), Bind("c", certId),
                            Bind("p", propNo)}));
    // Built once because both branches send it last.
    const StatementInTurn shelved = Write(QStringLiteral("UPDATE item SET book_lend_flag = '0' WHERE prop_no = :p"),
                                          {Bind("p", propNo)});
    // Without a fine the batch is the delete, the history update and the copy's state.
    if (fineFen <= 0) {
        writes.push_back(shelved);
        session.RunInTurn(writes);
        return;
    }
    writes.push_back(
        Write(QStringLiteral("INSERT INTO exceed_fine_lst (prop_no, cert_id, lend_date, ret_date, norm_ret_date, fine_amt, "
                             "renew_date, renew_times, asback_date, asback_times, debt_deal_flag, rule_no_f, remark, time_unit, "
                             "location_f) VALUES (:p, :c, :lent, :ret, :due, :fine, :renew_date, :renew_times, :asback_date, "
                             ":asback_times, '0', :rule, :remark, :unit, :loc)"),
              {Bind("p", propNo), Bind("c", certId), Bind("lent", lent.isEmpty() ? returned : lent), Bind("ret", returned),
               Bind("due", dueDate), Bind("fine", Yuan(fineFen)), Bind("renew_date", loan.value(0, 3)),
               Bind("renew_times", loan.value(0, 4)), Bind("asback_date", loan.value(0, 5)),
               Bind("asback_times", loan.value(0, 6)), Bind("rule", loan.value(0, 1)), Bind("remark", values[6]),
               Bind("unit", values[5]), Bind("loc", NullIfEmpty(location))}));
    // Sent last so that its rows are writes.back() once the batch has run.
    writes.push_back(Read(QStringLiteral("SELECT debt_flag FROM reader WHERE cert_id = :c FOR UPDATE"), {Bind("c", certId)}));
    session.RunInTurn(writes);
    const Rowset& reader = writes.back().rows;
    // Checked after the batch; the refusal throws, so the debt update and the copy's state are
    // never sent.
    if (reader.rowCount == 0)
        Refuse(circ::UnknownReader, QStringLiteral("%1: reader %2 does not exist").arg(procedure, certId));
    // The debt is summed in whole fen from the stored value: repeated fines
    // never drift off the cent.
    const qint64 debtFen = Fen(reader.value(0, 0)) + fineFen;
    // The new debt is held to NUMBER(12,2). A stored 12.30 plus a fine of 115 fen gives 1345 fen,
    // written as 13.45.
    const DeclaredColumn debtColumn = DeclaredColumn::Number("reader", "debt_flag", 12, 2);
    // The debt is written before the copy is shown as back on the shelf.
    std::vector<StatementInTurn> after = {
        Write(QStringLiteral("UPDATE reader SET debt_flag = :debt WHERE cert_id = :c"),
              {Bind("debt", ColumnValue(Yuan(debtFen), debtColumn)), Bind("c", certId)}),
        shelved,
    };
    session.RunInTurn(after);
}

// Takes one copy that is neither lent nor already kept, and gives it to the first open, unexpired
// reservation for its call number at its location.
void LT_retpregbook(ProcedureContext& call)
{
    call.RequireArguments(1);
    ServerSession& session = call.session();
    const QString procedure = call.name().toUpper();
    const QString propNo = call.In(0, DeclaredColumn::Text("preg_arri_lst", "prop_no", 20, true)).toText();
    const QDateTime now = ServerClock::Now(session);
    // The date part alone, compared with preg_end_date so that reservations ending today still
    // count.
    const QString today = DateText(now.date());

    const Rowset copy =
        session.Query(QStringLiteral("SELECT call_no, location FROM item WHERE prop_no = :p"), {Bind("p", propNo)});
    if (copy.rowCount == 0)
        Refuse(circ::UnknownCopy, QStringLiteral("%1: copy %2 does not exist").arg(procedure, propNo));
    const QString callNo = TextOf(copy.value(0, 0));
    const QString location = TextOf(copy.value(0, 1));
    // A copy still on loan cannot be kept for anyone.
    if (session.Query(QStringLiteral("SELECT cert_id FROM lend_lst WHERE prop_no = :p"), {Bind("p", propNo)}).rowCount > 0)
        Refuse(circ::CopyOnLoan, QStringLiteral("%1: copy %2 is on loan").arg(procedure, propNo));
    // A copy kept for one reservation is not given to a second.
    if (session.Query(QStringLiteral("SELECT cert_id FROM preg_arri_lst WHERE prop_no = :p AND pregarri_deal_flag = '0'"),
                      {Bind("p", propNo)})
            .rowCount > 0) {
        Refuse(circ::CopyHeldForReservation, QStringLiteral("%1: copy %2 is already kept for a reservation").arg(procedure, propNo));
    }

    // The queue is locked while its first reservation is served, so that two
    // desks returning copies of the title never serve the same one twice.
    const Rowset waiting = session.Query(
        QStringLiteral("SELECT cert_id, preg_no, preg_keep_days, preg_end_date, take_location, preg_send_addr "
                       "FROM preg_lst WHERE call_no = :n AND location = :loc AND preg_flag = '0' AND preg_end_date >= :today "
                       "ORDER BY preg_no, preg_date FOR UPDATE"),
        {Bind("n", callNo), Bind("loc", location), Bind("today", today)});
    if (waiting.rowCount == 0) {
        Refuse(circ::NoWaitingReservation,
               QStringLiteral("%1: no reservation of %2 waits at location %3").arg(procedure, callNo, location));
    }
    // The first row in preg_no, then preg_date, order is the reservation served.
    const QString certId = TextOf(waiting.value(0, 0));
    const Variant& keepDays = waiting.value(0, 2);
    QString keepEnd = TextOf(waiting.value(0, 3));
    // When keep days are given, the keep end is counted from today, so 7 days gives today plus 7;
    // otherwise it is the reservation's own end date.
    if (!keepDays.isNull() && !keepDays.isEmpty())
        keepEnd = DateText(now.date().addDays(keepDays.toLong()));
    const QString takeLocation = TextOf(waiting.value(0, 4));
    // The copy travels when a pick-up location is named and differs from where the copy is.
    const bool travels = !takeLocation.isEmpty() && takeLocation != location;

    session.Execute(QStringLiteral("INSERT INTO preg_arri_lst (cert_id, prop_no, call_no_f, preg_arri_date, keep_end_date, "
                                   "preg_keep_days, take_location, preg_send_addr, take_flag, pregarri_deal_flag) "
                                   "VALUES (:c, :p, :n, :arrived, :keep_end, :keep_days, :take, :addr, :take_flag, '0')"),
                    {Bind("c", certId), Bind("p", propNo), Bind("n", callNo), Bind("arrived", DateTimeText(now)),
                     Bind("keep_end", keepEnd), Bind("keep_days", keepDays), Bind("take", NullIfEmpty(takeLocation)),
                     Bind("addr", waiting.value(0, 5)), Bind("take_flag", QString::fromLatin1(travels ? "1" : "0"))});
    // A NULL preg_no never matches "= :no", so those rows are found with IS NULL instead.
    const bool numbered = !waiting.value(0, 1).isNull();
    session.Execute(QStringLiteral("UPDATE preg_lst SET preg_flag = '1' WHERE cert_id = :c AND call_no = :n AND location = :loc "
                                   "AND preg_flag = '0' AND ") +
                        (numbered ? QStringLiteral("preg_no = :no") : QStringLiteral("preg_no IS NULL")),
                    numbered ? BindList{Bind("c", certId), Bind("n", callNo), Bind("loc", location), Bind("no", waiting.value(0, 1))}
                             : BindList{Bind("c", certId), Bind("n", callNo), Bind("loc", location)});
    // '2' marks the copy as kept for a reservation, beside '1' for lent, set by Lend, and '0' for
    // shelved, set by returns.
    session.Execute(QStringLiteral("UPDATE item SET book_lend_flag = '2' WHERE prop_no = :p"), {Bind("p", propNo)});
}

}  // namespace db
