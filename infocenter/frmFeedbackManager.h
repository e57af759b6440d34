#pragma once

// The feedback window: a small browser for the library's feedback web
// application. One button opens the form on which a worker writes a
// feedback, the other the list of feedback with the replies; the window only
// navigates, the pages do the rest. The pages are web forms, which the
// browser pane does not fill in, so a click also opens the page in the
// desktop's browser. No command of the program opens it yet: it is known by
// name (frmFeedbackManager) and opens centred on its owner.

#include "core/form.h"

#include <QString>

namespace ui {
class BrowserPane;
class CommandBar;
}

class frmFeedbackManager : public Form {
    Q_OBJECT

public:
    // The classic frame of the window (4 pixels each side, a 19-pixel
    // caption), in twips: the layout's allowances are the outer size's.
    static constexpr int kFrameWidth = 120;
    static constexpr int kFrameHeight = 405;

    explicit frmFeedbackManager(QWidget* parent = nullptr);
    ~frmFeedbackManager() override;

    // The page of a toolbar key on the feedback server, path and query;
    // empty for any other key.
    static QString FeedbackPage(const QString& key);

    // The controls, by their names.
    ui::CommandBar* tbToolbar = nullptr;
    ui::BrowserPane* wbBrowse = nullptr;

    void tbToolbar_ButtonClick(const QString& key);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Form_Load();
    void Form_Resize();
};

// Makes the window known by name, for whatever command comes to open it.
void RegisterFeedbackManager();
