#pragma once

// Prints the whole content of a rich-text box on the program's printer,
// portrait, page after page inside fixed margins, each page with its label
// "- n -" at the top right of the text and the header centred above it.

#include <QString>

class QTextEdit;

// The margins are in twips from the sheet's edges; an empty header prints
// none. True when the printout reached the printer; false when there was no
// printer to take it or printing failed, in which case the document is
// abandoned and reason (when given) holds the printer's own account of it.
// The caller tells the worker.
bool PrintRichText(QTextEdit& box, int left, int top, int right, int bottom, const QString& header,
                   QString* reason = nullptr);
