#include "tests/addins/sampleaddins.h"

#include "platform/runtime/registrystore.h"
#include "platform/text/codepage.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPluginLoader>

#include <list>

#include <zip.h>

namespace addintest {

using namespace rt::registry;

namespace {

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
    QObject* root = QPluginLoader(file).instance();
    EXPECT_NE(root, nullptr) << Str(file);
    return root;
}

}  // namespace

std::string Str(const QString& text)
{
    return text.toStdString();
}

void AddinLibraryTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("settings"))));
}

QString AddinLibraryTest::place(const char* builtFile, const QString& relative) const
{
    const QString path = dir.filePath(relative);
    EXPECT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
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

int AddinLibraryTest::created(const QString& file)
{
    QObject* root = rootOf(file);
    return root ? root->property("created").toInt() : -1;
}

void WritePackage(const QString& path, const Package& entries)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr) << error;
    std::list<QByteArray> contents;  // read by the sources at the close
    for (const auto& [name, content] : entries) {
        contents.push_back(content);
        zip_source_t* source = zip_source_buffer(archive, contents.back().constData(),
                                                 static_cast<zip_uint64_t>(contents.back().size()), 0);
        ASSERT_GE(zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8), 0) << name.constData();
    }
    ASSERT_EQ(zip_close(archive), 0);
}

QByteArray pngBytes()
{
    QImage icon(16, 16, QImage::Format_RGB32);
    icon.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    icon.save(&buffer, "PNG");
    return bytes;
}

std::map<std::string, QByteArray> Snapshot(const QString& folder)
{
    std::map<std::string, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        files[Str(QDir(folder).relativeFilePath(path))] = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
    }
    return files;
}

}  // namespace addintest
