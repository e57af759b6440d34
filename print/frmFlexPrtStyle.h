#pragma once

// The print preview's style dialog: the colours (mode 0) or the grid lines
// (mode 1) of the preview's list grid. It shows the grid's settings in a
// small property grid and writes all of them back to the grid on 确定, in
// either mode; 取消 writes nothing. The preview keeps it loaded between uses
// (its buttons only hide it) and unloads it when the preview closes; every
// showing reads the grid afresh.

#include "core/form.h"

#include <QPointer>

class QLabel;
class QPushButton;

namespace ui {
class Grid;
}

class frmFlexPrtStyle : public Form {
    Q_OBJECT

public:
    // The grid styled: the preview's list grid.
    explicit frmFlexPrtStyle(ui::Grid& grdOrder, QWidget* parent = nullptr);

    // Set by the preview before each showing: 0 the colours, 1 the grid lines.
    qint16 iMode = 0;

    // The rows of the property grid.
    enum Row { RowBack = 0, RowFore, RowLineColor, RowBorderColor, RowLineStyle, RowLineWidth, RowCount };

    // The grid-line codes and their texts; -1 and empty for the other.
    static QString StyleText(int gridLines);
    static int StyleCode(const QString& text);

    QLabel* lblHelp = nullptr;
    ui::Grid* grdColor = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void Form_Activate();
    void grdColor_BeforeEdit(int row, int col, bool* cancel);
    void grdColor_CellButtonClick(int row, int col);
    void cmdOK_Click();
    void cmdCancel_Click();

    QPointer<ui::Grid> m_grdOrder;
    // The width of the grid, in twips: the original's, or more where the
    // font needs more room for the longest grid-line style.
    int m_width = 0;
};
