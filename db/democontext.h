#pragma once

#include "db/demolibrary.h"
#include "db/demotext.h"
#include "platform/runtime/variant.h"

#include <QDate>
#include <QElapsedTimer>

namespace demo {

using Row = std::vector<Variant>;

// Cell values of the demo rows: text (the empty text is NULL, as on the
// server) and numbers.
inline Variant T(const QString& text) { return Variant(text); }
inline Variant T(const char* text) { return Variant(QString::fromUtf8(text)); }
inline Variant T(const char16_t* text) { return Variant(QString::fromUtf16(text)); }
inline Variant N(double value) { return Variant(value); }
inline const Variant Null = Variant::Null();

// Loads tables through the bulk path and keeps the report.
class TableLoader {
public:
    TableLoader(db::Connection& session, DemoReport& report, const DemoProgress& progress)
        : m_session(session), m_report(report), m_progress(progress)
    {
    }

    void rows(const QString& table, const QStringList& columns, const std::vector<Row>& rows);
    void stream(const QString& table, const QStringList& columns, const std::function<bool(Row&)>& next);
    db::Connection& session() { return m_session; }

private:
    db::Connection& m_session;
    DemoReport& m_report;
    const DemoProgress& m_progress;
};

struct DemoLocation {
    const char* code;
    const char16_t* name;
    const char* campus;
    const char16_t* campusName;
    const char16_t* shortName;
    bool consignmentDesk;
};

// The locations of the demo library: three campuses, each with a lending desk
// that takes and serves consignments; the main campus also has a reading room
// and a closed store.
const std::vector<DemoLocation>& DemoLocations();

struct DemoContext {
    DemoOptions options;
    QDate today;
    QStringList workstations;  // upper case

    QString date(int daysFromToday) const { return today.addDays(daysFromToday).toString(QStringLiteral("yyyy-MM-dd")); }
    // The server's date-time text: date and time run together.
    QString dateTime(int daysFromToday, int secondsOfDay) const
    {
        return date(daysFromToday) + QTime(0, 0).addSecs(secondsOfDay).toString(QStringLiteral("hh:mm:ss"));
    }
};

void LoadReferenceData(TableLoader& loader, const DemoContext& context);
// Returns the last consignment request key it used.
qint64 LoadLibraryData(TableLoader& loader, const DemoContext& context);

}  // namespace demo
