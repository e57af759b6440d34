// The sample add-in library: version 1.10, the classes Recorder (1.10) and
// Viewer (2.3).
#include "tests/addins/sample/sampleobjects.h"

class SampleLibrary : public sample::SampleLibraryBase {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VorlexAddinLibrary_iid FILE "sampleaddin.json")
    Q_INTERFACES(addin::AddinLibrary)

public:
    SampleLibrary() : SampleLibraryBase({QStringLiteral("Recorder"), QStringLiteral("Viewer")}) {}
};

#include "sampleaddin.moc"
