/*
 * Loads the record-reading parameters from the database and MarcInfo.ini into process-wide tables,
 * in a fixed order: index groups for the four MARC types, display elements for the same types, the
 * title field lists of CNMARC and USMARC, stop words, then card entries. Each select goes through
 * gstrSQL, gvarResult and gintRet, so those hold the last statement afterwards. A failed select
 * stops the load with -1; malformed data raises an error, and a standard exception is logged and
 * also gives -1.
 */
#include "marc/marcpara.h"

#include "core/config.h"
#include "core/libdb.h"
#include "core/logfile.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/runtime/strings.h"
#include "platform/text/inifile.h"
#include "platform/text/paths.h"

MarcParaTable gMarcIdxPara;
MarcParaTable gMarcShowPara;
qint16 gintMarcParaRows = 0;
std::vector<QString> gTitleFieldCN;
std::vector<QString> gTitleFieldUS;
std::array<QString, 4> gStopword;
std::array<std::array<CardItem, kCardItems>, 2> gCardItem;
std::array<qint16, 2> gintCardItemCount = {0, 0};

namespace {

bool loadParaRows(int useType, int marcType)
{
    gstrSQL = QStringLiteral(" SELECT marc_idx_grp,marc_idx_grp_name,stopword_flag,marc_field") +
              QStringLiteral("   FROM marc_idx_para ") + QStringLiteral("  WHERE marc_type_id=") +
              LIB_SqlQuote(QString::number(marcType)) + QStringLiteral("    AND use_type=") +
              LIB_SqlQuote(QString::number(useType)) + QStringLiteral("  ORDER BY marc_idx_grp");
    gintRet = LIB_DB_Select(gstrSQL, gvarResult, 0);
    if (gintRet < 0)
        return false;
    const qsizetype rows = gvarResult.RowCount();
    // The row count shared by all types grows to the largest seen so far; resizing each vector of
    // this table to it plus one keeps rows already filled and leaves an empty last row.
    if (rows > gintMarcParaRows)
        gintMarcParaRows = rt::CInt(static_cast<double>(rows));
    MarcParaTable& table = useType == 0 ? gMarcIdxPara : gMarcShowPara;
    for (std::vector<MarcParaRow>& typeRows : table)
        typeRows.resize(static_cast<size_t>(gintMarcParaRows) + 1);
    for (qsizetype r = 0; r < rows; ++r) {
        MarcParaRow& row = table[static_cast<size_t>(marcType)][static_cast<size_t>(r)];
        // Data row r of the result is read at r + 2.
        row.Grp = gvarResult(r + 2, 0).toText();
        row.GrpName = gvarResult(r + 2, 1).toText();
        row.StopwordFlag = rt::CInt(rt::Val(gvarResult(r + 2, 2).toText()));
        row.MarcField = gvarResult(r + 2, 3).toText();
    }
    return true;
}

bool loadTitleFields(int marcType, std::vector<QString>& list)
{
    gstrSQL = QStringLiteral(" SELECT marc_field") + QStringLiteral("   FROM title_field ") +
              QStringLiteral("  WHERE marc_type_id=") + LIB_SqlQuote(QString::number(marcType)) +
              QStringLiteral("  ORDER BY serial");
    gintRet = LIB_DB_Select(gstrSQL, gvarResult, 0);
    // A failed select must not leave the titles of every window built from
    // whatever the shared result held before.
    if (gintRet < 0)
        return false;
    const qsizetype rows = gvarResult.RowCount();
    list.assign(static_cast<size_t>(rows) + 1, QString());
    for (qsizetype r = 0; r < rows; ++r)
        list[static_cast<size_t>(r)] = gvarResult(r + 2, 0).toText();
    return true;
}

bool loadStopwords()
{
    gstrSQL = QStringLiteral(" SELECT stopword_cont,stopword_type ") + QStringLiteral("   FROM stopword") +
              QStringLiteral("  ORDER BY stopword_type");
    gintRet = LIB_DB_Select(gstrSQL, gvarResult, 0);
    if (gintRet < 0)
        return false;
    // Three rows at least; a missing fourth leaves the second pass empty.
    for (int i = 0; i < 3; ++i) {
        // Fewer than three rows raises run-time error 9; slots already filled keep their new text.
        if (i + 2 > gvarResult.RowCount() + 1)
            throw RuntimeError(vbErr::SubscriptOutOfRange);
        gStopword[static_cast<size_t>(i)] = gvarResult(i + 2, 0).toText();
    }
    // Result row 5 is the fourth stop-word row.
    gStopword[3] = gvarResult.RowCount() >= 4 ? gvarResult(5, 0).toText() : QString();
    return true;
}

void loadCardItems()
{
    const text::IniFile ini(text::ResolvePath(LIB_GetEnv(17).toText(), QStringLiteral("MarcInfo.ini")));
    const char* const sections[] = {"CN", "US"};
    for (int s = 0; s < 2; ++s) {
        int count = 0;
        for (int i = 0;; ++i) {
            // Keys run 001, 002, ... in each section; the first missing or empty key ends it.
            const QString value = ini.value(QString::fromLatin1(sections[s]), QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')));
            if (value.isEmpty())
                break;
            if (i >= kCardItems)
                throw RuntimeError(vbErr::SubscriptOutOfRange);
            const qsizetype bar = value.indexOf(u'|');
            if (bar < 0)
                throw RuntimeError(vbErr::InvalidProcedureCall);
            // Example: "Title|200ae." gives the caption "Title" as written and the spec "200ae."
            // trimmed; a value without | is an error, as is a 152nd key.
            gCardItem[static_cast<size_t>(s)][static_cast<size_t>(i)] = {value.left(bar), rt::Trim(value.mid(bar + 1))};
            count = i + 1;
        }
        // Entries past the count keep whatever an earlier load left; the card builder stops at the
        // count.
        gintCardItemCount[static_cast<size_t>(s)] = static_cast<qint16>(count);
    }
}

}  // namespace

qint16 BM_InitMarcPara()
{
    try {
        for (int useType = 0; useType <= 1; ++useType) {
            for (int marcType = 0; marcType < kMarcTypes; ++marcType) {
                // The index table is loaded for every type before the display table, and a failure
                // leaves the tables loaded so far in place.
                if (!loadParaRows(useType, marcType))
                    return -1;
            }
        }
        if (!loadTitleFields(0, gTitleFieldCN) || !loadTitleFields(1, gTitleFieldUS))
            return -1;
        if (!loadStopwords())
            return -1;
        loadCardItems();
        return 0;
    } catch (const std::exception&) {
        LIB_WriteLogFile(QString(), QStringLiteral("初始化MARC索引参数出错，请代码管理员检查marc_idx_para数据是否正确。"), 0);
        return -1;
    }
}
