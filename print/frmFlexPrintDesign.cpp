// The preview's commands that reach beyond the preview itself: the column
// designer (输出项设置), the exports (导出) and the templates (模板).

#include "print/frmFlexPrint.h"

#include "platform/ui/grid.h"
#include "print/frmFlexPrtCustom.h"
#include "print/gridexport.h"
#include "print/gridtextexport.h"
#include "print/printtemplate.h"

#include <QLabel>

namespace {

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
    switch (index) {
    case 1:
        ExportTextFile();
        break;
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
    SaveUserTemplate();
}

void frmFlexPrint::menuCustom2_Click()
{
    const QString problem = PrintTemplateTitleProblem(m_strApp);
    if (!problem.isEmpty()) {
        ShowPrintTemplateError(problem + QStringLiteral("，不能用作模板的文件名，没有按用户模板打印。"));
        return;
    }
    CustomPrint();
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
