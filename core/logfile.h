#pragma once

#include <QString>

// Appends (mode 0) or rewrites (mode 1) today's daily log file in the LOG
// folder, "yyyy-mm-dd_Log.log", with one line: the workstation's date, a
// blank, its time, ";" and the text. The title is not written. 0, or -1 with
// kind 1007 recorded when the folder or file cannot be written or the mode is
// unknown; nothing is shown.
qint16 LIB_WriteLogFile(const QString& title, const QString& text, qint16 mode);
