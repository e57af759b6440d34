/*
 * Fills the consignment windows' group and desk lists from location_lst and location_sort, and
 * keeps each list's select result so a chosen position maps back to its code. LoadGroupLists names
 * each group through LocationGroupName, and LoadDeskList rebuilds a desk list for one group or for
 * all. Both fill their lists under a QSignalBlocker and then choose through choose, so the only
 * currentIndexChanged a fill raises is the one for the final choice. ChosenCode and
 * LastEntryChosen read a list back against the rows it was filled from.
 */
#include "consign/allocation/locationgroups.h"

#include "core/lasterror.h"
#include "core/libdb.h"
#include "shell/mainsettings.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace {

// The names of the groups the suite ships with.
QString fixedGroupName(const QString& code)
{
    struct Group {
        const char* code;
        const char16_t* name;
    };
    static const Group groups[] = {
        {"01", u"借书处"},   {"02", u"阅览室"}, {"03", u"其他藏书处"},
        {"04", u"赠送交换对象"}, {"05", u"远程分馆"}, {"13", u"分馆"},
    };
    for (const Group& g : groups) {
        if (code == QLatin1String(g.code))
            return QString::fromUtf16(g.name);
    }
    return {};
}

// Chooses an entry as the worker would: the list raises its change once,
// also when the entry was chosen already.
void choose(QComboBox& combo, int index)
{
    {
        // Setting -1 while blocked makes the next setCurrentIndex a real change even when index
        // was current already, so exactly one signal goes out; without it, re-choosing the current
        // index would emit nothing.
        const QSignalBlocker quiet(&combo);
        combo.setCurrentIndex(-1);
    }
    combo.setCurrentIndex(index);
}

}  // namespace

QString LocationGroupName(const QString& code, qsizetype position, const SelectResult& depts)
{
    // The select is DISTINCT, so one row means the group's locations agree on one dept; several
    // depts, or one that reads as empty, fall through to the fixed name.
    if (!depts.IsEmpty() && depts.RowCount() == 1) {
        const QString dept = depts(2, 0).toText();
        if (!dept.isEmpty())
            return dept;
    }
    const QString fixed = fixedGroupName(code);
    if (!fixed.isEmpty())
        return fixed;
    // Example: position 3 with no dept and no fixed name gives the prefix and "03"; the width is a
    // minimum, so position 120 gives "120".
    return QStringLiteral("新增组%1").arg(position, 2, 10, QLatin1Char('0'));
}

qint16 LoadGroupLists(SelectResult& team, const std::vector<GroupList>& lists)
{
    gstrSQL = QStringLiteral(" SELECT DISTINCT location_property FROM location_lst ORDER BY location_property");
    gintRet = LIB_DB_Select(gstrSQL, team, 0);
    if (gintRet < 0) {
        LIB_ErrorHandle();
        return -1;
    }
    // Data row k, addressed as k + 2, becomes entry k of every list, which ChosenCode relies on;
    // position k + 1 makes numbered names start at 1.
    for (qsizetype k = 0; k < team.RowCount(); ++k) {
        const QString code = team(k + 2, 0).toText();
        SelectResult depts;
        gstrSQL = QStringLiteral("SELECT DISTINCT location_dept FROM location_lst WHERE location_property=") +
                  LIB_SqlQuote(code);
        gintRet = LIB_DB_Select(gstrSQL, depts, 0);
        if (gintRet < 0) {
            LIB_ErrorHandle();
            return -1;
        }
        const QString name = LocationGroupName(code, k + 1, depts);
        for (const GroupList& list : lists) {
            // Blocked per add because the first item put into an empty combo becomes current and
            // would raise a change before the choice below.
            const QSignalBlocker quiet(list.combo);
            list.combo->addItem(name);
        }
    }
    for (const GroupList& list : lists) {
        if (!list.allEntry)
            continue;
        const QSignalBlocker quiet(list.combo);
        list.combo->addItem(QString::fromUtf16(kAllLocationGroups));
    }
    // Choices come only after every list is complete, so a handler reacting to one list finds the
    // others filled.
    for (const GroupList& list : lists) {
        if (list.combo->count() > 0)
            choose(*list.combo, 0);
    }
    return 0;
}

qint16 LoadDeskList(QComboBox& combo, SelectResult& desks, const std::optional<QString>& group, bool allEntry,
                    DeskChoice choice)
{
    gstrSQL = QStringLiteral(" SELECT location_lst.location,location_lst.location_name ") +
              QStringLiteral(" FROM location_lst,location_sort ") +
              QStringLiteral(" WHERE location_sort.oper_type=") + LIB_SqlQuote("3") +
              QStringLiteral(" AND location_lst.location=location_sort.location ");
    if (group)
        gstrSQL += QStringLiteral(" AND location_lst.location_property=") + LIB_SqlQuote(*group);
    gstrSQL += QStringLiteral(" ORDER BY location_sort.sequence");
    SelectResult read;
    gintRet = LIB_DB_Select(gstrSQL, read, 0);
    if (gintRet < 0) {
        LIB_ErrorHandle();
        return -1;
    }
    // desks is replaced only after a successful select, so on failure the old rows still match the
    // old entries.
    desks = read;
    {
        const QSignalBlocker quiet(&combo);
        combo.clear();
        for (qsizetype k = 0; k < desks.RowCount(); ++k)
            combo.addItem(desks(k + 2, 1).toText());
        if (allEntry)
            combo.addItem(QString::fromUtf16(kAllLocations));
    }
    if (combo.count() == 0)
        return 0;
    switch (choice) {
    // A quiet -1 raises no change, and ChosenCode then gives an empty code.
    case DeskChoice::Nothing: {
        const QSignalBlocker quiet(&combo);
        combo.setCurrentIndex(-1);
        break;
    }
    case DeskChoice::First: choose(combo, 0); break;
    // The last entry is the all entry only when allEntry was set; otherwise All picks the last
    // desk.
    case DeskChoice::All: choose(combo, combo.count() - 1); break;
    }
    return 0;
}

bool LastEntryChosen(const QComboBox& combo)
{
    return combo.count() > 0 && combo.currentIndex() == combo.count() - 1;
}

QString ChosenCode(const QComboBox& combo, const SelectResult& kept)
{
    const int index = combo.currentIndex();
    // The all entry sits at index RowCount, one past the kept rows, so it lands in the empty case.
    if (index < 0 || kept.IsEmpty() || index >= kept.RowCount())
        return {};
    return kept(index + 2, 0).toText();
}

QString OwnLocationGroup()
{
    return gvarLocationProperty.IsEmpty() ? QString() : gvarLocationProperty(2, 0).toText();
}

QString InLocationGroup(const QString& column, const QString& group)
{
    return QStringLiteral(" AND ") + column + QStringLiteral(" IN (SELECT location FROM location_lst ") +
           QStringLiteral(" WHERE location_property=") + LIB_SqlQuote(group) + QStringLiteral(")");
}
