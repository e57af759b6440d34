// An add-in library that declares no class.
#include "tests/addins/sample/sampleobjects.h"

class EmptyLibrary : public sample::SampleLibraryBase {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VorlexAddinLibrary_iid FILE "emptyaddin.json")
    Q_INTERFACES(addin::AddinLibrary)

public:
    EmptyLibrary() : SampleLibraryBase({}) {}
};

#include "emptyaddin.moc"
