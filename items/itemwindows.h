#pragma once

// Registers the item windows with the forms registry ("frmBookInfo"), so
// that the main window opens them by name.
void RegisterItemWindows();
