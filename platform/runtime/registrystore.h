#pragma once

// The registry of this platform: a store of our own in which the system keeps
// what it kept in the Windows registry (the keys of registered add-in
// libraries). One file in the settings folder, readable by its owner only,
// replaced whole on every change and read again whenever it changed, so
// that every object sees what any other wrote.
//
// Roots are the platform's handle numbers, each a tree of keys. Key and value
// names compare in any case and keep the case they were first written in. A
// key holds its default value (the empty name) and named values, each a type
// code and bytes; the store does not look inside the bytes. Values list in
// the order they were first written, subkeys in name order. A key with
// subkeys cannot be deleted. Results are the platform's status codes.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace rt {

namespace registry {

// The root handles, as signed 32-bit numbers (HKEY_CLASSES_ROOT prints as
// -2147483648).
inline constexpr qint32 HKEY_CLASSES_ROOT = static_cast<qint32>(0x80000000u);
inline constexpr qint32 HKEY_CURRENT_USER = static_cast<qint32>(0x80000001u);
inline constexpr qint32 HKEY_LOCAL_MACHINE = static_cast<qint32>(0x80000002u);
inline constexpr qint32 HKEY_USERS = static_cast<qint32>(0x80000003u);
inline constexpr qint32 HKEY_CURRENT_CONFIG = static_cast<qint32>(0x80000005u);

// The status codes.
inline constexpr qint32 ERROR_SUCCESS = 0;
inline constexpr qint32 ERROR_FILE_NOT_FOUND = 2;
inline constexpr qint32 ERROR_ACCESS_DENIED = 5;
inline constexpr qint32 ERROR_INVALID_HANDLE = 6;
inline constexpr qint32 ERROR_WRITE_FAULT = 29;
inline constexpr qint32 ERROR_BAD_PATHNAME = 161;
inline constexpr qint32 ERROR_NO_MORE_ITEMS = 259;

// The value types the system names.
inline constexpr qint32 REG_NONE = 0;
inline constexpr qint32 REG_SZ = 1;
inline constexpr qint32 REG_EXPAND_SZ = 2;
inline constexpr qint32 REG_BINARY = 3;
inline constexpr qint32 REG_DWORD = 4;
inline constexpr qint32 REG_DWORD_BIG_ENDIAN = 5;
inline constexpr qint32 REG_MULTI_SZ = 7;

}  // namespace registry

class RegistryStore {
public:
    // The store's file in the settings folder.
    static QString DefaultFile();
    explicit RegistryStore(QString file = DefaultFile());

    // A key path is its names separated by "\"; the empty path is the root.
    qint32 OpenKey(qint32 root, const QString& path) const;
    qint32 CreateKey(qint32 root, const QString& path);
    qint32 DeleteKey(qint32 root, const QString& path);

    // A value's type and bytes; the empty name is the key's default value.
    qint32 QueryValue(qint32 root, const QString& path, const QString& name, qint32* type, QByteArray* data) const;
    qint32 SetValue(qint32 root, const QString& path, const QString& name, qint32 type, const QByteArray& data);
    qint32 DeleteValue(qint32 root, const QString& path, const QString& name);

    // The key's value names (the default value, when set, as "") and its
    // subkeys' names.
    qint32 EnumerateValues(qint32 root, const QString& path, QStringList& names) const;
    qint32 EnumerateKeys(qint32 root, const QString& path, QStringList& names) const;

private:
    QString m_file;
};

}  // namespace rt
