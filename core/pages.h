#pragma once

// What the main window and the login window ask of the windows they open by
// name. Those windows belong to subsystems built later (or live in the shell
// beside their callers), so the callers cannot include them: each window
// implements the interface of what it offers, declares it with Q_INTERFACES,
// and its caller reaches it through pages::Of, which looks it up with
// qobject_cast. A mistyped or missing member is then a compile error in the
// window, or, for a window registered under a name whose class lacks the
// interface, a reported run-time error at the first call - never a call that
// silently does nothing.
//
//   window                          interface
//   frmConsign, frmFind,            pages::Desk
//   frmReturnManage
//   frmBookInfo, frmRedrInfo        pages::Initialize
//   frmThemeManager,                pages::Refresh
//   frmAddinManager, frmNewsManager
//   frmStatJob, frmLogSearch,       pages::StatisticsHead
//   frmLogStat
//   frmLastUpdating                 pages::UpdateViewer
//   frmCommonView                   pages::CommonViewer
//   frmAdmAuth                      pages::Override
//   frmFindText                     pages::FindText
//   frmHelp                         pages::HelpViewer

#include "platform/runtime/runtimeerror.h"

#include <QObject>
#include <QString>
#include <QWidget>

namespace pages {

// A desk with a toolbar of pages: the consignment desk (its tbConsign keys
// "Apply", "Lend", "Return"), the allocation desk (tbFind: "Find",
// "ApplyList", "FindList", "Connect") and the check-in window (tbReturnManage:
// "Check", "ReturnList", "CheckList").
class Desk {
public:
    virtual ~Desk() = default;
    // As if the worker had clicked the desk's own toolbar item of that key:
    // the desk looks the item up and runs its toolbar handler with it
    // (tbConsign_ButtonClick, tbFind_ButtonClick, tbReturnManage_ButtonClick),
    // which checks the page's right where it has one and brings the page
    // forward.
    virtual void ShowPage(const QString& key) = 0;
};

// A window that sets itself up from the shared reader and item globals each
// time it is opened, before it is shown.
class Initialize {
public:
    virtual ~Initialize() = default;
    virtual void pInitialize() = 0;
};

// A manager whose list is read again before it is shown: the theme manager
// (RefreshThemeList), the add-in manager (RefreshAddinList) and the message
// centre (LoadNewsSettings).
class Refresh {
public:
    virtual ~Refresh() = default;
    virtual void RefreshManager() = 0;
};

// A statistics window that counts only this module's entries: the workload
// statistics take the job-type head (m_strJobHead, a LIKE pattern such as
// "4%"), the log search and statistics the log-type head (m_strLogHead).
class StatisticsHead {
public:
    virtual ~StatisticsHead() = default;
    virtual void SetStatisticsHead(const QString& head) = 0;
};

// The release-notes viewer: which program's notes (m_Signature) and the
// folder they are read from (m_LoadPath), set before it is shown.
class UpdateViewer {
public:
    virtual ~UpdateViewer() = default;
    virtual void SetUpdateSource(const QString& signature, const QString& loadPath) = 0;
};

// The agreement viewer.
class CommonViewer {
public:
    virtual ~CommonViewer() = default;
    // Puts the file's text in the viewer instead of the agreement; an empty,
    // missing or unreadable path leaves it as it was.
    virtual void subLoadViewFile(const QString& path) = 0;
};

// The administrator override dialog, loaded hidden by the main window and
// asked by the desks.
class Override {
public:
    virtual ~Override() = default;
    // m_blnCheckAdmAuth (the override mode is on) and m_blnAdmAuth (the
    // override was granted for the operation at hand).
    virtual void SetOverrideMode(bool checkAdmAuth, bool admAuth) = 0;
    // True when the refusal of that message code is waived.
    virtual bool AskOverride(const QString& messageCode) = 0;
};

// The find-text tool: the window whose grids it searches.
class FindText {
public:
    virtual ~FindText() = default;
    virtual void SetSearchOwner(QWidget* owner) = 0;
};

// Raises run-time error 438 ("Object doesn't support this property or
// method", what a call of a missing member raised) naming the window and the
// interface it lacks; the caller's handler trap reports it.
[[noreturn]] inline void RaiseMissing(const QWidget* window, const char* interfaceId)
{
    const QString name = window ? window->objectName() : QStringLiteral("Nothing");
    throw RuntimeError(vbErr::NoSuchPropertyOrMethod,
                       QStringLiteral("%1 (%2: %3)")
                           .arg(RuntimeError::standardText(vbErr::NoSuchPropertyOrMethod), name,
                                QString::fromLatin1(interfaceId)));
}

// The window's interface. A window without it is a fault of the build, not of
// the worker's data: run-time error 438 is raised (RaiseMissing).
template <class Page>
Page& Of(QWidget* window)
{
    if (auto* page = qobject_cast<Page*>(window))
        return *page;
    RaiseMissing(window, qobject_interface_iid<Page*>());
}

// The help viewer: the module whose help it shows (m_strModuleID), set
// before it is shown; the caption and the help books follow from it.
class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    virtual void SetModuleID(const QString& moduleId) = 0;
};

}  // namespace pages

Q_DECLARE_INTERFACE(pages::Desk, "vorlex.circ.pages.Desk")
Q_DECLARE_INTERFACE(pages::Initialize, "vorlex.circ.pages.Initialize")
Q_DECLARE_INTERFACE(pages::Refresh, "vorlex.circ.pages.Refresh")
Q_DECLARE_INTERFACE(pages::StatisticsHead, "vorlex.circ.pages.StatisticsHead")
Q_DECLARE_INTERFACE(pages::UpdateViewer, "vorlex.circ.pages.UpdateViewer")
Q_DECLARE_INTERFACE(pages::CommonViewer, "vorlex.circ.pages.CommonViewer")
Q_DECLARE_INTERFACE(pages::Override, "vorlex.circ.pages.Override")
Q_DECLARE_INTERFACE(pages::FindText, "vorlex.circ.pages.FindText")
Q_DECLARE_INTERFACE(pages::HelpViewer, "vorlex.circ.pages.HelpViewer")
