#pragma once

// What COM did for the add-in code, over add-in libraries (addinlibrary.h)
// and the registry store: a library's type information, the type library's
// own registration entries, creating an object by ProgID, binding to an
// object by name in the running-object table, and the late-bound call by
// method name.
//
// A registered type library's entries, under HKEY_CLASSES_ROOT (the texts in
// the workstation's code page, type REG_SZ):
//   TypeLib\{library GUID}\<major>.<minor>   default: the library's name
//       (both numbers in lower-case hexadecimal: version 1.10 is "1.a")
//     0\linux                                default: the library file
//     FLAGS                                  default: "0"
//     HELPDIR                                default: the library's folder

#include "addins/addinlibrary.h"

#include <QString>

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace addin {

struct ClassInfo {
    QString name;
    QString guid;  // braced
    quint16 major = 0;
    quint16 minor = 0;
};

struct TypeLibraryInfo {
    QString file;  // the full path the library was read from
    QString name;
    QString guid;  // braced
    quint16 major = 0;
    quint16 minor = 0;
    std::vector<ClassInfo> classes;  // in declaration order
};

// The library's type information, read from the plugin's metadata without
// loading it; nothing when the file is missing, is no plugin, is a plugin of
// another contract or its type information lacks an item.
std::optional<TypeLibraryInfo> ReadTypeLibrary(const QString& file);

// "TypeLib\{GUID}\<major hex>.<minor hex>".
QString TypeLibraryEntry(const TypeLibraryInfo& library);

// The type library's own entries (above) written, or removed with the GUID's
// key when no other version is left. False on the first store failure (what
// was done before it stays); removing a version that is not registered fails.
bool RegisterTypeLibrary(const TypeLibraryInfo& library);
bool UnregisterTypeLibrary(const TypeLibraryInfo& library);

// The object registered under the name in the running-object table, or none.
std::shared_ptr<AddinObject> BindToObject(const QString& displayName);

// A new object of the class the ProgID names: ProgID\Clsid gives the class
// GUID, CLSID\{GUID}\InprocServer32 the library file, whose class of that
// GUID is created. None when any step fails (nothing registered, no file, a
// library of another contract, a library that does not load or creates
// nothing).
std::shared_ptr<AddinObject> CreateObjectByProgID(const QString& progId);

// The process-wide host every loaded library is attached to: its
// running-object table.
AddinHost& Host();

// Calls the method by name with the arguments by reference. Raises run-time
// error 438 when the object has no such method, 450 for a wrong number or
// kind of arguments, and the method's own error (its number, text and source)
// when it raised one.
void CallByName(AddinObject& object, const QString& methodName, std::span<QVariant* const> arguments);

}  // namespace addin
