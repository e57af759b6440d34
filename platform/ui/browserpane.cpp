#include "platform/ui/browserpane.h"

#include "platform/net/inet.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/text/localfile.h"
#include "platform/text/paths.h"
#include "platform/text/textfile.h"
#include "platform/ui/localpicture.h"
#include "platform/ui/printer.h"

#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QSet>
#include <QTextBlock>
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

// The view asks its pane for every picture and style sheet of a page.
class PageView : public QTextBrowser {
public:
    using Loader = std::function<QVariant(int, const QUrl&)>;

    PageView(QWidget* parent, Loader loader) : QTextBrowser(parent), m_loader(std::move(loader)) {}

    QVariant loadResource(int type, const QUrl& name) override { return m_loader(type, name); }

private:
    Loader m_loader;
};

// What stands for a picture the pane refuses or that does not decode: an
// empty picture, one transparent pixel. The document goes on to load a
// picture it was given no picture for straight from the disk, by the name
// the page wrote (any full path, a name relative to the working folder, a
// FIFO that never answers), so it must always be given one.
QVariant PicturePlaceholder()
{
    QPixmap empty(1, 1);
    empty.fill(Qt::transparent);
    return empty;
}

// What a refused style sheet is: a value, so that nothing else tries to
// load it, holding nothing.
QVariant RefusedStyleSheet()
{
    return QVariant(QByteArray());
}

bool isDataAddress(const QUrl& url)
{
    return url.scheme().compare(u"data", Qt::CaseInsensitive) == 0;
}

// The bytes a "data:" address carries, as a page writes a picture into
// itself: "data:[kind][;base64],payload".
QByteArray DataAddressBytes(const QUrl& url)
{
    const QByteArray written =
        QByteArray::fromPercentEncoding(url.url(QUrl::FullyEncoded | QUrl::RemoveScheme).toLatin1());
    const qsizetype comma = written.indexOf(',');
    if (comma < 0)
        return {};
    const QByteArray payload = written.mid(comma + 1);
    return written.left(comma).trimmed().toLower().endsWith(";base64") ? QByteArray::fromBase64(payload) : payload;
}

// The name under which the document's image handler looks a picture up: the
// name the page wrote, a Qt resource's ":/" made "qrc:/".
QUrl PictureKey(const QString& name)
{
    return name.startsWith(u":/") ? QUrl(u"qrc"_qs + name) : QUrl(name);
}

}  // namespace

BrowserPane::BrowserPane(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new PageView(this, [this](int type, const QUrl& name) { return pageResource(type, name); });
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
    m_refusalsReported.clear();
    // Pictures and links of the page are found beside it.
    m_view->document()->setBaseUrl(base);
    m_view->setHtml(html);
    keepPictures();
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

QVariant BrowserPane::pageResource(int type, const QUrl& name)
{
    const QUrl url = m_view->document()->baseUrl().resolved(name);
    if (type != QTextDocument::ImageResource) {
        if (type != QTextDocument::StyleSheetResource || m_folder.isEmpty() || !url.isLocalFile())
            return RefusedStyleSheet();
        const QString path = text::CanonicalPathInside(text::ResolvePath(url.toLocalFile()), m_folder);
        const std::optional<QByteArray> bytes =
            path.isEmpty() ? std::nullopt : text::ReadRegularFile(path, kLocalFileLimit);
        return bytes ? QVariant(*bytes) : RefusedStyleSheet();
    }
    QImage picture;
    QString refusal;
    if (isDataAddress(url)) {
        // A picture written into the page itself names no file.
        picture = ui::DecodePicture(DataAddressBytes(url), kPicturePixelLimit, &refusal);
    } else if (!m_folder.isEmpty() && url.isLocalFile()) {
        const QString written = text::ResolvePath(url.toLocalFile());
        const QString path = text::CanonicalPathInside(written, m_folder);
        if (!path.isEmpty())
            picture = ui::ReadLocalPicture(path, kLocalFileLimit, kPicturePixelLimit, &refusal);
        else if (QFileInfo(written).exists() || QFileInfo(written).isSymLink())
            refusal = QStringLiteral("不在网页所在的文件夹中");
    }
    if (!refusal.isEmpty())
        reportRefusal(url, refusal);
    // A pixmap, as the document draws pictures on the window's thread.
    return picture.isNull() ? PicturePlaceholder() : QVariant(QPixmap::fromImage(picture));
}

void BrowserPane::reportRefusal(const QUrl& picture, const QString& reason)
{
    // A data address may be megabytes long: the log takes its start.
    const QString name = picture.toString(QUrl::RemoveQuery).left(200);
    if (m_refusalsReported.contains(name))
        return;
    m_refusalsReported.insert(name);
    emit PictureRefused(name, reason);
}

void BrowserPane::keepPictures()
{
    // A copy of the document (the printout lays one out) has neither the
    // pane nor the page's address to ask: it finds its pictures among the
    // document's own, under the names the page wrote, or else loads them
    // from the disk. Each picture the pane gives the page is kept there.
    QTextDocument* document = m_view->document();
    QSet<QString> kept;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QString name = format.toImageFormat().name();
            if (kept.contains(name))
                continue;
            kept.insert(name);
            const QUrl key = PictureKey(name);
            document->addResource(QTextDocument::ImageResource, key,
                                  document->resource(QTextDocument::ImageResource, key));
        }
    }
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
