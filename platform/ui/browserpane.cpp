#include "platform/ui/browserpane.h"

#include "platform/net/inet.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/text/paths.h"
#include "platform/text/textfile.h"
#include "platform/ui/printer.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace ui {

namespace {

bool hasScheme(const QString& address, QLatin1StringView scheme)
{
    return address.startsWith(scheme, Qt::CaseInsensitive);
}

bool isWebAddress(const QString& address)
{
    return hasScheme(address, QLatin1StringView("http://")) || hasScheme(address, QLatin1StringView("https://"));
}

// A local file is a page by its name, as the desktop tells files apart.
bool isPageFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"htm" || suffix == u"html";
}

// The print margins inside the printable area, in twips: half an inch.
constexpr double kPrintMargin = 720;

}  // namespace

BrowserPane::BrowserPane(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new QTextBrowser(this);
    m_view->setObjectName(QStringLiteral("view"));
    // Links are followed by the pane's own rules, never by the view's.
    m_view->setOpenLinks(false);
    m_view->setOpenExternalLinks(false);
    layout->addWidget(m_view);
    setFocusProxy(m_view);
    connect(m_view, &QTextBrowser::anchorClicked, this, &BrowserPane::linkClicked);
}

BrowserPane::~BrowserPane() = default;

QString BrowserPane::LocalFileOf(const QString& address)
{
    QString path;
    if (hasScheme(address, QLatin1StringView("file:"))) {
        path = address.mid(5);
        // "file:///C:/x" on Windows, "file:////tmp/x" when the root is a path
        // of this platform: the slashes before the path are the scheme's.
        qsizetype start = 0;
        while (start < path.size() && (path.at(start) == u'/' || path.at(start) == u'\\'))
            ++start;
        path = path.mid(start);
        if (!QRegularExpression(QStringLiteral("^[A-Za-z]:")).match(path).hasMatch())
            path.prepend(u'/');
    } else if (address.startsWith(u'/')) {
        path = address;
    } else {
        return {};
    }
    path.replace(u'\\', u'/');
    return text::ResolvePath(path);
}

bool BrowserPane::IsOpenable(const QString& address)
{
    return address.isEmpty() || isWebAddress(address) || !LocalFileOf(address).isEmpty();
}

bool BrowserPane::Navigate(const QString& address)
{
    if (!IsOpenable(address)) {
        m_lastError = QStringLiteral("不能打开这个地址：%1").arg(address);
        return false;
    }
    const bool couldGoBack = CanGoBack();
    const bool couldGoForward = CanGoForward();
    // A new address cuts the pages ahead of the current one.
    m_history.resize(m_position + 1);
    m_history.append(address);
    m_position = m_history.size() - 1;
    const bool opened = open(address);
    reportHistory(couldGoBack, couldGoForward);
    return opened;
}

void BrowserPane::GoBack()
{
    if (!CanGoBack())
        return;
    const bool couldGoBack = CanGoBack();
    const bool couldGoForward = CanGoForward();
    --m_position;
    open(m_history.at(m_position));
    reportHistory(couldGoBack, couldGoForward);
}

void BrowserPane::GoForward()
{
    if (!CanGoForward())
        return;
    const bool couldGoBack = CanGoBack();
    const bool couldGoForward = CanGoForward();
    ++m_position;
    open(m_history.at(m_position));
    reportHistory(couldGoBack, couldGoForward);
}

void BrowserPane::reportHistory(bool couldGoBack, bool couldGoForward)
{
    if (CanGoForward() != couldGoForward)
        emit CommandStateChange(kNavigateForward, CanGoForward());
    if (CanGoBack() != couldGoBack)
        emit CommandStateChange(kNavigateBack, CanGoBack());
}

bool BrowserPane::open(const QString& address)
{
    m_location = address;
    m_lastError.clear();
    bool opened = true;
    if (address.isEmpty()) {
        showPlain({});
    } else if (isWebAddress(address)) {
        net::InetControl control;
        control.setRequestTimeout(m_fetchTimeout);
        const QByteArray body = control.OpenURL(address);
        if (!control.LastError().isEmpty()) {
            m_lastError = control.LastError();
            showPlain({});
            opened = false;
        } else {
            showHtml(text::DecodeText(body), QUrl(address));
        }
    } else {
        const QString path = LocalFileOf(address);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            m_lastError = QStringLiteral("找不到文件：%1").arg(path);
            showPlain({});
            opened = false;
        } else {
            const QString content = text::DecodeText(file.readAll());
            if (isPageFile(path))
                showHtml(content, QUrl::fromLocalFile(path));
            else
                showPlain(content);
        }
    }
    emit NavigateComplete(address);
    return opened;
}

void BrowserPane::showHtml(const QString& html, const QUrl& base)
{
    m_view->clear();
    // Pictures and links of the page are found beside it.
    m_view->document()->setBaseUrl(base);
    m_view->setHtml(html);
}

void BrowserPane::showPlain(const QString& content)
{
    m_view->clear();
    m_view->document()->setBaseUrl({});
    m_view->setPlainText(content);
}

void BrowserPane::linkClicked(const QUrl& link)
{
    const QUrl target = m_view->document()->baseUrl().resolved(link);
    if (target.isLocalFile())
        Navigate(target.toLocalFile());
    else
        Navigate(target.toString());
}

bool BrowserPane::PrintPage()
{
    ui::PrinterDevice& printer = Printer;
    m_lastError.clear();
    try {
        printer.SetScaleMode(vbTwips);
        const QRectF area(kPrintMargin, kPrintMargin, printer.ScaleWidth() - 2 * kPrintMargin,
                          printer.ScaleHeight() - 2 * kPrintMargin);
        printer.FormatPages(*m_view->document(), area);
        printer.EndDoc();
        return true;
    } catch (const RuntimeError& error) {
        printer.KillDoc();
        m_lastError = error.description();
        return false;
    }
}

void BrowserPane::BringToFront()
{
    raise();
}

}  // namespace ui
