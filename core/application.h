#pragma once

#include <QApplication>

// The program's application object. A run-time error that a handler did not
// trap (code outside the windows' base class: a timer lambda, a model) is
// caught here before it can unwind through Qt's event loop, and reported like
// any other.
class VorlexApplication : public QApplication {
public:
    VorlexApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
