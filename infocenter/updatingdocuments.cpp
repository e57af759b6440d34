/*
 * Collects update records from the signed XML documents in one folder into m_Updatings.
 * LoadUpdatings stores the expected signature and passes every file, hidden and system ones
 * included, in name order to LoadUpdatingFile. That function takes the root's first properties
 * element, accepts the document only when CheckUpdatingProps finds a matching signature and a
 * non-empty issue time, and then adds one record per direct item child through AddUpdatingItem.
 * Element and attribute names match in any case; this file only appends records.
 */
#include "infocenter/updatingdocuments.h"

#include "addins/mUtility.h"
#include "platform/text/xmldocument.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The property names are compared exactly, unlike element and attribute names.
const QString kSignatureProperty = QStringLiteral("数字签名");
const QString kIssueTimeProperty = QStringLiteral("发布时间");

// Element and attribute names count by their local name in any letter case,
// as the documents were written by hand and by several tools.
bool IsNamed(const text::XmlNode& node, const QString& localName)
{
    return node.isElement() && node.localName.compare(localName, Qt::CaseInsensitive) == 0;
}

}  // namespace

bool UpdatingDocuments::LoadUpdatings(const QString& strPath, const QString& strSignature)
{
    // Stored before any check, so a later failing path still replaces the signature.
    m_Signature = strSignature;
    const QString folder = SetTrailingSlash(strPath, false);
    // An empty path names no folder (QDir would take it for the current one).
    if (folder.isEmpty())
        return false;
    const QFileInfo info(folder);
    // The folder must be readable and traversable; otherwise false is returned and nothing is
    // read.
    if (!info.isDir() || !info.isReadable() || !info.isExecutable())
        return false;
    // The listing's own order differs between file systems; name order keeps
    // the groups in the same order on every workstation.
    const QFileInfoList files =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // Files that fail to load or are rejected are skipped; the result stays true even when no
    // record is added.
    for (const QFileInfo& file : files)
        LoadUpdatingFile(file.absoluteFilePath());
    return true;
}

void UpdatingDocuments::LoadUpdatingFile(const QString& path)
{
    text::XmlDocument document;
    // An unreadable or malformed file is skipped without a report.
    if (!LoadXmlFile(document, path))
        return;
    const text::XmlNode* root = document.DocumentElement();
    if (!root)
        return;
    const text::XmlNode* properties = nullptr;
    // Only the first properties child is used; later ones are ignored.
    for (const auto& child : root->children) {
        if (IsNamed(*child, QStringLiteral("properties"))) {
            properties = child.get();
            break;
        }
    }
    if (!properties)
        return;
    QString issueTime;
    // Both conditions must hold: a signed document without an issue time adds nothing.
    if (!CheckUpdatingProps(*properties, m_Signature, issueTime) || issueTime.isEmpty())
        return;
    // Only direct children of the root are taken; item elements nested deeper are not.
    for (const auto& child : root->children) {
        if (IsNamed(*child, QStringLiteral("item")))
            AddUpdatingItem(child.get(), issueTime, path);
    }
}

bool UpdatingDocuments::CheckUpdatingProps(const text::XmlNode& properties, const QString& signature,
                                           QString& issueTime) const
{
    bool accepted = false;
    // A mismatching signature stops the scan, so an issue-time property after it is not read; of
    // several issue-time properties, the last one read counts.
    for (const auto& child : properties.children) {
        if (!IsNamed(*child, QStringLiteral("property")))
            continue;
        const QString name = GetUpdatingAttr(child.get(), QStringLiteral("name"), Qt::CaseInsensitive);
        if (name == kSignatureProperty) {
            if (GetUpdatingAttr(child.get(), QStringLiteral("value"), Qt::CaseInsensitive) != signature)
                break;
            accepted = true;
        } else if (name == kIssueTimeProperty) {
            issueTime = GetUpdatingAttr(child.get(), QStringLiteral("value"), Qt::CaseInsensitive);
        }
    }
    return accepted;
}

QString UpdatingDocuments::GetUpdatingAttr(const text::XmlNode* node, const QString& attributeName,
                                           Qt::CaseSensitivity compareMode)
{
    // A null node and an absent attribute both give an empty text, so callers cannot tell them
    // from an empty value.
    if (!node)
        return {};
    // The first attribute whose local name matches wins.
    for (const text::XmlAttribute& attribute : node->attributes) {
        if (attribute.localName.compare(attributeName, compareMode) == 0)
            return attribute.value;
    }
    return {};
}

void UpdatingDocuments::AddUpdatingItem(const text::XmlNode* itemNode, const QString& issueTime, const QString& path)
{
    if (!itemNode || !IsNamed(*itemNode, QStringLiteral("item")))
        return;
    UpdatingRecord record;
    record.IssueTime = issueTime;
    record.FilePath = path;
    // Maps each attribute name to the record field it fills, so one loop covers all five.
    const std::pair<QString, QString UpdatingRecord::*> fields[] = {
        {QStringLiteral("subject"), &UpdatingRecord::Subject},
        {QStringLiteral("catalog"), &UpdatingRecord::Catalog},
        {QStringLiteral("date"), &UpdatingRecord::Date},
        {QStringLiteral("level"), &UpdatingRecord::Level},
        {QStringLiteral("descript"), &UpdatingRecord::Descript},
    };
    // Attributes not in the table are ignored, a repeated one overwrites the earlier one, and an
    // absent one leaves its field empty.
    for (const text::XmlAttribute& attribute : itemNode->attributes) {
        for (const auto& [name, field] : fields) {
            if (attribute.localName.compare(name, Qt::CaseInsensitive) == 0)
                record.*field = attribute.value;
        }
    }
    // Each record carries its document's issue time and file path, so items from one file share
    // both.
    m_Updatings.push_back(std::move(record));
}
