#pragma once

// A staging folder as an install cut short leaves it: made by a child
// process that ends without dropping it, as a killed install does, so that
// its lock names a program that is gone.

#include "addins/stagingfolder.h"
#include "tests/support/childpeak.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>

namespace addintest {

// The staging folder's path in root; empty when none was made.
inline QString CutInstallStage(const QString& root)
{
    struct Made {
        char name[32];
    };
    const auto outcome = testsupport::RunInChild([&root] {
        Made made{};
        // Never dropped: the child ends with the folder and its lock left.
        if (const StagingFolder* stage = StagingFolder::Make(root).release()) {
            const QByteArray name = QFileInfo(stage->path()).fileName().toLatin1();
            qstrncpy(made.name, name.constData(), sizeof made.name);
        }
        return made;
    });
    if (!outcome || !outcome->report.name[0])
        return {};
    return root + u'/' + QString::fromLatin1(outcome->report.name);
}

}  // namespace addintest
