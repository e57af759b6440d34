#pragma once

// The reader's arrived consignments waiting for pick-up, shown by the reader
// loading of the consignment desk before it goes on: a modal list
// "委托到书列表" that the loading fills and the worker closes with 确定.
// Each showing is a freshly loaded dialog; 确定 unloads it.

#include "core/form.h"

class QPushButton;

namespace ui {
class Grid;
}

class frmFindList : public Form {
public:
    explicit frmFindList(QWidget* parent = nullptr);

    // 索书号, 财产号, 馆藏地, 到书日期, 到书保留截止日期, 题名, 责任者, 出版社
    // in columns 1 to 8.
    ui::Grid* spdFindList = nullptr;
    QPushButton* cmdOK = nullptr;
};
