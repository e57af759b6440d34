#include "print/frmFlexPrint.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

QAction* addItem(QMenu* menu, const QString& caption, const QString& name)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    return action;
}

void addAlignmentMenu(QMenu* menu, const QString& prefix)
{
    QMenu* align = menu->addMenu(QStringLiteral("对齐方式"));
    align->setObjectName(prefix + QStringLiteral("Align"));
    addItem(align, QStringLiteral("左对齐"), prefix + QStringLiteral("AlignLeft"));
    addItem(align, QStringLiteral("居中对齐"), prefix + QStringLiteral("AlignCenter"));
    addItem(align, QStringLiteral("右对齐"), prefix + QStringLiteral("AlignRight"));
}

}  // namespace

void frmFlexPrint::BuildEditMenus()
{
    mnuText = menuBar->addMenu(QStringLiteral("文本操作"));
    mnuText->setObjectName(QStringLiteral("mnuText"));
    addItem(mnuText, QStringLiteral("字体"), QStringLiteral("mnuTextFont"));
    addItem(mnuText, QStringLiteral("隐藏"), QStringLiteral("mnuTextHide"))->setCheckable(true);
    addItem(mnuText, QStringLiteral("颜色"), QStringLiteral("mnuTextColor"));
    addItem(mnuText, QStringLiteral("删除"), QStringLiteral("mnuTextDelete"));

    mnuTable = menuBar->addMenu(QStringLiteral("表格操作"));
    mnuTable->setObjectName(QStringLiteral("mnuTable"));
    addItem(mnuTable, QStringLiteral("升序"), QStringLiteral("mnuTableAscending"));
    addItem(mnuTable, QStringLiteral("降序"), QStringLiteral("mnuTableDescending"));
    addAlignmentMenu(mnuTable, QStringLiteral("mnuTable"));
    mnuInsertCol = mnuTable->addMenu(QStringLiteral("插入列"));
    mnuInsertCol->setObjectName(QStringLiteral("mnuInsertCol"));
    mnuInsertMarc = addItem(mnuInsertCol, QStringLiteral("新增Marc子字段"), QStringLiteral("mnuInsertMarc"));
    mnuInsertCustom = addItem(mnuInsertCol, QStringLiteral("自定义列"), QStringLiteral("mnuInsertCustom"));
    addItem(mnuTable, QStringLiteral("删除列"), QStringLiteral("mnuTableDelete"));
    addItem(mnuTable, QStringLiteral("重命名"), QStringLiteral("mnuTableRename"));
    addItem(mnuTable, QStringLiteral("选中列"), QStringLiteral("mnuTableSelect"));
    addItem(mnuTable, QStringLiteral("合并相同项"), QStringLiteral("mnuTableMerge"));
    addItem(mnuTable, QStringLiteral("取消合并相同项"), QStringLiteral("mnuTableUnmerge"));

    mnuStyle = menuBar->addMenu(QStringLiteral("展现样式"));
    mnuStyle->setObjectName(QStringLiteral("mnuStyle"));
    addAlignmentMenu(mnuStyle, QStringLiteral("mnuStyle"));
    QMenu* textStyle = mnuStyle->addMenu(QStringLiteral("文本样式"));
    textStyle->setObjectName(QStringLiteral("mnuStyleText"));
    addItem(textStyle, QStringLiteral("平面"), QStringLiteral("mnuStyleFlat"));
    addItem(textStyle, QStringLiteral("凸出"), QStringLiteral("mnuStyleRaised"));
    addItem(textStyle, QStringLiteral("凹进"), QStringLiteral("mnuStyleInset"));
    addItem(mnuStyle, QStringLiteral("字体"), QStringLiteral("mnuStyleFont"));
    addItem(mnuStyle, QStringLiteral("颜色"), QStringLiteral("mnuStyleColor"));
    addItem(mnuStyle, QStringLiteral("网格线"), QStringLiteral("mnuStyleLines"));
}

void frmFlexPrint::grdOrder_MouseDown(int button, int shift, int x, int y)
{
    Q_UNUSED(button);
    Q_UNUSED(shift);
    Q_UNUSED(x);
    Q_UNUSED(y);
}

void frmFlexPrint::grdOrder_DblClick() {}

void frmFlexPrint::grdOrder_BeforeEdit(int row, int col, bool& cancel)
{
    Q_UNUSED(row);
    Q_UNUSED(col);
    Q_UNUSED(cancel);
}

void frmFlexPrint::grdOrder_AfterUserChange() {}

void frmFlexPrint::grdOrder_BeforeSelChange() {}

void frmFlexPrint::grdOrder_AfterSort(int col, int order)
{
    Q_UNUSED(col);
    Q_UNUSED(order);
}

void frmFlexPrint::frame1_MouseDown(int button, int shift, int x, int y)
{
    Q_UNUSED(button);
    Q_UNUSED(shift);
    Q_UNUSED(x);
    Q_UNUSED(y);
}

void frmFlexPrint::frame1_DblClick() {}

void frmFlexPrint::txtAdd_KeyPress(int& keyAscii)
{
    Q_UNUSED(keyAscii);
}
