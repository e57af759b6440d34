#include "print/frmFlexPrint.h"

#include "platform/ui/printer.h"

#include <QLabel>

struct frmFlexPrint::DocRun {
    QString text;
    QFont font;
    QColor color;
};

struct frmFlexPrint::Document {
    std::vector<DocRun> before;
    std::vector<DocRun> after;
};

// Built and destroyed here, where the composed document's type is complete.
frmFlexPrint::frmFlexPrint(QWidget* parent)
    : Form(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmFlexPrint"));
    setWindowTitle(QStringLiteral("打印预览"));
}

frmFlexPrint::~frmFlexPrint() = default;

void frmFlexPrint::BuildPrintDoc() {}

void frmFlexPrint::PrintTextBox(QLabel& box)
{
    Q_UNUSED(box);
}

void frmFlexPrint::drawDocument(ui::PrinterDevice& device) const
{
    Q_UNUSED(device);
}

void frmFlexPrint::PrintPageNumbers(ui::PrinterDevice& device) const
{
    Q_UNUSED(device);
}

void frmFlexPrint::discardDocument()
{
    m_doc.reset();
    m_docPages = 0;
}

void frmFlexPrint::pageChanged() {}

void frmFlexPrint::menuSetup_Click() {}

void frmFlexPrint::menuPage_Click() {}

void frmFlexPrint::menuPrint_Click() {}

void frmFlexPrint::menuPreview_Click() {}
