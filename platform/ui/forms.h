#pragma once

// The forms registry: every window of the program in the order it was
// loaded, as the original runtime's Forms collection held them. Unload-all,
// the find-text tool and the themes walk it.

#include <QPointer>
#include <QWidget>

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

}  // namespace ui
