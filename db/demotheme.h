#pragma once

// The sample interface theme of the demo client folder: one theme folder
// under "themes" with its descriptor and pictures, so that a first start
// shows a themed main window and the theme manager has something to list.
// Demo data only; the program itself carries no theme.

#include <QByteArray>
#include <QString>

#include <vector>

namespace demo {

struct DemoFile {
    QString path;  // relative to the themes folder, "/" between components
    QByteArray bytes;
};

// The sample theme's folder name, as the theme folders of this program are
// named ("divo.vorlex.zi4.<name>.<version>").
inline constexpr char kSampleThemeFolder[] = "divo.vorlex.zi4.celadon.1";

std::vector<DemoFile> SampleThemeFiles();

}  // namespace demo
