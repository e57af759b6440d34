// A package of many small files unpacked as the add-in and theme managers
// unpack it (the unzip library through cUnzip: every folder checked, every
// entry bounded, the files made durable at the end), against the floor of
// the same entries read with libzip and written bare, with no check and no
// sync. An add-in with a large help or a theme with many pictures holds
// thousands of files.
//
// bench_unzip [--entries N] [--runs N]

#include "addins/cUnzip.h"
#include "addins/packagemanager.h"
#include "bench/timing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include <cstdio>
#include <list>

namespace {

// entries files of a few hundred bytes in a hundred folders.
void writePackage(const QString& path, int entries)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        qFatal("bench_unzip: cannot write %s", qPrintable(path));
    std::list<QByteArray> contents;  // read by the sources at the close
    for (int i = 0; i < entries; ++i) {
        contents.push_back(QByteArray("<page id=\"") + QByteArray::number(i) + "\">" + QByteArray(300, 'x') + "</page>");
        const QByteArray name = QStringLiteral("many/f%1/page%2.htm").arg(i % 100).arg(i).toUtf8();
        zip_source_t* source = zip_source_buffer(archive, contents.back().constData(),
                                                 static_cast<zip_uint64_t>(contents.back().size()), 0);
        if (!source || zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8) < 0)
            qFatal("bench_unzip: cannot add %s", name.constData());
    }
    if (zip_close(archive) != 0)
        qFatal("bench_unzip: cannot close %s", qPrintable(path));
}

// The floor: every entry read through libzip and written to its file.
int unpackBare(const QString& package, const QString& folder)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(package).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return 0;
    int written = 0;
    char piece[65536];
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString path = folder + u'/' + QString::fromUtf8(zip_get_name(archive, static_cast<zip_uint64_t>(i), 0));
        QDir().mkpath(path.section(u'/', 0, -2));
        zip_file_t* entry = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        QFile file(path);
        if (!entry || !file.open(QIODevice::WriteOnly))
            continue;
        for (zip_int64_t read = 0; (read = zip_fread(entry, piece, sizeof piece)) > 0;)
            file.write(piece, read);
        zip_fclose(entry);
        ++written;
    }
    zip_discard(archive);
    return written;
}

int filesUnder(const QString& folder)
{
    int files = 0;
    QDir top(folder + QStringLiteral("/many"));
    for (const QString& sub : top.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        files += static_cast<int>(QDir(top.filePath(sub)).entryList(QDir::Files).size());
    return files;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int entries = bench::Option(args, QStringLiteral("--entries"), QStringLiteral("10000")).toInt();
    const int runs = bench::Option(args, QStringLiteral("--runs"), QStringLiteral("5")).toInt();
    if (entries < 1 || runs < 1) {
        std::fprintf(stderr, "usage: bench_unzip [--entries N] [--runs N]\n");
        return 2;
    }
    QTemporaryDir work;
    const QString package = work.filePath(QStringLiteral("many.hpz"));
    writePackage(package, entries);
    std::printf("package unpack: %d entries (%d runs each)\n", entries, runs);

    int run = 0;
    const auto freshFolder = [&] {
        const QString folder = work.filePath(QStringLiteral("out%1").arg(++run));
        QDir(folder).removeRecursively();
        return folder;
    };
    int unpacked = 0;
    bool whole = true;
    int bare = 0;
    const auto [managers, floor] = bench::MedianOfPaired(
        runs,
        [&] {
            const QString folder = freshFolder();
            cUnzip unzip;
            unzip.setMaxEntrySize(kLargestPackageEntry);
            unzip.setMaxTotalSize(kLargestPackage);
            unzip.setZipFile(package);
            unzip.Directory();
            unzip.setUnzipFolder(folder);
            unzip.setUseFolderNames(true);
            whole = unzip.Unzip() && whole;
            unpacked = filesUnder(folder);
        },
        [&] { bare = unpackBare(package, freshFolder()); });
    if (!whole || unpacked != entries || bare != entries)
        qFatal("bench_unzip: %d files unpacked (whole: %d), %d bare", unpacked, whole ? 1 : 0, bare);
    // A worker installing a package waits a few seconds at most.
    std::printf("%-26s median %10s  %s\n", "listed and unpacked", qPrintable(bench::TimeText(managers)),
                managers < 3000 ? "ok" : "SLOW");
    std::printf("%-26s median %10s  (the floor)\n", "read and written bare", qPrintable(bench::TimeText(floor)));
    std::printf("%-26s %.1f\n", "ratio of the medians", managers / std::max(floor, 1e-6));
    return 0;
}
