#include "platform/text/xmldocument.h"

#include "platform/text/codepage.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace text {

namespace {

// The encoding the document's declaration names, lower case; "" without one.
// The declaration is ASCII in every encoding it can name but UTF-16/32,
// which carry a byte-order mark Qt reads itself.
QString declaredEncoding(const QByteArray& bytes)
{
    if (!bytes.startsWith("<?xml"))
        return {};
    const qsizetype end = bytes.indexOf("?>");
    if (end < 0)
        return {};
    static const QRegularExpression encoding(QStringLiteral("\\sencoding\\s*=\\s*[\"']([^\"']*)[\"']"));
    const QRegularExpressionMatch match = encoding.match(QString::fromLatin1(bytes.left(end)));
    return match.hasMatch() ? match.captured(1).trimmed().toLower() : QString();
}

bool isCodePageEncoding(const QString& name)
{
    return name == u"gb2312" || name == u"gbk" || name == u"gb18030";
}

std::unique_ptr<XmlNode> leaf(XmlNode::Kind kind, const QString& data)
{
    auto node = std::make_unique<XmlNode>();
    node->kind = kind;
    node->data = data;
    return node;
}

}  // namespace

QString XmlNode::Text() const
{
    if (kind == Kind::Text || kind == Kind::CData)
        return data;
    QString text;
    if (kind == Kind::Element) {
        for (const auto& child : children) {
            if (child->kind == Kind::Element || child->kind == Kind::Text || child->kind == Kind::CData)
                text += child->Text();
        }
    }
    return text;
}

std::vector<const XmlNode*> XmlNode::Elements() const
{
    std::vector<const XmlNode*> elements;
    for (const auto& child : children) {
        if (child->isElement())
            elements.push_back(child.get());
    }
    return elements;
}

const XmlNode* XmlNode::Element(const QString& name) const
{
    for (const auto& child : children) {
        if (child->isElement() && child->localName == name)
            return child.get();
    }
    return nullptr;
}

QString XmlNode::Attribute(const QString& name, const QString& defaultValue) const
{
    for (const XmlAttribute& attribute : attributes) {
        if (attribute.localName == name)
            return attribute.value;
    }
    return defaultValue;
}

bool XmlNode::HasAttribute(const QString& name) const
{
    for (const XmlAttribute& attribute : attributes) {
        if (attribute.localName == name)
            return true;
    }
    return false;
}

bool XmlDocument::Load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_nodes.clear();
        m_error = file.errorString();
        return false;
    }
    return LoadBytes(file.readAll());
}

bool XmlDocument::LoadBytes(const QByteArray& bytes)
{
    m_nodes.clear();
    m_error.clear();
    // Qt decodes the Unicode encodings only; a GB document is decoded here and
    // handed over as text, whose own declaration Qt then leaves alone.
    QXmlStreamReader reader;
    if (isCodePageEncoding(declaredEncoding(bytes)))
        reader.addData(FromCodePage(bytes));
    else
        reader.addData(bytes);

    std::vector<std::unique_ptr<XmlNode>> top;
    std::vector<XmlNode*> open;
    const auto place = [&](std::unique_ptr<XmlNode> node) -> XmlNode* {
        XmlNode* placed = node.get();
        if (open.empty())
            top.push_back(std::move(node));
        else
            open.back()->children.push_back(std::move(node));
        return placed;
    };
    // Adjacent character tokens (text broken by an entity reference) are one node.
    const auto appendText = [&](XmlNode::Kind kind, const QString& data) {
        std::vector<std::unique_ptr<XmlNode>>& siblings = open.empty() ? top : open.back()->children;
        if (kind == XmlNode::Kind::Text && !siblings.empty() && siblings.back()->kind == XmlNode::Kind::Text)
            siblings.back()->data += data;
        else
            place(leaf(kind, data));
    };

    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            auto element = std::make_unique<XmlNode>();
            element->localName = reader.name().toString();
            element->qualifiedName = reader.qualifiedName().toString();
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                element->attributes.push_back(
                    {attribute.name().toString(), attribute.qualifiedName().toString(), attribute.value().toString()});
            open.push_back(place(std::move(element)));
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (reader.isCDATA())
                appendText(XmlNode::Kind::CData, reader.text().toString());
            else if (!reader.isWhitespace())
                appendText(XmlNode::Kind::Text, reader.text().toString());
            break;
        case QXmlStreamReader::Comment:
            place(leaf(XmlNode::Kind::Comment, reader.text().toString()));
            break;
        case QXmlStreamReader::ProcessingInstruction: {
            auto instruction = leaf(XmlNode::Kind::ProcessingInstruction, reader.processingInstructionData().toString());
            instruction->localName = reader.processingInstructionTarget().toString();
            instruction->qualifiedName = instruction->localName;
            place(std::move(instruction));
            break;
        }
        default:
            break;
        }
    }
    if (reader.hasError()) {
        m_error = reader.errorString();
        return false;
    }
    m_nodes = std::move(top);
    if (!DocumentElement()) {
        m_nodes.clear();
        m_error = QStringLiteral("no root element");
        return false;
    }
    return true;
}

const XmlNode* XmlDocument::DocumentElement() const
{
    for (const auto& node : m_nodes) {
        if (node->isElement())
            return node.get();
    }
    return nullptr;
}

}  // namespace text
