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
//
// What a page names is not trusted: a page fetched from a server shows no
// local picture or style sheet and follows no link to a local file, and a
// local page (a message's page may have come from a server too) reaches only
// what lies under the folder of the local page it was opened as: its
// pictures and the pages its links lead to there. A local file is read only
// when it is a regular file of at most kLocalFileLimit bytes; a device, a
// FIFO or a link out of the folder is refused, never waited on. A picture
// unpacks into at most kPicturePixelLimit bytes (platform/ui/localpicture.h);
// one refused or undecodable shows as an empty space, and nothing else then
// opens the name on the disk, on the screen or in the printout.

#include <QString>
#include <QList>
#include <QSet>
#include <QWidget>

class QTextBrowser;
class QUrl;
class QVariant;

namespace ui {

class BrowserPane : public QWidget {
    Q_OBJECT

public:
    // The commands CommandStateChange names.
    static constexpr int kNavigateForward = 1;
    static constexpr int kNavigateBack = 2;
    // How long an http or https page may take, in seconds.
    static constexpr int kDefaultFetchTimeout = 30;
    // The largest local page or picture the pane reads, in bytes.
    static constexpr qint64 kLocalFileLimit = 16 * 1024 * 1024;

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
    // A picture the page names was refused (not a regular file, too large,
    // too many pixels, outside the page's folder), once for each page shown:
    // the worker sees only an empty space, so the owner tells the log.
    void PictureRefused(const QString& picture, const QString& reason);

private:
    // An opened address with the folder its local pages may reach (empty for
    // a web page or the empty page).
    struct Visit {
        QString address;
        QString folder;
    };

    bool go(const Visit& visit);
    bool open(const Visit& visit);
    void showHtml(const QString& html, const QUrl& base);
    void showPlain(const QString& text);
    void linkClicked(const QUrl& link);
    // A picture of the page (always one: the picture, or an empty stand-in
    // for one refused or undecodable) or a style sheet.
    QVariant pageResource(int type, const QUrl& name);
    void reportRefusal(const QUrl& picture, const QString& reason);
    void keepPictures();
    void reportHistory(bool couldGoBack, bool couldGoForward);

    QTextBrowser* m_view = nullptr;
    QList<Visit> m_history;
    qsizetype m_position = -1;
    // The folder the page shown may reach; empty when it may reach none.
    QString m_folder;
    QString m_location;
    QString m_lastError;
    // The refused pictures of the page shown that were reported already.
    QSet<QString> m_refusalsReported;
    int m_fetchTimeout = kDefaultFetchTimeout;
};

}  // namespace ui
