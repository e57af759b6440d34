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
