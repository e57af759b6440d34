#pragma once

// Windows of the subsystems built after the shell are opened by name through
// the forms registry; each registers a factory at start-up. The main window
// talks to them by the names of their public members, through Qt's
// meta-object system, so that it never includes them:
//   pInitialize()                          one-time set-up before the first show
//   tbConsign_ButtonClick(QString key)     the consignment desk's toolbar ("Apply", "Lend", "Return")
//   tbFind_ButtonClick(QString key)        the allocation desk's ("Find", "ApplyList", "FindList", "Connect")
//   tbReturnManage_ButtonClick(QString key)  the check-in window's ("Check", "ReturnList", "CheckList")
//   RefreshThemeList(), RefreshAddinList(), LoadNewsSettings()
//   properties m_strJobHead, m_strLogHead, m_Signature, m_LoadPath
// Each is a Q_INVOKABLE method or a Q_PROPERTY of that name.

#include <QString>
#include <QVariant>

class QWidget;

// The loaded window of that name, else a new one with the owner given. When
// no subsystem has registered the window yet, the worker is told plainly that
// the window named by caption is not available in this version, and the
// result is nullptr.
QWidget* OpenLaterWindow(const QString& name, const QString& caption, QWidget* owner);

// Calls the window's member of that name with the arguments given (none, or
// one text). False when the window has no such member or the call failed.
bool CallWindowMember(QWidget* window, const char* member);
bool CallWindowMember(QWidget* window, const char* member, const QString& argument);

// Sets a public property of the window; false when it has none of that name.
bool SetWindowMember(QWidget* window, const char* property, const QVariant& value);
