#pragma once

// The forms registry: every window of the program in the order it was
// loaded, as the original runtime's Forms collection held them. Unload-all,
// the find-text tool and the themes walk it.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace ui {

enum class FormKind {
    Owned,   // a window of its own (dialogs, owned tool windows)
    MdiChild,
    Hidden,  // loaded but never shown (a dialog kept for its data)
    Main,    // the multiple-document frame
};

struct LoadedForm {
    QPointer<QWidget> window;
    FormKind kind = FormKind::Owned;
};

// Adds a window at the end (a window already registered keeps its place and
// takes the new kind).
void RegisterForm(QWidget* window, FormKind kind = FormKind::Owned);
void UnregisterForm(QWidget* window);
bool IsFormLoaded(const QWidget* window);

// The live windows in load order.
std::vector<LoadedForm> LoadedForms();

// Windows by name. A subsystem registers a factory for each window another
// subsystem may open (the program's start-up registers them all), so that a
// window can open one of a later subsystem without including it; the window's
// object name is its name.
using FormFactory = std::function<QWidget*(QWidget* owner)>;
void RegisterFormFactory(const QString& name, FormFactory factory);
bool HasFormFactory(const QString& name);

// The first loaded window of that name, or nullptr.
QWidget* FindLoadedForm(const QString& name);

// The loaded window of that name, else a new one made by its factory with
// the owner given; nullptr when no factory is registered under the name.
QWidget* LoadFormByName(const QString& name, QWidget* owner);

}  // namespace ui
