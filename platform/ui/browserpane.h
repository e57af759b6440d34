#pragma once

// The browser pane the windows show web pages and local pages in, where the
// web browser control stood: a QTextBrowser that shows what it is sent to as
// rich text (no scripts, no forms; web forms go to the desktop browser).
//
// Navigate takes
//   - the empty address: an empty page;
//   - a local file, written "file:" and the path (any number of slashes after
//     the colon, "\" or "/" between the components, in any case as on
//     Windows) or as a plain full path: its text, as a page when its name
//     ends ".htm" or ".html", otherwise as plain text;
//   - an http or https address: fetched whole through the transfer control,
//     at most FetchTimeout seconds, and shown; a failed fetch shows an empty
//     page with the reason.
// An address of any other scheme (javascript:, ftp:, mailto: ...) is not
// opened: the pane keeps what it shows and Navigate answers false.
//
// Every opened address joins the history; GoBack and GoForward walk it and
// open the address again. CommandStateChange says when going forward
// (kNavigateForward) or back (kNavigateBack) becomes possible or impossible,
// as the control reported it. A link clicked in a page is opened in the pane
// by the same rules, relative to the page's address.

#include <QString>
#include <QStringList>
#include <QWidget>

class QTextBrowser;
class QUrl;

namespace ui {

class BrowserPane : public QWidget {
    Q_OBJECT

public:
    // The commands CommandStateChange names.
    static constexpr int kNavigateForward = 1;
    static constexpr int kNavigateBack = 2;
    // How long an http or https page may take, in seconds.
    static constexpr int kDefaultFetchTimeout = 30;

    explicit BrowserPane(QWidget* parent = nullptr);
    ~BrowserPane() override;

    // Opens the address (above); false when it was not opened: another
    // scheme, a missing local file or a failed fetch (the last two leave the
    // empty page and join the history, as the control showed its error page).
    bool Navigate(const QString& address);
    // The address shown last, as it was given.
    QString LocationURL() const { return m_location; }
    // Why the last Navigate showed no page; empty when it did.
    QString LastError() const { return m_lastError; }

    bool CanGoBack() const { return m_position > 0; }
    bool CanGoForward() const { return m_position + 1 < m_history.size(); }
    void GoBack();
    void GoForward();

    // Prints the page with the printer's default options, no dialog, through
    // the process-wide printer (its PDF stand-in when there is none). False,
    // with the reason in LastError, when the printout failed.
    bool PrintPage();

    // Brings the pane in front of its siblings (the control's ZOrder 0).
    void BringToFront();

    int FetchTimeout() const { return m_fetchTimeout; }
    void SetFetchTimeout(int seconds) { m_fetchTimeout = seconds; }

    // The view itself, for the text it shows.
    QTextBrowser* View() const { return m_view; }

    // Whether the pane opens an address of this form at all.
    static bool IsOpenable(const QString& address);
    // The local file a "file:" address (or a plain full path) names, found on
    // disk without regard to case; empty for any other address.
    static QString LocalFileOf(const QString& address);

signals:
    void CommandStateChange(int command, bool enable);
    // An address has been opened (also one that showed an error page).
    void NavigateComplete(const QString& address);

private:
    bool open(const QString& address);
    void showHtml(const QString& html, const QUrl& base);
    void showPlain(const QString& text);
    void linkClicked(const QUrl& link);
    void reportHistory(bool couldGoBack, bool couldGoForward);

    QTextBrowser* m_view = nullptr;
    QStringList m_history;
    qsizetype m_position = -1;
    QString m_location;
    QString m_lastError;
    int m_fetchTimeout = kDefaultFetchTimeout;
};

}  // namespace ui
