#pragma once

// Registers the shell's dialogs that the main window opens by name with the
// forms registry: the override dialog "frmAdmAuth", the options dialog
// "frmOption", the agreement viewer "frmCommonView" and the find-text tool
// "frmFindText". The program's start-up calls it once, before the main window
// loads; calling it again only registers the same factories anew.
void RegisterShellDialogs();
