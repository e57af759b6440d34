/*
 * Tests registering and unregistering an add-in library in the registry store. Registration reads
 * the type library from the file's metadata and writes keys for each class, each ProgID and the
 * type library itself; unregistration removes them. The helpers build the expected store dump row
 * by row, in the store's listing order. A key row reads "key|"; a value row reads
 * "key|name|number|data\0". The tests compare these rows with the fixture's dump() after repeat
 * registration, non-ASCII paths, removals that fail part way, refused writes, refused files, and
 * the formatting of the library entry.
 */
#include "addins/addinbridge.h"
#include "addins/mRegisterTypeLib.h"
#include "platform/runtime/registrystore.h"
#include "tests/addins/sampleaddins.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using namespace addintest;
using namespace rt::registry;

// GUIDs the sample library's metadata is expected to declare; kCategory is written under each
// class's Implemented Categories key.
constexpr char kLibraryGuid[] = "{5A3E7C10-2B4D-4F61-9C8A-1D2E3F405A6B}";
constexpr char kRecorderGuid[] = "{7B1C2D3E-4F50-4A6B-8C7D-9E0F1A2B3C4D}";
constexpr char kViewerGuid[] = "{0C9D8E7F-6A5B-4C3D-A2E1-F0A9B8C7D6E5}";
constexpr char kCategory[] = "{40FC6ED5-2438-11CF-A3DB-080036F12502}";

// The keys of one class, as the store lists them (subkeys in name order).
StoreDump classRows(const std::string& guid, const std::string& progId, const std::string& file,
                    const std::string& version)
{
    // Rows follow subkey name order. The version is written as given ("1.10" stays decimal), while
    // the type library key uses hexadecimal.
    const std::string key = "CLSID\\" + guid;
    return {
        key + "|",
        key + "||1|" + progId + "\\0",
        key + "\\Implemented Categories|",
        key + "\\Implemented Categories||1|\\0",
        key + "\\Implemented Categories\\" + kCategory + "|",
        key + "\\Implemented Categories\\" + kCategory + "||1|\\0",
        key + "\\InprocServer32|",
        key + "\\InprocServer32||1|" + file + "\\0",
        key + "\\InprocServer32|ThreadingModel|1|Apartment\\0",
        key + "\\ProgID|",
        key + "\\ProgID||1|" + progId + "\\0",
        key + "\\Programmable|",
        key + "\\Programmable||1|\\0",
        key + "\\TypeLib|",
        key + "\\TypeLib||1|" + kLibraryGuid + "\\0",
        key + "\\VERSION|",
        key + "\\VERSION||1|" + version + "\\0",
    };
}

StoreDump progIdRows(const std::string& progId, const std::string& guid)
{
    // The ProgID key's default value is its own name, and its Clsid subkey points back at the
    // class GUID.
    return {progId + "|", progId + "||1|" + progId + "\\0", progId + "\\Clsid|", progId + "\\Clsid||1|" + guid + "\\0"};
}

// The type library's own entries, version 1.10 as "1.a".
StoreDump typeLibRows(const std::string& guid, const std::string& version, const std::string& name,
                      const std::string& file)
{
    // The version arrives already formatted ("1.a" for 1.10). The file path sits under "0\linux"
    // and its folder under HELPDIR.
    const std::string key = "TypeLib\\" + guid + "\\" + version;
    const std::string folder = Str(QFileInfo(QString::fromStdString(file)).absolutePath());
    return {"TypeLib|",
            "TypeLib\\" + guid + "|",
            key + "|",
            key + "||1|" + name + "\\0",
            key + "\\0|",
            key + "\\0\\linux|",
            key + "\\0\\linux||1|" + file + "\\0",
            key + "\\FLAGS|",
            key + "\\FLAGS||1|0\\0",
            key + "\\HELPDIR|",
            key + "\\HELPDIR||1|" + folder + "\\0"};
}

StoreDump concat(std::initializer_list<StoreDump> parts)
{
    // Parts are appended without sorting, so callers must pass them in the store's listing order.
    StoreDump all;
    for (const StoreDump& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The whole store after the sample library at the file was registered.
StoreDump sampleRegistered(const QString& file)
{
    const std::string path = Str(file);
    // Order follows the store's listing: the CLSID root, then Viewer before Recorder because "{0C"
    // sorts before "{7B", then the TypeLib keys, then the two ProgIDs.
    return concat({{"CLSID|"},
                   classRows(kViewerGuid, "VorlexSample.Viewer", path, "2.3"),
                   classRows(kRecorderGuid, "VorlexSample.Recorder", path, "1.10"),
                   typeLibRows(kLibraryGuid, "1.a", "VorlexSample", path),
                   progIdRows("VorlexSample.Recorder", kRecorderGuid),
                   progIdRows("VorlexSample.Viewer", kViewerGuid)});
}

// Whether the process has the file mapped, that is, loaded the library.
bool loaded(const QString& file)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    // An unreadable maps file yields false, so this check can miss a load but never report one
    // falsely; the canonical path lets a symlinked path still match the mapped name.
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return QString::fromUtf8(maps.readAll()).contains(QFileInfo(file).canonicalFilePath());
}

using TypeLibRegistration = AddinLibraryTest;

TEST_F(TypeLibRegistration, registering_writes_the_type_library_and_every_class_without_loading_the_library)
{
    const QString file = sample();
    // CheckTypeLibRegistration gives 0 for this file both before and after registration, and -1
    // for the refused files further down.
    EXPECT_EQ(CheckTypeLibRegistration(file), 0);
    EXPECT_TRUE(RegisterComLibrary(file, true));
    EXPECT_EQ(dump(), sampleRegistered(file));
    EXPECT_EQ(CheckTypeLibRegistration(file), 0);
    // The type information came from the file's metadata: no add-in code ran.
    EXPECT_FALSE(loaded(file));

    // Again: the same keys and values, and true again.
    EXPECT_TRUE(RegisterComLibrary(file, true));
    EXPECT_EQ(dump(), sampleRegistered(file));
}

TEST_F(TypeLibRegistration, a_path_outside_ascii_is_stored_whole)
{
    // A path with non-ASCII folders and a blank must appear byte for byte in the rows, and
    // unregistration must still leave only the two parent keys.
    const QString file = place(VORLEX_SAMPLE_ADDIN, QStringLiteral("插件/借阅转办 样例/样例库.dll"));
    EXPECT_TRUE(RegisterComLibrary(file, true));
    EXPECT_EQ(dump(), sampleRegistered(file));
    EXPECT_TRUE(RegisterComLibrary(file, false));
    EXPECT_EQ(dump(), (StoreDump{"CLSID|", "TypeLib|"}));
}

TEST_F(TypeLibRegistration, unregistering_removes_every_key_and_the_library_entry)
{
    const QString file = sample();
    ASSERT_TRUE(RegisterComLibrary(file, true));
    EXPECT_TRUE(RegisterComLibrary(file, false));
    // The parents the registration created stay, as on the system.
    EXPECT_EQ(dump(), (StoreDump{"CLSID|", "TypeLib|"}));
    // Still 0 after removal, as it was before registration.
    EXPECT_EQ(CheckTypeLibRegistration(file), 0);

    // A second unregistration finds nothing to remove.
    EXPECT_FALSE(RegisterComLibrary(file, false));
}

TEST_F(TypeLibRegistration, another_version_of_the_library_keeps_its_guid_key)
{
    const QString file = sample();
    ASSERT_TRUE(RegisterComLibrary(file, true));
    // A sibling version key under the library's GUID. Removing version 1.a must then leave the
    // GUID key, because it still has a child.
    rt::RegistryStore store;
    ASSERT_EQ(store.CreateKey(HKEY_CLASSES_ROOT, QStringLiteral("TypeLib\\%1\\1.0").arg(QLatin1String(kLibraryGuid))),
              ERROR_SUCCESS);
    EXPECT_TRUE(RegisterComLibrary(file, false));
    EXPECT_EQ(dump(), (StoreDump{"CLSID|", "TypeLib|", std::string("TypeLib\\") + kLibraryGuid + "|",
                                 std::string("TypeLib\\") + kLibraryGuid + "\\1.0|"}));
}

TEST_F(TypeLibRegistration, a_library_without_classes_registers_its_type_library_alone)
{
    const QString file = place(VORLEX_EMPTY_ADDIN, QStringLiteral("VorlexEmpty.dll"));
    EXPECT_TRUE(RegisterComLibrary(file, true));
    // Without classes, no CLSID root is created: the dump holds only the type library rows,
    // version "2.0".
    EXPECT_EQ(dump(), typeLibRows("{E1E2E3E4-0000-4000-8000-000000000001}", "2.0", "VorlexEmpty", Str(file)));
    EXPECT_TRUE(RegisterComLibrary(file, false));
    EXPECT_EQ(dump(), StoreDump{"TypeLib|"});
}

TEST_F(TypeLibRegistration, unregistering_stops_at_the_first_removal_that_fails)
{
    const std::string recorder = std::string("CLSID\\") + kRecorderGuid;
    const std::string viewer = std::string("CLSID\\") + kViewerGuid;
    // Each case removes one key or value by hand, then expects unregistration to return false.
    // Only the keys it removed before reaching the missing item may be gone. The removed lists
    // give the order: a class's ProgID entry (Clsid, then the ProgID key), then VERSION, TypeLib,
    // Programmable, ProgID, the ThreadingModel value, InprocServer32, the category key,
    // Implemented Categories and the class key. Recorder comes before Viewer.
    struct Case {
        const char* what;
        std::string missingKey;        // removed before the unregistration, with its subkeys
        std::string missingValue;      // or this value of the server key
        std::set<std::string> removed; // the keys the unregistration removes before it fails
        bool threadingModelRemoved;
    };
    const Case cases[] = {
        {"the first class's ProgID", "VorlexSample.Recorder", {}, {}, false},
        {"its Programmable key",
         recorder + "\\Programmable",
         {},
         {"VorlexSample.Recorder\\Clsid", "VorlexSample.Recorder", recorder + "\\VERSION", recorder + "\\TypeLib"},
         false},
        {"its ThreadingModel value",
         {},
         recorder + "\\InprocServer32",
         {"VorlexSample.Recorder\\Clsid", "VorlexSample.Recorder", recorder + "\\VERSION", recorder + "\\TypeLib",
          recorder + "\\Programmable", recorder + "\\ProgID"},
         true},
        {"the second class's VERSION",
         viewer + "\\VERSION",
         {},
         {"VorlexSample.Recorder\\Clsid", "VorlexSample.Recorder", recorder + "\\VERSION", recorder + "\\TypeLib",
          recorder + "\\Programmable", recorder + "\\ProgID", recorder + "\\InprocServer32",
          recorder + "\\Implemented Categories\\" + kCategory, recorder + "\\Implemented Categories", recorder,
          "VorlexSample.Viewer\\Clsid", "VorlexSample.Viewer"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the store's file starts each case from an empty store.
        QFile::remove(rt::RegistryStore::DefaultFile());
        const QString file = sample();
        ASSERT_TRUE(RegisterComLibrary(file, true));
        rt::RegistryStore store;
        // Starts from the keys the unregistration is expected to remove, then adds the ones
        // deleted by hand below, so both kinds drop out of the expected dump.
        std::set<std::string> gone = c.removed;
        bool threadingModelGone = c.threadingModelRemoved;
        if (!c.missingKey.empty()) {
            const QString key = QString::fromStdString(c.missingKey);
            QStringList subkeys;
            // Subkeys are deleted before their parent, one level deep, which covers every key
            // these cases remove; each is recorded in gone.
            store.EnumerateKeys(HKEY_CLASSES_ROOT, key, subkeys);
            for (const QString& subkey : subkeys) {
                ASSERT_EQ(store.DeleteKey(HKEY_CLASSES_ROOT, key + u'\\' + subkey), ERROR_SUCCESS);
                gone.insert(Str(key + u'\\' + subkey));
            }
            ASSERT_EQ(store.DeleteKey(HKEY_CLASSES_ROOT, key), ERROR_SUCCESS);
            gone.insert(c.missingKey);
        } else {
            ASSERT_EQ(store.DeleteValue(HKEY_CLASSES_ROOT, QString::fromStdString(c.missingValue),
                                        QStringLiteral("ThreadingModel")),
                      ERROR_SUCCESS);
            threadingModelGone = true;
        }

        EXPECT_FALSE(RegisterComLibrary(file, false));

        // Everything the earlier removals did not reach stays, the type
        // library's entries among it.
        StoreDump expected = sampleRegistered(file);
        std::erase_if(expected, [&](const std::string& row) {
            // A row's key is the text before its first '|'. For "CLSID\{7B…}\VERSION||1|1.10\0"
            // that is "CLSID\{7B…}\VERSION", so the row goes if that key is in gone.
            const std::string key = row.substr(0, row.find('|'));
            return gone.contains(key) || (threadingModelGone && row.starts_with(recorder + "\\InprocServer32|ThreadingModel|"));
        });
        EXPECT_EQ(dump(), expected);
        QFile::remove(file);
    }
}

TEST_F(TypeLibRegistration, a_write_that_is_refused_ends_the_registration_and_keeps_what_was_written)
{
    // The second class's ProgID holds an empty key name: its eleven steps
    // stop at the tenth, after the class key's nine were written.
    const QString file = place(VORLEX_HALF_ADDIN, QStringLiteral("VorlexHalf.dll"));
    EXPECT_FALSE(RegisterComLibrary(file, true));
    const std::string path = Str(file);
    const std::string libraryGuid = "{4A4A4A4A-0000-4000-8000-00000000000A}";
    // Reuses classRows with version "1.0", replacing the sample library's GUID in the TypeLib
    // value with this library's GUID.
    auto classKeys = [&](const std::string& guid, const std::string& progId) {
        StoreDump rows = classRows(guid, progId, path, "1.0");
        for (std::string& row : rows) {
            const std::string from = std::string("|1|") + kLibraryGuid;
            if (const auto at = row.find(from); at != std::string::npos)
                row.replace(at, from.size(), "|1|" + libraryGuid);
        }
        return rows;
    };
    // Both class keys are complete and the type library rows are present, but only the first class
    // has a ProgID entry, so the refused write lies within the second class's ProgID steps. The
    // doubled backslash in the literal becomes two backslashes, which enclose an empty key name.
    EXPECT_EQ(dump(), concat({{"CLSID|"},
                              classKeys("{4A4A4A4A-0000-4000-8000-00000000000B}", "VorlexHalf.Whole"),
                              classKeys("{4A4A4A4A-0000-4000-8000-00000000000C}", "VorlexHalf.Half\\\\Way"),
                              typeLibRows(libraryGuid, "3.c", "VorlexHalf", path),
                              progIdRows("VorlexHalf.Whole", "{4A4A4A4A-0000-4000-8000-00000000000B}")}));
}

TEST_F(TypeLibRegistration, a_file_that_is_no_add_in_library_is_refused_and_nothing_is_written)
{
    QFile text(dir.filePath(QStringLiteral("notes.dll")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("MZ not a library");
    text.close();
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("folder.dll"))));
    // A missing file, a text file starting with "MZ", a folder named like a library, a library of
    // another contract, and an empty path. Each must give -1, false in both directions, and an
    // empty store.
    const QString cases[] = {
        dir.filePath(QStringLiteral("missing.dll")),
        text.fileName(),
        dir.filePath(QStringLiteral("folder.dll")),
        // A library of another contract is refused before anything of it is read.
        place(VORLEX_OTHER_ADDIN, QStringLiteral("other/VorlexSample.dll")),
        QString(),
    };
    for (const QString& file : cases) {
        SCOPED_TRACE(Str(file));
        EXPECT_EQ(CheckTypeLibRegistration(file), -1);
        EXPECT_FALSE(RegisterComLibrary(file, true));
        EXPECT_FALSE(RegisterComLibrary(file, false));
        EXPECT_EQ(dump(), StoreDump());
    }
}

TEST_F(TypeLibRegistration, the_library_entry_holds_both_numbers_in_lower_case_hexadecimal)
{
    const auto library = addin::ReadTypeLibrary(sample());
    ASSERT_TRUE(library);
    // Both numbers are written in lower-case hexadecimal without padding: 1.10 becomes "1.a", and
    // 0xAB with 0xFFFF becomes "ab.ffff".
    EXPECT_EQ(Str(addin::TypeLibraryEntry(*library)), std::string("TypeLib\\") + kLibraryGuid + "\\1.a");
    addin::TypeLibraryInfo wide = *library;
    wide.major = 0xAB;
    wide.minor = 0xFFFF;
    EXPECT_EQ(Str(addin::TypeLibraryEntry(wide)), std::string("TypeLib\\") + kLibraryGuid + "\\ab.ffff");
    ASSERT_EQ(library->classes.size(), 2u);
    // Recorder comes first in classes, matching the failure test, where Recorder's keys are
    // removed before Viewer's.
    EXPECT_EQ(Str(library->classes[0].name), "Recorder");
    EXPECT_EQ(Str(library->classes[1].name), "Viewer");
}

}  // namespace
