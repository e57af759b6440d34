// The reader information window's union card button and its virtual card
// step before the card barcode look-up.

#include "core/readersettings.h"
#include "platform/net/inet.h"
#include "readers/frmGeneralInfo.h"
#include "readers/frmRedrInfo.h"
#include "readers/vcard.h"

#include <QPointer>

void frmRedrInfo::subShowGeneralInfo()
{
    QPointer<frmGeneralInfo> general(new frmGeneralInfo(this));
    general->G_Cert_id = gstrGeneralInfoCertId;
    general->ShowModal();
    // Closed by its close box or Escape it is unloaded; a window the modal
    // loop left loaded goes now.
    if (general && !general->IsUnloaded())
        general->Unload();
}

void frmRedrInfo::subDecodeVCard(QString& text)
{
    if (gstrVCardMode == u"1") {
        // The window may close while the service is asked; the control stays
        // until the request is over.
        const std::shared_ptr<net::InetControl> inet = inetGeneral;
        text = DecodeVCardCode(text, *inet);
    }
    else if (gstrVCardMode == u"2" && VCardSharedApplies(text))
        text = ExchangeVCardShared(text);
}
