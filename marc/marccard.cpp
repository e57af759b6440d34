/*
 * Turns a loaded record into captioned card lines in gCardLine, one per field that yields text,
 * using the card entries BM_InitMarcPara read for the record's layout. Each entry's fields are
 * walked with the shared field cursor, which a build resets and moves.
 */
#include "marc/marccard.h"

#include "marc/marcfields.h"
#include "marc/marcpara.h"
#include "platform/runtime/strings.h"

std::vector<CardLine> gCardLine(1);

void BM_BuildCard(const MarcRec& record)
{
    // Reset first, so any other format leaves the card as one empty entry.
    gCardLine.assign(1, CardLine());
    int layout = 0;
    if (record.MarcType == QLatin1String("C"))
        layout = 0;
    else if (record.MarcType == QLatin1String("U"))
        layout = 1;
    else
        return;
    bool first = true;
    for (int i = 0; i < gintCardItemCount[static_cast<size_t>(layout)]; ++i) {
        const CardItem& entry = gCardItem[static_cast<size_t>(layout)][static_cast<size_t>(i)];
        const QString tag = entry.Spec.left(3);
        // Example: spec "210acd,X" gives tag 210 and codes "acd,", whose last character, the
        // comma, then separates the values.
        const QString codes = entry.Spec.mid(3).chopped(entry.Spec.size() > 3 ? 1 : 0);
        const bool ownSeparators = codes.contains(u'{');
        BM_ResetMarcCursor();
        for (;;) {
            const QString rest = BM_GetNextField(record, tag).mid(2);
            if (rest.isEmpty())
                break;
            QString line;
            for (const QString& piece : rest.split(QChar(kSubfieldDelimiter))) {
                if (piece.isEmpty())
                    continue;
                const qsizetype p = codes.indexOf(piece[0]);
                if (p < 0)
                    continue;
                // With "{", the character just before the code in the codes string is its
                // separator, so codes "{a=d" put "=" before a d value; the first value of a line
                // never takes one.
                QString separator = ownSeparators ? (p > 0 ? QString(codes[p - 1]) : QString()) : codes.right(1);
                QString value = rt::Trim(QStringView(piece).mid(1));
                if (separator == QLatin1String("(")) {
                    value = u'(' + value + u')';
                    separator.clear();
                } else if (separator == QLatin1String("[")) {
                    value = u'[' + value + u']';
                    separator.clear();
                }
                line = line.isEmpty() ? value : line + separator + value;
            }
            if (line.isEmpty())
                continue;
            const CardLine card{entry.Name, rt::Trim(line)};
            if (first)
                gCardLine[0] = card;
            else
                gCardLine.push_back(card);
            first = false;
        }
    }
}
