/*
 * Fills the process-wide caption, layout, search-path and value-list globals at start-up, from INI
 * files and from the database. Each INI file is found by resolving a relative path against the
 * text of a numbered environment entry. The INI lists share one reader, readList, which keeps good
 * lines packed from slot 0 and flags bad ones. The value lists are loaded by SQL through the
 * shared gstrSQL and gintRet globals.
 */
#include "core/startupreaders.h"

#include "core/config.h"
#include "core/libdb.h"
#include "core/logfile.h"
#include "platform/runtime/conversion.h"
#include "platform/text/inifile.h"
#include "platform/text/paths.h"

#include <QDir>

#include <functional>
#include <optional>

// Only slots 0..33 are ever read into; a key that is missing or empty keeps whatever the slot held
// before.
QString gstrRedrCaption[40];
QString gstrRedrCertCaption[32];
// Only slots 0 .. gintLendColumnCount - 1 are rewritten on a load; later slots keep earlier
// contents.
LendColumn gLendColumns[11];
qint16 gintLendColumnCount = 0;
IndexField gIndexFields[11];
qint16 gintIndexFieldCount = 0;
qint16 gintReadingType = 0;
// Resized to 21 default entries at the start of every LoadBookIniSettings, before the paths are
// read.
std::vector<SearchPath> gSearchPath;
qint16 gintSearchPathCount = 0;
SelectResult gvarItemList11;
SelectResult gvarItemList12;
SelectResult gvarItemList13;
SelectResult gvarItemList14;
SelectResult gvarItemList15;

namespace {

// Three zero-padded digits, so 7 gives "007" and 12 gives "012".
QString key(int number)
{
    return QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
}

text::IniFile iniOf(qint16 folder, const char* relative)
{
    return text::IniFile(text::ResolvePath(LIB_GetEnv(folder).toText(), QString::fromLatin1(relative)));
}

// A whole number the way the runtime's CInt takes it from a text.
std::optional<qint16> toInt16(const QString& text)
{
    const std::optional<double> number = rt::ParseNumber(text);
    if (!number)
        return std::nullopt;
    // The rounding may still yield no value, and then the text counts as no number.
    return rt::RoundToInt16(*number);
}

// Reads keys 001, 002, ... of a section until the first missing or empty
// one, at most `limit`. Each value that `store` refuses is logged and skipped:
// one bad line must not leave the rest of the list (the search paths above
// all) empty for the whole session.
qint16 readList(const text::IniFile& ini, const QString& section, int limit,
                const std::function<bool(const QString& value, int index)>& store, bool& malformed)
{
    int stored = 0;
    // The index handed to store is the count of values already kept, not i: with 001 good, 002 bad
    // and 003 good, the values land in slots 0 and 1 and the count is 2.
    for (int i = 0; i < limit; ++i) {
        const QString value = ini.value(section, key(i + 1));
        // An empty value ends the list even when later keys exist.
        if (value.isEmpty())
            break;
        if (store(value, stored)) {
            ++stored;
        } else {
            malformed = true;
            LIB_WriteLogFile(QString(), QStringLiteral("%1 [%2] %3=%4: 格式错误，已跳过。")
                                            .arg(QDir::toNativeSeparators(ini.path()), section, key(i + 1), value),
                             0);
        }
    }
    // stored never exceeds limit (at most 21 here), so it fits the 16-bit count.
    return static_cast<qint16>(stored);
}

}  // namespace

qint16 LoadReaderIniCaptions()
{
    try {
        const text::IniFile ini = iniOf(14, "LT/LT_reader.ini");
        for (int i = 0; i <= 33; ++i) {
            const QString value = ini.value(QStringLiteral("读者"), QStringLiteral("R") + key(i));
            if (!value.isEmpty())
                gstrRedrCaption[i] = value;
        }
        for (int i = 0; i <= 7; ++i) {
            const QString value = ini.value(QStringLiteral("读者证件"), QStringLiteral("R") + key(i));
            if (!value.isEmpty())
                gstrRedrCertCaption[i] = value;
        }
        return 0;
    } catch (const std::exception&) {
        return -1;
    }
}

qint16 LoadBookIniSettings()
{
    try {
        bool malformed = false;
        const text::IniFile book = iniOf(14, "LT/LT_book.ini");
        // An entry reads "caption;width;element". The element is everything after the second ';',
        // further semicolons included. A value without two ';' or with a width that is no number
        // is refused.
        gintLendColumnCount = readList(book, QStringLiteral("LEND"), 11, [](const QString& value, int index) {
            const qsizetype first = value.indexOf(u';');
            const qsizetype second = first < 0 ? -1 : value.indexOf(u';', first + 1);
            if (second < 0)
                return false;
            const std::optional<qint16> width = toInt16(value.mid(first + 1, second - first - 1));
            if (!width)
                return false;
            gLendColumns[index] = {value.left(first), *width, value.mid(second + 1)};
            return true;
        }, malformed);

        // Split at the first ':'. The part before it becomes Name and the part after it becomes
        // Code.
        gintIndexFieldCount = readList(book, QStringLiteral("INDEX FIELD"), 11, [](const QString& value, int index) {
            const qsizetype colon = value.indexOf(u':');
            if (colon < 0)
                return false;
            gIndexFields[index] = {value.mid(colon + 1), value.left(colon)};
            return true;
        }, malformed);

        // A missing or non-numeric Type reads as 0 through Val. Rounding that yields no value also
        // gives 0.
        gintReadingType = rt::RoundToInt16(rt::Val(book.value(QStringLiteral("阅览类型"), QStringLiteral("Type")))).value_or(0);

        // Clearing all 21 entries first means a shorter list leaves no stale paths behind. Number
        // is always 0 here.
        gSearchPath.assign(21, SearchPath());
        const text::IniFile paths = iniOf(17, "BM_MarcIDX.ini");
        gintSearchPathCount = readList(paths, QStringLiteral("使用检索途径"), 21, [](const QString& value, int index) {
            const qsizetype colon = value.indexOf(u':');
            if (colon < 0)
                return false;
            gSearchPath[static_cast<size_t>(index)] = {value.mid(colon + 1), value.left(colon), 0};
            return true;
        }, malformed);
        // The lists stay filled even when a line was skipped; -1 only reports that at least one
        // was.
        return malformed ? -1 : 0;
    } catch (const std::exception&) {
        // An exception part-way leaves the lists read before it already replaced.
        return -1;
    }
}

qint16 LoadItemLists(qint16& limitFlag)
{
    try {
        // List i holds item type 11 + i.
        SelectResult* const lists[] = {&gvarItemList11, &gvarItemList12, &gvarItemList13, &gvarItemList14, &gvarItemList15};
        for (int i = 0; i < 5; ++i) {
            // The type number is quoted as a text. rownum < 1000 caps each list at 999 rows.
            gstrSQL = QStringLiteral("select itemcontent from tmp_itemlist where itemtype = ") +
                      LIB_SqlQuote(QString::number(11 + i)) +
                      (limitFlag == 1 ? QStringLiteral(" and rownum < 1000 ") : QString()) +
                      QStringLiteral(" order by itemcontent");
            gintRet = LIB_DB_Select(gstrSQL, *lists[i], 0);
            // Lists loaded before the failing select keep their new rows, and later lists keep
            // their old ones.
            if (gintRet < 0) {
                LIB_ErrorHandle();
                return -1;
            }
        }
        return 0;
    } catch (const std::exception&) {
        return -1;
    }
}
