#pragma once

// The attachment question "附件判断" of a lending window: before a copy with
// an attachment is lent, the worker confirms (and may correct) what goes out
// with it, or says that it is missing.
//
// Calling order: the lending window sets its own m_strAttachment to the
// copy's attachment, puts itself in m_frmLend, shows the dialog modally and
// reads m_strAttachment once the dialog has closed. The dialog reaches that
// text through the Qt property "m_strAttachment" of m_frmLend, never through
// the window's class, so that every lending window declaring the property
// (the consignment desk now, the allocation desk later) asks the same way.
// The dialog cannot cancel the loan: its close box only leaves the text as
// the lending window set it.

#include "core/form.h"

#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;

// The name of the property a lending window declares for the dialog:
//   Q_PROPERTY(QString m_strAttachment MEMBER m_strAttachment)
inline constexpr char kAttachmentProperty[] = "m_strAttachment";

class frmAttachment : public Form {
    Q_OBJECT

public:
    explicit frmAttachment(QWidget* parent = nullptr);

    // The lending window that opened the dialog; set before it is shown.
    QPointer<QObject> m_frmLend;

    QLabel* lblTitle = nullptr;          // "是否包含以下附件（可以修改）："
    QLineEdit* txtAttachment = nullptr;  // the attachment, editable, at most 20 characters
    QPushButton* cmdYes = nullptr;       // "包含(&Y)", the default button
    QPushButton* cmdNO = nullptr;        // "不包含(&N)"

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void cmdYes_Click();
    void cmdNO_Click();
    // Writes the lending window's attachment text.
    void setLendingAttachment(const QString& text);
};
