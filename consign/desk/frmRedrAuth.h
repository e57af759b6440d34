#pragma once

// The rights of the reader loaded at the consignment desk (gstrCurCertId)
// through the reader's type: the type's name, its three attributes and its
// limits on loans, debt and requests. Read-only; the boxes lie in a disabled
// panel, so the dialog itself takes the keys, and any key that types a
// character (Enter and Escape too) closes it. A failed read is reported and
// the dialog opens with what it had filled.

#include "core/form.h"

#include <array>

class QFrame;
class QKeyEvent;
class QLineEdit;

class frmRedrAuth : public Form {
    Q_OBJECT

public:
    explicit frmRedrAuth(QWidget* parent = nullptr);

    // The reader id of the reader shown.
    QString strCertId;

    QFrame* picBack = nullptr;
    QLineEdit* txtRedrTypeName = nullptr;
    QLineEdit* txtRedrAttr1 = nullptr;
    QLineEdit* txtRedrAttr2 = nullptr;
    QLineEdit* txtRedrAttr3 = nullptr;
    QLineEdit* txtMaxLendQty = nullptr;
    QLineEdit* txtMaxDebtAmt = nullptr;
    QLineEdit* txtMaxPregQty = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
};
