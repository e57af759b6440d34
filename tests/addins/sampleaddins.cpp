/*
 * Helpers for the add-in tests. dump writes the registry store's HKEY_CLASSES_ROOT out as text
 * rows, one for each key and one for each value. HostileArguments lists awkward command-line
 * values. WriteArgumentRecorder and RecordedArguments record what a started program received and
 * read it back. AddinLibraryTest copies built libraries into a temporary folder and reads their
 * journal and object count through the root object that QPluginLoader returns.
 */
#include "tests/addins/sampleaddins.h"

#include "platform/runtime/registrystore.h"
#include "platform/text/codepage.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPluginLoader>
#include <QThread>

namespace addintest {

using namespace rt::registry;

namespace {

// Depth first. A key gives the row "key|". Each of its values gives "key|name|type|text". Then
// each subkey is handled, joined to its parent with '\\'.
void dumpKey(const rt::RegistryStore& store, const QString& key, StoreDump& rows)
{
    rows.push_back(Str(key) + '|');
    QStringList names;
    store.EnumerateValues(HKEY_CLASSES_ROOT, key, names);
    for (const QString& name : names) {
        qint32 type = REG_NONE;
        QByteArray data;
        store.QueryValue(HKEY_CLASSES_ROOT, key, name, &type, &data);
        // A text ends with its zero, which the dump shows as "\0".
        const bool zero = data.endsWith('\0');
        const QString text = text::FromCodePage(zero ? data.first(data.size() - 1) : data) + (zero ? "\\0" : "");
        rows.push_back(Str(key) + '|' + Str(name) + '|' + std::to_string(type) + '|' + Str(text));
    }
    QStringList subkeys;
    store.EnumerateKeys(HKEY_CLASSES_ROOT, key, subkeys);
    for (const QString& subkey : subkeys)
        dumpKey(store, key.isEmpty() ? subkey : key + u'\\' + subkey, rows);
}

QObject* rootOf(const QString& file)
{
    // The temporary loader does not unload the library when it is destroyed, so the returned root
    // stays usable.
    QObject* root = QPluginLoader(file).instance();
    EXPECT_NE(root, nullptr) << Str(file);
    return root;
}

}  // namespace

// Covers spaces, quotes, doubled quotes, trailing backslashes, an empty value, a tab, a newline,
// leading and trailing spaces, shell characters and non-Latin text.
const QStringList& HostileArguments()
{
    static const QStringList values = {
        QStringLiteral("p w\"d --evil \"x"),
        QStringLiteral("two words"),
        QStringLiteral("--evil"),
        QString(),
        QStringLiteral("tab\there"),
        QStringLiteral("trailing\\"),
        QStringLiteral("C:\\Program Files\\Vorlex\\"),
        QStringLiteral("back\\\\\"slash"),
        QStringLiteral("\\\""),
        QStringLiteral("\""),
        QStringLiteral("\"\""),
        QStringLiteral("say \"\"hi\"\""),
        QStringLiteral("澜汐大学 图书馆"),
        QStringLiteral("a,b"),
        QStringLiteral("line\nbreak"),
        QStringLiteral("  lead and trail  "),
        QStringLiteral("$HOME;x|y&z"),
        QStringLiteral("plain"),
    };
    return values;
}

QByteArray WaitForFile(const QString& path)
{
    // Polls for up to ten seconds. An empty result means that no file appeared in time, or that an
    // empty one did.
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            return file.readAll();
        QThread::yieldCurrentThread();
    }
    return {};
}

void WriteArgumentRecorder(const QString& stub, const QString& record)
{
    QDir().mkpath(QFileInfo(stub).absolutePath());
    QFile file(stub);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Ends each argument with a NUL in place of a newline, so arguments that contain newlines
    // survive.
    file.write(QStringLiteral("#!/bin/sh\nprintf '%s\\000' \"$@\" > '%1.part' && mv '%1.part' '%1'\n").arg(record).toUtf8());
    file.close();
    ASSERT_TRUE(QFile::setPermissions(stub, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

QStringList RecordedArguments(const QString& record)
{
    QByteArray bytes = WaitForFile(record);
    if (bytes.isEmpty())
        return {};
    EXPECT_TRUE(bytes.endsWith('\0'));
    // The final NUL is dropped before splitting. "a\0\0" becomes "a\0" and splits into "a" and "",
    // so an empty last argument is kept.
    bytes.chop(1);
    QStringList arguments;
    for (const QByteArray& argument : bytes.split('\0'))
        arguments << QString::fromUtf8(argument);
    return arguments;
}

void AddinLibraryTest::SetUp()
{
    // The settings folder is made before any test body runs.
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("settings"))));
}

QString AddinLibraryTest::place(const char* builtFile, const QString& relative) const
{
    const QString path = dir.filePath(relative);
    EXPECT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    // Failures here are EXPECTs, so the path is returned even when the copy failed.
    EXPECT_TRUE(QFile::copy(QString::fromUtf8(builtFile), path)) << Str(path);
    return path;
}

StoreDump AddinLibraryTest::dump() const
{
    StoreDump rows;
    QStringList top;
    const rt::RegistryStore store;
    store.EnumerateKeys(HKEY_CLASSES_ROOT, QString(), top);
    for (const QString& key : top)
        dumpKey(store, key, rows);
    return rows;
}

QStringList AddinLibraryTest::journal(const QString& file)
{
    QObject* root = rootOf(file);
    return root ? root->property("calls").toStringList() : QStringList();
}

// Gives -1 when the library does not load, which differs from 0 objects made.
int AddinLibraryTest::created(const QString& file)
{
    QObject* root = rootOf(file);
    return root ? root->property("created").toInt() : -1;
}

}  // namespace addintest
