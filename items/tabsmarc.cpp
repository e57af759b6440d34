// The record itself in the item window: its fields as text lines
// ("MARC信息") and its catalogue card ("书目信息").

#include "items/frmBookInfo.h"
#include "items/marctext.h"

#include "core/gridfill.h"
#include "core/texthelpers.h"
#include "marc/marccard.h"
#include "marc/marcfields.h"
#include "shell/mainsettings.h"
#include "platform/ui/grid.h"

namespace {

constexpr int kLineWidth = 1000;
const QString kContinuation = QStringLiteral("       ");
const QString kLineEnd = QStringLiteral("\r\n");

int charWidth(QChar c)
{
    return c.unicode() >= 256 ? 2 : 1;
}

// The length of the first piece of a body that does not fit: up to and with
// the first character before which the width has reached the line's; 0 when
// the body fits (the characters before its last are narrower than the line).
qsizetype firstPiece(const QString& body)
{
    int width = 0;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (width >= kLineWidth)
            return i + 1;
        width += charWidth(body.at(i));
    }
    return 0;
}

QString fieldLines(const QString& prefix, QString body)
{
    qsizetype piece = firstPiece(body);
    if (piece == 0)
        return prefix + body + kLineEnd;
    QString lines = prefix + body.left(piece) + kLineEnd;
    body.remove(0, piece);
    while ((piece = firstPiece(body)) != 0) {
        lines += kContinuation + body.left(piece) + kLineEnd;
        body.remove(0, piece);
    }
    return lines + kContinuation + body + kLineEnd;
}

}  // namespace

QString MarcDisplayText(const MarcRec& record, qint16 subfieldChar)
{
    QString text;
    BM_ResetMarcCursor();
    const int fields = std::min<int>(record.FieldCount, static_cast<int>(record.Directory.size()));
    for (int i = 0; i < fields; ++i) {
        const QString tag = record.Directory[static_cast<size_t>(i)].Tag;
        if (tag.isEmpty())
            continue;
        // The entries are visited in order, so this is this entry's field.
        const QString field = BM_GetNextField(record, tag);
        if (tag <= u"009")
            text += fieldLines(tag + QStringLiteral("    "), field);
        else
            text += fieldLines(tag + u' ' + field.left(2) + u' ', field.mid(2));
    }
    qint16 start = 1;
    return LIB_Replace(text, QString(QChar(u'\x1f')), QString(QChar(static_cast<char16_t>(subfieldChar))), start);
}

void frmBookInfo::subLoadMarcInfo()
{
    if (m_strMarcNo.isEmpty())
        return;
    txtMarc->SetTextMatrix(txtMarc->Row(), txtMarc->Col(), QString());
    gMarcRec = BM_ReadMarcRecord(m_strMarcNo);
    // Built whole before it is shown: a failure on the way shows nothing.
    const QString text = MarcDisplayText(gMarcRec, gintSubfieldChar);
    txtMarc->SetTextMatrix(1, 1, text);
    QFont font = txtMarc->CellFont(1, 1);
    font.setPointSize(12);
    txtMarc->SetCellFont(1, 1, 1, 1, font);
}

void frmBookInfo::subLoadSimple()
{
    if (m_strMarcNo.isEmpty())
        return;
    gMarcRec = BM_ReadMarcRecord(m_strMarcNo);
    BM_BuildCard(gMarcRec);
    vsInfo->SetColWidth(1, 2500);
    vsInfo->SetColWidth(2, vsInfo->Width() - vsInfo->ColWidth(0) - vsInfo->ColWidth(1) - 150);
    // Both stay for the tabs shown after this one.
    vsInfo->SetFontSize(12);
    vsInfo->SetWordWrap(true);
    GridRedrawOff redraw(*vsInfo);
    for (const CardLine& line : gCardLine) {
        const int row = vsInfo->Rows();
        vsInfo->SetRows(row + 1);
        vsInfo->SetRow(row);
        vsInfo->SetTextMatrix(row, 1, line.Name + QStringLiteral("：  "));
        vsInfo->SetCellAlignment(row, 1, ui::flexAlignRightCenter);
        vsInfo->SetTextMatrix(row, 2, line.Text);
        vsInfo->SetCellAlignment(row, 2, ui::flexAlignLeftCenter);
    }
    // Sized once for all the lines: the same widths as after each line.
    vsInfo->AutoSize(1, vsInfo->Cols() - 1);
}
