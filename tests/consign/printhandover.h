#pragma once

// What a list window handed to the print preview, as the list tests read it:
// the preview's title, flag and heading lines (the preview is closed at
// once), and the hand-over array as rows of texts.

#include "platform/ui/scriptedmessages.h"
#include "print/frmFlexPrint.h"
#include "print/printdata.h"

#include <QDialog>
#include <QLabel>
#include <QStringList>

#include <string>
#include <vector>

namespace desktest {

struct ShownPreview {
    QString app;
    qint16 simple = -1;
    QStringList lines;
};

// Answers the next preview shown: notes what it shows and closes it.
inline void ExpectPreview(ui::ScriptedMessages& messages, ShownPreview& shown)
{
    messages.queueModal(
        [&shown](QDialog& dialog) {
            auto& preview = static_cast<frmFlexPrint&>(dialog);
            shown.app = preview.m_strApp;
            shown.simple = preview.m_iSimplePrint;
            for (int i = 0; i <= 6; ++i)
                shown.lines << preview.lblInfo(i)->text();
            dialog.close();
        },
        QStringLiteral("frmFlexPrint"));
}

// The hand-over array as rows of texts, row 0 the titles.
inline std::vector<std::vector<std::string>> PrintedTable()
{
    std::vector<std::vector<std::string>> table;
    for (qint32 row = 0; row <= gvarPrintData.UBoundRows(); ++row) {
        std::vector<std::string> cells;
        for (qint32 col = 0; col <= gvarPrintData.UBoundCols(); ++col)
            cells.push_back(gvarPrintData(row, col).toText().toStdString());
        table.push_back(cells);
    }
    return table;
}

}  // namespace desktest
