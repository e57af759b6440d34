// An add-in library whose second class's name cannot stand in a key: its
// ProgID holds an empty key name, so registering it stops at that class's
// ProgID key.
#include "tests/addins/sample/sampleobjects.h"

class HalfLibrary : public sample::SampleLibraryBase {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VorlexAddinLibrary_iid FILE "halfaddin.json")
    Q_INTERFACES(addin::AddinLibrary)

public:
    HalfLibrary() : SampleLibraryBase({}) {}
};

#include "halfaddin.moc"
