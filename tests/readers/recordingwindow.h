/*
 * Records, in order, each member call that a reader look-up makes on a window, together with the
 * screen's mouse pointer at that moment. Writes to the three Qt properties go through setters that
 * record the new value, each typed change of txtRedrIndex is recorded through a textChanged
 * connection, and each Q_INVOKABLE records its name and arguments. Every path ends in the private
 * record(QString), which appends to calls and pointers together, so the two lists stay
 * index-aligned. The lRedrSearch setter and frmRedrInfoSet also record vsRedrInfo's row count,
 * which shows whether a look-up resized the grid between the two calls.
 */
#pragma once

// A window of another module of the suite, as the reader look-ups reach it:
// every member any keyword group calls, each recording its call (with the
// mouse pointer at that moment) instead of doing the module's work.

#include "core/selectresult.h"
#include "platform/ui/grid.h"
#include "platform/ui/screen.h"

#include <QLineEdit>
#include <QStringList>
#include <QWidget>

namespace readertest {

class RecordingWindow : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int m_intOperState READ operState WRITE setOperState)
    Q_PROPERTY(int m_intSelRedrIndex READ selRedrIndex WRITE setSelRedrIndex)
    Q_PROPERTY(qint32 lRedrSearch READ redrSearch WRITE setRedrSearch)

public:
    RecordingWindow()
    {
        setObjectName(QStringLiteral("frmRecording"));
        txtRedrIndex = new QLineEdit(this);
        txtRedrIndex->setObjectName(QStringLiteral("txtRedrIndex"));
        vsRedrInfo = new ui::Grid(ui::GridKind::Flex, this);
        vsRedrInfo->setObjectName(QStringLiteral("vsRedrInfo"));
        // Four rows to start with, so a recorded "rows=1" proves that the look-up shrank the grid
        // itself.
        vsRedrInfo->SetRows(4);
        // Fires on each text change, so the look-up's write of "1" is recorded as "txtRedrIndex=1"
        // in its place among the other calls.
        connect(txtRedrIndex, &QLineEdit::textChanged, this,
                [this](const QString& text) { record(QStringLiteral("txtRedrIndex=") + text); });
    }

    int operState() const { return m_operState; }
    void setOperState(int value)
    {
        m_operState = value;
        record(QStringLiteral("m_intOperState=%1").arg(value));
    }
    int selRedrIndex() const { return m_selRedrIndex; }
    void setSelRedrIndex(int value)
    {
        m_selRedrIndex = value;
        record(QStringLiteral("m_intSelRedrIndex=%1").arg(value));
    }
    qint32 redrSearch() const { return m_redrSearch; }
    void setRedrSearch(qint32 value)
    {
        m_redrSearch = value;
        record(QStringLiteral("lRedrSearch=%1 rows=%2").arg(value).arg(vsRedrInfo->Rows()));
    }

    Q_INVOKABLE int intShowRedrinfo(const QString& certId)
    {
        record("intShowRedrinfo", {certId});
        // Returns 1 to the look-up; no recorded expectation depends on what it does with the
        // value.
        return 1;
    }
    Q_INVOKABLE void frmMoneySet(const QString& certId, const QString& barcode) { record("frmMoneySet", {certId, barcode}); }
    Q_INVOKABLE void frmPointSet(const QString& certId, const QString& barcode) { record("frmPointSet", {certId, barcode}); }
    Q_INVOKABLE void HastenRedrOne(const QString& certId) { record("HastenRedrOne", {certId}); }
    Q_INVOKABLE void tbClick(const QString& key) { record("tbClick", {key}); }
    Q_INVOKABLE void cmdSearch_Click() { record("cmdSearch_Click", {}); }
    Q_INVOKABLE void tbOpDeferHastenClick(const QString& key) { record("tbOpDeferHastenClick", {key}); }
    Q_INVOKABLE void subRedrOper(const QString& a, const QString& certId, const QString& c)
    {
        record("subRedrOper", {a, certId, c});
    }
    Q_INVOKABLE void tbRedrMgrClick(const QString& key) { record("tbRedrMgrClick", {key}); }
    Q_INVOKABLE void subPeccancyOper(const QString& barcode, const QString& certId, const QString& flag)
    {
        record("subPeccancyOper", {barcode, certId, flag});
    }
    Q_INVOKABLE void tbOpPeccancyClick(const QString& key) { record("tbOpPeccancyClick", {key}); }
    Q_INVOKABLE void subPregOper(const QString& certId) { record("subPregOper", {certId}); }
    Q_INVOKABLE void subPregRedrSearch() { record("subPregRedrSearch", {}); }
    // Records the first two arguments as passed, then the first-column id of each found row, read
    // from row index 2 upward and joined with "|", e.g. "RB01|RB02".
    Q_INVOKABLE void frmRedrInfoSet(const QString& certId, const QString& barcode, const SelectResult& found)
    {
        QStringList ids;
        for (qsizetype row = 0; row < found.RowCount(); ++row)
            ids << found(row + 2, 0).toText();
        record("frmRedrInfoSet", {certId, barcode, ids.join(u'|'), QStringLiteral("rows=%1").arg(vsRedrInfo->Rows())});
    }

    // The calls in order, each "name(arguments)" and the pointer in it.
    QStringList calls;
    QList<int> pointers;
    QLineEdit* txtRedrIndex = nullptr;
    ui::Grid* vsRedrInfo = nullptr;

private:
    void record(const char* name, const QStringList& arguments)
    {
        // Builds "name(a,b,c)"; with empty arguments this gives "name(,RA01,)", which is how
        // subRedrOper is expected to appear.
        record(QString::fromLatin1(name) + u'(' + arguments.join(u',') + u')');
    }
    void record(const QString& call)
    {
        calls << call;
        // The pointer is read at call time, so a look-up that changes it between calls shows a
        // different value at each index.
        pointers << Screen.MousePointer();
    }

    int m_operState = 0;
    int m_selRedrIndex = 0;
    qint32 m_redrSearch = -1;
};

}  // namespace readertest
