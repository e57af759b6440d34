/*
 * Tests of cRegistry, a registry-style object that reads and writes typed values under a root, a
 * section and a value name, here through a RegistryStore kept in a JSON file. The fixture creates
 * a fresh object over the same temporary file for each use, and stored() reads the raw type and
 * bytes straight from the store, bypassing the class. Together they cover initial values and
 * defaults, typed writes stored as code-page bytes, environment expansion, and raised errors with
 * their numbers, texts and sources. They also cover enumeration order, file-association trees
 * written under two roots, and the default per-user store. Reads with changed case show that
 * section and value names match without regard to case.
 */
#include "addins/cRegistry.h"
#include "core/errorraise.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/text/codepage.h"
#include "tests/support/runtimeerrors.h"
#include "tests/support/str.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using testsupport::RaisedError;

using namespace rt::registry;

using testsupport::Str;

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Each test gets a new temporary folder, so its store file starts out absent.
        file = dir.filePath(QStringLiteral("registry.json"));
    }

    // A new object over the test's store, with a root and a key set.
    cRegistry at(qint32 root, const QString& section, const QString& valueName = {}) const
    {
        // Every object gets its own RegistryStore over the same file, so one object's write is
        // visible to the next object only through that file.
        cRegistry registry{rt::RegistryStore(file)};
        registry.setClassKey(root);
        registry.setSectionKey(section);
        registry.setValueKey(valueName);
        return registry;
    }

    // The stored type and bytes, read past the class.
    std::pair<qint32, QByteArray> stored(qint32 root, const QString& section, const QString& valueName) const
    {
        // The cases expect -1 for values that were never written, so the type keeps this value
        // when the query finds nothing.
        qint32 type = -1;
        QByteArray data;
        rt::RegistryStore(file).QueryValue(root, section, valueName, &type, &data);
        return {type, data};
    }

    QTemporaryDir dir;
    QString file;
    // This is the source that the class puts on the errors it raises.
    const QString source = ProgramExeName() + QStringLiteral(".cRegistry");
};

TEST_F(RegistryTest, a_new_object_holds_the_initial_values_and_reads_the_default_for_what_is_missing)
{
    cRegistry fresh{rt::RegistryStore(file)};
    EXPECT_EQ(fresh.ClassKey(), 0);
    EXPECT_EQ(Str(fresh.SectionKey()), "");
    EXPECT_EQ(Str(fresh.ValueKey()), "");
    EXPECT_TRUE(fresh.Default().isEmpty());
    EXPECT_EQ(fresh.ValueType(), 0);
    // No root: nothing opens, a read gives the default.
    EXPECT_FALSE(fresh.KeyExists());
    EXPECT_TRUE(fresh.value().isEmpty());

    cRegistry registry = at(HKEY_CLASSES_ROOT, QStringLiteral("TypeLib\\{X}"), QStringLiteral("missing"));
    registry.setValueType(REG_DWORD);
    registry.setDefault(QStringLiteral("none"));
    // A missing value reads as the default, and the requested type is left as it was set.
    EXPECT_EQ(registry.value(), Variant(QStringLiteral("none")));
    EXPECT_EQ(registry.ValueType(), REG_DWORD);
    EXPECT_FALSE(registry.KeyExists());
    // Creating the key adds no value under it, so the read still gives the default.
    EXPECT_TRUE(registry.CreateKey());
    EXPECT_TRUE(registry.KeyExists());
    EXPECT_EQ(registry.value(), Variant(QStringLiteral("none")));
    EXPECT_EQ(registry.ValueType(), REG_DWORD);
}

TEST_F(RegistryTest, writes_and_reads_each_type_with_the_sizes_of_the_code_page)
{
    // This variable feeds the "expand" case, which reads it back expanded.
    qputenv("VORLEX_REGISTRY_TEST", "expanded");
    struct Case {
        const char* name;
        qint32 writeType;
        Variant written;
        qint32 storedType;  // -1: nothing stored
        QByteArray storedBytes;
        Variant readBack;
    };
    // Chinese text is stored as code-page bytes plus a terminating NUL, not as UTF-8.
    const QByteArray chinese = text::ToCodePage(QStringLiteral("借阅转办插件"));
    // Text holding a %NAME% pair is stored as REG_EXPAND_SZ even when written as REG_SZ. "a%%b"
    // goes the other way and is stored as REG_SZ, and unknown names stay literal on read. DWORDs
    // are stored as 4 little-endian bytes and read back as qint64, with a big-endian write of -2
    // stored as little-endian REG_DWORD. A digit string or a fraction written as DWORD stores
    // nothing and raises nothing.
    const Case cases[] = {
        {"plain", REG_SZ, QStringLiteral("C:\\addins\\a.dll"), REG_SZ, QByteArray("C:\\addins\\a.dll", 15) + '\0',
         QStringLiteral("C:\\addins\\a.dll")},
        {"path", REG_SZ, QStringLiteral("%PATH%\\x"), REG_EXPAND_SZ, QByteArray("%PATH%\\x") + '\0',
         QString::fromLocal8Bit(qgetenv("PATH")) + QStringLiteral("\\x")},
        {"expand", REG_EXPAND_SZ, QStringLiteral("a%VORLEX_REGISTRY_TEST%b%NO_SUCH_NAME_HERE%c"), REG_EXPAND_SZ,
         QByteArray("a%VORLEX_REGISTRY_TEST%b%NO_SUCH_NAME_HERE%c") + '\0', QStringLiteral("aexpandedb%NO_SUCH_NAME_HERE%c")},
        {"one percent", REG_SZ, QStringLiteral("50%"), REG_SZ, QByteArray("50%") + '\0', QStringLiteral("50%")},
        {"adjacent percents", REG_EXPAND_SZ, QStringLiteral("a%%b"), REG_SZ, QByteArray("a%%b") + '\0',
         QStringLiteral("a%%b")},
        {"chinese", REG_SZ, QStringLiteral("借阅转办插件"), REG_SZ, chinese + '\0', QStringLiteral("借阅转办插件")},
        {"empty", REG_SZ, QString(), REG_SZ, QByteArray(1, '\0'), QString()},
        {"bytes", REG_BINARY, QByteArray("\x01\x00\xFF", 3), REG_BINARY, QByteArray("\x01\x00\xFF", 3),
         QByteArray("\x01\x00\xFF", 3)},
        {"twelve", REG_DWORD, 12, REG_DWORD, QByteArray("\x0C\x00\x00\x00", 4), static_cast<qint64>(12)},
        {"big endian", REG_DWORD_BIG_ENDIAN, -2, REG_DWORD, QByteArray("\xFE\xFF\xFF\xFF", 4), static_cast<qint64>(-2)},
        {"digits as dword", REG_DWORD, QStringLiteral("12"), -1, {}, {}},
        {"fraction as dword", REG_DWORD, 1.5, -1, {}, {}},
    };
    for (const Case& c : cases) {
        cRegistry registry = at(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\{Case}"), QString::fromUtf8(c.name));
        registry.setValueType(c.writeType);
        EXPECT_FALSE(RaisedError([&] { registry.setValue(c.written); })) << c.name;
        // The raw read uses a different case for the section, which proves the write is found
        // regardless of case.
        const auto [type, bytes] = stored(HKEY_CLASSES_ROOT, QStringLiteral("clsid\\{CASE}"), QString::fromUtf8(c.name));
        EXPECT_EQ(type, c.storedType) << c.name;
        EXPECT_EQ(bytes.toHex().toStdString(), c.storedBytes.toHex().toStdString()) << c.name;
        if (c.storedType < 0)
            continue;
        // The value name is upper-cased for the read-back, another case-insensitive lookup.
        cRegistry reader = at(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\{case}"), QString::fromUtf8(c.name).toUpper());
        EXPECT_EQ(reader.value(), c.readBack) << c.name;
        EXPECT_EQ(reader.ValueType(), c.storedType) << c.name;
    }
    // A stored big-endian value reads with its bytes reversed.
    rt::RegistryStore(file).SetValue(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\{Case}"), QStringLiteral("be"),
                                     REG_DWORD_BIG_ENDIAN, QByteArray("\x00\x00\x01\x02", 4));
    cRegistry reader = at(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\{Case}"), QStringLiteral("be"));
    EXPECT_EQ(reader.value(), Variant(static_cast<qint64>(0x0102)));
}

TEST_F(RegistryTest, refused_writes_and_deletes_raise_the_numbers_texts_and_sources_of_the_class)
{
    struct Case {
        const char* what;
        std::function<void()> call;
        qint32 number;
        QString text;
        QString source;
    };
    // Each object is built before the cases so that the lambdas can capture it by reference.
    cRegistry untyped = at(HKEY_CLASSES_ROOT, QStringLiteral("TypeLib\\{A}"), QStringLiteral("v"));
    cRegistry multi = at(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\X"), QStringLiteral("m"));
    multi.setValueType(REG_MULTI_SZ);
    cRegistry bytes = at(HKEY_CLASSES_ROOT, QStringLiteral("TypeLib\\{A}"), QStringLiteral("b"));
    bytes.setValueType(REG_BINARY);
    cRegistry parent = at(HKEY_CLASSES_ROOT, QStringLiteral("TypeLib\\{P}"));
    parent.setValueType(REG_SZ);
    // The subkey is what makes the later delete of parent refuse.
    at(HKEY_CLASSES_ROOT, QStringLiteral("TypeLib\\{P}\\1.0")).CreateKey();
    cRegistry missing = at(HKEY_CLASSES_ROOT, QStringLiteral("TypeLib\\{None}"), QStringLiteral("v"));
    cRegistry noValue = at(HKEY_CLASSES_ROOT, QStringLiteral("TypeLib\\{P}"), QStringLiteral("absent"));
    cRegistry noRoot = at(0, QStringLiteral("Key"));
    // Type 0 and REG_MULTI_SZ are refused with one number and a text naming root, section, value
    // and value text, where the root appears as its signed integer. Text written as binary gets
    // the standard text with an empty source. The delete and no-root failures share 26001, each
    // with its own text.
    const Case cases[] = {
        {"type 0", [&] { untyped.setValue(QStringLiteral("x")); }, -2147194455,
         QStringLiteral("Failed to set registry value Key: '-2147483648',Section: 'TypeLib\\{A}',Key: 'v' to value: 'x'"), source},
        {"type 7", [&] { multi.setValue(QStringLiteral("a")); }, -2147194455,
         QStringLiteral("Failed to set registry value Key: '-2147483646',Section: 'SOFTWARE\\X',Key: 'm' to value: 'a'"), source},
        {"text as bytes", [&] { bytes.setValue(QStringLiteral("abc")); }, 26001,
         RuntimeError::standardText(26001), QString()},
        {"key with subkeys", [&] { parent.DeleteKey(); }, 26001,
         QStringLiteral("Failed to delete registry Key: '-2147483648',Section: 'TypeLib\\{P}"), source},
        {"missing key", [&] { missing.DeleteKey(); }, 26001,
         QStringLiteral("Failed to delete registry Key: '-2147483648',Section: 'TypeLib\\{None}"), source},
        {"value of a missing key", [&] { missing.DeleteValue(); }, 26001,
         QStringLiteral("Failed to open key '-2147483648',Section: 'TypeLib\\{None}' for delete access"), source},
        {"missing value", [&] { noValue.DeleteValue(); }, 26001,
         QStringLiteral("Failed to delete registry Key: '-2147483648',Section: 'TypeLib\\{P}',Key: 'absent"), source},
        {"no root", [&] { noRoot.CreateKey(); }, 26001, QStringLiteral("Failed to create registry Key: 'Key"), source},
        {"no root write", [&] { noRoot.setValue(1); }, 26001,
         QStringLiteral("Failed to set registry value Key: '0',Section: 'Key',Key: '' to value: '1'"), source},
    };
    for (const Case& c : cases) {
        const std::optional<RuntimeError> error = RaisedError(c.call);
        ASSERT_TRUE(error) << c.what;
        EXPECT_EQ(error->number(), c.number) << c.what;
        EXPECT_EQ(Str(error->description()), Str(c.text)) << c.what;
        EXPECT_EQ(Str(error->source()), Str(c.source)) << c.what;
    }
    // The refused delete left the key and its subkey.
    EXPECT_TRUE(at(HKEY_CLASSES_ROOT, QStringLiteral("TypeLib\\{P}\\1.0")).KeyExists());
    // Once the subkey is gone the key goes too; the value delete works.
    parent.setValueKey(QStringLiteral("v"));
    parent.setValue(QStringLiteral("x"));
    EXPECT_TRUE(parent.DeleteValue());
    EXPECT_TRUE(at(HKEY_CLASSES_ROOT, QStringLiteral("TypeLib\\{P}\\1.0")).DeleteKey());
    EXPECT_TRUE(parent.DeleteKey());
    EXPECT_FALSE(parent.KeyExists());
}

TEST_F(RegistryTest, enumerations_list_values_in_written_order_and_subkeys_in_name_order)
{
    cRegistry registry = at(HKEY_CLASSES_ROOT, QStringLiteral("Sample.Addin"));
    registry.CreateKey();
    // The stale entry and the count of 7 show that an enumeration resets both outputs even when
    // there is nothing to list.
    QStringList names{QStringLiteral("stale")};
    qint32 count = 7;
    EXPECT_TRUE(registry.EnumerateValues(names, count));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(names.isEmpty());

    registry.setValueType(REG_SZ);
    // The empty name is an ordinary value name and takes its place in the list.
    for (const char* name : {"Zeta", "alpha", "", "Mid"}) {
        registry.setValueKey(QString::fromUtf8(name));
        registry.setValue(QStringLiteral("v"));
    }
    // Rewriting under a different case updates the existing value, which keeps its first position
    // and its original spelling "Zeta".
    registry.setValueKey(QStringLiteral("ZETA"));  // rewritten: keeps its place and its case
    registry.setValue(QStringLiteral("w"));
    EXPECT_TRUE(registry.EnumerateValues(names, count));
    EXPECT_EQ(count, 4);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Zeta"), QStringLiteral("alpha"), QString(), QStringLiteral("Mid")}));

    for (const char* key : {"shell", "CLSID", "DefaultIcon", "abc"})
        at(HKEY_CLASSES_ROOT, QStringLiteral("Sample.Addin\\") + QString::fromUtf8(key)).CreateKey();
    // The 200-character subkey is created but left out of the list, which is why the count stays
    // at 4.
    at(HKEY_CLASSES_ROOT, QStringLiteral("Sample.Addin\\") + QString(200, u'长')).CreateKey();
    EXPECT_TRUE(registry.EnumerateSections(names, count));
    EXPECT_EQ(count, 4);
    // Subkeys come back in name order ignoring case, so abc sorts before CLSID.
    EXPECT_EQ(names, (QStringList{QStringLiteral("abc"), QStringLiteral("CLSID"), QStringLiteral("DefaultIcon"),
                                  QStringLiteral("shell")}));
    // A key that does not open lists nothing and raises nothing.
    cRegistry missing = at(HKEY_CLASSES_ROOT, QStringLiteral("Nothing"));
    // Both enumerations return true on a key that does not open, with a count of 0.
    EXPECT_TRUE(missing.EnumerateSections(names, count));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(missing.EnumerateValues(names, count));
    EXPECT_EQ(count, 0);
}

TEST_F(RegistryTest, associations_write_both_class_trees_with_quotes_once)
{
    cRegistry registry = at(0, QString());
    // The program path's surrounding blanks are trimmed and its existing quotes kept, so the
    // commands carry exactly one pair. This call writes open, print and add verbs, but neither a
    // new verb nor an icon, since the icon index is -1.
    registry.CreateEXEAssociation(QStringLiteral("  \"/opt/vorlex/bin/vorlex\" "), QStringLiteral("Vorlex.Package"),
                                  QStringLiteral("插件包"), QStringLiteral("hpz"), QString(), true, QString(), false,
                                  QString(), true, QString(), -1);
    const QString program = QStringLiteral("\"/opt/vorlex/bin/vorlex\"");
    struct Expected {
        QString key;
        QString text;
    };
    const Expected written[] = {
        {QStringLiteral(".hpz"), QStringLiteral("Vorlex.Package")},
        {QStringLiteral("Vorlex.Package"), QStringLiteral("插件包")},
        {QStringLiteral("Vorlex.Package\\shell\\open"), QStringLiteral("&Open")},
        {QStringLiteral("Vorlex.Package\\shell\\open\\command"), program + QStringLiteral(" \"%1\"")},
        {QStringLiteral("Vorlex.Package\\shell\\print"), QStringLiteral("&Print")},
        {QStringLiteral("Vorlex.Package\\shell\\print\\command"), program + QStringLiteral(" /p \"%1\"")},
        {QStringLiteral("Vorlex.Package\\shell\\add"), QStringLiteral("&Install hpz")},
        {QStringLiteral("Vorlex.Package\\shell\\add\\command"), program + QStringLiteral(" /a \"%1\"")},
    };
    for (const Expected& e : written) {
        for (const QString& section : {e.key, QStringLiteral("SOFTWARE\\Classes\\") + e.key}) {
            // Entries under SOFTWARE\Classes are checked under HKEY_LOCAL_MACHINE, and the bare
            // keys under HKEY_CLASSES_ROOT.
            const qint32 root = section.startsWith(QStringLiteral("SOFTWARE")) ? HKEY_LOCAL_MACHINE : HKEY_CLASSES_ROOT;
            cRegistry reader = at(root, section);
            EXPECT_EQ(reader.value(), Variant(e.text)) << Str(section);
        }
    }
    EXPECT_FALSE(at(HKEY_CLASSES_ROOT, QStringLiteral("Vorlex.Package\\shell\\new")).KeyExists());
    EXPECT_FALSE(at(HKEY_CLASSES_ROOT, QStringLiteral("Vorlex.Package\\DefaultIcon")).KeyExists());
    // After the association is written, the object's root is left at HKEY_LOCAL_MACHINE.
    EXPECT_EQ(registry.ClassKey(), HKEY_LOCAL_MACHINE);

    // An unquoted path gets its quotes, and an icon index of 0 writes the icon.
    registry.CreateEXEAssociation(QStringLiteral("/opt/vorlex/bin/vorlex"), QStringLiteral("Vorlex.Theme"),
                                  QStringLiteral("主题包"), QStringLiteral("htz"), QStringLiteral("打开"), false, {},
                                  true, {}, false, {}, 0);
    // The unquoted path gains quotes, and index 0 writes the icon as program followed by ",0".
    EXPECT_EQ(at(HKEY_CLASSES_ROOT, QStringLiteral("Vorlex.Theme\\DefaultIcon")).value(), Variant(program + QStringLiteral(",0")));
    EXPECT_EQ(at(HKEY_CLASSES_ROOT, QStringLiteral("Vorlex.Theme\\shell\\open")).value(), Variant(QStringLiteral("打开")));
    EXPECT_EQ(at(HKEY_CLASSES_ROOT, QStringLiteral("Vorlex.Theme\\shell\\new")).value(), Variant(QStringLiteral("&New")));
}

TEST_F(RegistryTest, additional_associations_leave_their_errors_without_raising)
{
    Err.Clear();
    cRegistry registry = at(HKEY_CLASSES_ROOT, QString());
    // Four entries are not whole Name/Text/Command triples, so the error is left in Err without
    // raising and nothing is written.
    const std::vector<Variant> four{QStringLiteral("edit"), QStringLiteral("&Edit"), QStringLiteral("vorlex /e \"%1\""),
                                    QStringLiteral("extra")};
    EXPECT_FALSE(RaisedError([&] { registry.CreateAdditionalEXEAssociations(QStringLiteral("Vorlex.Package"), four); }));
    EXPECT_EQ(Err.Number, -2147194452);
    EXPECT_EQ(Str(Err.Description),
              "Invalid parameter list passed to CreateAdditionalEXEAssociations - expected Name/Text/Command");
    EXPECT_EQ(Str(Err.Source), Str(source));
    EXPECT_FALSE(at(HKEY_CLASSES_ROOT, QStringLiteral("Vorlex.Package")).KeyExists());

    Err.Clear();
    // A valid triple still fails while the class key does not yet exist.
    const std::vector<Variant> three(four.begin(), four.begin() + 3);
    EXPECT_FALSE(RaisedError([&] { registry.CreateAdditionalEXEAssociations(QStringLiteral("Vorlex.Package"), three); }));
    EXPECT_EQ(Err.Number, -2147194451);
    EXPECT_EQ(Str(Err.Description), "Error - attempt to create additional associations before class defined.");

    Err.Clear();
    // Once the class key exists, the verb and its command are written under both roots, with Err
    // left at 0.
    at(HKEY_CLASSES_ROOT, QStringLiteral("Vorlex.Package")).CreateKey();
    registry.setClassKey(HKEY_CLASSES_ROOT);
    registry.CreateAdditionalEXEAssociations(QStringLiteral("Vorlex.Package"), three);
    EXPECT_EQ(Err.Number, 0);
    EXPECT_EQ(at(HKEY_CLASSES_ROOT, QStringLiteral("Vorlex.Package\\shell\\edit")).value(), Variant(QStringLiteral("&Edit")));
    EXPECT_EQ(at(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Classes\\Vorlex.Package\\shell\\edit\\command")).value(),
              Variant(QStringLiteral("vorlex /e \"%1\"")));
}

TEST(RegistryStore, a_new_object_reads_what_another_wrote_in_the_users_store_kept_for_the_owner_alone)
{
    // The default constructor uses the per-user store file, which both objects share.
    cRegistry writer;
    writer.setClassKey(HKEY_CLASSES_ROOT);
    writer.setSectionKey(QStringLiteral("TypeLib\\{F00D}\\1.0"));
    writer.setValueType(REG_SZ);
    writer.setValue(QStringLiteral("样例插件"));
    cRegistry reader;
    reader.setClassKey(HKEY_CLASSES_ROOT);
    reader.setSectionKey(QStringLiteral("typelib\\{f00d}\\1.0"));
    EXPECT_EQ(reader.value(), Variant(QStringLiteral("样例插件")));
    // The first object sees the second's change too.
    reader.setValueType(REG_DWORD);
    reader.setValueKey(QStringLiteral("FLAGS"));
    // The reader writes FLAGS and the writer reads it back as flags, so the change travels through
    // the shared file in both directions.
    reader.setValue(3);
    writer.setValueKey(QStringLiteral("flags"));
    EXPECT_EQ(writer.value(), Variant(static_cast<qint64>(3)));
    const QFileInfo store(rt::RegistryStore::DefaultFile());
    ASSERT_TRUE(store.exists());
    // The store file must grant no group or other permissions, only the owner's.
    EXPECT_EQ(store.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                     QFileDevice::WriteOther),
              QFileDevice::Permissions());
    // Nothing is left beside it from the atomic replacement.
    EXPECT_EQ(store.dir().entryList({QStringLiteral("registry*")}, QDir::Files), QStringList{store.fileName()});
}

}  // namespace
