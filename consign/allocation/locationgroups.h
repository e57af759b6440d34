#pragma once

// The drop-down lists of location groups and consignment desks of the
// consignment staff windows, and the rows kept behind them.
//
// A location group is a location_property code of location_lst; a
// consignment desk is a location that location_sort lists with oper_type '3'.
// Every list keeps the select result it was filled from: entry k (from 0, in
// list order) stands for data row k, whose field 0 is the code (the group
// code, or the desk's location; field 1 of a desk row is its name). An entry
// carries its text and nothing else. The "all" entries, "所有馆藏组" and
// "所有馆藏地", are always last and are recognised by position, never by
// their text: the kept row at that position holds nothing, so its code is
// empty.
//
// Choosing an entry after a fill raises the list's currentIndexChanged once,
// as the worker's choice would, so a window's handler of that signal runs
// for the fill's choice too (a dependent desk list is loaded, a grid column
// shown or hidden). While a list is being filled it raises nothing.

#include "core/selectresult.h"

#include <QString>

#include <optional>
#include <vector>

class QComboBox;

inline constexpr char16_t kAllLocationGroups[] = u"所有馆藏组";
inline constexpr char16_t kAllLocations[] = u"所有馆藏地";

// The name staff see for the group of that code, at that position (from 1)
// of the kept group list: its location_dept when the group's locations name
// exactly one distinct, non-empty one (depts: the result of the statement
// for the group); else the fixed name of the code; else "新增组" and the
// position in two digits.
QString LocationGroupName(const QString& code, qsizetype position, const SelectResult& depts);

// This workstation's location group; empty when the workstation's location
// has none.
QString OwnLocationGroup();

// The condition, " AND ..." to append to a WHERE, that a location column
// lies in a group.
QString InLocationGroup(const QString& column, const QString& group);

// A group list and whether it ends with the entry "所有馆藏组".
struct GroupList {
    QComboBox* combo = nullptr;
    bool allEntry = true;
};

// Reads every group, in ascending order of their codes, into team and
// appends their names to each list (nothing is removed first), then the
// "all" entries, then chooses entry 0 of each list that has entries, in the
// order given. 0; or -1 after a failed statement, reported: a failure while
// the names are read leaves the entries appended so far, no "all" entry and
// no choice.
qint16 LoadGroupLists(SelectResult& team, const std::vector<GroupList>& lists);

// Which entry a desk list chooses once it is filled.
enum class DeskChoice { Nothing, First, All };

// Reads the consignment desks, by their display order, of one group (every
// group when there is none) into desks, and lists their names in the list,
// emptied first, with the entry "所有馆藏地" after them when allEntry. 0; or
// -1 after a failed statement, reported, the list and desks left as they
// were.
qint16 LoadDeskList(QComboBox& combo, SelectResult& desks, const std::optional<QString>& group, bool allEntry,
                    DeskChoice choice);

// True when the chosen entry is the last one (the "all" entry of a list
// that has one).
bool LastEntryChosen(const QComboBox& combo);

// The code the chosen entry stands for: field 0 of the kept row of its
// position; empty for no choice and past the kept rows (the "all" entry).
QString ChosenCode(const QComboBox& combo, const SelectResult& kept);
