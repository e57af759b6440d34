#include "consign/allocation/frmFind.h"

#include "platform/ui/forms.h"

#include <QEvent>
#include <QFrame>
#include <QLineEdit>

void RegisterAllocationWindows()
{
    ui::RegisterFormFactory(QStringLiteral("frmFind"), [](QWidget* owner) -> QWidget* { return new frmFind(owner); });
}

frmFind::frmFind(QWidget* parent) : DeskWindow(parent)
{
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(QStringLiteral("委托划到"));
    for (std::size_t i = 0; i < fraBack.size(); ++i)
        fraBack[i] = new QFrame(this);
    txtFindBook = new QLineEdit(fraBack[5]);
    for (QLineEdit** box : {&txtBookName, &txtState, &txtLocation, &txtCallno, &txtPropno, &txtBarCode, &txtAuthor,
                            &txtPubl, &txtPrice, &txtInDate, &txtAttach})
        *box = new QLineEdit(fraBack[4]);
}

frmFind::~frmFind() = default;

void frmFind::tbFind_ButtonClick(ui::CommandItem*) {}

void frmFind::ShowPage(const QString&) {}

void frmFind::ClearItemPanel()
{
    for (QLineEdit* box : {txtBookName, txtState, txtLocation, txtCallno, txtPropno, txtBarCode, txtAuthor, txtPubl,
                           txtPrice, txtInDate, txtAttach})
        box->clear();
}

void frmFind::ShowItemPanel(const SelectResult&) {}

void frmFind::resizeEvent(QResizeEvent* event)
{
    DeskWindow::resizeEvent(event);
}

void frmFind::showEvent(QShowEvent* event)
{
    DeskWindow::showEvent(event);
}

bool frmFind::eventFilter(QObject* watched, QEvent* event)
{
    return DeskWindow::eventFilter(watched, event);
}

void frmFind::Form_Load() {}

void frmFind::InitFindCommandBar() {}

void frmFind::txtFindBook_Enter() {}
