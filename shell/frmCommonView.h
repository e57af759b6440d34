#pragma once

// The end-user agreement viewer. The agreement is system parameter 16, kept
// in the database so that the library's administrators maintain one text
// for every workstation; the window shows it read-only and prints it. The
// about box opens it modal by name through the forms registry
// (pages::CommonViewer).

#include "core/form.h"
#include "core/pages.h"

#include <QString>

class QPushButton;
class QTextEdit;

class frmCommonView : public Form, public pages::CommonViewer {
    Q_OBJECT
    Q_INTERFACES(pages::CommonViewer)

public:
    // Builds the window and fills the box with the agreement.
    explicit frmCommonView(QWidget* parent = nullptr);

    // Puts the file's text in the box instead. A path that is empty, missing
    // or unreadable leaves the box as it was.
    void subLoadViewFile(const QString& path) override;

    QTextEdit* rtxtLicense = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdOk = nullptr;

private:
    void Form_Load();
    void cmdPrint_Click();
    void cmdOk_Click();
};
