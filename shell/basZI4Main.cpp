#include "shell/basZI4Main.h"

#include "core/appinfo.h"
#include "core/config.h"
#include "core/exitservice.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/loginwarmup.h"
#include "core/messages.h"
#include "core/oplog.h"
#include "core/startupreaders.h"
#include "core/sysparams.h"
#include "core/texthelpers.h"
#include "core/upgrade.h"
#include "core/waitboxes.h"
#include "platform/ui/messageseam.h"
#include "platform/ui/screen.h"
#include "shell/frmCircLogo.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>

QString gstrCommand;

namespace {

// Reports the run-time error in flight through the error reporter.
void reportRunTimeError()
{
    LIB_SetErrFromCurrentException();
    LIB_ErrorHandle();
}

void showVersionMismatch()
{
    ui::MessageRequest box;
    box.title = QStringLiteral("澜汐文献信息服务系统");
    box.text = QStringLiteral("客户端和服务端版本不一致。");
    box.icon = ui::MessageIcon::Error;
    ui::showMessage(box);
}

// The steps up to the login; false when the program has been ended.
bool prepare(frmCircLogo& splash)
{
    splash.subShowStatus(QStringLiteral("取系统环境变量..."));
    if (LIB_ReadIniFile() < 0) {
        LIB_ShowMsg(QStringLiteral("系统环境出错，启动失败！"), 0);
        LIB_ExitSystem();
        return false;
    }
    splash.subShowStatus(QStringLiteral("连接数据库..."));
    if (LIB_DB_Connect() < 0) {
        LIB_ErrorHandle();
        LIB_ExitSystem();
        return false;
    }
    splash.subShowStatus(QStringLiteral("初始化系统使用的基本数据..."));
    if (LIB_LoadBaseData() < 0) {
        LIB_ShowMsg(QStringLiteral("系统初始化出错，启动失败！"), 0);
        LIB_ExitSystem();
        return false;
    }
    // The loader has reported its own failure.
    qint16 withoutLimit = 0;
    if (LoadItemLists(withoutLimit) < 0) {
        LIB_ExitSystem();
        return false;
    }
    LIB_RunAutoUpdate();
    // A missing parameter reads as "", which no version equals.
    if (ClientVersionText() != LIB_GetSysPara(99).toText()) {
        showVersionMismatch();
        LIB_ExitSystem();
        return false;
    }
    return true;
}

}  // namespace

QString ClientVersionText(int major, int minor, int revision)
{
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(QString::number(revision).left(2));
}

QString ClientVersionText()
{
    return ClientVersionText(App::Major, App::Minor, App::Revision);
}

void Main(const QString& commandLine)
{
    try {
        QPointer<frmCircLogo> splash = new frmCircLogo;
        splash->show();
        splash->SetMousePointer(vbHourglass);
        // Once, so that the splash paints before the slow steps.
        QCoreApplication::processEvents();

        if (!prepare(*splash))
            return;
        // While the worker types: the pages the session's first searches
        // read, so that the first is as quick as the next.
        StartLoginWarmUp();

        splash->subShowStatus(QStringLiteral("用户登录"));
        splash->subSetMode(QStringLiteral("登录"));

        // Sibling modules of the suite start this one with "worker/password"
        // and expect the login to run at once. The line is taken as it came:
        // the login trims and upper-cases the worker number itself. The
        // password is never written anywhere.
        gstrCommand = commandLine;
        if (!gstrCommand.isEmpty()) {
            splash->cboUser->setEditText(LIB_GetToken(gstrCommand, QStringLiteral("/")));
            splash->txtPwd->setText(gstrCommand);
            splash->cmdLogin_Click();
        }
        if (splash && !splash->IsUnloaded())
            splash->SetMousePointer(vbDefault);
    } catch (...) {
        // Nothing is left in a state worth closing properly.
        reportRunTimeError();
        LIB_UnloadWaitMsg();
        core::EndProgram(1);
    }
}
