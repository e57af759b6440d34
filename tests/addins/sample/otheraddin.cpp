// A library built for an earlier add-in contract: the sample's type
// information under another IID.
#include <QObject>

class OtherContractLibrary : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "qz.vorlex.AddinLibrary/0.9" FILE "sampleaddin.json")
};

#include "otheraddin.moc"
