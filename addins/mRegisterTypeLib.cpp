/*
 * Writes and removes the registry keys that let an add-in library's classes be created by ProgID,
 * from the type information that addin::ReadTypeLibrary returns. One cRegistry object is reused
 * for many operations: before each write or removal it is positioned by class key, section key,
 * value name and type. Registration registers the type library first and then each class's keys;
 * unregistration removes each class's keys first and the type library's entry last. Any
 * RuntimeError raised along the way becomes the public function's failure result.
 */
#include "addins/mRegisterTypeLib.h"

#include "addins/addinbridge.h"
#include "addins/cRegistry.h"
#include "platform/runtime/runtimeerror.h"

#include <utility>

using namespace rt::registry;

namespace {

constexpr char kControlCategory[] = "{40FC6ED5-2438-11CF-A3DB-080036F12502}";

// A library named "Lib" with a class "Cls" gives the ProgID "Lib.Cls", which names both the
// top-level key and the default value written under it.
QString progIdOf(const addin::TypeLibraryInfo& library, const addin::ClassInfo& info)
{
    return library.name + u'.' + info.name;
}

QString classKeyOf(const addin::ClassInfo& info)
{
    return QStringLiteral("CLSID\\") + info.guid;
}

void writeClass(cRegistry& registry, const addin::TypeLibraryInfo& library, const addin::ClassInfo& info)
{
    const QString progId = progIdOf(library, info);
    const QString classKey = classKeyOf(info);
    const QString categories = classKey + QStringLiteral("\\Implemented Categories");
    const QString server = classKey + QStringLiteral("\\InprocServer32");
    // An empty value name addresses the key's default value; an empty data text writes an empty
    // default, which is how the category and Programmable keys are created.
    struct Write {
        QString key;
        QString valueName;
        QString data;
    };
    const Write writes[] = {
        {classKey, {}, progId},
        {categories, {}, {}},
        {categories + u'\\' + QLatin1String(kControlCategory), {}, {}},
        {server, {}, library.file},
        {server, QStringLiteral("ThreadingModel"), QStringLiteral("Apartment")},
        {classKey + QStringLiteral("\\ProgID"), {}, progId},
        {classKey + QStringLiteral("\\Programmable"), {}, {}},
        {classKey + QStringLiteral("\\TypeLib"), {}, library.guid},
        {classKey + QStringLiteral("\\VERSION"), {}, QStringLiteral("%1.%2").arg(info.major).arg(info.minor)},
        {progId, {}, progId},
        {progId + QStringLiteral("\\Clsid"), {}, info.guid},
    };
    // Every field is set again on each pass because the registry object keeps its state between
    // writes; without the value-name reset, the ProgID write would land in the "ThreadingModel"
    // value left by the write before it.
    for (const Write& write : writes) {
        registry.setSectionKey(write.key);
        registry.setValueKey(write.valueName);
        registry.setValueType(REG_SZ);
        registry.setValue(write.data);
        registry.CreateKey();
    }
}

void removeClass(cRegistry& registry, const addin::TypeLibraryInfo& library, const addin::ClassInfo& info)
{
    const QString progId = progIdOf(library, info);
    const QString classKey = classKeyOf(info);
    const QString categories = classKey + QStringLiteral("\\Implemented Categories");
    const QString server = classKey + QStringLiteral("\\InprocServer32");
    // Every key after its subkeys; the server's named value before its key.
    const std::pair<QString, QString> removals[] = {
        {progId + QStringLiteral("\\Clsid"), {}},
        {progId, {}},
        {classKey + QStringLiteral("\\VERSION"), {}},
        {classKey + QStringLiteral("\\TypeLib"), {}},
        {classKey + QStringLiteral("\\Programmable"), {}},
        {classKey + QStringLiteral("\\ProgID"), {}},
        {server, QStringLiteral("ThreadingModel")},
        {server, {}},
        {categories + u'\\' + QLatin1String(kControlCategory), {}},
        {categories, {}},
        {classKey, {}},
    };
    // An entry without a value name removes its whole key; a named entry removes only that value
    // and leaves the key for the next entry.
    for (const auto& [key, valueName] : removals) {
        registry.setSectionKey(key);
        if (valueName.isEmpty()) {
            registry.DeleteKey();
        } else {
            registry.setValueKey(valueName);
            registry.DeleteValue();
        }
    }
}

}  // namespace

// Only whether the read raises counts: the value that is read is discarded, so an installed and a
// missing registration both give 0.
qint16 CheckTypeLibRegistration(const QString& file)
{
    try {
        const auto library = addin::ReadTypeLibrary(file);
        if (!library)
            return -1;
        cRegistry registry;
        // The class key is set before the section key, so the entry's path is looked up under
        // HKEY_CLASSES_ROOT.
        registry.setClassKey(HKEY_CLASSES_ROOT);
        registry.setSectionKey(addin::TypeLibraryEntry(*library));
        registry.setValueType(REG_SZ);
        registry.value();
        return 0;
    } catch (const RuntimeError&) {
        return -1;
    }
}

bool RegisterComLibrary(const QString& file, bool bRegister)
{
    try {
        const auto library = addin::ReadTypeLibrary(file);
        if (!library)
            return false;
        if (bRegister) {
            // The type library is registered before any class key is written, so a failure here
            // leaves no class keys behind.
            if (!addin::RegisterTypeLibrary(*library))
                return false;
            cRegistry registry;
            for (const addin::ClassInfo& info : library->classes) {
                registry.setClassKey(HKEY_CLASSES_ROOT);
                writeClass(registry, *library, info);
            }
            return true;
        }
        // Unregistering goes in the reverse order: class keys first, then the type library. A
        // removal that raises ends the walk, and the keys already removed stay removed.
        cRegistry registry;
        for (const addin::ClassInfo& info : library->classes) {
            registry.setClassKey(HKEY_CLASSES_ROOT);
            removeClass(registry, *library, info);
        }
        return addin::UnregisterTypeLibrary(*library);
    } catch (const RuntimeError&) {
        return false;
    }
}
