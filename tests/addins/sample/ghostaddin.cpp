// An add-in library that declares a class, Ghost, it never creates.
#include "tests/addins/sample/sampleobjects.h"

class GhostLibrary : public sample::SampleLibraryBase {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VorlexAddinLibrary_iid FILE "ghostaddin.json")
    Q_INTERFACES(addin::AddinLibrary)

public:
    GhostLibrary() : SampleLibraryBase({}) {}
};

#include "ghostaddin.moc"
