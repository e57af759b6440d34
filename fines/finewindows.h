#pragma once

// Registers the fine desk's windows with the forms registry ("frmLendFine",
// "frmSelPay", "frmPrtABF") and gives the consignment desk its fine dialog
// (LendFineDialogHook). The program's start-up calls it once, before the
// main window loads.
void RegisterFineWindows();

class QWidget;

// What the desk's hook runs for the reader in gstrCurCertId: the dialog is
// prepared and, when the preparation is ready, shown modally over the desk.
// A preparation that stopped early shows nothing: an empty or stale dialog
// could settle or waive rows it no longer holds. Every way out leaves no
// transaction open.
void OpenLendFineDialog(QWidget* desk);
