#pragma once

// The MARC subfield pop-up: the small window in which the worker types the
// two subfield names of a MARC column of the print preview (one for CNMARC
// records, one for USMARC records), opened over a column title of the
// preview's grid or over a row of its column designer that stands for a MARC
// column. It checks the two names, writes the column's definition into the
// grid it was opened on and, for a preview column, has the column refilled.

#include "core/form.h"

#include <QPointer>

class QFrame;
class QLabel;
class QLineEdit;

namespace ui {
class Grid;
}

// What the pop-up asks of the window that owns a print grid: refill the
// column from the rows' MARC records once its definition has changed. The
// print preview implements it; the pop-up finds it among the grid's parent
// widgets, so a grid whose owner does not implement it (the column designer)
// is simply not refilled.
class MarcColumnRefill {
public:
    virtual ~MarcColumnRefill() = default;
    virtual void subShowMarc(int col) = 0;
};

class frmFlexPrtNode : public Form {
    Q_OBJECT

public:
    explicit frmFlexPrtNode(QWidget* parent = nullptr);
    ~frmFlexPrtNode() override;

    // The only entry. The caller sets txtCN and txtUS first (empty for a new
    // column, or the names of the existing definition); the pop-up is placed
    // at the cell and shown modally, and this returns once it has closed.
    void ShowNote(ui::Grid& grid, int row, int col);

    // The cell data that marks a row of the column designer.
    static constexpr const char* kNewField = "NewField";

    // 0 for an empty text, 1 for a subfield name (three digits and a
    // lower-case letter; only the first four characters count), -1 else.
    static int IsMarcSubfield(const QString& text);

    QFrame* frmCnt = nullptr;
    QLabel* lbl[3] = {};
    QLineEdit* txtCN = nullptr;
    QLineEdit* txtUS = nullptr;

    // Escape closes without writing.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void FormUnload() override;

private:
    void txtBox_KeyPress(QLineEdit* box, int keyAscii);

    QPointer<ui::Grid> m_grid;
    int m_row = 0;
    int m_col = 0;
    bool m_written = false;
    // The error box is up: the pop-up losing the activation to it is no
    // reason to close.
    bool m_inMessage = false;
};
