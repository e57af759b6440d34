#include "addins/cTheme.h"

#include "addins/mUtility.h"
#include "core/config.h"
#include "platform/text/localfile.h"
#include "platform/text/paths.h"
#include "platform/text/xmldocument.h"
#include "platform/ui/forms.h"
#include "platform/ui/localpicture.h"
#include "platform/ui/namedmembers.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QTextDocument>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

namespace {

using text::XmlNode;

// The descriptor's names compare in any case and without their prefixes,
// which the reader has already taken off (local names).
std::optional<QString> attribute(const XmlNode& element, const char* name)
{
    for (const text::XmlAttribute& attribute : element.attributes) {
        if (SameIgnoringCase(attribute.localName, name))
            return attribute.value;
    }
    return std::nullopt;
}

QString attributeText(const XmlNode& element, const char* name)
{
    return attribute(element, name).value_or(QString());
}

// A text as the runtime's conversion to a 16-bit integer reads it: decimal
// (rounded half to even) or "&H" hexadecimal; nothing when it is no number or
// does not fit.
std::optional<qint16> integer16(const QString& value)
{
    const QString text = value.trimmed();
    bool ok = false;
    if (text.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)) {
        const uint parsed = text.mid(2).toUInt(&ok, 16);
        if (!ok || text.size() < 3 || parsed > 0xFFFF)
            return std::nullopt;
        return static_cast<qint16>(static_cast<quint16>(parsed));
    }
    const double parsed = text.toDouble(&ok);
    if (!ok || !std::isfinite(parsed))
        return std::nullopt;
    const double rounded = std::nearbyint(parsed);
    if (rounded < -32768 || rounded > 32767)
        return std::nullopt;
    return static_cast<qint16>(rounded);
}

std::vector<ThemeParam> readParams(const XmlNode* list)
{
    std::vector<ThemeParam> params;
    if (!list)
        return params;
    for (const XmlNode* child : list->Elements()) {
        ThemeParam param;
        if (SameIgnoringCase(child->localName, "Property"))
            param.kind = 1;
        else if (SameIgnoringCase(child->localName, "Method"))
            param.kind = 2;
        else
            continue;
        for (const XmlNode* part : child->Elements()) {
            if (SameIgnoringCase(part->localName, "Name"))
                param.name = part->Text();
            else if (SameIgnoringCase(part->localName, "Type") && param.kind == 1)
                param.type = ThemeTypeCode(part->Text());
            else if (SameIgnoringCase(part->localName, "Value"))
                param.values.push_back(part->Text());
        }
        params.push_back(std::move(param));
    }
    return params;
}

const XmlNode* firstChild(const XmlNode& element, const char* name)
{
    const std::vector<const XmlNode*> found = ChildElementsNamed(element, name);
    return found.empty() ? nullptr : found.front();
}

// The settings of a FormTheme or Control element; none for an element with
// no content at all.
void appendEntry(std::vector<ThemeEntry>& entries, const XmlNode& element, const QString& formName,
                 const QString& controlName, qint32 index)
{
    if (element.children.empty())
        return;
    ThemeEntry entry;
    entry.formName = formName;
    entry.controlName = controlName;
    entry.index = index;
    entry.beforeParams = readParams(firstChild(element, "BeforeParam"));
    entry.applyParams = readParams(firstChild(element, "ApplyParam"));
    entry.afterParams = readParams(firstChild(element, "AfterParam"));
    entries.push_back(std::move(entry));
}

// The members a theme may set: how a window or a control looks, its
// colours, fonts, pictures, captions and tips, and its place and size. Every
// other member, however harmless its name, changes what the window does (a
// button's shortcut fires it from another box, Enabled and Visible take a
// command away, a box's text or a window's own members are data), so the
// theme refuses it.
constexpr const char* kAppearanceMembers[] = {
    "BackColor", "ForeColor", "Caption", "Picture", "FontName", "FontSize", "FontBold",
    "Left", "Top", "Width", "Height", "ColWidth", "RowHeight",
    "BackColorFixed", "ForeColorFixed", "BackColorSel", "ForeColorSel", "GridColor",
    "toolTip", "flat", "alignment",
};

bool isAppearanceMember(const QString& name)
{
    return std::any_of(std::begin(kAppearanceMembers), std::end(kAppearanceMembers),
                       [&](const char* member) { return SameIgnoringCase(name, member); });
}

// Captions and tips are shown as plain text: a label or a tip takes a text
// that looks like markup as a page, and a page loads the pictures it names
// from anywhere.
bool isTextMember(const QString& name)
{
    return SameIgnoringCase(name, "Caption") || SameIgnoringCase(name, "toolTip");
}

// A picture the theme names. A name relative to the theme folder is one of
// the theme's own files: it must stay inside the folder once every link and
// ".." is followed. A full path is taken as it stands, wherever it leads. In
// either case only a regular file of bounded size is read, and a FIFO, a
// device or a link to one is refused without waiting on it. Empty when the
// picture does not load; refusal says why when the file is there but
// refused.
QPixmap loadPicture(const QString& themeFolder, const QString& written, bool fullPath, QString& refusal)
{
    refusal.clear();
    const QString path = text::ResolvePath(fullPath ? written : themeFolder + written);
    // A drive letter names no folder on this platform: no such file.
    if (fullPath && !path.startsWith(u'/'))
        return {};
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return {};
    const QString file =
        fullPath ? info.canonicalFilePath() : text::CanonicalPathInside(path, text::ResolvePath(themeFolder));
    if (file.isEmpty()) {
        // Outside the folder, or a link that leads nowhere or loops.
        refusal = fullPath ? QStringLiteral("是断开或循环的链接") : QStringLiteral("不在主题文件夹中");
        return {};
    }
    const QImage image = ui::ReadLocalPicture(file, kThemePictureMaxBytes, ui::kPicturePixelLimit, &refusal);
    if (image.isNull())
        return {};
    return QPixmap::fromImage(image);
}

// Where a setting was aimed, for the log: the window, and the control with
// its array index.
QString targetText(const ThemeEntry& entry)
{
    QString text = entry.formName;
    if (!entry.controlName.isEmpty())
        text += u'.' + entry.controlName;
    if (entry.index >= 0)
        text += QStringLiteral("(%1)").arg(entry.index);
    return text;
}

}  // namespace

qint32 ThemeTypeCode(const QString& word)
{
    static const char* const words[] = {"CBool", "Integer", "Long", "String", "Double",
                                        "Picture", "RGBColor", "StrColor", "LongColor"};
    const QString trimmed = word.trimmed();
    for (qint32 i = 0; i < static_cast<qint32>(std::size(words)); ++i) {
        if (SameIgnoringCase(trimmed, words[i]))
            return i + 1;
    }
    return kThemeTypeNone;
}

qint32 ThemeRgbColor(const QString& text)
{
    const QStringList parts = text.split(u',');
    if (parts.size() < 3)
        return 0;
    qint32 colour = 0;
    for (int i = 0; i < 3; ++i) {
        const std::optional<qint16> part = integer16(parts[i]);
        // The colour function refuses a negative part as it does a missing one.
        if (!part || *part < 0)
            return 0;
        colour += std::min<qint32>(*part, 255) << (8 * i);
    }
    return colour;
}

qint32 ThemeStrColor(const QString& text)
{
    const QString digits = text.mid(2).trimmed();
    if (digits.isEmpty() || digits.size() > 8)
        return 0;
    for (const QChar c : digits) {
        if (!c.isDigit() && !QStringLiteral("abcdefABCDEF").contains(c))
            return 0;
    }
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    return ok ? static_cast<qint32>(value) : 0;
}

bool cTheme::Initialize(const QString& strConfigFile)
{
    m_descriptorRefused = false;
    if (strConfigFile.isEmpty() || !QFileInfo(text::ResolvePath(strConfigFile)).isFile())
        return false;
    text::XmlDocument document;
    if (!LoadXmlFile(document, text::ResolvePath(strConfigFile))) {
        m_descriptorRefused = true;
        return false;
    }
    const XmlNode& root = *document.DocumentElement();

    m_id = attributeText(root, "id");
    m_configFile = strConfigFile;
    m_themePath = GetFolderOfPath(strConfigFile);
    if (m_id.isEmpty())
        return false;

    m_name = attributeText(root, "name");
    m_description = attributeText(root, "description");
    m_version = attributeText(root, "version");

    const QString icon = attributeText(root, "icon");
    m_demoIcon = QPixmap();
    if (!icon.isEmpty() && !demoPicture(icon, m_demoIcon))
        return false;
    const QString pic = attributeText(root, "pic");
    m_demoPic = QPixmap();
    if (!pic.isEmpty() && !demoPicture(pic, m_demoPic))
        return false;

    m_upgradeURL = attributeText(root, "url");
    return true;
}

bool cTheme::LoadTheme()
{
    m_entries.clear();
    text::XmlDocument document;
    if (!LoadXmlFile(document, text::ResolvePath(m_configFile)))
        return true;

    for (const XmlNode* form : ChildElementsNamed(*document.DocumentElement(), "Form")) {
        const QString formName = attributeText(*form, "id");
        if (formName.isEmpty())
            continue;
        for (const XmlNode* part : form->Elements()) {
            if (SameIgnoringCase(part->localName, "FormTheme")) {
                appendEntry(m_entries, *part, formName, {}, -1);
                continue;
            }
            if (!SameIgnoringCase(part->localName, "Controls"))
                continue;
            for (const XmlNode* control : ChildElementsNamed(*part, "Control")) {
                const QString controlName = attributeText(*control, "id");
                if (controlName.isEmpty())
                    continue;
                qint32 index = -1;
                if (const std::optional<QString> written = attribute(*control, "index")) {
                    const std::optional<qint16> parsed = integer16(*written);
                    if (!parsed)
                        return false;
                    index = *parsed;
                }
                appendEntry(m_entries, *control, formName, controlName, index);
            }
        }
    }
    return true;
}

bool cTheme::ApplyTheme()
{
    try {
        for (const ThemeEntry& entry : m_entries) {
            QWidget* window = nullptr;
            for (const ui::LoadedForm& form : ui::LoadedForms()) {
                if (form.window && form.window->objectName().compare(entry.formName, Qt::CaseInsensitive) == 0) {
                    window = form.window;
                    break;
                }
            }
            if (!window)
                continue;
            QObject* target = window;
            if (!entry.controlName.isEmpty())
                target = ui::FindNamedControl(window, entry.controlName, entry.index);
            if (!target)
                continue;
            for (const std::vector<ThemeParam>* list : {&entry.beforeParams, &entry.applyParams, &entry.afterParams}) {
                for (const ThemeParam& param : *list)
                    applyParam(target, entry, param);
            }
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool cTheme::demoPicture(const QString& written, QPixmap& picture) const
{
    QString refusal;
    const QPixmap loaded = loadPicture(m_themePath, written, false, refusal);
    if (!refusal.isEmpty())
        logRefusal(QStringLiteral("图片 %1 %2，未载入").arg(written, refusal));
    if (loaded.isNull())
        return false;
    picture = loaded;
    return true;
}

void cTheme::logRefusal(const QString& what) const
{
    LogRefusal(QStringLiteral("界面主题 %1（%2）：%3").arg(m_id, m_configFile, what));
}

void cTheme::applyParam(QObject* target, const ThemeEntry& entry, const ThemeParam& param) const
{
    if (param.values.size() > 3)
        return;
    if (param.kind == 2) {
        ui::CallNamedMethod(target, param.name, param.values);
        return;
    }
    if (param.kind != 1 || param.values.isEmpty() || param.type == kThemeTypeNone)
        return;
    if (!isAppearanceMember(param.name)) {
        logRefusal(QStringLiteral("%1 的 %2 不是外观属性，未设置").arg(targetText(entry), param.name));
        return;
    }
    if (isTextMember(param.name) && Qt::mightBeRichText(param.values.back())) {
        logRefusal(QStringLiteral("%1 的 %2 只取纯文本，未设置").arg(targetText(entry), param.name));
        return;
    }

    // Only the first value is converted; with two or three values the last
    // one is the value set and the leading ones are the property's indexes.
    QList<QVariant> arguments;
    for (const QString& value : param.values)
        arguments.push_back(value);
    const QString& first = param.values.front();
    switch (param.type) {
    case kThemeTypePicture: {
        QPixmap picture;
        QString refusal;
        if (!first.isEmpty())
            picture = loadPicture(m_themePath, first, IsFullPath(first), refusal);
        // Loading a picture may leave the working folder elsewhere; the
        // program's relative paths count from the program folder.
        SetCurrentFolder(gstrPaths[0]);
        if (!refusal.isEmpty())
            logRefusal(QStringLiteral("%1 的 %2：图片 %3 %4，未载入").arg(targetText(entry), param.name, first, refusal));
        if (!first.isEmpty() && picture.isNull())
            return;
        arguments.front() = QVariant::fromValue(picture);
        break;
    }
    case kThemeTypeRGBColor:
        arguments.front() = ThemeRgbColor(first);
        break;
    case kThemeTypeStrColor:
        arguments.front() = ThemeStrColor(first);
        break;
    default:
        break;
    }
    QStringList indexes;
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i].typeId() == QMetaType::QPixmap)
            return;
        indexes.push_back(arguments[i].toString());
    }
    ui::SetNamedProperty(target, param.name, indexes, arguments.back());
}
