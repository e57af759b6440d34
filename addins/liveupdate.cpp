#include "addins/liveupdate.h"

#include "addins/cAddinsCollection.h"
#include "addins/cThemesCollection.h"
#include "addins/frmAddinManager.h"
#include "addins/frmThemeManager.h"
#include "addins/mUtility.h"
#include "core/appinfo.h"
#include "core/config.h"
#include "platform/runtime/settings.h"
#include "platform/text/paths.h"
#include "platform/ui/messageseam.h"
#include "shell/addinhooks.h"

#include <QFileInfo>

namespace {

constexpr char16_t kSettingsSection[] = u"Settings";
constexpr char16_t kProgramSetting[] = u"UpdateExcute";

// The command line the upgrade program reads: its path (quoted when it holds
// a blank, so that it stays one word), the worker's number and password, and
// the edition with the client's version. The number and password are quoted
// as the line is split, so each arrives as the worker typed it.
QString upgradeCommandLine(const QString& program, const QString& editionCode)
{
    const QString path = program.contains(u' ') ? u'"' + program + u'"' : program;
    const QString edition = QStringLiteral("editions=%1:%2.%3.%4")
                                .arg(editionCode)
                                .arg(App::Major)
                                .arg(App::Minor)
                                .arg(App::Revision, 4, 10, QLatin1Char('0'));
    return QStringList{path, QuoteCommandLineArgument(gstrWorkerNo), QuoteCommandLineArgument(gstrWorkerPwd), edition}
        .join(u' ');
}

}  // namespace

void RunLiveUpdate(const QString& editionCode, QWidget* owner)
{
    const QString programFolder = gstrPaths[0];
    QString program = rt::GetSetting(App::Title(), QString::fromUtf16(kSettingsSection),
                                     QString::fromUtf16(kProgramSetting),
                                     programFolder + QLatin1String(kDefaultLiveUpdateProgram));
    if (!QFileInfo(text::ResolvePath(program)).isFile()) {
        const ui::MessageAnswer answer =
            ui::showMessage({.code = {},
                             .title = QStringLiteral("提示"),
                             .text = QStringLiteral("没有找到默认的智能升级程序，是否选择新的升级程序文件？"),
                             .icon = ui::MessageIcon::Question,
                             .buttons = ui::MessageButtons::YesNoCancel,
                             .defaultButton = ui::MessageAnswer::Yes});
        if (answer == ui::MessageAnswer::Yes) {
            const QString chosen = ShowOpenFileDialog(owner, QStringLiteral("选择升级执行程序"),
                                                      QStringLiteral("执行程序(*.exe)") + QChar(0) +
                                                          QStringLiteral("*.exe") + QChar(0),
                                                      programFolder);
            if (chosen.isEmpty())
                return;
            rt::SaveSetting(App::Title(), QString::fromUtf16(kSettingsSection), QString::fromUtf16(kProgramSetting),
                            chosen);
            program = chosen;
        }
    }
    // Nothing waits for the program and nothing is shown when it does not
    // start; the error text is not kept, as it might one day name an argument.
    QString errorText;
    StartProgram(upgradeCommandLine(text::ResolvePath(program), editionCode), vbNormalFocus, errorText);
}

void RegisterAddins()
{
    AddinHooks().RunLiveUpdate = RunLiveUpdate;
    RegisterAddinCollection();
    RegisterAddinManager();
    RegisterThemes();
    RegisterThemeManager();
}
