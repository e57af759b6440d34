#include "shell/frmCircLogo.h"

bool gblnDlgOk = false;

frmCircLogo::frmCircLogo(QWidget* parent) : Form(parent) {}

void frmCircLogo::subSetMode(const QString&) {}

void frmCircLogo::subShowStatus(const QString&) {}

void frmCircLogo::cmdLogin_Click() {}
