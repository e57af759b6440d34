#pragma once

// Printouts are checked by reading the PDF that stands for the printer back
// with poppler's tools (pdftotext, pdfinfo, pdftoppm, pdffonts).

#include <QString>
#include <QStringList>

namespace testsupport {

// Runs one of the tools and gives what it wrote; a tool that fails or runs
// past a minute fails the test and gives an empty text.
QString RunTool(const QString& program, const QStringList& arguments);

}  // namespace testsupport
