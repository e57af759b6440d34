#pragma once

// What the tests of the add-in and theme managers share: a client folder of
// their own, the boxes answered through the scripted seam, the window under
// test, and an install run as the worker runs it.

#include "addins/packagemanager.h"
#include "tests/addins/sampleaddins.h"
#include "tests/support/packages.h"
#include "tests/support/pagepictures.h"
#include "tests/support/testdatabase.h"

#include "platform/ui/scriptedmessages.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>

#include <gtest/gtest.h>

#include <vector>

namespace addintest {

// How a manager asks for its packages.
struct PackageKind {
    const char* extension;  // ".hpz"
    const char* dialogTitle;
    const char* askBefore;  // the install question before the package's path
    const char* askAfter;   // and after it
};

// A package an install refuses whole: its entries, its entries of zeros,
// what its headers say that is not so, and the entry the refusal names ("\"
// between its folders).
struct HostilePackage {
    const char* what;
    testsupport::Package entries;
    std::vector<testsupport::ZeroEntry> zeros = {};
    std::vector<testsupport::EntryLie> lies = {};
    QString named;
};

// The packages both managers refuse, each around a readable descriptor
// (named `descriptor`, holding `xml`) in the folder `folder`.
inline std::vector<HostilePackage> HostilePackages(const QByteArray& folder, const QByteArray& descriptor,
                                                   const QByteArray& xml)
{
    const QByteArray inFolder = folder + '/';
    const QString named = QString::fromUtf8(folder) + u'\\';
    const testsupport::EntryLie claimsTooMuch{.name = {}, .claimedSize = quint32{255} << 20};
    std::vector<HostilePackage> packages = {
        {"a gigabyte of zeros",
         {{inFolder + descriptor, xml}},
         {{inFolder + "zeros.bin", qint64{1} << 30}},
         {},
         named + QStringLiteral("zeros.bin")},
        {"an entry that unpacks to more than it claims",
         {{inFolder + descriptor, xml}},
         {{inFolder + "liar.bin", qint64{64} << 20}},
         {{.name = inFolder + "liar.bin", .newName = {}, .claimedSize = 1000, .crc = {}}},
         named + QStringLiteral("liar.bin")},
        // Each within the bound of one entry, five beyond that of a package.
        {"entries that claim more together than a package may hold",
         {{inFolder + descriptor, xml}, {inFolder + "1.bin", "1"}, {inFolder + "2.bin", "2"}, {inFolder + "3.bin", "3"},
          {inFolder + "4.bin", "4"}, {inFolder + "5.bin", "5"}},
         {},
         {},
         named + QStringLiteral("5.bin")},
        {"an entry whose CRC is wrong",
         {{inFolder + descriptor, xml}, {inFolder + "lib.dll", "library"}, {inFolder + "after.txt", "after"}},
         {},
         {{.name = inFolder + "lib.dll", .newName = {}, .claimedSize = {}, .crc = 0x12345678}},
         named + QStringLiteral("lib.dll")},
        {"an entry that would leave the folder",
         {{inFolder + descriptor, xml}, {"../escaped.txt", "x"}, {inFolder + "after.txt", "after"}},
         {},
         {},
         QStringLiteral("..\\escaped.txt")},
        {"an entry on a drive",
         {{inFolder + descriptor, xml}, {"C:/escaped.txt", "x"}},
         {},
         {},
         QStringLiteral("C:\\escaped.txt")},
        {"the descriptor twice",
         {{inFolder + descriptor, xml}, {inFolder + "skin.png", "png"}, {inFolder + descriptor.chopped(1) + '~', xml}},
         {},
         {{.name = inFolder + descriptor.chopped(1) + '~', .newName = inFolder + descriptor}},
         named + QString::fromUtf8(descriptor)},
    };
    for (const char* part : {"1.bin", "2.bin", "3.bin", "4.bin", "5.bin"}) {
        testsupport::EntryLie lie = claimsTooMuch;
        lie.name = inFolder + part;
        packages[2].lies.push_back(lie);
    }
    return packages;
}

template <typename Window>
class ManagerTest : public AddinLibraryTest {
protected:
    explicit ManagerTest(const PackageKind& kind) : m_kind(kind) {}

    void SetUp() override
    {
        AddinLibraryTest::SetUp();
        gstrPaths[0] = client.path() + u'/';
    }
    // The window goes first, then the collection it showed.
    void TearDown() override
    {
        delete window;
        window = nullptr;
        DropCollection();
        EXPECT_EQ(Str(messages.problems().join(u'\n')), "");
        testsupport::ResetClientState();
    }

    // Installs the package as the worker does: chooses it, confirms, and
    // answers the boxes that follow with OK.
    void install(const testsupport::Package& entries, const std::vector<ui::MessageCheck>& boxes = {})
    {
        const QString package = newPackagePath();
        testsupport::WritePackage(package, entries);
        installFile(package, boxes);
    }
    // Writes the hostile package and installs it; the refusal is answered.
    void installHostile(const HostilePackage& hostile, const QString& invalidText)
    {
        const QString package = newPackagePath();
        testsupport::WritePackage(package, hostile.entries, hostile.zeros);
        testsupport::WriteLies(package, hostile.lies);
        installFile(package, {{.text = invalidText + u'\n' + hostile.named}});
    }
    // A package path of the test's own, for a package written another way.
    QString newPackagePath()
    {
        return dir.filePath(QStringLiteral("package%1").arg(++packages) + QString::fromLatin1(m_kind.extension));
    }
    // Installs the package file as install does.
    void installFile(const QString& package, const std::vector<ui::MessageCheck>& boxes = {})
    {
        const std::string title = m_kind.dialogTitle;
        messages.queueModal(
            [package, title](QDialog& dialog) {
                auto& files = dynamic_cast<QFileDialog&>(dialog);
                EXPECT_EQ(Str(files.windowTitle()), title);
                files.selectFile(package);
                dialog.accept();
            },
            QLatin1String(ui::OpenFileDialog::kObjectName));
        messages.queueAnswer(ui::MessageAnswer::Ok, {.text = QString::fromUtf8(m_kind.askBefore) + package +
                                                              QString::fromUtf8(m_kind.askAfter)});
        for (const ui::MessageCheck& box : boxes)
            messages.queueAnswer(ui::MessageAnswer::Ok, box);
        window->tbStandard_ButtonClick(QStringLiteral("Install"));
    }

    // Resets the main window's globals the window worked on.
    virtual void DropCollection() = 0;

    // A new folder of the test's own, as the collection's folder.
    QString newFolder(const char* name) const
    {
        const QString folder = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(QDir().mkpath(folder));
        return folder;
    }

    bool enabled(const char* key) const { return window->Button(QString::fromLatin1(key))->isEnabled(); }

    testsupport::TestClientFolder client{QString()};
    ui::ScriptedMessages messages;
    ui::ScopedMessageSeam seam{messages};
    Window* window = nullptr;
    int packages = 0;

private:
    PackageKind m_kind;
};

}  // namespace addintest
