#pragma once

// What an add-in library implements: the contract between the client and the
// outside code an add-in package brings, in place of an in-process COM
// server. An add-in library is a Qt plugin whose root object implements
// AddinLibrary and is declared with this header's IID; a library built for
// another version of the contract carries another IID and is refused before
// any of its code runs.
//
// The library's type information is the plugin's metadata (the JSON file
// named in Q_PLUGIN_METADATA), read without loading the library, so that
// registering a library never runs add-in code:
//
//   { "TypeLibrary": {
//       "Name": "VorlexSample",                  library name, first half of every ProgID
//       "Guid": "{8A0C...-...}",                 library GUID in braced form
//       "Major": 1, "Minor": 10,                 library version, 0 to 65535 each
//       "Classes": [                             in declaration order
//         { "Name": "Recorder", "Guid": "{...}", "Major": 1, "Minor": 10 }, ...
//       ] } }
//
// Objects are shared: the client holds one as long as an assembly keeps it,
// the running-object table as long as it is registered there. A library stays
// loaded for the rest of the process once an object of it was created.

#include <QString>
#include <QVariant>
#include <QtPlugin>

#include <memory>
#include <span>

namespace addin {

// How a call by name ended.
struct CallResult {
    enum class Status {
        Done,            // the method ran
        NoSuchMethod,    // the object has no method of that name
        WrongArguments,  // the method exists, but not with these arguments
        Raised,          // the method raised an error of its own
    };
    Status status = Status::Done;
    // For Raised: the method's own number and text, and who raised it.
    qint32 number = 0;
    QString description;
    QString source;

    static CallResult done() { return {}; }
    static CallResult noSuchMethod() { return {Status::NoSuchMethod, 0, {}, {}}; }
    static CallResult wrongArguments() { return {Status::WrongArguments, 0, {}, {}}; }
    static CallResult raised(qint32 number, const QString& description, const QString& source = {})
    {
        return {Status::Raised, number, description, source};
    }
};

// An object of an add-in class.
class AddinObject {
public:
    virtual ~AddinObject() = default;

    // Calls the method whose name equals methodName without regard to case,
    // with the arguments by reference: a method may change them (the client
    // does not read them back). The client passes 0 to 5 arguments; each holds
    // a text, a whole number (qint64: an object handle is a pointer to a
    // QObject of the client's, which keeps owning it), or nothing.
    virtual CallResult callMethod(const QString& methodName, std::span<QVariant* const> arguments) = 0;
};

// What the client offers a library once it is loaded.
class AddinHost {
public:
    virtual ~AddinHost() = default;

    // The process-wide table of running objects, by name without regard to
    // case: an object registered here is found by binding to its name before
    // any object is created. Registering a name again replaces the object.
    virtual void registerRunningObject(const QString& name, std::shared_ptr<AddinObject> object) = 0;
    virtual void revokeRunningObject(const QString& name) = 0;
};

// The root object of an add-in library.
class AddinLibrary {
public:
    virtual ~AddinLibrary() = default;

    // Called once, when the client has loaded the library; the host lives as
    // long as the process.
    virtual void attach(AddinHost& host) = 0;

    // A new object of the class named in the type information (the name
    // without regard to case); nothing for a class the library does not have.
    virtual std::shared_ptr<AddinObject> createObject(const QString& className) = 0;
};

}  // namespace addin

// The contract's version is in its IID: change it with any change above.
#define VorlexAddinLibrary_iid "qz.vorlex.AddinLibrary/1.0"
Q_DECLARE_INTERFACE(addin::AddinLibrary, VorlexAddinLibrary_iid)
