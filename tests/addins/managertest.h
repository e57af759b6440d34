#pragma once

// What the tests of the add-in and theme managers share: a client folder of
// their own, the boxes answered through the scripted seam, the window under
// test, and an install run as the worker runs it.

#include "addins/packagemanager.h"
#include "tests/addins/sampleaddins.h"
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
        const QString package = dir.filePath(QStringLiteral("package%1").arg(++packages) + QString::fromLatin1(m_kind.extension));
        testsupport::WritePackage(package, entries);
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
