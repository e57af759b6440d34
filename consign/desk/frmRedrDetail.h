#pragma once

// The whole record of one reader card, read-only: the consignment desk puts
// the card barcode in gstrRedrBarcode and shows the dialog modally by its
// name. The dialog reads the card when it is made; a failed read is reported
// and the dialog unloads before it is shown. Every box lies in a disabled
// panel, so the dialog itself takes the keys: any key that types a
// character (Enter and Escape too) closes it.
//
// The reader's password is not read at all: its box shows a fixed row of
// "*", so that neither the password nor its length reaches the desk.

#include "core/form.h"
#include "core/selectresult.h"

#include <array>

class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

class frmRedrDetail : public Form {
    Q_OBJECT

public:
    explicit frmRedrDetail(QWidget* parent = nullptr);

    // What the password box shows for a card that was found.
    static const QString kPasswordMask;

    // The reader's boxes txtRedrField(0) to (27), by the column of the card's
    // record they show (0 reader id, 1 reader type, ... 27 deposit); (24),
    // the remark, is the multi-line box txtRedrRemark, so its entry here is
    // empty. (5) stays hidden and empty: the sex shows in txtSex; (23), the
    // second copy of code02, is kept hidden.
    std::array<QLineEdit*, 28> txtRedrField{};
    QPlainTextEdit* txtRedrRemark = nullptr;
    QLineEdit* txtSex = nullptr;
    // The card's boxes txtRedrCertField(0) to (7): barcode, reader id
    // (hidden), issue day, first and last valid day, charge, card flag
    // (hidden), issuing worker by name.
    std::array<QLineEdit*, 8> txtRedrCertField{};
    QLabel* imgRedr = nullptr;  // the portrait, stretched
    QFrame* picRedrMore = nullptr;

    // The text a reader box shows, the remark's included.
    QString RedrFieldText(int index) const;

    // The card's record as the one query read it (no row when the card,
    // its reader, type or lending grade is missing).
    SelectResult m_varRedrDetail;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ClearRedrDetail();
    // False when the read failed (reported, and the dialog unloaded).
    bool LoadRedrDetail();
};
