// The title search of the request frame: the titles, their holding
// locations with counts and submit buttons, and a title's current loans.

#include "consign/desk/frmConsign.h"

qint16 frmConsign::SearchApplyTitles()
{
    // Not built yet.
    return -1;
}

qint16 frmConsign::LoadTitleLocations()
{
    return -1;
}

qint16 frmConsign::CampusOfLocation(const QString& location, const QString& circType, const QString& readerType)
{
    Q_UNUSED(location);
    Q_UNUSED(circType);
    Q_UNUSED(readerType);
    return -1;
}

qint16 frmConsign::LoadTitleLoans()
{
    return -1;
}
