#include "addins/cAddin.h"

#include "addins/mRegisterTypeLib.h"
#include "addins/mUtility.h"
#include "core/config.h"
#include "core/lasterror.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/text/paths.h"
#include "platform/text/xmldocument.h"
#include "platform/ui/localpicture.h"

#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QScopeGuard>

using text::XmlNode;

namespace {

// The value of the first attribute whose full name is exactly the name.
QString exactAttribute(const XmlNode& element, const char* name)
{
    for (const text::XmlAttribute& attribute : element.attributes) {
        if (attribute.qualifiedName == QLatin1String(name))
            return attribute.value;
    }
    return {};
}

// The largest picture file an add-in's descriptor may name, in bytes.
constexpr qint64 kAddinPictureMaxBytes = 32 * 1024 * 1024;

// A picture of the add-in's folder; null when the name is empty or the file
// is missing, no picture, or no regular file of bounded size (a FIFO named
// so must not hold the start-up). A file refused goes to the daily log, as
// the worker only sees the add-in without its picture.
QPixmap loadPictureSafe(const cAddin& addin, const QString& name)
{
    // The file a link leads to, which must then be a regular file itself.
    const QString file =
        name.isEmpty() ? QString() : QFileInfo(text::ResolvePath(addin.AddinPath + u'/' + name)).canonicalFilePath();
    if (file.isEmpty())
        return {};
    QString refusal;
    const QImage picture = ui::ReadLocalPicture(file, kAddinPictureMaxBytes, ui::kPicturePixelLimit, &refusal);
    if (!refusal.isEmpty())
        LogRefusal(QStringLiteral("插件 %1（%2）：图片 %3 %4，未载入").arg(addin.ID, addin.AddinFileName, name, refusal));
    return picture.isNull() ? QPixmap() : QPixmap::fromImage(picture);
}

}  // namespace

QString cExtenItem::GetAttributeValue(const QString& key, const QString& DefaultValue) const
{
    for (std::size_t row = 1; row < m_attributes.size(); ++row) {
        if (m_attributes[row][0].compare(key, Qt::CaseInsensitive) == 0)
            return m_attributes[row][1];
    }
    return DefaultValue;
}

void cExtension::SetPath(const QString& path)
{
    m_path = path;
    m_segments = path.split(u'\\');
}

std::vector<std::shared_ptr<AddinExtenItem>> cExtension::Items() const
{
    return {m_items.begin(), m_items.end()};
}

bool cExtension::ValidPath(const QString& path) const
{
    const QString mine = m_path + u'\\';
    const QString given = path + u'\\';
    return mine.left(given.size()).compare(given, Qt::CaseInsensitive) == 0;
}

QString cExtension::GetChildPathKey(const QString& key) const
{
    for (qsizetype i = 0; i + 1 < m_segments.size(); ++i) {
        if (m_segments[i].compare(key, Qt::CaseInsensitive) == 0)
            return m_segments[i + 1];
    }
    return {};
}

qint16 cAddin::Initialize(const QString& strFileName, bool bLoad)
{
    AddinFileName = strFileName;
    AddinPath = SetTrailingSlash(GetFolderOfPath(strFileName), false);

    text::XmlDocument document;
    if (strFileName.isEmpty() || !LoadXmlFile(document, text::ResolvePath(strFileName)))
        return -1;
    const XmlNode& root = *document.DocumentElement();
    try {
        readHeader(root);
    } catch (const RuntimeError&) {
        return -1;
    }
    // Requires elements are accepted and not evaluated.

    if (bLoad) {
        LoadRuntimeImports(root);
        LoadInitProcesses(root);
        LoadAddinOption(root);
        LoadExtensions(root);
    }
    return 0;
}

void cAddin::readHeader(const XmlNode& root)
{
    ID = exactAttribute(root, "id");
    Name = exactAttribute(root, "name");
    Version = exactAttribute(root, "version");
    Provider = exactAttribute(root, "provider");
    DemoIcon = loadPictureSafe(*this, exactAttribute(root, "icon"));
    DemoPic = loadPictureSafe(*this, exactAttribute(root, "pic"));
    UpgradeURL = exactAttribute(root, "url");
    Description = exactAttribute(root, "description");
}

void cAddin::LoadRuntimeImports(const XmlNode& root)
{
    const QString folder = GetFolderOfPath(AddinFileName);
    for (const XmlNode* runtime : ChildElementsNamed(root, "Runtime")) {
        for (const XmlNode* import : ChildElementsNamed(*runtime, "Import"))
            ImportAssembly(folder, *import);
    }
}

void cAddin::ImportAssembly(const QString& folder, const XmlNode& import)
{
    const QString assembly = exactAttribute(import, "assembly");
    const QString className = exactAttribute(import, "class");

    QString file = assembly;
    // The current folder goes back to the program's folder however the
    // import ends, a failed registration included.
    const auto backHome = qScopeGuard([] { SetCurrentFolder(gstrPaths[0]); });
    if (!IsFullPath(assembly)) {
        file = folder + assembly;
        // A library may look for what it brings beside it.
        SetCurrentFolder(AddinPath);
    }
    if (CheckTypeLibRegistration(file) != 1 && !RegisterComLibrary(file, true)) {
        ShowAddinError(QStringLiteral("提示"), QStringLiteral("注册") + assembly + QStringLiteral("文件失败"));
        return;
    }
    SetCurrentFolder(gstrPaths[0]);

    // One object a class: a second import of it registers its library only.
    if (m_assemblys.Contains(className))
        return;
    auto entry = std::make_shared<cAssembly>();
    entry->ClassName = className;
    entry->AssemblyFile = file;
    entry->LoadAssemblyLibrary(file);
    m_assemblys.Add(entry, className);
}

void cAddin::LoadInitProcesses(const XmlNode& root)
{
    for (const XmlNode* initialize : ChildElementsNamed(root, "Initialize")) {
        for (const XmlNode* process : ChildElementsNamed(*initialize, "Process")) {
            auto command = std::make_shared<cAddinShortCut>();
            command->ShortCut = exactAttribute(*process, "shortcut");
            command->ClassName = exactAttribute(*process, "class");
            AddinInitProcess.push_back(command);
        }
    }
}

void cAddin::LoadAddinOption(const XmlNode& root)
{
    try {
        for (const XmlNode* option : ChildElementsNamed(root, "Option")) {
            if (!AddinOption)
                AddinOption = std::make_shared<cAddinShortCut>();
            for (const text::XmlAttribute& attribute : option->attributes) {
                if (SameIgnoringCase(attribute.localName, "ShortCut"))
                    AddinOption->ShortCut = attribute.value;
                else if (SameIgnoringCase(attribute.localName, "Class"))
                    AddinOption->ClassName = attribute.value;
            }
        }
    } catch (...) {
        // Reported; the extensions are read all the same.
        LIB_SetErrFromCurrentException();
        LIB_ErrorHandle();
    }
}

void cAddin::LoadExtensions(const XmlNode& root)
{
    for (const XmlNode* element : ChildElementsNamed(root, "Extension"))
        LoadExtension(*element);
}

void cAddin::LoadExtension(const XmlNode& element)
{
    auto extension = std::make_shared<cExtension>();
    extension->SetPath(exactAttribute(element, "path"));
    for (const std::unique_ptr<XmlNode>& node : element.children) {
        // A comment, text, CDATA section or processing instruction has no
        // attributes to read: reading stops here, and this extension and the
        // ones after it are not kept.
        if (!node->isElement())
            throw RuntimeError(vbErr::ObjectVariableNotSet);
        auto item = std::make_shared<cExtenItem>();
        item->SetItemKey(node->localName);
        cExtenItem::AttributeTable table(node->attributes.size() + 1);
        for (std::size_t i = 0; i < node->attributes.size(); ++i)
            table[i + 1] = {node->attributes[i].localName, node->attributes[i].value};
        item->SetAttributeValue(table);
        extension->AddItem(item);
    }
    m_extensions.push_back(extension);
}
