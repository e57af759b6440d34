#pragma once

// The union card window "通用证信息": the reader of the reader information
// window as the union card service knows the reader, on four pages read
// afresh from the service at every click of their tab: the details, the
// current loans (an overdue loan in red), the loan history and the overdue
// fines (an unsettled fine in red). The opener sets G_Cert_id, the reader's
// id in the union service, and shows the window modally; page 0 is read as
// it loads. Nothing is written back.

#include "core/form.h"

#include <QString>

#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;

namespace net {
class InetControl;
}
namespace ui {
class Grid;
class TabStrip;
}  // namespace ui

class frmGeneralInfo : public Form {
    Q_OBJECT

public:
    explicit frmGeneralInfo(QWidget* parent = nullptr);
    ~frmGeneralInfo() override;

    // The reader's id in the union service, set before the window shows.
    QString G_Cert_id;

    net::InetControl* inetGeneral = nullptr;
    ui::TabStrip* tabGeneral = nullptr;
    std::array<QGroupBox*, 4> fraInfo{};
    std::array<QLineEdit*, 27> txtGeneral{};
    // The captions of the reader's fields and of the card's (通用条码号,
    // 生效日期, 失效日期, 证件状态), by the field they stand for; null for a
    // field not shown.
    std::array<QLabel*, 27> lblRedrCaption{};
    std::array<QLabel*, 27> lblRedrCertCaption{};
    ui::Grid* spdLend = nullptr;
    ui::Grid* spdLendHist = nullptr;
    ui::Grid* spdDebt = nullptr;

    // The page's loaders, by tab: 0 the details, 1 the loans, 2 the loan
    // history, 3 the fines.
    void subLoadGeneralDetail();
    void subLoadGeneralLend();
    void subLoadGeneralLendHist();
    void subLoadGeneralDebt();

protected:
    // Closed while a page is being read: the request is cancelled and the
    // window unloads once the page's loader has returned, so that nothing
    // the loader still runs in goes away under it.
    void QueryUnload(bool& cancel) override;

private:
    void buildControls();
    // A close that came during a request, carried out now.
    void closeIfAsked();
    void Form_Load();
    void tabGeneral_Click();
    // Pages 1 to 3: the list of the kind into the grid, coloured by page.
    void loadList(ui::Grid& grid, qint16 kind);
    void placePages();

    // The message field of the last list reply: kept, not shown.
    QString m_strMessage;
    bool m_closeAsked = false;
};
