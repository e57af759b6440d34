/*
 * Turns rows of print data into text slips for loan, return, recall, reminder, fine, fee and loss
 * notices. Each kind has a layout holding a template file, a title, body lines for a built-in
 * fallback, and an ordered list of placeholders with functions that compute their values from one
 * row. A Fill function reads the kind's template and substitutes the placeholders; when that
 * yields nothing, builtIn writes the slip from the same values. BuildSlips picks the kind from row
 * 1's last column, composes one slip per data row into one or two columns, and hands the result to
 * gvarPrintData only if no runtime error occurred.
 */
#include "fines/slipcomposer.h"

#include "core/config.h"
#include "core/sysparams.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/format.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/text/paths.h"
#include "platform/text/textfile.h"

#include <QFileInfo>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Slips use CR LF line ends, and each indent is a run of spaces: 20 before the title, 8 before
// body lines and 26 before each of the three sign-off lines.
const QString kLineEnd = QStringLiteral("\r\n");
const QString kTitleIndent(20, u' ');
const QString kBodyIndent(8, u' ');
const QString kSignOffIndent(26, u' ');

// Every layout replaces this placeholder with the library name carried by SlipRow.
const QString kLibrary = QStringLiteral("[图书馆]");

// The kinds, in the order they are matched.
enum class SlipKind { Recall, Overdue, Reminder, ExceedFine, Lend, Return, Money, PrintFee, Registration, Loss };

// One slip's values: the row and, asked once per slip, the library name and
// the server's date.
struct SlipRow {
    // This is held by reference, so a SlipRow must not outlive the array it was built from.
    const PrintDataArray& rows;
    // This is the row index as rows counts it, so the callers pass 1 for the first slip.
    qint32 row;
    QString library;
    QString date;

    QString col(qint32 c) const { return rows(row, c).toText(); }
};

using Value = std::function<QString(const SlipRow&)>;

// The value factories capture only a column number or nothing, so one replacement table serves
// every row of a run.
Value column(qint32 c)
{
    return [c](const SlipRow& slip) { return slip.col(c); };
}

Value library()
{
    return [](const SlipRow& slip) { return slip.library; };
}

Value serverDate()
{
    return [](const SlipRow& slip) { return slip.date; };
}

// A number the slip must compute with: a text that is no number (the empty
// one included) fails the run.
double numberOf(const Variant& cell)
{
    // Numeric cells are used as they are, and text cells go through rt::ParseNumber. A text that
    // does not parse throws TypeMismatch, which BuildSlips catches, so the whole run is abandoned.
    if (cell.isNumber())
        return cell.toDouble();
    if (const std::optional<double> number = rt::ParseNumber(cell.toText()))
        return *number;
    throw RuntimeError(vbErr::TypeMismatch);
}

QString money(double amount)
{
    // The result always has two decimals: 12.5 minus 2 prints as 10.50.
    return rt::Format(Variant(amount), QStringLiteral("0.00"));
}

// The leading number of a text, written without trailing zeros ("3天" is 3).
QString leadingNumber(const QString& text)
{
    return rt::NumberText(rt::Val(text));
}

// Column 14 holds a method code from 1 to 4. Any other text, the empty one included, gives no
// method, and the built-in loss slip then drops its method line.
QString lossMethod(const SlipRow& slip)
{
    const QString code = slip.col(14);
    if (code == QLatin1String("1"))
        return QStringLiteral("赔书");
    if (code == QLatin1String("2"))
        return QStringLiteral("赔钱");
    if (code == QLatin1String("3"))
        return QStringLiteral("赔退");
    if (code == QLatin1String("4"))
        return QStringLiteral("赔书预处理");
    return {};
}

// This is one line of a built-in slip's body; an Empty line prints as a bare line end.
struct BodyLine {
    enum Type { Empty, Labelled, Sentence };
    Type type = Empty;
    QString text;         // the label with its brackets and colon, or the sentence
    QString placeholder;  // a labelled line shows this placeholder's value ...
    Value layoutValue;    // ... unless the layout writes its own
    // The loss slip's method: no line, and no empty line after it, when
    // there is no method.
    bool dropWhenEmpty = false;
};

BodyLine empty()
{
    return {};
}

BodyLine sentence(const QString& text)
{
    // A sentence prints indented, with no value after it.
    return {BodyLine::Sentence, text, {}, {}, false};
}

// Labels are quoted exactly as they print: 【单    位】：, 【证 件 号】：, 【应还日期】：.
BodyLine labelled(const QString& label, const QString& placeholder)
{
    return {BodyLine::Labelled, label, placeholder, {}, false};
}

// Holds everything one slip kind needs, for both the template path and the built-in fallback. The
// placeholders in replacements are also the keys that the built-in body and sign-off look up.
struct KindLayout {
    QString file;  // under the configuration folder
    QString title;
    std::vector<BodyLine> body;
    // The registration slip sets this to false, so its sign-off follows the last body line
    // directly.
    bool emptyBeforeSignOff = true;
    QString signOff;  // the placeholder of the sign-off column
    QString datePlaceholder;
    // The placeholders in their replacement order, with their values.
    std::vector<std::pair<QString, Value>> replacements;
};

const KindLayout& layoutOf(SlipKind kind);

// Recall notice and overdue notice share their body; the columns differ.
KindLayout recallLike(const QString& file, const QString& title, bool recall)
{
    // The notices sign off with the location column rather than with a handler.
    KindLayout k;
    k.file = file;
    k.title = title;
    k.signOff = QStringLiteral("[馆藏地]");
    k.datePlaceholder = QStringLiteral("[催还日期]");
    // Overdue and reminder bodies start with two empty lines, and recall bodies with one.
    if (!recall)
        k.body.push_back(empty());
    k.body.insert(k.body.end(),
                  {empty(), labelled(QStringLiteral("【单    位】："), QStringLiteral("[单位]")),
                   labelled(QStringLiteral("【姓    名】："), QStringLiteral("[姓名]")),
                   labelled(QStringLiteral("【证 件 号】："), QStringLiteral("[证件号]")), empty(),
                   sentence(QStringLiteral("您所借阅的书刊：")), empty(),
                   labelled(QStringLiteral("【索 书 号】："), QStringLiteral("[索书号]")),
                   labelled(QStringLiteral("【条 码 号】："), QStringLiteral("[条码号]")),
                   labelled(QStringLiteral("【题    名】："), QStringLiteral("[题名]")),
                   labelled(QStringLiteral("【责 任 者】："), QStringLiteral("[责任者]"))});
    if (recall) {
        k.body.insert(k.body.end(), {labelled(QStringLiteral("【原还书日期】："), QStringLiteral("[原还书日期]")),
                                     labelled(QStringLiteral("【要求还书日期】："), QStringLiteral("[要求还书日期]")),
                                     empty(), sentence(QStringLiteral("请在指定还书日期前将图书归还本馆！"))});
        // A recall row has two date columns (6 and 7), so unit, ID and location sit at 9, 11 and
        // 8. That is one column further than in overdue and reminder rows, which use 8, 10 and 7.
        k.replacements = {{QStringLiteral("[单位]"), column(9)},       {QStringLiteral("[姓名]"), column(1)},
                          {QStringLiteral("[证件号]"), column(11)},    {QStringLiteral("[题名]"), column(4)},
                          {QStringLiteral("[责任者]"), column(5)},     {QStringLiteral("[索书号]"), column(2)},
                          {QStringLiteral("[条码号]"), column(3)},     {QStringLiteral("[原还书日期]"), column(6)},
                          {QStringLiteral("[要求还书日期]"), column(7)}, {kLibrary, library()},
                          {QStringLiteral("[催还日期]"), serverDate()}, {QStringLiteral("[馆藏地]"), column(8)}};
    } else {
        k.body.insert(k.body.end(), {labelled(QStringLiteral("【应还书日期】："), QStringLiteral("[应还书日期]")),
                                     empty(), sentence(QStringLiteral("请尽快将图书归还本馆！"))});
        k.replacements = {{QStringLiteral("[单位]"), column(8)},      {QStringLiteral("[姓名]"), column(1)},
                          {QStringLiteral("[证件号]"), column(10)},   {QStringLiteral("[题名]"), column(4)},
                          {QStringLiteral("[责任者]"), column(5)},    {QStringLiteral("[索书号]"), column(2)},
                          {QStringLiteral("[条码号]"), column(3)},    {QStringLiteral("[应还书日期]"), column(6)},
                          {kLibrary, library()},                       {QStringLiteral("[催还日期]"), serverDate()},
                          {QStringLiteral("[馆藏地]"), column(7)}};
    }
    return k;
}

KindLayout exceedFineLayout()
{
    KindLayout k;
    k.file = QStringLiteral("LT\\LT_ExceedFine.ini");
    k.title = QStringLiteral("超期罚款");
    k.signOff = QStringLiteral("[经手人]");
    k.datePlaceholder = QStringLiteral("[单据日期]");
    k.body = {empty(),
              empty(),
              labelled(QStringLiteral("【题    名】："), QStringLiteral("[题名]")),
              labelled(QStringLiteral("【财 产 号】："), QStringLiteral("[财产号]")),
              labelled(QStringLiteral("【馆 藏 地】："), QStringLiteral("[馆藏地]")),
              labelled(QStringLiteral("【借书日期】："), QStringLiteral("[借书日期]")),
              labelled(QStringLiteral("【应还日期】："), QStringLiteral("[应还日期]")),
              labelled(QStringLiteral("【还书日期】："), QStringLiteral("[还书日期]")),
              empty(),
              labelled(QStringLiteral("【姓    名】："), QStringLiteral("[姓名]")),
              labelled(QStringLiteral("【证 件 号】："), QStringLiteral("[证件号]")),
              labelled(QStringLiteral("【应罚款额】："), QStringLiteral("[应罚款额]")),
              labelled(QStringLiteral("【实罚款额】："), QStringLiteral("[实罚款额]")),
              labelled(QStringLiteral("【票 据 号】："), QStringLiteral("[票据号]")),
              labelled(QStringLiteral("【明    细】："), QStringLiteral("[明细]"))};
    // The fine slip prints the due and charged amounts from columns 7 and 11 as the row holds
    // them, without the two-decimal format that the payment slips use.
    k.replacements = {{QStringLiteral("[姓名]"), column(12)},    {QStringLiteral("[证件号]"), column(13)},
                      {QStringLiteral("[题名]"), column(3)},     {QStringLiteral("[财产号]"), column(1)},
                      {QStringLiteral("[借书日期]"), column(4)}, {QStringLiteral("[还书日期]"), column(5)},
                      {QStringLiteral("[应还日期]"), column(9)}, {QStringLiteral("[应罚款额]"), column(7)},
                      {QStringLiteral("[实罚款额]"), column(11)}, {QStringLiteral("[票据号]"), column(14)},
                      {QStringLiteral("[明细]"), column(10)},    {kLibrary, library()},
                      {QStringLiteral("[经手人]"), column(15)},  {QStringLiteral("[单据日期]"), serverDate()},
                      {QStringLiteral("[馆藏地]"), column(8)}};
    return k;
}

// Loan and return slips share their head and their book lines.
KindLayout lendLike(bool lend)
{
    KindLayout k;
    k.file = lend ? QStringLiteral("LT\\LT_PrtLend.ini") : QStringLiteral("LT\\LT_PrtRet.ini");
    k.title = lend ? QStringLiteral("读者借阅单") : QStringLiteral("读者还书单");
    k.signOff = QStringLiteral("[经手人]");
    k.datePlaceholder = QStringLiteral("[单据日期]");
    k.body = {empty(),
              labelled(QStringLiteral("【单    位】："), QStringLiteral("[单位]")),
              labelled(QStringLiteral("【姓    名】："), QStringLiteral("[姓名]")),
              labelled(QStringLiteral("【证 件 号】："), QStringLiteral("[证件号]")),
              empty(),
              sentence(lend ? QStringLiteral("您所借阅的书刊：") : QStringLiteral("您所归还的书刊：")),
              empty(),
              labelled(QStringLiteral("【索 书 号】："), QStringLiteral("[索书号]")),
              labelled(QStringLiteral("【条 码 号】："), QStringLiteral("[条码号]")),
              labelled(QStringLiteral("【题    名】："), QStringLiteral("[题名]")),
              labelled(QStringLiteral("【责 任 者】："), QStringLiteral("[责任者]")),
              labelled(QStringLiteral("【借阅日期】："), QStringLiteral("[借阅日期]")),
              labelled(QStringLiteral("【应还日期】："), QStringLiteral("[应还日期]"))};
    k.replacements = {{QStringLiteral("[单位]"), column(1)},   {QStringLiteral("[姓名]"), column(2)},
                      {QStringLiteral("[证件号]"), column(3)}, {QStringLiteral("[索书号]"), column(4)},
                      {QStringLiteral("[条码号]"), column(5)}, {QStringLiteral("[题名]"), column(6)},
                      {QStringLiteral("[责任者]"), column(7)}, {QStringLiteral("[借阅日期]"), column(8)},
                      {QStringLiteral("[应还日期]"), column(9)}};
    // A loan row ends with the attachment and handler at columns 10 and 11. A return row has the
    // return date, overdue days, attachment and handler at columns 10 to 13.
    if (lend) {
        k.body.push_back(labelled(QStringLiteral("【附    件】："), QStringLiteral("[附件]")));
        k.replacements.insert(k.replacements.end(), {{QStringLiteral("[附件]"), column(10)},
                                                     {kLibrary, library()},
                                                     {QStringLiteral("[经手人]"), column(11)},
                                                     {QStringLiteral("[单据日期]"), serverDate()}});
    } else {
        k.body.insert(k.body.end(), {labelled(QStringLiteral("【还书日期】："), QStringLiteral("[还书日期]")),
                                     labelled(QStringLiteral("【超期天数】："), QStringLiteral("[超期天数]")),
                                     labelled(QStringLiteral("【附    件】："), QStringLiteral("[附件]"))});
        // Overdue days print without their unit text, through leadingNumber.
        k.replacements.insert(
            k.replacements.end(),
            {{QStringLiteral("[还书日期]"), column(10)},
             {QStringLiteral("[超期天数]"), [](const SlipRow& slip) { return leadingNumber(slip.col(11)); }},
             {QStringLiteral("[附件]"), column(12)},
             {kLibrary, library()},
             {QStringLiteral("[经手人]"), column(13)},
             {QStringLiteral("[单据日期]"), serverDate()}});
    }
    return k;
}

KindLayout moneyLayout()
{
    KindLayout k;
    k.file = QStringLiteral("LT\\LT_PrtMoney.ini");
    k.title = QStringLiteral("读者缴费单");
    k.signOff = QStringLiteral("[经手人]");
    k.datePlaceholder = QStringLiteral("[单据日期]");
    k.body = {empty(),
              labelled(QStringLiteral("【单    位】："), QStringLiteral("[单位]")),
              labelled(QStringLiteral("【姓    名】："), QStringLiteral("[姓名]")),
              labelled(QStringLiteral("【证 件 号】："), QStringLiteral("[证件号]")),
              empty(),
              labelled(QStringLiteral("【缴费项目】："), QStringLiteral("[缴费项目]")),
              labelled(QStringLiteral("【金    额】："), QStringLiteral("[金额]")),
              labelled(QStringLiteral("【缴费时间】："), QStringLiteral("[缴费时间]")),
              labelled(QStringLiteral("【缴费方式】："), QStringLiteral("[缴费方式]")),
              labelled(QStringLiteral("【票 据 号】："), QStringLiteral("[票据号]")),
              labelled(QStringLiteral("【说    明】："), QStringLiteral("[说明]"))};
    k.replacements = {{QStringLiteral("[缴费项目]"), column(10)},
                      {QStringLiteral("[单位]"), column(3)},
                      {QStringLiteral("[姓名]"), column(2)},
                      {QStringLiteral("[证件号]"), column(1)},
                      {QStringLiteral("[缴费方式]"), column(4)},
                      {QStringLiteral("[金额]"),
                       [](const SlipRow& slip) {
                           // The amount is column 5 minus column 6, both read strictly by
                           // numberOf: 50 and 20 print as 30.00. A cell that is not a number
                           // aborts the whole run.
                           return money(numberOf(slip.rows(slip.row, 5)) - numberOf(slip.rows(slip.row, 6)));
                       }},
                      {QStringLiteral("[缴费时间]"), column(7)},
                      {QStringLiteral("[票据号]"), column(8)},
                      {QStringLiteral("[说明]"), column(11)},
                      {kLibrary, library()},
                      {QStringLiteral("[经手人]"), column(9)},
                      {QStringLiteral("[单据日期]"), serverDate()}};
    return k;
}

KindLayout printFeeLayout()
{
    KindLayout k;
    k.file = QStringLiteral("LT\\LT_PrtPrint.ini");
    k.title = QStringLiteral("读者缴费单");
    k.signOff = QStringLiteral("[经手人]");
    k.datePlaceholder = QStringLiteral("[单据日期]");
    k.body = {empty(),
              labelled(QStringLiteral("【姓    名】："), QStringLiteral("[姓名]")),
              labelled(QStringLiteral("【证 件 号】："), QStringLiteral("[证件号]")),
              empty(),
              labelled(QStringLiteral("【缴费项目】："), QStringLiteral("[缴费项目]")),
              labelled(QStringLiteral("【金    额】："), QStringLiteral("[金额]")),
              labelled(QStringLiteral("【缴费时间】："), QStringLiteral("[缴费时间]")),
              labelled(QStringLiteral("【缴费方式】："), QStringLiteral("[缴费方式]")),
              labelled(QStringLiteral("【票 据 号】："), QStringLiteral("[票据号]"))};
    // Unlike the payment slip, this amount reads columns 5 and 6 with rt::Val, the same
    // leading-number reading that leadingNumber uses, rather than the strict numberOf.
    k.replacements = {{QStringLiteral("[缴费项目]"), column(4)},
                      {QStringLiteral("[姓名]"), column(2)},
                      {QStringLiteral("[证件号]"), column(1)},
                      {QStringLiteral("[缴费方式]"), column(7)},
                      {QStringLiteral("[金额]"),
                       [](const SlipRow& slip) { return money(rt::Val(slip.col(5)) - rt::Val(slip.col(6))); }},
                      {QStringLiteral("[缴费时间]"), column(3)},
                      {QStringLiteral("[票据号]"), column(8)},
                      {kLibrary, library()},
                      {QStringLiteral("[经手人]"), column(9)},
                      {QStringLiteral("[单据日期]"), serverDate()}};
    return k;
}

KindLayout registrationLayout()
{
    KindLayout k;
    k.file = QStringLiteral("LT\\LT_PrtReg.ini");
    k.title = QStringLiteral("读者缴费单");
    k.signOff = QStringLiteral("[经手人]");
    k.datePlaceholder = QStringLiteral("[单据日期]");
    // Registration slips have no blank line between the payment time and the sign-off.
    k.emptyBeforeSignOff = false;
    k.body = {empty(),
              labelled(QStringLiteral("【单    位】："), QStringLiteral("[单位]")),
              labelled(QStringLiteral("【姓    名】："), QStringLiteral("[姓名]")),
              labelled(QStringLiteral("【证 件 号】："), QStringLiteral("[证件号]")),
              empty(),
              labelled(QStringLiteral("【缴费项目】："), QStringLiteral("[缴费项目]")),
              labelled(QStringLiteral("【金    额】："), QStringLiteral("[金额]")),
              labelled(QStringLiteral("【缴费时间】："), QStringLiteral("[缴费时间]"))};
    // A fee that is no number is shown as it stands, as the format leaves
    // a text it cannot read.
    k.replacements = {{QStringLiteral("[缴费项目]"), column(7)},
                      {QStringLiteral("[单位]"), column(3)},
                      {QStringLiteral("[姓名]"), column(2)},
                      {QStringLiteral("[证件号]"), column(1)},
                      {QStringLiteral("[金额]"),
                       [](const SlipRow& slip) { return rt::Format(slip.rows(slip.row, 4), QStringLiteral("0.00")); }},
                      {QStringLiteral("[缴费时间]"), column(5)},
                      {kLibrary, library()},
                      {QStringLiteral("[经手人]"), column(6)},
                      {QStringLiteral("[单据日期]"), serverDate()}};
    return k;
}

KindLayout lossLayout()
{
    KindLayout k;
    k.file = QStringLiteral("LT\\LT_PrtRecp.ini");
    k.title = QStringLiteral("遗失赔偿单");
    k.signOff = QStringLiteral("[经手人]");
    k.datePlaceholder = QStringLiteral("[单据日期]");
    // The built-in line takes lossMethod directly and shows the bare name, because the label
    // already names the field. The template's [方式] gets the name with a 方式： prefix. When there is
    // no method, both print nothing.
    BodyLine method = labelled(QStringLiteral("【方    式】："), QStringLiteral("[方式]"));
    method.layoutValue = lossMethod;
    method.dropWhenEmpty = true;
    BodyLine details =
        labelled(QStringLiteral("【赔偿额 + 技术费 + 人工费 + 超期额】："), QStringLiteral("[明细]"));
    // The built-in details join columns 19, 16, 17 and 20 in the label's order with plain plus
    // signs. The template's [明细] instead writes 技术费, 人工费 and 超期额 before the last three values.
    details.layoutValue = [](const SlipRow& slip) {
        return slip.col(19) + QStringLiteral(" + ") + slip.col(16) + QStringLiteral(" + ") + slip.col(17) +
               QStringLiteral(" + ") + slip.col(20);
    };
    k.body = {empty(),
              empty(),
              method,
              empty(),
              labelled(QStringLiteral("【题    名】："), QStringLiteral("[题名]")),
              labelled(QStringLiteral("【责 任 者】："), QStringLiteral("[责任者]")),
              labelled(QStringLiteral("【出 版 社】："), QStringLiteral("[出版社]")),
              labelled(QStringLiteral("【出 版 年】："), QStringLiteral("[出版年]")),
              labelled(QStringLiteral("【馆 藏 地】："), QStringLiteral("[馆藏地]")),
              labelled(QStringLiteral("【索 书 号】："), QStringLiteral("[索书号]")),
              labelled(QStringLiteral("【财 产 号】："), QStringLiteral("[财产号]")),
              labelled(QStringLiteral("【条 码 号】："), QStringLiteral("[条码号]")),
              empty(),
              labelled(QStringLiteral("【姓    名】："), QStringLiteral("[姓名]")),
              labelled(QStringLiteral("【证 件 号】："), QStringLiteral("[证件号]")),
              labelled(QStringLiteral("【总    额】："), QStringLiteral("[总额]")),
              details,
              labelled(QStringLiteral("【票 据 号】："), QStringLiteral("[票据号]")),
              labelled(QStringLiteral("【备    注】："), QStringLiteral("[备注]"))};
    // The total is the absolute value of column 18, so -35 prints as 35. A cell that is not a
    // number aborts the run.
    k.replacements = {
        {QStringLiteral("[方式]"),
         [](const SlipRow& slip) {
             const QString name = lossMethod(slip);
             return name.isEmpty() ? QString() : QStringLiteral("方式：") + name;
         }},
        {QStringLiteral("[姓名]"), column(9)},
        {QStringLiteral("[证件号]"), column(10)},
        {QStringLiteral("[题名]"), column(1)},
        {QStringLiteral("[责任者]"), column(2)},
        {QStringLiteral("[索书号]"), column(6)},
        {QStringLiteral("[出版社]"), column(3)},
        {QStringLiteral("[出版年]"), column(4)},
        {QStringLiteral("[馆藏地]"), column(5)},
        {QStringLiteral("[财产号]"), column(7)},
        {QStringLiteral("[条码号]"), column(8)},
        {QStringLiteral("[总额]"),
         [](const SlipRow& slip) { return rt::NumberText(std::fabs(numberOf(slip.rows(slip.row, 18)))); }},
        {QStringLiteral("[明细]"),
         [](const SlipRow& slip) {
             return slip.col(19) + QStringLiteral(" + 技术费") + slip.col(16) + QStringLiteral(" + 人工费") +
                    slip.col(17) + QStringLiteral(" + 超期额") + slip.col(20);
         }},
        {QStringLiteral("[票据号]"), column(15)},
        {QStringLiteral("[备注]"), column(13)},
        {kLibrary, library()},
        {QStringLiteral("[经手人]"), column(11)},
        {QStringLiteral("[单据日期]"), serverDate()}};
    return k;
}

const KindLayout& layoutOf(SlipKind kind)
{
    // The table is built on first use and kept for the life of the process. Its order must follow
    // SlipKind, because layoutOf indexes it by the enum's value. Recall and overdue notices share
    // the title 催还通知单 and differ only in template file and body.
    static const KindLayout layouts[] = {
        recallLike(QStringLiteral("LT\\LT_ForceAsb.ini"), QStringLiteral("催还通知单"), true),
        recallLike(QStringLiteral("LT\\LT_ExceedAsb.ini"), QStringLiteral("催还通知单"), false),
        recallLike(QStringLiteral("LT\\LT_RetAsb.ini"), QStringLiteral("到期提醒通知单"), false),
        exceedFineLayout(),
        lendLike(true),
        lendLike(false),
        moneyLayout(),
        printFeeLayout(),
        registrationLayout(),
        lossLayout(),
    };
    return layouts[static_cast<int>(kind)];
}

// The kind of the rows: row 1's last column, matched exactly.
SlipKind kindOf(const PrintDataArray& rows)
{
    // The kind is read from row 1 only, so every row of one run is composed as the same kind.
    const QString kind = rows(1, rows.UBoundCols()).toText();
    if (kind == QLatin1String("RedrAsback") || kind == QLatin1String("BookAsback") ||
        kind == QLatin1String("PregAsback") || kind == QLatin1String("StopAsback"))
        return SlipKind::Recall;
    if (kind == QLatin1String("OverAsback"))
        return SlipKind::Overdue;
    if (kind == QLatin1String("RetAsback"))
        return SlipKind::Reminder;
    if (kind == QLatin1String("ExceedFine"))
        return SlipKind::ExceedFine;
    if (kind == QLatin1String("Lend"))
        return SlipKind::Lend;
    if (kind == QLatin1String("Ret"))
        return SlipKind::Return;
    if (kind == QLatin1String("money"))
        return SlipKind::Money;
    if (kind == QLatin1String("print"))
        return SlipKind::PrintFee;
    if (kind == QLatin1String("reg"))
        return SlipKind::Registration;
    // Any other text, the empty one included, falls through to the loss slip.
    return SlipKind::Loss;
}

SlipRow slipRow(const PrintDataArray& rows, qint32 row)
{
    // The library name comes from system parameter 1 and the date from environment value 1, and
    // both are asked for anew on each call.
    return {rows, row, LIB_GetSysPara(1).toText(), LIB_GetEnv(1).toText()};
}

// The template's text, or nothing when the path names no regular file.
std::optional<QString> readTemplate(const QString& file)
{
    // The template name is resolved against environment value 14. A missing file means falling
    // back to the built-in slip, while a file that exists but cannot be read throws
    // PathFileAccessError.
    const QString path = text::ResolvePath(LIB_GetEnv(14).toText(), file);
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    const std::optional<text::TextFile> read = text::ReadTextFile(path);
    if (!read)
        throw RuntimeError(vbErr::PathFileAccessError, path);
    return read->text;
}

QString fillTemplate(const KindLayout& layout, const PrintDataArray& rows, qint32 i)
{
    const std::optional<QString> read = readTemplate(layout.file);
    // A missing or empty template returns an empty string, which tells BuildSlips to use the
    // built-in slip instead.
    if (!read || read->isEmpty())
        return {};
    QString text = *read;
    // Here i counts slips from 0, while the rows count from 1.
    const SlipRow slip = slipRow(rows, i + 1);
    for (const auto& [placeholder, value] : layout.replacements)
        text.replace(placeholder, value(slip));
    return text;
}

QString valueOf(const KindLayout& layout, const QString& placeholder, const SlipRow& slip)
{
    // The first match wins. A placeholder that is not in the table gives an empty value, so its
    // label prints with nothing after it.
    for (const auto& [name, value] : layout.replacements)
        if (name == placeholder)
            return value(slip);
    return {};
}

// Here row is the data row itself, counted from 1.
QString builtIn(const KindLayout& layout, const PrintDataArray& rows, qint32 row)
{
    const SlipRow slip = slipRow(rows, row);
    // The slip opens with a blank line, followed by the title indented by 20 spaces.
    QString text = kLineEnd + kTitleIndent + layout.title + kLineEnd;
    bool dropNextEmpty = false;
    for (const BodyLine& line : layout.body) {
        switch (line.type) {
        case BodyLine::Empty:
            // std::exchange clears the flag as it reads it, so a dropped line suppresses only the
            // one empty line that follows it.
            if (!std::exchange(dropNextEmpty, false))
                text += kLineEnd;
            break;
        case BodyLine::Sentence:
            text += kBodyIndent + line.text + kLineEnd;
            break;
        case BodyLine::Labelled: {
            // A line's own layoutValue takes precedence over the table entry for its placeholder.
            const QString value = line.layoutValue ? line.layoutValue(slip) : valueOf(layout, line.placeholder, slip);
            if (line.dropWhenEmpty && value.isEmpty()) {
                dropNextEmpty = true;
                break;
            }
            text += kBodyIndent + line.text + value + kLineEnd;
            break;
        }
        }
    }
    // The sign-off is the library name, then the value of the layout's sign-off placeholder (the
    // handler, or the location for notices), then the date, each indented by 26 spaces, followed
    // by one trailing blank line.
    if (layout.emptyBeforeSignOff)
        text += kLineEnd;
    text += kSignOffIndent + slip.library + kLineEnd;
    text += kSignOffIndent + valueOf(layout, layout.signOff, slip) + kLineEnd;
    text += kSignOffIndent + slip.date + kLineEnd;
    return text + kLineEnd;
}

// Each Fill function returns only template text, and the built-in fallback is left to the caller.
QString fillKind(SlipKind kind, const PrintDataArray& rows, qint32 i)
{
    return fillTemplate(layoutOf(kind), rows, i);
}

}  // namespace

// Every recall reason that kindOf accepts shares this one layout.
QString FillForceAsbSlip(const PrintDataArray& rows, qint32 i)
{
    return fillKind(SlipKind::Recall, rows, i);
}

QString FillAsbSlip(const PrintDataArray& rows, qint32 i)
{
    // Only OverAsback chooses the overdue layout; any other text, RetAsback among them, gives the
    // reminder layout.
    return fillKind(rows(1, rows.UBoundCols()).toText() == QLatin1String("OverAsback") ? SlipKind::Overdue
                                                                                       : SlipKind::Reminder,
                    rows, i);
}

QString FillExceedFineSlip(const PrintDataArray& rows, qint32 i)
{
    return fillKind(SlipKind::ExceedFine, rows, i);
}

QString FillLendSlip(const PrintDataArray& rows, qint32 i)
{
    return fillKind(SlipKind::Lend, rows, i);
}

QString FillReturnSlip(const PrintDataArray& rows, qint32 i)
{
    return fillKind(SlipKind::Return, rows, i);
}

QString FillMoneySlip(const PrintDataArray& rows, qint32 i)
{
    return fillKind(SlipKind::Money, rows, i);
}

QString FillPrintFeeSlip(const PrintDataArray& rows, qint32 i)
{
    return fillKind(SlipKind::PrintFee, rows, i);
}

QString FillRegSlip(const PrintDataArray& rows, qint32 i)
{
    return fillKind(SlipKind::Registration, rows, i);
}

QString FillLossSlip(const PrintDataArray& rows, qint32 i)
{
    return fillKind(SlipKind::Loss, rows, i);
}

// Unlike the Fill functions, this takes the data row counted from 1, and the kind is read from row
// 1 of the rows.
QString BuiltInSlip(const PrintDataArray& rows, qint32 row)
{
    return builtIn(layoutOf(kindOf(rows)), rows, row);
}

void BuildSlips(const PrintDataArray& rows, qint32 slipsPerRow)
{
    // n is the last row index, so rows 1 to n each yield one slip.
    const qint32 n = rows.UBoundRows();
    PrintDataArray result;
    result.ReDim(n, slipsPerRow);
    // Two slips per print row need half as many rows, rounded up: 5 slips need 3 print rows, and
    // the last row's second column is never filled.
    glngPrintRows = slipsPerRow == 1 ? n : (n + 1) / 2;
    glngPrintCols = slipsPerRow;
    try {
        const SlipKind kind = kindOf(rows);
        using Fill = QString (*)(const PrintDataArray&, qint32);
        // This table is indexed by the kind's enum value, so its order must follow SlipKind, as
        // the layouts do. Overdue and reminder both go through FillAsbSlip, which picks its layout
        // again from the same cell.
        static constexpr Fill fills[] = {FillForceAsbSlip, FillAsbSlip,      FillAsbSlip,      FillExceedFineSlip,
                                         FillLendSlip,     FillReturnSlip,   FillMoneySlip,    FillPrintFeeSlip,
                                         FillRegSlip,      FillLossSlip};
        const Fill fill = fills[static_cast<int>(kind)];
        const KindLayout& layout = layoutOf(kind);
        for (qint32 i = 0; i < n; ++i) {
            QString text = fill(rows, i);
            // An empty fill is replaced by the built-in slip. That covers a missing or empty
            // template, and also one whose placeholders all filled to nothing.
            if (text.isEmpty())
                text = builtIn(layout, rows, i + 1);
            // Even slip indices go to column 1 and odd ones to column 2 of row i / 2 + 1. Any
            // count other than 2 puts every slip in column 1 of its own row.
            if (slipsPerRow == 2)
                result(i / 2 + 1, i % 2 == 0 ? 1 : 2) = text;
            else
                result(i + 1, 1) = text;
        }
    } catch (const RuntimeError&) {
        // No half-built slips: the hand-over keeps what it held.
        return;
    }
    gvarPrintData = std::move(result);
}
