#pragma once

// Registers the reader windows with the forms registry ("frmRedrInfo"), so
// that the main window opens them by name. The program's start-up calls it
// once, before the main window loads.
void RegisterReaderWindows();
