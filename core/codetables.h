#pragma once

// The suite's code tables, copied into memory at login, the look-ups that
// turn codes into names, and the fixed texts of the code sets that have no
// table. Every comparison is exact and case-sensitive unless said otherwise.

#include "core/selectresult.h"

#include <QString>

// The 25 tables in their loading order (the columns of each are listed with
// the loader).
extern SelectResult gvarCircRule;
extern SelectResult gvarRuleComp;
extern SelectResult gvarStatType;
extern SelectResult gvarLocation;
extern SelectResult gvarCircType;
extern SelectResult gvarCircTypeSort;
extern SelectResult gvarClassifica;
extern SelectResult gvarClsGroup;
extern SelectResult gvarStatTemplate;
extern SelectResult gvarDocType;
extern SelectResult gvarCarrier;
extern SelectResult gvarGetMode;
extern SelectResult gvarLanguage;
extern SelectResult gvarCountry;
extern SelectResult gvarRedrType;
extern SelectResult gvarLendGrd;
extern SelectResult gvarVoltCode;
extern SelectResult gvarWorker;
extern SelectResult gvarCloseDay;
extern SelectResult gvarOpenTime;
extern SelectResult gvarDepartment;
extern SelectResult gvarLocaGroup;
extern SelectResult gvarGroupRuleComp;
extern SelectResult gvarLimitType;
// The credit rules (reader_credit_rule): credit_code, credit_name,
// credit_cont, credit_value (the points value), use_flag ('1' in use).
extern SelectResult gvarCreditRules;

// The locations of the workstation's kind of desk: location, location_name,
// location_property (the campus), short_loca_name, lend_location,
// ret_location, fine_location (lists of codes), group_id.
extern SelectResult gvarLocationList;

// Loads the 25 tables in order. A failed select is reported and stops the
// load (-1; the tables after it keep what they held); the statistics
// templates' select is the one whose failure is ignored. 0 when all ran.
qint16 LoadBaseCodeTables();

// Loads the locations of an operation type (3, the consignment desk) in the
// order of location_sort, limited to the worker's own locations when system
// parameter 47 is "1"; -1 loads every location by name. A failed select is
// not reported; the list keeps what it held and -1 is returned.
qint16 LoadLocationList(qint16 operType);

// Name look-ups: the name of the first row whose code equals the code, or
// the code itself as passed.
QString GetLocationName(const QString& code);
QString GetDeptName(const QString& code);
QString GetDocTypeName(const QString& code);
QString GetLanguageName(const QString& code);  // matched in upper case
QString GetCountryName(const QString& code);   // matched in upper case
QString GetRedrTypeName(const QString& code);
// The row of gvarRedrType that holds the reader type, or -1.
qsizetype FindRedrTypeRow(const QString& code);
QString GetWorkerName(const QString& code);
QString GetLendGrdName(const QString& code);
QString GetVoltName(const QString& code);
QString GetCarrierName(const QString& code);
QString GetAcquireModeName(const QString& code);
QString GetCircTypeName(const QString& code);
QString GetClassifName(const QString& code);
QString GetLimitTypeName(const QString& code);

// Fixed texts of the code sets without a table.
QString GetCircStateText(const QString& code);       // an item's circulation state; else the code
QString GetCircStateShortText(const QString& code);  // states 0 to 3 only; else the code
QString GetBookStateText(const QString& code);       // an item's processing state; else ""
QString GetBibStateText(const QString& code);        // a title's state; else ""
QString GetMarcTypeText(const QString& code);        // a record's format; else ""
QString GetBookDealText(const QString& code);        // a kind of item processing; else ""

// -1 for the item states that count as held (33, 41, 42, 3C, 43, 44, 45, 46).
qint16 IsHoldingStateCode(const QString& code);

// The item states of copies accepted but not yet on the shelf ("about to
// arrive"): the acceptances and the holdings processing. Sent to cataloguing
// (15) and in cataloguing (16) are not among them. For the statements that
// list such copies, in this order.
inline constexpr const char* kArrivingStateCodes[] = {"11", "12", "13", "14", "17"};
// True for a state of that list, compared exactly.
bool IsArrivingStateCode(const QString& code);
