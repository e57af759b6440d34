/*
 * Carries out the add-in registry and object work over add-in libraries and the registry store.
 * ReadTypeLibrary takes a library's type information from its plugin metadata without running it,
 * and the register and unregister functions write or remove that library's TypeLib entries.
 * CreateObjectByProgID follows ProgID\Clsid and CLSID\{GUID}\InprocServer32 to a library file,
 * then has ProcessHost load and attach it and create the class. ProcessHost is one function-local
 * static that keeps the running-object table and the loaded libraries for the rest of the process.
 * CallByName turns a CallResult status into the matching run-time error.
 */
#include "addins/addinbridge.h"

#include "addins/cRegistry.h"
#include "platform/runtime/registrystore.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/text/codepage.h"
#include "platform/text/paths.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QRegularExpression>

#include <map>

namespace addin {

using namespace rt::registry;

namespace {

// The runtime's "Wrong number of arguments or invalid property assignment".
constexpr int kWrongNumberOfArguments = 450;

// True only for the full braced form with hexadecimal groups of 8, 4, 4, 4 and 12 digits, in
// either case; bare GUIDs and extra text around the braces fail.
bool isBracedGuid(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}$"));
    return pattern.match(text).hasMatch();
}

// A version number of the type information: a whole number of 16 bits.
std::optional<quint16> versionOf(const QJsonValue& value)
{
    // A version given as text, or missing from the object, is no number and is refused.
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Whole numbers from 0 to 65535 pass: 10 gives 10, while 1.5, -1 and 65536 give nothing.
    if (number < 0 || number > 65535 || number != static_cast<double>(static_cast<int>(number)))
        return std::nullopt;
    return static_cast<quint16>(number);
}

// Name, GUID and version of a library or a class; false when one is missing.
template <typename Info>
bool readHeader(const QJsonObject& object, Info& info)
{
    info.name = object.value(QLatin1String("Name")).toString();
    info.guid = object.value(QLatin1String("Guid")).toString();
    const auto major = versionOf(object.value(QLatin1String("Major")));
    const auto minor = versionOf(object.value(QLatin1String("Minor")));
    // The name and GUID are stored before this check, so on false the info holds partial values
    // and the caller must drop it.
    if (info.name.isEmpty() || !isBracedGuid(info.guid) || !major || !minor)
        return false;
    info.major = *major;
    info.minor = *minor;
    return true;
}

// The file as it is on disk, matched without regard to case as every path of
// the client is, and made full.
QString libraryPath(const QString& file)
{
    // Two spellings of one file give the same path here, which keeps the library cache in
    // ProcessHost to one entry for each file.
    return QFileInfo(text::ResolvePath(file)).absoluteFilePath();
}

// A text value as the system writes one: code-page bytes and their zero.
qint32 setText(rt::RegistryStore& store, const QString& key, const QString& text)
{
    // The stored bytes end in one zero byte, so an empty text is stored as that single byte.
    QByteArray bytes = text::ToCodePage(text);
    bytes.append('\0');
    return store.SetValue(HKEY_CLASSES_ROOT, key, QString(), REG_SZ, bytes);
}

// Removes the key with every key below it.
qint32 deleteTree(rt::RegistryStore& store, const QString& key)
{
    QStringList subkeys;
    // Depth first: a key is deleted only after all its subkeys, and the first failing status stops
    // the walk with what was already deleted left deleted.
    if (const qint32 status = store.EnumerateKeys(HKEY_CLASSES_ROOT, key, subkeys))
        return status;
    for (const QString& subkey : subkeys)
        if (const qint32 status = deleteTree(store, key + u'\\' + subkey))
            return status;
    return store.DeleteKey(HKEY_CLASSES_ROOT, key);
}

class ProcessHost : public AddinHost {
public:
    void registerRunningObject(const QString& name, std::shared_ptr<AddinObject> object) override
    {
        // Keys are case-folded, so "Recorder" and "RECORDER" name one entry, and a second
        // registration replaces the object held.
        m_running[name.toCaseFolded()] = std::move(object);
    }
    void revokeRunningObject(const QString& name) override { m_running.erase(name.toCaseFolded()); }

    std::shared_ptr<AddinObject> find(const QString& name) const
    {
        const auto found = m_running.find(name.toCaseFolded());
        return found == m_running.end() ? nullptr : found->second;
    }

    // The library of the file, loaded and attached once; null when it does
    // not load or is of another contract. A loaded library stays loaded: the
    // objects it made may outlive every assembly that held them.
    AddinLibrary* library(const QString& file)
    {
        // Only successful loads are cached, so a file that was refused is tried again on every
        // call.
        const auto known = m_libraries.find(file);
        if (known != m_libraries.end())
            return known->second;
        QPluginLoader loader(file);
        // The IID is checked from metadata before instance() runs any code of the library.
        if (loader.metaData().value(QLatin1String("IID")).toString() != QLatin1String(VorlexAddinLibrary_iid))
            return nullptr;
        auto* library = qobject_cast<AddinLibrary*>(loader.instance());
        if (!library)
            return nullptr;
        // attach runs once for each cached file, before the library is handed out.
        library->attach(*this);
        m_libraries.emplace(file, library);
        return library;
    }

private:
    std::map<QString, std::shared_ptr<AddinObject>> m_running;
    std::map<QString, AddinLibrary*> m_libraries;
};

ProcessHost& processHost()
{
    // Built on first use and kept until the process ends, so Host(), BindToObject and
    // CreateObjectByProgID all share one table and one library cache.
    static ProcessHost host;
    return host;
}

// The default value of a key under HKEY_CLASSES_ROOT as text, "" when missing.
QString classesText(const QString& key)
{
    cRegistry registry;
    registry.setClassKey(HKEY_CLASSES_ROOT);
    registry.setSectionKey(key);
    registry.setValueType(REG_SZ);
    return registry.value().toText();
}

}  // namespace

std::optional<TypeLibraryInfo> ReadTypeLibrary(const QString& file)
{
    // An empty name is refused here, before it can be resolved against the current folder.
    if (file.isEmpty())
        return std::nullopt;
    TypeLibraryInfo library;
    library.file = libraryPath(file);
    if (!QFileInfo(library.file).isFile())
        return std::nullopt;
    // The metadata are read from the file; nothing of the library runs.
    const QJsonObject metaData = QPluginLoader(library.file).metaData();
    if (metaData.value(QLatin1String("IID")).toString() != QLatin1String(VorlexAddinLibrary_iid))
        return std::nullopt;
    // The JSON file named in Q_PLUGIN_METADATA appears under the "MetaData" key of the plugin's
    // metadata.
    const QJsonObject typeLibrary =
        metaData.value(QLatin1String("MetaData")).toObject().value(QLatin1String("TypeLibrary")).toObject();
    if (!readHeader(typeLibrary, library))
        return std::nullopt;
    const QJsonValue classes = typeLibrary.value(QLatin1String("Classes"));
    // A missing "Classes" is a library with no classes; a "Classes" value of any other type
    // refuses the whole library.
    if (!classes.isUndefined() && !classes.isArray())
        return std::nullopt;
    for (const QJsonValue& entry : classes.toArray()) {
        ClassInfo info;
        // A single class with a bad header refuses the whole library, not just that class.
        if (!readHeader(entry.toObject(), info))
            return std::nullopt;
        library.classes.push_back(info);
    }
    return library;
}

QString TypeLibraryEntry(const TypeLibraryInfo& library)
{
    // Both numbers are written in hexadecimal: version 16.255 gives "10.ff".
    return QStringLiteral("TypeLib\\%1\\%2.%3").arg(library.guid).arg(library.major, 0, 16).arg(library.minor, 0, 16);
}

bool RegisterTypeLibrary(const TypeLibraryInfo& library)
{
    rt::RegistryStore store;
    const QString entry = TypeLibraryEntry(library);
    const QString folder = QFileInfo(library.file).absolutePath();
    // With the file /opt/a/lib.so, HELPDIR becomes /opt/a. The name key is written first, because
    // the entries below it are its subkeys.
    const std::pair<QString, QString> writes[] = {
        {entry, library.name},
        {entry + QStringLiteral("\\0\\linux"), library.file},
        {entry + QStringLiteral("\\FLAGS"), QStringLiteral("0")},
        {entry + QStringLiteral("\\HELPDIR"), folder},
    };
    for (const auto& [key, text] : writes)
        if (store.CreateKey(HKEY_CLASSES_ROOT, key) != ERROR_SUCCESS || setText(store, key, text) != ERROR_SUCCESS)
            return false;
    return true;
}

bool UnregisterTypeLibrary(const TypeLibraryInfo& library)
{
    rt::RegistryStore store;
    if (deleteTree(store, TypeLibraryEntry(library)) != ERROR_SUCCESS)
        return false;
    // The version key is already gone at this point. The GUID's key is removed only if no other
    // version remains under it.
    const QString guidKey = QStringLiteral("TypeLib\\") + library.guid;
    QStringList versions;
    if (store.EnumerateKeys(HKEY_CLASSES_ROOT, guidKey, versions) != ERROR_SUCCESS)
        return false;
    return !versions.isEmpty() || store.DeleteKey(HKEY_CLASSES_ROOT, guidKey) == ERROR_SUCCESS;
}

std::shared_ptr<AddinObject> BindToObject(const QString& displayName)
{
    return processHost().find(displayName);
}

std::shared_ptr<AddinObject> CreateObjectByProgID(const QString& progId)
{
    if (progId.isEmpty())
        return nullptr;
    // A class GUID that is missing or malformed ends the lookup before any file is touched.
    const QString classGuid = classesText(progId + QStringLiteral("\\Clsid"));
    if (!isBracedGuid(classGuid))
        return nullptr;
    const QString file = classesText(QStringLiteral("CLSID\\") + classGuid + QStringLiteral("\\InprocServer32"));
    // The library file is checked and read without being loaded, so a file of another contract
    // never runs.
    const auto library = ReadTypeLibrary(file);
    if (!library)
        return nullptr;
    for (const ClassInfo& info : library->classes) {
        // The first class whose GUID matches decides the result. If its library does not load,
        // nothing is created and no later class is tried.
        if (info.guid.compare(classGuid, Qt::CaseInsensitive) != 0)
            continue;
        AddinLibrary* loaded = processHost().library(library->file);
        return loaded ? loaded->createObject(info.name) : nullptr;
    }
    return nullptr;
}

AddinHost& Host()
{
    return processHost();
}

void CallByName(AddinObject& object, const QString& methodName, std::span<QVariant* const> arguments)
{
    const CallResult result = object.callMethod(methodName, arguments);
    // Every status maps to an error except Done. For Raised, the method's own number, text and
    // source are passed on unchanged.
    switch (result.status) {
    case CallResult::Status::Done:
        return;
    case CallResult::Status::NoSuchMethod:
        throw RuntimeError(vbErr::NoSuchPropertyOrMethod);
    case CallResult::Status::WrongArguments:
        throw RuntimeError(kWrongNumberOfArguments);
    case CallResult::Status::Raised:
        throw RuntimeError(result.number, result.description, result.source);
    }
}

}  // namespace addin
