#pragma once

// Registration of an add-in library's classes, so that they can be created by
// ProgID: the type library's own entries (addinbridge.h) and, for every class
// in declaration order, its keys under HKEY_CLASSES_ROOT, written through
// cRegistry:
//   CLSID\{class GUID}                      default: ProgID (library name "." class name)
//     Implemented Categories                default: ""
//       {40FC6ED5-2438-11CF-A3DB-080036F12502}  default: ""
//     InprocServer32                        default: the library file; ThreadingModel: "Apartment"
//     ProgID                                default: ProgID
//     Programmable                          default: ""
//     TypeLib                               default: the library GUID
//     VERSION                               default: the class version in decimal ("1.10")
//   <ProgID>                                default: ProgID
//     Clsid                                 default: the class GUID
// Reading the type information never runs the library's code. Neither
// operation shows a message, and neither undoes what it did before a failure.

#include <QString>

// 0 when the library's type information could be read and its registration
// entry looked up (whether or not it is there), -1 when either failed; never
// 1, so that its caller registers every library again.
qint16 CheckTypeLibRegistration(const QString& file);

// Registers (bRegister) or unregisters the library and its classes. False at
// the first failure: a file that is no add-in library, a key that cannot be
// written, or a key or value to remove that is not there (or a key that still
// has subkeys).
bool RegisterComLibrary(const QString& file, bool bRegister);
