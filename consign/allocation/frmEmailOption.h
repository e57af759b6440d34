#pragma once

// 邮件选项: the worker's e-mail settings for the arrival notices. Three tabs:
// the server (address, sender, login, copy to the sender), the signature
// list with its default, and the mail body. OK stores the six per-user
// values (which take effect at once) and writes the signature and body
// files; the signature and body in memory change only at the next login
// (the body also at the next opening of this dialog). 取消 leaves
// everything as it was. Modeless, owned by the main window.

#include "core/form.h"

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;

namespace ui {
class Grid;
}

class frmEmailOption : public Form {
    Q_OBJECT

public:
    explicit frmEmailOption(QWidget* parent = nullptr);

    QTabWidget* stEmailOption = nullptr;  // "服务器设置", "签名设置", "正文设置"
    // 0 "服务器", 1 "签名", 2 "编辑", 4 "正文" (object names "fraBack0" ...);
    // there is no frame 3.
    std::array<QGroupBox*, 5> fraBack{};
    QLineEdit* txtSmtpAddress = nullptr;
    QLineEdit* txtEmailAddress = nullptr;
    QCheckBox* chkSmtp = nullptr;
    QLineEdit* txtUser = nullptr;
    QLineEdit* txtPassWord = nullptr;  // shows "*" for each character
    QCheckBox* chkBak = nullptr;
    // 1 "名称" (typed by the worker), 2 "状态" ("默认签名" or empty),
    // 3 "内容" (the text, edited in txtName; not shown).
    ui::Grid* spdName = nullptr;
    QPushButton* cmdNew = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdDefault = nullptr;
    QTextEdit* txtName = nullptr;  // the text of the signature in m_intEditRow
    QTextEdit* txtBody = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

    // The grid row whose text txtName shows; 0 none.
    int m_intEditRow = 0;

    // The cell event of spdName (a click on a cell): keeps the text being
    // edited in its row and shows the active row's text.
    void ShowSignatureText();

private:
    void Form_Load();
    void LoadEmailOptions();
    void ApplySmtpRule();
    void keepEditedText();
    void cmdNew_Click();
    void cmdDelete_Click();
    void cmdDefault_Click();
    void cmdOk_Click();
    void cmdCancel_Click();
};
