#pragma once

// Every add-in of the client, keyed by id: loaded from the add-ins folder at
// start-up, asked for the extensions of a place of the main window, and the
// runner of add-in commands. The main window keeps the one collection in
// gAddins for its whole life and calls its hooks at fixed points: start-up
// commands after the load, add-in menu items and buttons by key while it
// runs, release and removal at its unload.
//
// An add-in command is a shortcut: any text, "[", the kind ("Interface" or
// "Program", in any case), "(", a list of the method or program name and its
// arguments split at ",", ")", anything up to "]", and anything after it.
// Nothing is trimmed. An argument is passed only when it is one of the
// argument macros (ExpandShortcutArg); any other text passes an empty value.

#include "addins/cAddin.h"
#include "addins/keyedcollection.h"
#include "platform/runtime/variant.h"
#include "shell/addinhooks.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class cAddinsCollection final : public AddinCollection {
public:
    // The add-ins folder, without a trailing separator; LoadAddins sets it.
    const QString& Path() const { return m_path; }
    void SetPath(const QString& path) { m_path = path; }

    // Keyed by ID in any case, in the order they were added.
    KeyedCollection<cAddin>& Addins() { return m_addins; }
    const KeyedCollection<cAddin>& Addins() const { return m_addins; }
    // The add-ins in collection order.
    std::vector<std::shared_ptr<cAddin>> NewEnum() const { return m_addins.Items(); }

    void Clear() { m_addins.Clear(); }

    // Loads every sub-folder of the folder (of Path when it is "") that holds
    // the descriptor, in name order; the first add-in of an id wins. A
    // descriptor that does not read is skipped; one whose extensions stop
    // reading is kept with what was read. Nothing is reported.
    void LoadAddins(const QString& strPath) override;

    // Appends every extension of every add-in, of any status, that lies at
    // the path or below it (in any case): add-ins in collection order, each
    // one's extensions in descriptor order.
    void GetExtensByPath(const QString& path, AddinExtensionList& cols) const override;

    // Runs the shortcut: an "Interface" method on the object of sClass of the
    // first add-in that imported that class, or a "Program". A text that is
    // no shortcut, an unknown kind and a class no add-in imported do
    // nothing; a failing command is reported through LIB_ErrorHandle.
    void ExcuteExtenShortcut(const QString& sClass, const QString& sShortcut);

    struct Shortcut {
        QString kind;
        QString name;
        cAssembly::Arguments argv;  // element 0 empty, then one per argument
    };
    // The shortcut's kind, name and expanded arguments; none when the text
    // is no shortcut.
    std::optional<Shortcut> ParseShortcut(const QString& text) const;

    // The value an argument passes:
    //   %A001%   the client folder, with its trailing separator
    //   %B001%   the handle of the open database object
    //   %B002%   %B003%   %B004%   the database's name, user and password
    //   %C001%   %C002%   the worker's number and password
    //   %D003%   %D001%   %D004%   %D007%   system parameter 1, the client's
    //            version (major.minor.revision), system parameters 99 and 16
    //   %E001%   "VORLEX 3.5"      %E002%   the program's file name without extension
    //   %OBJECT%<name>   the handle of the main window's first control of that
    //            name, in any case (the prefix exactly so)
    // each macro but the last in any case and matched whole. Handles are
    // pointer-sized numbers; the client keeps owning the objects. Anything
    // else is an empty value.
    Variant ExpandShortcutArg(const QString& argument) const;

    // The main window's hooks.
    void RunAddinInitProcesses() override;
    void RunExtenItemById(const QString& path, const QString& itemKind, const QString& id) override;
    void ReleaseAddinAssemblies() override;
    // Every add-in marked for removal: its libraries unregistered (results
    // ignored), taken out, and its folder deleted when that folder lies
    // inside the add-ins folder; a folder that cannot be deleted stays.
    void RemoveMarkedAddins() override;

private:
    QString m_path;
    KeyedCollection<cAddin> m_addins;
};

// The main window's collection as this subsystem's; nullptr while there is
// none or it is another kind.
cAddinsCollection* AddinsCollection();

// Hands the main window the add-in collection's maker; once at start-up.
void RegisterAddinCollection();
