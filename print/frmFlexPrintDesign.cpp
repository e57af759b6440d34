// The preview's commands that reach beyond the preview itself: the column
// designer (输出项设置), the exports (导出), the templates (模板) and the
// refill of a MARC column.

#include "print/frmFlexPrint.h"

#include "platform/ui/grid.h"
#include "platform/ui/screen.h"
#include "print/frmFlexPrtCustom.h"
#include "print/gridexport.h"
#include "print/gridtextexport.h"
#include "print/marccolumns.h"
#include "print/printtemplate.h"

#include <QLabel>
#include <QObject>

namespace {

// The preview's one save dialog (its dlgFile): it keeps the last file name
// chosen for as long as the preview lives.
class PreviewFileDialog : public QObject {
public:
    explicit PreviewFileDialog(QObject* parent) : QObject(parent)
    {
        setObjectName(QStringLiteral("dlgFileHolder"));
    }
    ExportSaveDialog dialog;
};

ExportSaveDialog& dlgFileOf(frmFlexPrint& preview)
{
    auto* holder = preview.findChild<PreviewFileDialog*>(QStringLiteral("dlgFileHolder"), Qt::FindDirectChildrenOnly);
    if (!holder)
        holder = new PreviewFileDialog(&preview);
    return holder->dialog;
}

// The texts of the boxes first..last joined by one blank.
QString informationLine(frmFlexPrint& preview, int first, int last)
{
    QStringList texts;
    for (int k = first; k <= last; ++k)
        texts << preview.lblInfo(k)->text();
    return texts.join(u' ');
}

}  // namespace

void frmFlexPrint::menuFields_Click()
{
    m_iAddOrder = grdOrder().ColHidden(0) ? 0 : 1;
    frmFlexPrtCustom& designer = frmFlexPrtCustom::Of(*this);
    designer.subReadGrid(grdOrder());
    designer.ShowModal();
}

void frmFlexPrint::menuExp_Click(int index)
{
    ui::Grid& grid = grdOrder();
    ExportSaveDialog& dlgFile = dlgFileOf(*this);
    switch (index) {
    case 1: {
        QStringList boxes;
        for (int k = 0; k <= 5; ++k)
            boxes << lblInfo(k)->text();
        ExportGridText(grid, boxes, dlgFile);
        break;
    }
    case 2:
        ExportGridToAccess(grid, 2, dlgFile);
        break;
    case 3:
        ExportGridToExcel(grid, dlgFile, informationLine(*this, 1, 6), lblInfo(0)->text());
        break;
    case 4:
        ExportGridHtml(grid, lblInfo(0)->text(), informationLine(*this, 1, 5), dlgFile);
        break;
    case 5:
        ExportGridXml(grid, dlgFile);
        break;
    default:
        break;
    }
}

void frmFlexPrint::menuCustom1_Click()
{
    // Only the title is told: the save's other failures stay silent, as the
    // command always was.
    const QString problem = PrintTemplateTitleProblem(m_strApp);
    if (!problem.isEmpty()) {
        ShowPrintTemplateError(problem + QStringLiteral("，不能用作模板的文件名，模板没有保存。"));
        return;
    }
    SaveUserTemplate(*this);
}

void frmFlexPrint::menuCustom2_Click()
{
    const QString problem = PrintTemplateTitleProblem(m_strApp);
    if (!problem.isEmpty()) {
        ShowPrintTemplateError(problem + QStringLiteral("，不能用作模板的文件名，没有按用户模板打印。"));
        return;
    }
    CustomPrint(*this);
}

void frmFlexPrint::subShowMarc(int col)
{
    ui::Grid& grid = grdOrder();
    Screen.SetMousePointer(vbHourglass);
    try {
        QString key = grid.TextMatrix(1, col);
        const MarcColumnSpec spec = MarcSpecFromPrintKey(key);
        grid.SetRedraw(false);
        FillMarcColumn(grid, col, spec, 2, grid.Rows() - 1);
        if (!key.trimmed().startsWith(u'$'))
            grid.SetTextMatrix(1, col, QStringLiteral("$") + key);
        grid.SetRedraw(true);
        if (grid.Cols() > 1)
            grid.AutoSize(1, grid.Cols() - 1);
    } catch (...) {
        grid.SetRedraw(true);
        Screen.SetMousePointer(vbDefault);
        throw;
    }
    Screen.SetMousePointer(vbDefault);
}

frmFlexPrtCustom& frmFlexPrint::TemplateDesigner()
{
    return frmFlexPrtCustom::Of(*this);
}

void frmFlexPrint::TemplateApplied()
{
    Form_Resize();
    ui::Grid& grid = grdOrder();
    if (grid.Cols() > 1)
        grid.AutoSize(1, grid.Cols() - 1);
}
