#include "shell/frmMain.h"

#include <QMdiArea>

frmMain::frmMain(QWidget* parent) : QMainWindow(parent), m_mdiArea(new QMdiArea(this))
{
    setCentralWidget(m_mdiArea);
}

frmMain::~frmMain() = default;

bool frmMain::Load()
{
    return true;
}

frmMain* frmMain::Instance()
{
    return nullptr;
}
