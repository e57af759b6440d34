#include "platform/ui/browserpane.h"

#include "platform/net/inet.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/text/localfile.h"
#include "platform/text/paths.h"
#include "platform/text/textfile.h"
#include "platform/ui/printer.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariant>

#include <functional>
#include <optional>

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

// The view asks its pane for every picture and style sheet of a page; what
// the pane refuses stays empty, rather than being read by the document's own
// loader, which opens any local file a page names.
class PageView : public QTextBrowser {
public:
    using Loader = std::function<QVariant(const QUrl&)>;

    PageView(QWidget* parent, Loader loader) : QTextBrowser(parent), m_loader(std::move(loader)) {}

    QVariant loadResource(int, const QUrl& name) override { return m_loader(name); }

private:
    Loader m_loader;
};

// What a refused resource is: a value, so that nothing else tries to load it,
// holding nothing.
QVariant Refused()
{
    return QVariant(QByteArray());
}

bool isDataAddress(const QUrl& url)
{
    return url.scheme().compare(u"data", Qt::CaseInsensitive) == 0;
}

}  // namespace

BrowserPane::BrowserPane(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new PageView(this, [this](const QUrl& name) { return pageResource(name); });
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
    // A local page opened from outside reaches what lies beside it.
    const QString path = LocalFileOf(address);
    return go({address, path.isEmpty() ? QString() : QFileInfo(path).absolutePath()});
}

bool BrowserPane::go(const Visit& visit)
{
    const bool couldGoBack = CanGoBack();
    const bool couldGoForward = CanGoForward();
    // A new address cuts the pages ahead of the current one.
    m_history.resize(m_position + 1);
    m_history.append(visit);
    m_position = m_history.size() - 1;
    const bool opened = open(visit);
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

bool BrowserPane::open(const Visit& visit)
{
    const QString& address = visit.address;
    m_location = address;
    m_lastError.clear();
    m_folder.clear();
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
        QString error;
        const std::optional<QByteArray> bytes =
            QFileInfo::exists(path) ? text::ReadRegularFile(path, kLocalFileLimit, &error) : std::nullopt;
        if (!bytes) {
            m_lastError = error.isEmpty() ? QStringLiteral("找不到文件：%1").arg(path) : error;
            showPlain({});
            opened = false;
        } else {
            const QString content = text::DecodeText(*bytes);
            if (isPageFile(path)) {
                m_folder = visit.folder;
                showHtml(content, QUrl::fromLocalFile(path));
            } else {
                showPlain(content);
            }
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
    if (!target.isLocalFile()) {
        Navigate(target.toString());
        return;
    }
    // A web page leads to no local file, a local page only to a file inside
    // its folder; otherwise the page stays as it is.
    const QString path = m_folder.isEmpty()
                             ? QString()
                             : text::CanonicalPathInside(text::ResolvePath(target.toLocalFile()), m_folder);
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        m_lastError = QStringLiteral("不能打开这个地址：%1").arg(target.toString());
        return;
    }
    go({path, m_folder});
}

QVariant BrowserPane::pageResource(const QUrl& name) const
{
    const QUrl url = m_view->document()->baseUrl().resolved(name);
    // A picture written into the page itself names no file: the document
    // decodes it.
    if (isDataAddress(url))
        return {};
    if (m_folder.isEmpty() || !url.isLocalFile())
        return Refused();
    const QString path = text::CanonicalPathInside(text::ResolvePath(url.toLocalFile()), m_folder);
    if (path.isEmpty())
        return Refused();
    const std::optional<QByteArray> bytes = text::ReadRegularFile(path, kLocalFileLimit);
    return bytes ? QVariant(*bytes) : Refused();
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
