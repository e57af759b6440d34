#pragma once

// The overdue-fine dialog's tests: a worker at the consignment desk A01
// opening the dialog for readers with unpaid fines.

#include "fines/frmLendFine.h"

#include "circrules/circrules.h"
#include "core/formhelpers.h"
#include "core/startupreaders.h"
#include "fines/finerecords.h"
#include "fines/finewindows.h"
#include "platform/runtime/conversion.h"
#include "platform/ui/forms.h"
#include "shell/mainsettings.h"
#include "tests/consign/deskreaderfixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace finetest {

using desktest::Str;

// A worker at desk A01, whose fine scope is A01 alone: the fines of the
// other campuses' locations B01 and C01 are shown but not collected here.
class LendFineDialog : public desktest::DeskReaderFixture {
public:
    void SetUp() override
    {
        DeskReaderFixture::SetUp();
        database.run({"UPDATE location_lst SET fine_location = 'A01', ret_location = 'A01' WHERE location = 'A01'"});
        ASSERT_EQ(LoadLocationList(-1), 0);
        setSystemParameters({{9, "2"}});
        // The grid font the main window reads at its load.
        gstrFontSize = "9";
    }
    void TearDown() override
    {
        if (dialog)
            LIB_UnloadForm(dialog);
        LendFineDialogHook() = nullptr;
        gvarLocationList = SelectResult();
        gvarCreditRules = SelectResult();
        gintFineLend = 0;
        gintFineReturn = 0;
        gdblRedrDebt = 0;
        gstrFontSize.clear();
        DeskReaderFixture::TearDown();
    }

    // An unpaid fine of the amount for a copy of the location, one day late
    // (the fixture books it as the return desk does and raises the debt).
    demo::FixtureBuilder::CopyKeys addFine(const QString& reader, const QString& location, double amount)
    {
        const auto copy = library.AddCopy({.location = location});
        library.AddFine({.reader = reader, .copy = copy, .overdue = 1, .rate = amount});
        return copy;
    }

    QString newReader(const std::vector<std::pair<const char*, double>>& fines)
    {
        const QString reader = library.AddReader({}).certId;
        for (const auto& [location, amount] : fines)
            addFine(reader, QString::fromLatin1(location), amount);
        return reader;
    }

    double storedDebt(const QString& reader)
    {
        return session->Query("SELECT debt_flag FROM reader WHERE cert_id = '" + reader + "'").value(0, 0).toDouble();
    }
    // The debt as the client's own session sees it (inside its transaction).
    double clientDebt(const QString& reader)
    {
        SelectResult debt;
        EXPECT_EQ(LIB_DB_Select("SELECT debt_flag FROM reader WHERE cert_id = " + LIB_SqlQuote(reader), debt, 0), 0);
        return debt(2, 0).toDouble();
    }

    // The dialog prepared for the reader, the desk having read the debt.
    qint16 prepare(const QString& reader, double deskDebt)
    {
        gstrCurCertId = reader;
        gdblRedrDebt = deskDebt;
        dialog = new frmLendFine;
        return dialog->initShowForm();
    }
    qint16 prepare(const QString& reader) { return prepare(reader, storedDebt(reader)); }

    void cancel()
    {
        if (dialog)
            dialog->cmdCancel->click();
        testsupport::DeleteLaterNow();
    }

    std::string headers()
    {
        std::string text;
        for (int row = 1; row <= dialog->spdFine->MaxRows(); ++row)
            text += (row > 1 ? "|" : "") + Str(dialog->spdFine->TextMatrix(row, 0));
        return text;
    }
    std::string redRows()
    {
        std::string text;
        for (int row = 1; row <= dialog->spdFine->MaxRows(); ++row) {
            if (dialog->spdFine->RowForeColor(row) == 0x0000FF)
                text += std::to_string(row);
        }
        return text;
    }
    int selectedRows()
    {
        int selected = 0;
        for (int row = 1; row <= dialog->spdFine->MaxRows(); ++row)
            selected += dialog->spdFine->RowSelected(row) ? 1 : 0;
        return selected;
    }
    std::string totals()
    {
        return Str(dialog->txtTotalFine->text() + "/" + dialog->txtAllowFine->text() + "/" + dialog->txtTrueFineExceed->text());
    }

    QPointer<frmLendFine> dialog;
};

}  // namespace finetest
