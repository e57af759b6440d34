#include "circrules/frmBarReadRule.h"

#include "circrules/barreadrule.h"
#include "core/messages.h"
#include "platform/runtime/format.h"
#include "platform/runtime/strings.h"
#include "platform/ui/controlarray.h"
#include "platform/ui/fonts.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// Columns of a list line (0-based here): the number field, then the start
// field, then the length to the end of the line.
constexpr qsizetype kNumberWidth = 10;
constexpr qsizetype kStartWidth = 14;

QString listLine(qsizetype number, const QString& start, const QString& length)
{
    return rt::Format(Variant(static_cast<qint64>(number)), QStringLiteral("00")).leftJustified(kNumberWidth) +
           start.leftJustified(kStartWidth) + length;
}

BarReadSegment segmentOfLine(const QString& line)
{
    return {rt::Trim(rt::Mid(line, kNumberWidth + 1, kStartWidth)), rt::Trim(rt::Mid(line, kNumberWidth + kStartWidth + 1))};
}

// Digits, with blanks around them (they are trimmed when the segment is
// added); any other key is ignored.
QValidator* digitsValidator(QObject* parent)
{
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral(" *[0-9]* *")), parent);
}

}  // namespace

frmBarReadRule::frmBarReadRule(QWidget* parent)
    : Form(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmBarReadRule"));
    setWindowTitle(QStringLiteral("读者条码读取规则"));

    fraType = new QGroupBox(QStringLiteral("读者条码读取规则"), this);
    fraType->setObjectName(QStringLiteral("fraType"));
    chkBarReadRule = new QCheckBox(QStringLiteral("使用读取规则"), fraType);
    chkBarReadRule->setObjectName(QStringLiteral("chkBarReadRule"));
    optType[0] = new QRadioButton(QStringLiteral("按起始位置及长度读取"), fraType);
    optType[1] = new QRadioButton(QStringLiteral("按分隔符读取"), fraType);
    for (std::size_t i = 0; i < optType.size(); ++i) {
        optType[i]->setObjectName(QStringLiteral("optType%1").arg(i));
        ui::SetControlArrayElement(optType[i], QStringLiteral("optType"), static_cast<int>(i));
    }
    optType[1]->setChecked(true);
    auto* typeLayout = new QVBoxLayout(fraType);
    typeLayout->addWidget(chkBarReadRule);
    typeLayout->addWidget(optType[0]);
    typeLayout->addWidget(optType[1]);

    lblTitle[0] = new QLabel(QStringLiteral("起始位置："), this);
    lblTitle[1] = new QLabel(QStringLiteral("截取长度："), this);
    lblTitle[2] = new QLabel(QStringLiteral("序号      起始位置      截取长度"), this);
    for (std::size_t i = 0; i < lblTitle.size(); ++i) {
        lblTitle[i]->setObjectName(QStringLiteral("lblTitle%1").arg(i));
        ui::SetControlArrayElement(lblTitle[i], QStringLiteral("lblTitle"), static_cast<int>(i));
    }
    lblTitle[2]->setFrameStyle(QFrame::Box | QFrame::Plain);

    txtStart = new QLineEdit(this);
    txtStart->setObjectName(QStringLiteral("txtStart"));
    // A longer start would not fit its field of the list line.
    txtStart->setMaxLength(static_cast<int>(kStartWidth));
    txtStart->setValidator(digitsValidator(txtStart));
    lblTitle[0]->setBuddy(txtStart);
    txtLength = new QLineEdit(this);
    txtLength->setObjectName(QStringLiteral("txtLength"));
    txtLength->setValidator(digitsValidator(txtLength));
    lblTitle[1]->setBuddy(txtLength);

    cmdNew = new QPushButton(QStringLiteral("新增(&N)"), this);
    cmdNew->setObjectName(QStringLiteral("cmdNew"));
    cmdDelete = new QPushButton(QStringLiteral("删除(&D)"), this);
    cmdDelete->setObjectName(QStringLiteral("cmdDelete"));

    lstContent = new QListWidget(this);
    lstContent->setObjectName(QStringLiteral("lstContent"));
    lstContent->setSelectionMode(QAbstractItemView::SingleSelection);

    // The list lines are laid out in fixed columns under the header.
    const QFont columns = ui::FixedPitchFont();
    lblTitle[2]->setFont(columns);
    lstContent->setFont(columns);

    cmdOk = new QPushButton(QStringLiteral("确定(&O)"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdCancel = new QPushButton(QStringLiteral("退出(&Q)"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Enter in a text box must not save the window.
    for (QPushButton* button : {cmdNew, cmdDelete, cmdOk, cmdCancel})
        button->setAutoDefault(false);
    // Escape leaves without saving, as 退出 does.
    SetCancelButton(cmdCancel);

    auto* entryLayout = new QHBoxLayout;
    entryLayout->addWidget(lblTitle[0]);
    entryLayout->addWidget(txtStart);
    entryLayout->addWidget(lblTitle[1]);
    entryLayout->addWidget(txtLength);
    entryLayout->addWidget(cmdNew);
    entryLayout->addWidget(cmdDelete);
    auto* buttonLayout = new QHBoxLayout;
    buttonLayout->addStretch();
    buttonLayout->addWidget(cmdOk);
    buttonLayout->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraType);
    layout->addLayout(entryLayout);
    layout->addWidget(lblTitle[2]);
    layout->addWidget(lstContent);
    layout->addLayout(buttonLayout);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    On(cmdNew, &QPushButton::clicked, [this] { cmdNew_Click(); });
    On(cmdDelete, &QPushButton::clicked, [this] { cmdDelete_Click(); });
    On(cmdOk, &QPushButton::clicked, [this] { cmdOk_Click(); });
    On(cmdCancel, &QPushButton::clicked, [this] { cmdCancel_Click(); });

    // A failure while filling ends the filling; the window opens with what
    // it shows by then.
    try {
        Form_Load();
    } catch (...) {
    }
}

void frmBarReadRule::Form_Load()
{
    if (gblnBarReadByPosition)
        optType[0]->setChecked(true);
    chkBarReadRule->setChecked(gintBarReadUsed == 1);
    // The last entry is the load's empty one; a rule never loaded has none.
    for (std::size_t k = 0; k + 1 < gBarReadSegments.size(); ++k)
        lstContent->addItem(listLine(static_cast<qsizetype>(k) + 1, gBarReadSegments[k].strStart, gBarReadSegments[k].strLength));
}

void frmBarReadRule::cmdNew_Click()
{
    const BarReadSegment segment{rt::Trim(txtStart->text()), rt::Trim(txtLength->text())};
    if (segment.strStart.isEmpty() || segment.strLength.isEmpty())
        return;
    // A start of 0 or a number beyond the rule's range would make the whole
    // rule inert; such a segment is not added.
    if (!ReadBarReadSegment(segment))
        return;
    lstContent->addItem(listLine(lstContent->count() + 1, segment.strStart, segment.strLength));
}

void frmBarReadRule::cmdDelete_Click()
{
    const QList<QListWidgetItem*> selected = lstContent->selectedItems();
    if (selected.isEmpty())
        return;
    const int removed = lstContent->row(selected.front());
    delete lstContent->takeItem(removed);
    // Numbered by place, so that the lines after the removed one close up.
    for (int row = removed; row < lstContent->count(); ++row) {
        QListWidgetItem* item = lstContent->item(row);
        item->setText(listLine(row + 1, QString(), QString()).left(kNumberWidth) + item->text().mid(kNumberWidth));
    }
    // As after any removal, no line is selected until the worker picks one.
    lstContent->setCurrentRow(-1);
    lstContent->clearSelection();
}

void frmBarReadRule::cmdOk_Click()
{
    std::vector<BarReadSegment> segments;
    for (int row = 0; row < lstContent->count(); ++row)
        segments.push_back(segmentOfLine(lstContent->item(row)->text()));
    QString error;
    if (!SaveBarReadRule(optType[0]->isChecked(), chkBarReadRule->isChecked(), segments, &error)) {
        // The window stays open with what the worker typed, to try again.
        LIB_ShowMsg(QStringLiteral("E读者条码读取规则没有保存成功：") + error, 0);
        return;
    }
    LIB_UnloadForm(this);
}

void frmBarReadRule::cmdCancel_Click()
{
    LIB_UnloadForm(this);
}
