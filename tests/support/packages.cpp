#include "tests/support/packages.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <list>

#include <zip.h>

namespace testsupport {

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
        files[QDir(folder).relativeFilePath(path).toStdString()] = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
    }
    return files;
}

}  // namespace testsupport
