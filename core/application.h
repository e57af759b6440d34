#pragma once

#include <QApplication>
#include <QIcon>

// The program's application object. It gives the program its name, its icon
// and the windows' fonts (platform/ui/fonts.h), for the client and for every
// test alike. It sets no application display name: on X11 Qt would append
// that name to every window and message-box title, and each title is exactly
// its window's caption.
//
// A run-time error that a handler did not trap (code outside the windows'
// base class: a timer lambda, a model) is caught here before it can unwind
// through Qt's event loop, and reported like any other.
class VorlexApplication : public QApplication {
public:
    VorlexApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The program's icon in every size it is drawn in.
QIcon ProgramIcon();
