#pragma once

// The small pictures of the command bars, drawn at start-up rather than
// shipped as files: the main window's and the desks' bars share their look.

#include <QIcon>
#include <QPainter>

#include <functional>

// A 16 by 16 picture drawn by draw on a transparent ground.
QIcon DrawToolIcon(const std::function<void(QPainter&)>& draw);

// A sheet of paper with ruled lines, the base of the list pictures.
void DrawListSheet(QPainter& p, int lines);

// The pictures both the main window's and the desk's bars show under the
// same keys: "Apply" (a sheet with a plus: a new request), "ApplyList" (a
// plain list: the open requests) and "lt" (a closed book: the program's own
// mark); and the allocation desk's pages "Find" (a magnifier: finding the
// copy), "FindList" (a list with a tick: what has been allocated) and
// "Connect" (an arrow into a tray: receiving what was sent).
QIcon ApplyToolIcon();
QIcon ApplyListToolIcon();
QIcon ProgramToolIcon();
QIcon FindToolIcon();
QIcon FindListToolIcon();
QIcon ConnectToolIcon();
