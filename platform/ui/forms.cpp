/*
 * Keeps two process-wide tables: a vector of loaded windows in registration order, each held by
 * QPointer with its FormKind, and a hash from names to factory functions. Every access to the
 * vector goes through registry(), which first drops entries whose window was destroyed, so callers
 * see only live windows. LoadFormByName looks for a loaded window with that object name before it
 * calls the factory. A new window whose factory left its name empty is named after the key.
 */
#include "platform/ui/forms.h"

#include <QHash>

#include <algorithm>

namespace ui {

namespace {

std::vector<LoadedForm>& registry()
{
    // A function-local static is made on its first call, so registration works from any point in
    // start-up.
    static std::vector<LoadedForm> forms;
    // A window destroyed without unloading (its parent went first) drops out.
    forms.erase(std::remove_if(forms.begin(), forms.end(), [](const LoadedForm& f) { return f.window.isNull(); }), forms.end());
    return forms;
}

QHash<QString, FormFactory>& factories()
{
    static QHash<QString, FormFactory> byName;
    return byName;
}

}  // namespace

void RegisterForm(QWidget* window, FormKind kind)
{
    if (!window)
        return;
    auto& forms = registry();
    // Registering the same window again only changes its kind, so the vector holds each window
    // once.
    auto it = std::find_if(forms.begin(), forms.end(), [&](const LoadedForm& f) { return f.window == window; });
    if (it != forms.end())
        it->kind = kind;
    else
        forms.push_back({window, kind});
}

void UnregisterForm(QWidget* window)
{
    auto& forms = registry();
    forms.erase(std::remove_if(forms.begin(), forms.end(), [&](const LoadedForm& f) { return f.window == window; }), forms.end());
}

bool IsFormLoaded(const QWidget* window)
{
    const auto& forms = registry();
    return std::any_of(forms.begin(), forms.end(), [&](const LoadedForm& f) { return f.window == window; });
}

std::vector<LoadedForm> LoadedForms()
{
    return registry();
}

void RegisterFormFactory(const QString& name, FormFactory factory)
{
    factories().insert(name, std::move(factory));
}

bool HasFormFactory(const QString& name)
{
    return factories().contains(name);
}

QWidget* FindLoadedForm(const QString& name)
{
    for (const LoadedForm& form : registry()) {
        if (form.window && form.window->objectName() == name)
            return form.window;
    }
    return nullptr;
}

QWidget* LoadFormByName(const QString& name, QWidget* owner)
{
    if (QWidget* loaded = FindLoadedForm(name))
        return loaded;
    const auto factory = factories().constFind(name);
    if (factory == factories().cend())
        return nullptr;
    QWidget* window = (*factory)(owner);
    // Once the window is registered, this name lets a later call find it through FindLoadedForm
    // instead of making another.
    if (window && window->objectName().isEmpty())
        window->setObjectName(name);
    return window;
}

}  // namespace ui
