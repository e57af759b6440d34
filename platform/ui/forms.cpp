#include "platform/ui/forms.h"

#include <algorithm>

namespace ui {

namespace {

std::vector<LoadedForm>& registry()
{
    static std::vector<LoadedForm> forms;
    // A window destroyed without unloading (its parent went first) drops out.
    forms.erase(std::remove_if(forms.begin(), forms.end(), [](const LoadedForm& f) { return f.window.isNull(); }), forms.end());
    return forms;
}

}  // namespace

void RegisterForm(QWidget* window, FormKind kind)
{
    if (!window)
        return;
    auto& forms = registry();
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

}  // namespace ui
