#pragma once

// The online-upgrade launcher of the main window's 升级 command, and the
// add-in subsystem's registration with the main window.

#include <QString>

class QWidget;

// The online-upgrade program's file name in the client folder when the
// worker named none ("LiveUpdate.exe" on the system's own platform, whose
// programs carry an extension).
inline constexpr char kDefaultLiveUpdateProgram[] = "LiveUpdate";

// Starts the suite's online-upgrade program for this client with the worker's
// number and password and "editions=" + the edition code + ":" + the
// client's version. Its path is the per-user setting "UpdateExcute"; when no
// file is there, the worker may choose another one, which is then kept. The
// client does not wait for it, and a start that fails shows nothing.
void RunLiveUpdate(const QString& editionCode, QWidget* owner);

// Hands the main window what this subsystem offers it; once at start-up.
void RegisterAddins();
