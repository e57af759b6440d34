#pragma once

// The reader information window opened on a reader, a tab clicked as the
// worker clicks it, and its rows read back with their colours: for the tests
// of the reservation, consignment, violation and account tabs.

#include "core/libdb.h"
#include "core/selectfault.h"
#include "marc/marcpara.h"
#include "platform/ui/grid.h"
#include "platform/ui/tabstrip.h"
#include "readers/frmRedrInfo.h"
#include "tests/readers/readerfixture.h"

#include <QPointer>

#include <string>
#include <vector>

namespace readertest {

using Cells = std::vector<std::string>;

class ReaderTabTest : public ReaderFixture {
public:
    void SetUp() override
    {
        ReaderFixture::SetUp();
        // The title and author of a CNMARC record, as the library's
        // parameters give them.
        gTitleFieldCN = {"200a", "200e", "200d", ""};
        gMarcShowPara[0].assign(11, MarcParaRow{});
        gMarcShowPara[0][2].MarcField = "200f,701a,702a";
    }

    void TearDown() override
    {
        gTitleFieldCN.clear();
        gMarcShowPara[0].clear();
        LIB_DB_SetSelectFaultForTests({});
        if (window)
            LIB_UnloadForm(window);
        ReaderFixture::TearDown();
    }

    // The window on the reader with the tab clicked; the code tables read
    // again first, for the locations and codes the test made.
    ui::Grid& show(const QString& certId, const char* key)
    {
        open(certId);
        return click(key);
    }
    void open(const QString& certId)
    {
        EXPECT_EQ(LoadBaseCodeTables(), 0);
        gstrRedrCertId = certId;
        if (!window)
            window = new frmRedrInfo;
        window->pInitialize();
        window->show();
    }
    ui::Grid& click(const char* key)
    {
        window->tbsRedrInfo->Select(QString::fromLatin1(key));
        return grid();
    }

    ui::Grid& grid() const { return *window->vsInfo; }

    // Columns 1 to the last of a row.
    Cells cells(int row) const
    {
        Cells out;
        for (int col = 1; col < grid().Cols(); ++col)
            out.push_back(Str(grid().TextMatrix(row, col)));
        return out;
    }

    // The one text colour of columns 1 to the last of a row, or -2 when they
    // differ.
    qint32 textColour(int row) const { return sameOverRow([&](int col) { return grid().CellForeColor(row, col); }); }
    qint32 backColour(int row) const { return sameOverRow([&](int col) { return grid().CellBackColor(row, col); }); }

    // The colours the grid gives a cell nobody painted: column 0's.
    qint32 plainText(int row) const { return grid().CellForeColor(row, 0); }
    qint32 plainBack(int row) const { return grid().CellBackColor(row, 0); }

    QPointer<frmRedrInfo> window;

private:
    template <typename Colour>
    qint32 sameOverRow(Colour colour) const
    {
        const qint32 first = colour(1);
        for (int col = 2; col < grid().Cols(); ++col) {
            if (colour(col) != first)
                return -2;
        }
        return first;
    }
};

}  // namespace readertest
