#pragma once

// The window tests of the information windows: each test gets a client
// folder of its own (gstrPaths[0], put back afterwards), files written into
// it by relative path, and a local page server for the pages and channels
// the windows fetch.

#include "core/config.h"
#include "tests/support/httpserver.h"
#include "tests/support/str.h"
#include "tests/support/windowtest.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <string>

namespace infocentertest {

using testsupport::Str;

class ClientFolderTest : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        testsupport::WindowTest::SetUp();
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(server.isListening());
        previousRoot = gstrPaths[0];
        gstrPaths[0] = root.path() + u'/';
    }
    void TearDown() override
    {
        testsupport::WindowTest::TearDown();
        gstrPaths[0] = previousRoot;
    }

    QString path(const QString& relative) const { return root.path() + u'/' + relative; }
    bool exists(const QString& relative) const { return QFileInfo::exists(path(relative)); }
    // The file with its folders, replacing what was there.
    void writeFile(const QString& relative, const QByteArray& bytes) const
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path(relative)).absolutePath()));
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QTemporaryDir root;
    QString previousRoot;
    testsupport::ScriptedHttpServer server;
};

}  // namespace infocentertest
