/*
 * Keeps a registry-like tree of keys and typed values in a JSON file and answers each call with a
 * Windows-style status code. Every public call first checks the root and path, then loads the
 * whole file into a fresh Tree, finds the key and runs its action on it. Calls that change
 * something write the whole tree back through save; the reading calls never write. Names match
 * without regard to case but keep the spelling first stored, and keys own their subkeys, so
 * erasing a key drops its subtree.
 */
#include "platform/runtime/registrystore.h"

#include "platform/runtime/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace rt {

using namespace registry;

namespace {

constexpr char kFileName[] = "registry.json";
// Written into each saved file; the reader does not look at it.
constexpr char kFormat[] = "vorlex-registry 1";

struct Value {
    QString name;
    // Type and data are stored as given; the data is carried in JSON as Base64.
    qint32 type = REG_NONE;
    QByteArray data;
};

struct Key {
    QString name;
    std::vector<Value> values;  // in the order first written
    std::vector<std::unique_ptr<Key>> keys;
};

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Only these five root handles are accepted; any other number is refused as an invalid handle.
bool isRoot(qint32 root)
{
    return root == HKEY_CLASSES_ROOT || root == HKEY_CURRENT_USER || root == HKEY_LOCAL_MACHINE || root == HKEY_USERS ||
           root == HKEY_CURRENT_CONFIG;
}

// The names of a key path; nothing for a path with an empty name inside it.
std::optional<QStringList> namesOf(const QString& path)
{
    // One trailing backslash is allowed: "Software\App\" names the same key as "Software\App", an
    // empty path or a lone backslash is the root itself, and a doubled or leading backslash gives
    // nothing.
    QString trimmed = path;
    if (trimmed.endsWith(u'\\'))
        trimmed.chop(1);
    if (trimmed.isEmpty())
        return QStringList();
    const QStringList names = trimmed.split(u'\\');
    for (const QString& name : names) {
        if (name.isEmpty())
            return std::nullopt;
    }
    return names;
}

Key* childOf(Key& key, const QString& name)
{
    // Linear and case-insensitive; the first match wins.
    for (auto& child : key.keys) {
        if (sameName(child->name, name))
            return child.get();
    }
    return nullptr;
}

Value* valueOf(Key& key, const QString& name)
{
    for (Value& value : key.values) {
        if (sameName(value.name, name))
            return &value;
    }
    return nullptr;
}

QJsonObject toJson(const Key& key)
{
    // Base64 text lets any bytes survive the JSON round trip.
    QJsonArray values;
    for (const Value& value : key.values)
        values.append(QJsonObject{{QStringLiteral("name"), value.name},
                                  {QStringLiteral("type"), value.type},
                                  {QStringLiteral("data"), QString::fromLatin1(value.data.toBase64())}});
    QJsonArray keys;
    for (const auto& child : key.keys)
        keys.append(toJson(*child));
    return {{QStringLiteral("name"), key.name}, {QStringLiteral("values"), values}, {QStringLiteral("keys"), keys}};
}

std::unique_ptr<Key> fromJson(const QJsonObject& object)
{
    // Missing fields read as empty text, 0 and empty arrays, so a damaged entry loads as a key or
    // value with blank parts rather than failing.
    auto key = std::make_unique<Key>();
    key->name = object.value(QStringLiteral("name")).toString();
    for (const QJsonValue& item : object.value(QStringLiteral("values")).toArray()) {
        const QJsonObject value = item.toObject();
        key->values.push_back({value.value(QStringLiteral("name")).toString(), value.value(QStringLiteral("type")).toInt(),
                               QByteArray::fromBase64(value.value(QStringLiteral("data")).toString().toLatin1())});
    }
    for (const QJsonValue& item : object.value(QStringLiteral("keys")).toArray())
        key->keys.push_back(fromJson(item.toObject()));
    return key;
}

// The whole store, read afresh for every call, so that what another object
// or another instance of the program wrote is always seen.
class Tree {
public:
    explicit Tree(const QString& file) : m_file(file)
    {
        QFile stored(file);
        // A missing or unreadable file leaves an empty tree, so the first write creates the file.
        if (!stored.open(QIODevice::ReadOnly))
            return;
        // Text that is not a JSON object also yields an empty tree.
        const QJsonObject document = QJsonDocument::fromJson(stored.readAll()).object();
        const QJsonObject roots = document.value(QStringLiteral("roots")).toObject();
        // Roots are stored under their handle number written as decimal text.
        for (auto it = roots.begin(); it != roots.end(); ++it)
            m_roots[it.key().toInt()] = fromJson(it.value().toObject());
    }

    // The key, or none when it (or its root) does not exist.
    Key* find(qint32 root, const QStringList& names)
    {
        auto it = m_roots.find(root);
        if (it == m_roots.end()) {
            // A missing root fails any path below it but not the root itself; the root made below
            // lives only in this tree and reaches the file only if the tree is saved.
            if (!names.isEmpty())
                return nullptr;
            // A root is always there, even before its first key.
            it = m_roots.emplace(root, std::make_unique<Key>()).first;
        }
        Key* key = it->second.get();
        for (const QString& name : names) {
            key = childOf(*key, name);
            if (!key)
                return nullptr;
        }
        return key;
    }

    Key& make(qint32 root, const QStringList& names)
    {
        // Creates the root and each missing name along the path, new keys going after their
        // siblings.
        std::unique_ptr<Key>& top = m_roots[root];
        if (!top)
            top = std::make_unique<Key>();
        Key* key = top.get();
        for (const QString& name : names) {
            Key* child = childOf(*key, name);
            if (!child) {
                key->keys.push_back(std::make_unique<Key>());
                child = key->keys.back().get();
                child->name = name;
            }
            key = child;
        }
        return *key;
    }

    // Replaces the file whole, readable by its owner only.
    qint32 save() const
    {
        QJsonObject roots;
        for (const auto& [root, key] : m_roots)
            roots.insert(QString::number(root), toJson(*key));
        const QJsonObject document{{QStringLiteral("format"), QLatin1String(kFormat)}, {QStringLiteral("roots"), roots}};
        // Creates the file's folder first if it is missing.
        if (!QDir().mkpath(QFileInfo(m_file).absolutePath()))
            return ERROR_WRITE_FAULT;
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves the old file as it was.
        QSaveFile file(m_file);
        if (!file.open(QIODevice::WriteOnly))
            return ERROR_WRITE_FAULT;
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(QJsonDocument(document).toJson(QJsonDocument::Indented));
        if (!file.commit())
            return ERROR_WRITE_FAULT;
        // The committed file is set to owner-only again.
        QFile::setPermissions(m_file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return ERROR_SUCCESS;
    }

private:
    QString m_file;
    // Ordered by root handle, so roots are saved in number order.
    std::map<qint32, std::unique_ptr<Key>> m_roots;
};

// The checks every call makes first: a root of the platform, and a path
// without an empty name inside it. ERROR_SUCCESS with the path's names.
qint32 checkPath(qint32 root, const QString& path, QStringList& names)
{
    // names is filled only when every check passes.
    if (!isRoot(root))
        return ERROR_INVALID_HANDLE;
    const auto parsed = namesOf(path);
    if (!parsed)
        return ERROR_BAD_PATHNAME;
    names = *parsed;
    return ERROR_SUCCESS;
}

// Runs the action on the key the path names, in the store as it is now; the
// status of the action, or why the key could not be had.
template <typename Action>
qint32 onKey(const QString& file, qint32 root, const QString& path, Action action)
{
    QStringList names;
    if (const qint32 refused = checkPath(root, path, names))
        return refused;
    // A fresh Tree per call reads the file as it is now; the action gets the tree so it can save
    // its change.
    Tree tree(file);
    Key* key = tree.find(root, names);
    if (!key)
        return ERROR_FILE_NOT_FOUND;
    return action(tree, *key);
}

}  // namespace

QString RegistryStore::DefaultFile()
{
    return QDir(SettingsFolder()).filePath(QLatin1String(kFileName));
}

RegistryStore::RegistryStore(QString file) : m_file(std::move(file)) {}

qint32 RegistryStore::OpenKey(qint32 root, const QString& path) const
{
    // Only tells whether the key exists; no handle is kept.
    return onKey(m_file, root, path, [](Tree&, Key&) { return ERROR_SUCCESS; });
}

qint32 RegistryStore::CreateKey(qint32 root, const QString& path)
{
    QStringList names;
    if (const qint32 refused = checkPath(root, path, names))
        return refused;
    Tree tree(m_file);
    // An existing key succeeds without writing the file.
    if (tree.find(root, names))
        return ERROR_SUCCESS;
    // Every missing key along the path is created, so "A\B\C" can be made in one call.
    tree.make(root, names);
    return tree.save();
}

qint32 RegistryStore::DeleteKey(qint32 root, const QString& path)
{
    QStringList names;
    if (const qint32 refused = checkPath(root, path, names))
        return refused;
    // A root itself cannot go.
    if (names.isEmpty())
        return ERROR_ACCESS_DENIED;
    // The remaining names form the parent's path, which onKey checks and finds again:
    // "Software\App" runs on "Software" with last "App".
    const QString last = names.takeLast();
    return onKey(m_file, root, names.join(u'\\'), [&last](Tree& tree, Key& parent) {
        Key* key = childOf(parent, last);
        if (!key)
            return ERROR_FILE_NOT_FOUND;
        // A key with subkeys is refused; values do not block deletion and go with the key.
        if (!key->keys.empty())
            return ERROR_ACCESS_DENIED;
        std::erase_if(parent.keys, [key](const std::unique_ptr<Key>& child) { return child.get() == key; });
        return tree.save();
    });
}

qint32 RegistryStore::QueryValue(qint32 root, const QString& path, const QString& name, qint32* type,
                                 QByteArray* data) const
{
    return onKey(m_file, root, path, [&](Tree&, Key& key) {
        const Value* value = valueOf(key, name);
        if (!value)
            return ERROR_FILE_NOT_FOUND;
        // type and data may be null; neither is touched when the value is missing.
        if (type)
            *type = value->type;
        if (data)
            *data = value->data;
        return ERROR_SUCCESS;
    });
}

qint32 RegistryStore::SetValue(qint32 root, const QString& path, const QString& name, qint32 type,
                               const QByteArray& data)
{
    // The key must exist already; no key is created here.
    return onKey(m_file, root, path, [&](Tree& tree, Key& key) {
        // An existing value keeps its position and first spelling; only type and data change.
        if (Value* value = valueOf(key, name)) {
            value->type = type;
            value->data = data;
        } else {
            key.values.push_back({name, type, data});
        }
        return tree.save();
    });
}

qint32 RegistryStore::DeleteValue(qint32 root, const QString& path, const QString& name)
{
    return onKey(m_file, root, path, [&](Tree& tree, Key& key) {
        // Removes every case-insensitive match; with none, the file is not written.
        const auto erased = std::erase_if(key.values, [&name](const Value& value) { return sameName(value.name, name); });
        return erased ? tree.save() : ERROR_FILE_NOT_FOUND;
    });
}

qint32 RegistryStore::EnumerateValues(qint32 root, const QString& path, QStringList& names) const
{
    // Cleared first, so a failed call leaves an empty list.
    names.clear();
    return onKey(m_file, root, path, [&names](Tree&, Key& key) {
        // Values come in the order first written.
        for (const Value& value : key.values)
            names << value.name;
        return ERROR_SUCCESS;
    });
}

qint32 RegistryStore::EnumerateKeys(qint32 root, const QString& path, QStringList& names) const
{
    names.clear();
    return onKey(m_file, root, path, [&names](Tree&, Key& key) {
        for (const auto& child : key.keys)
            names << child->name;
        // Subkey names are sorted case-insensitively, whatever order they were created in.
        std::sort(names.begin(), names.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        return ERROR_SUCCESS;
    });
}

}  // namespace rt
