/*
 * Holds the add-ins found in the add-ins folder, keyed by ID, and runs their shortcuts. LoadAddins
 * reads every subfolder's descriptor with bLoad. The main window then looks up extensions by path
 * and runs items through RunExtenItemById, which goes through ParseShortcut, ExpandShortcutArg and
 * ExcuteExtenShortcut. At close, ReleaseAddinAssemblies and RemoveMarkedAddins free the objects,
 * and marked add-ins have their libraries unregistered and their folders deleted.
 * RegisterAddinCollection installs the factory that the shell calls to create this collection.
 */
#include "addins/cAddinsCollection.h"

#include "addins/mUtility.h"
#include "addins/stagingfolder.h"
#include "core/appinfo.h"
#include "core/config.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/sysparams.h"
#include "platform/text/paths.h"
#include "platform/ui/namedmembers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

namespace {

qint64 handleOf(const void* object)
{
    // An object is handed to add-ins as its address in a qint64, which is the form the add-in
    // contract gives for an object handle.
    return static_cast<qint64>(reinterpret_cast<quintptr>(object));
}

// The main window's first control of that name, its child objects at any
// depth in creation order. A control of an array answers to the array's name.
QObject* controlNamed(const QWidget* window, const QString& name)
{
    if (!window)
        return nullptr;
    for (QObject* control : window->findChildren<QObject*>()) {
        if (ui::ClassicControlName(control).compare(name, Qt::CaseInsensitive) == 0)
            return control;
    }
    return nullptr;
}

}  // namespace

void cAddinsCollection::LoadAddins(const QString& strPath)
{
    try {
        // Each load starts from an empty collection. An empty strPath reuses the folder of the
        // previous load.
        Clear();
        if (!strPath.isEmpty())
            m_path = SetTrailingSlash(strPath, false);
        if (m_path.isEmpty())
            return;
        const QDir folder(text::ResolvePath(m_path));
        if (!folder.exists())
            return;
        SetLeftStagingFoldersAside(folder.path());
        // The file system gives no order of its own here: name order, so
        // that the add-in that wins an id is the same on every workstation.
        const QFileInfoList subfolders = folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        for (const QFileInfo& subfolder : subfolders) {
            // What an install is still unpacking (here or on another
            // program's run) is no add-in: its start-up would run unchecked.
            if (IsStagingName(subfolder.fileName()))
                continue;
            const QString descriptor = subfolder.absoluteFilePath() + u'/' + ConfigFile();
            if (ConfigFile().isEmpty() || !QFileInfo(text::ResolvePath(descriptor)).isFile())
                continue;
            auto addin = std::make_shared<cAddin>();
            bool loaded = false;
            try {
                // An exception comes from an Extension node that is no element. The add-in is kept
                // with the extensions read before that node.
                loaded = addin->Initialize(descriptor, true) == 0;
            } catch (...) {
                // Its extensions stopped reading: the add-in keeps what was read.
                loaded = true;
            }
            if (!loaded)
                continue;
            addin->Status = cAddin::kLoaded;
            // IDs are compared through the collection. Only the first add-in of an ID in name
            // order is kept, though a later one's descriptor was still read with bLoad.
            if (!m_addins.Contains(addin->ID))
                m_addins.Add(addin, addin->ID);
        }
    } catch (...) {
        // Nothing of the load is reported; what was loaded stays.
    }
}

void cAddinsCollection::GetExtensByPath(const QString& path, AddinExtensionList& cols) const
{
    for (const std::shared_ptr<cAddin>& addin : m_addins.Items()) {
        for (const std::shared_ptr<cExtension>& extension : addin->Extensions()) {
            if (extension->ValidPath(path))
                cols.push_back(extension);
        }
    }
}

std::optional<cAddinsCollection::Shortcut> cAddinsCollection::ParseShortcut(const QString& text) const
{
    // Only the first "[" and first "]" are used. "]x[" fails because "]" must come after "[".
    const qsizetype p1 = text.indexOf(u'[');
    if (p1 < 0)
        return std::nullopt;
    const qsizetype p2 = text.indexOf(u']');
    if (p2 <= p1)
        return std::nullopt;
    const QString body = text.mid(p1 + 1, p2 - p1 - 1);
    const qsizetype p3 = body.indexOf(u'(');
    if (p3 < 0)
        return std::nullopt;
    const qsizetype p4 = body.indexOf(u')');
    if (p4 <= p3)
        return std::nullopt;
    const QString list = body.mid(p3 + 1, p4 - p3 - 1);
    if (list.isEmpty())
        return std::nullopt;
    // Given "[Interface(Run,%A001%,x)]", kind is "Interface" and name is "Run". argv has three
    // slots: slot 0 stays empty, slot 1 holds gstrPaths[0], and slot 2 is empty because "x" is no
    // macro. An empty list "()" is refused.
    const QStringList pieces = list.split(u',');

    Shortcut shortcut;
    shortcut.kind = body.left(p3);
    shortcut.name = pieces[0];
    shortcut.argv.resize(static_cast<std::size_t>(pieces.size()));
    for (qsizetype i = 1; i < pieces.size(); ++i)
        shortcut.argv[static_cast<std::size_t>(i)] = ExpandShortcutArg(pieces[i]);
    return shortcut;
}

Variant cAddinsCollection::ExpandShortcutArg(const QString& argument) const
{
    // The whole argument must equal a macro, in any case. "%A001%/x" matches nothing and gives an
    // empty value.
    const auto is = [&](const char* macro) { return argument.compare(QLatin1String(macro), Qt::CaseInsensitive) == 0; };
    if (is("%A001%"))
        return gstrPaths[0];
    if (is("%B001%"))
        return handleOf(gOraDatabase.get());
    if (is("%B002%"))
        return gstrDbName;
    if (is("%B003%"))
        return gstrDbUser;
    if (is("%B004%"))
        return gstrDbPassword;
    if (is("%C001%"))
        return gstrWorkerNo;
    if (is("%C002%"))
        return gstrWorkerPwd;
    if (is("%D003%"))
        return LIB_GetSysPara(1);
    if (is("%D001%"))
        return QStringLiteral("%1.%2.%3").arg(App::Major).arg(App::Minor).arg(App::Revision);
    if (is("%D004%"))
        return LIB_GetSysPara(99);
    if (is("%D007%"))
        return LIB_GetSysPara(16);
    if (is("%E001%"))
        return QStringLiteral("VORLEX 3.5");
    if (is("%E002%"))
        return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    const QLatin1String objectPrefix("%OBJECT%");
    // The %OBJECT% prefix must match case by case, unlike the macros above. The rest of the
    // argument is a control name, and an unknown control gives an empty value.
    if (argument.startsWith(objectPrefix)) {
        if (QObject* control = controlNamed(MainForm(), argument.mid(objectPrefix.size())))
            return handleOf(control);
    }
    return {};
}

void cAddinsCollection::ExcuteExtenShortcut(const QString& sClass, const QString& sShortcut)
{
    try {
        std::optional<Shortcut> shortcut = ParseShortcut(sShortcut);
        if (!shortcut)
            return;
        if (shortcut->kind.compare(QLatin1String("Interface"), Qt::CaseInsensitive) == 0) {
            // Add-ins are searched in collection order. Only the first add-in with an assembly of
            // that class is called.
            for (const std::shared_ptr<cAddin>& addin : m_addins.Items()) {
                if (const std::shared_ptr<cAssembly> assembly = addin->GetAssemblyByKey(sClass)) {
                    assembly->CallProcessByName(shortcut->name, shortcut->argv);
                    return;
                }
            }
        } else if (shortcut->kind.compare(QLatin1String("Program"), Qt::CaseInsensitive) == 0) {
            // A Program shortcut runs through a temporary cAssembly that holds only the program
            // name. Kinds other than Interface and Program are ignored.
            cAssembly program;
            program.ProgName = shortcut->name;
            program.RunExecute(shortcut->argv);
        }
    } catch (...) {
        LIB_SetErrFromCurrentException();
        // Arguments can carry gstrDbPassword or gstrWorkerPwd. The error text goes through
        // MaskAddinSecretsInErr before LIB_ErrorHandle reports it.
        MaskAddinSecretsInErr();
        LIB_ErrorHandle();
    }
}

void cAddinsCollection::RunAddinInitProcesses()
{
    for (const std::shared_ptr<cAddin>& addin : m_addins.Items()) {
        // A copy is iterated, so the loop does not depend on AddinInitProcess staying unchanged
        // while a process runs. Each shortcut catches its own errors, so one failure does not stop
        // the rest.
        const std::vector<std::shared_ptr<cAddinShortCut>> processes = addin->AddinInitProcess;
        for (const std::shared_ptr<cAddinShortCut>& process : processes)
            ExcuteExtenShortcut(process->ClassName, process->ShortCut);
    }
}

void cAddinsCollection::RunExtenItemById(const QString& path, const QString& itemKind, const QString& id)
{
    AddinExtensionList extensions;
    GetExtensByPath(path, extensions);
    for (const std::shared_ptr<AddinExtension>& extension : extensions) {
        for (const std::shared_ptr<AddinExtenItem>& item : extension->Items()) {
            // Every item whose kind and id match runs, not just the first. All comparisons ignore
            // case.
            if (item->ItemKey().compare(itemKind, Qt::CaseInsensitive) != 0 ||
                item->GetAttributeValue(QStringLiteral("id"), {}).compare(id, Qt::CaseInsensitive) != 0)
                continue;
            ExcuteExtenShortcut(item->GetAttributeValue(QStringLiteral("class"), {}),
                                item->GetAttributeValue(QStringLiteral("Shortcut"), {}));
        }
    }
}

void cAddinsCollection::ReleaseAddinAssemblies()
{
    for (const std::shared_ptr<cAddin>& addin : m_addins.Items()) {
        // Every assembly of every add-in is released, including assemblies of add-ins marked for
        // removal.
        for (const std::shared_ptr<cAssembly>& assembly : addin->Assemblys().Items())
            assembly->Release();
    }
}

void cAddinsCollection::RemoveMarkedAddins()
{
    for (;;) {
        bool removed = false;
        // Positions start at 1. Removing an item shifts the later ones, so each removal restarts
        // the scan, and the method returns after a pass that removes nothing.
        for (qsizetype position = 1; position <= m_addins.Count(); ++position) {
            const std::shared_ptr<cAddin> addin = m_addins.Item(position);
            if (addin->Status != cAddin::kMarked)
                continue;
            // Libraries are unregistered while their files still exist, before the folder is
            // deleted.
            for (const std::shared_ptr<cAssembly>& assembly : addin->Assemblys().Items())
                assembly->UnRegisteLibrary();
            const QString folder = addin->AddinPath;
            m_addins.Remove(position);
            // Only a folder inside the add-ins folder goes: an add-in whose
            // descriptor stands in the add-ins folder itself leaves it, and
            // every other add-in, in place.
            DeleteFolderTree(folder, m_path, true);
            removed = true;
            break;
        }
        if (!removed)
            return;
    }
}

cAddinsCollection* AddinsCollection()
{
    // Gives null when gAddins is empty or holds a collection of another type.
    return dynamic_cast<cAddinsCollection*>(gAddins.get());
}

void RegisterAddinCollection()
{
    // From here on, the shell's NewAddins hook creates collections of this class.
    AddinHooks().NewAddins = [] { return std::make_unique<cAddinsCollection>(); };
}
