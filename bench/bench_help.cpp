// The help viewer's load: a module's help books read from disk into the
// contents tree, against the floor of the same files read bare (the XML
// stream reader over each help_toc.xml, no tree). The books grow with the
// manuals a library installs, so the load is timed on many large ones.
//
// bench_help [--books N] [--entries N] [--runs N]

#include "bench/quietseam.h"
#include "bench/timing.h"
#include "core/config.h"
#include "infocenter/frmHelp.h"
#include "platform/ui/fonts.h"
#include "platform/ui/treeview.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cstdio>

namespace {

// Books of chapters (level 1) holding sections (level 2), each section
// holding pages (level 3): about a tenth of the entries are branches. A
// branch's key must be unique in the whole tree, so the names carry the
// book's number, as the manuals of one module do.
void writeBooks(const QString& moduleFolder, int books, int entries)
{
    for (int b = 1; b <= books; ++b) {
        const QString folder = moduleFolder + QStringLiteral("/book%1").arg(b, 3, 10, QLatin1Char('0'));
        QDir().mkpath(folder);
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<toc title=\"" +
                         QStringLiteral("借阅转办手册%1").arg(b).toUtf8() + "\">\n";
        int written = 0;
        for (int chapter = 1; written < entries; ++chapter) {
            xml += "<level1 name=\"" + QStringLiteral("%1.第%2章").arg(b).arg(chapter).toUtf8() + "\"/>\n";
            ++written;
            for (int section = 1; section <= 3 && written < entries; ++section) {
                xml += "<level2 name=\"" + QStringLiteral("%1.第%2.%3节").arg(b).arg(chapter).arg(section).toUtf8() + "\"/>\n";
                ++written;
                for (int page = 1; page <= 10 && written < entries; ++page, ++written) {
                    xml += "<level3 name=\"" + QStringLiteral("页%1-%2-%3").arg(chapter).arg(section).arg(page).toUtf8() +
                           "\" href=\"pages/" + QByteArray::number(chapter * 1000 + section * 100 + page) + ".htm\"/>\n";
                }
            }
        }
        xml += "</toc>\n";
        QFile file(folder + QStringLiteral("/help_toc.xml"));
        if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size())
            qFatal("bench_help: cannot write %s", qPrintable(file.fileName()));
    }
}

// The floor: every help_toc.xml read through the stream reader, counting
// the entries, nothing built.
int readBare(const QString& moduleFolder)
{
    int entries = 0;
    QDirIterator books(moduleFolder, QDir::Dirs | QDir::NoDotAndDotDot);
    while (books.hasNext()) {
        QFile file(books.next() + QStringLiteral("/help_toc.xml"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QXmlStreamReader reader(&file);
        int depth = 0;
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && ++depth == 2 && reader.attributes().hasAttribute(QStringLiteral("name")))
                ++entries;
            else if (reader.isEndElement())
                --depth;
        }
    }
    return entries;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::OffscreenWithoutDisplay();
    QApplication app(argc, argv);
    ui::InstallFonts();
    const QStringList args = QApplication::arguments();
    const int books = bench::Option(args, QStringLiteral("--books"), QStringLiteral("20")).toInt();
    const int entries = bench::Option(args, QStringLiteral("--entries"), QStringLiteral("1000")).toInt();
    const int runs = bench::Option(args, QStringLiteral("--runs"), QStringLiteral("5")).toInt();
    if (books < 1 || entries < 1 || runs < 1) {
        std::fprintf(stderr, "usage: bench_help [--books N] [--entries N] [--runs N]\n");
        return 2;
    }
    QTemporaryDir client;
    gstrPaths[0] = client.path() + u'/';
    const QString moduleFolder = client.filePath(QStringLiteral("help/qzhelp.vorlex.zi4"));
    writeBooks(moduleFolder, books, entries);
    bench::QuietSeam seam;
    ui::ScopedMessageSeam installed(seam);

    std::printf("help viewer load: %d books of %d entries (%d runs each)\n", books, entries, runs);
    int nodes = 0;
    const bench::Timing load = bench::Measure(runs, [&] {
        auto* window = new frmHelp;
        window->SetModuleID(QStringLiteral("zi4"));
        window->show();
        nodes = window->tvHelp->NodeCount();
        window->Unload();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    if (nodes != books * (entries + 1) || seam.boxes != 0)
        qFatal("bench_help: the viewer built %d nodes and showed %d boxes", nodes, seam.boxes);
    int read = 0;
    const bench::Timing bare = bench::Measure(runs, [&] { read = readBare(moduleFolder); });
    if (read != books * entries)
        qFatal("bench_help: the bare read found %d entries", read);
    // A worker opening the help waits for the contents: a second at most.
    std::printf("%-22s %s  %6d nodes  %s\n", "open with the contents", qPrintable(bench::TimingText(load)), nodes,
                load.median < 1000 ? "ok" : "SLOW");
    std::printf("%-22s %s  (the floor)\n", "tables read bare", qPrintable(bench::TimingText(bare)));
    std::printf("%-22s %.1f\n", "ratio of the medians", load.median / std::max(bare.median, 1e-6));
    return 0;
}
