#include "platform/text/xmldocument.h"

#include "platform/text/codepage.h"
#include "platform/text/localfile.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringConverter>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <optional>

namespace text {

namespace {

// The encoding the document's declaration names, lower case; "" without one.
// Read only where no byte-order mark or wide "<" told the encoding: the
// declaration is then ASCII in every encoding the reader takes.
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

bool isUtf8Name(const QString& name)
{
    return name == u"utf-8" || name == u"utf8";
}

// One byte a character, the markup's bytes as they are: decoded here, such a
// document cannot hide its markup from the bounds.
bool isLatin1Name(const QString& name)
{
    return name == u"iso-8859-1" || name == u"latin1" || name == u"us-ascii" || name == u"ascii";
}

// The document's text, decoded here in the encoding that holds, so that the
// bounds look over the very text the reader reads: handed text, Qt leaves
// the declaration alone and decodes nothing of its own. A byte-order mark
// decides, whatever the declaration says; without one, a document that opens
// with "<" in UTF-16 or UTF-32 is read so; any other is read as its
// declaration says, UTF-8 without one. Only the encodings descriptors, pages
// and channel answers are written in are taken: UTF-8, UTF-16 and UTF-32,
// the GB encodings through the workstation's code page, and ISO-8859-1 with
// its subset US-ASCII, which older tools declare. Any other (UTF-7,
// an EBCDIC page, UTF-16 declared over ASCII bytes) would hide the markup
// from a look over the bytes, and is refused with the reason; so are bytes
// that are no text in a Unicode encoding, as Qt refuses them.
std::optional<QString> decodedDocument(const QByteArray& bytes, QString& refusal)
{
    std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(bytes, u'<');
    if (!encoding) {
        const QString declared = declaredEncoding(bytes);
        if (isCodePageEncoding(declared))
            return FromCodePage(bytes);
        if (isLatin1Name(declared))
            return QString::fromLatin1(bytes);
        if (!declared.isEmpty() && !isUtf8Name(declared)) {
            refusal = QStringLiteral("the document's encoding %1 is not read").arg(declared);
            return std::nullopt;
        }
        encoding = QStringConverter::Utf8;
    }
    // The decoder drops the byte-order mark.
    QStringDecoder decoder(*encoding);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        refusal = QStringLiteral("the document holds bytes that are not %1")
                      .arg(QString::fromLatin1(QStringConverter::nameForEncoding(*encoding)));
        return std::nullopt;
    }
    return text;
}

std::unique_ptr<XmlNode> leaf(XmlNode::Kind kind, const QString& data)
{
    auto node = std::make_unique<XmlNode>();
    node->kind = kind;
    node->data = data;
    return node;
}

// The full name, sharing the local name's text when there is no prefix: a
// tree of many small elements holds one copy of each name.
QString sharedName(const QString& localName, QStringView qualifiedName)
{
    return qualifiedName == localName ? localName : qualifiedName.toString();
}

int code(QChar c)
{
    return c.unicode();
}

// A look over the document's own text before Qt reads it. Qt compares each
// attribute of a start tag with every one before it, so a tag's attributes
// are counted here, before Qt is handed the tag. And no document this client
// reads needs an entity or an attribute default of its own: a document type
// that declares either is refused before Qt expands anything, which leaves
// the predefined entities and character references, none of which reads
// longer than it is written. Markup this does not follow is left to Qt to
// refuse.
class SourceCensus {
public:
    SourceCensus(const QChar* begin, const QChar* end) : m_p(begin), m_end(end) {}

    // Why the document is refused; empty when it stays within bounds.
    QString Refusal()
    {
        while (m_p < m_end && m_refusal.isEmpty()) {
            if (code(*m_p) != '<') {
                ++m_p;
                continue;
            }
            if (at("<!--"))
                skipPast("-->");
            else if (at("<![CDATA["))
                skipPast("]]>");
            else if (at("<?"))
                skipPast("?>");
            else if (at("<!DOCTYPE"))
                doctype();
            else if (at("</"))
                skipPast(">");
            else
                startTag();
        }
        return m_refusal;
    }

private:
    bool at(const char* literal) const
    {
        const QChar* p = m_p;
        for (; *literal; ++literal, ++p) {
            if (p >= m_end || code(*p) != static_cast<unsigned char>(*literal))
                return false;
        }
        return true;
    }

    void skipPast(const char* terminator)
    {
        while (m_p < m_end && !at(terminator))
            ++m_p;
        m_p += std::min<qsizetype>(m_end - m_p, qstrlen(terminator));
    }

    // From an opening quote to past its closing one.
    void skipLiteral()
    {
        const int quote = code(*m_p++);
        while (m_p < m_end && code(*m_p) != quote)
            ++m_p;
        if (m_p < m_end)
            ++m_p;
    }

    // Past the declaration's closing ">", over its quoted literals.
    void skipDeclaration()
    {
        while (m_p < m_end && code(*m_p) != '>') {
            if (code(*m_p) == '"' || code(*m_p) == '\'')
                skipLiteral();
            else
                ++m_p;
        }
        if (m_p < m_end)
            ++m_p;
    }

    void doctype()
    {
        m_p += 9;
        while (m_p < m_end && code(*m_p) != '[' && code(*m_p) != '>') {
            if (code(*m_p) == '"' || code(*m_p) == '\'')
                skipLiteral();
            else
                ++m_p;
        }
        if (m_p < m_end && code(*m_p) == '[') {
            ++m_p;
            internalSubset();
        }
        skipDeclaration();
    }

    // A parameter entity is an entity declaration too, and none can be
    // referenced without one: the internal subset is read to its end or to
    // the first declaration refused.
    void internalSubset()
    {
        while (m_p < m_end && m_refusal.isEmpty()) {
            if (code(*m_p) == ']') {
                ++m_p;
                return;
            }
            if (at("<!--")) {
                skipPast("-->");
            } else if (at("<?")) {
                skipPast("?>");
            } else if (at("<!ENTITY")) {
                m_refusal = QStringLiteral("the document type declares an entity");
            } else if (at("<!ATTLIST")) {
                m_refusal = QStringLiteral("the document type declares an attribute list");
            } else if (code(*m_p) == '<') {
                ++m_p;
                skipDeclaration();
            } else {
                ++m_p;
            }
        }
    }

    // At "<" of a start tag: past its ">", counting its attributes by their "=".
    void startTag()
    {
        ++m_p;
        int attributes = 0;
        while (m_p < m_end && m_refusal.isEmpty()) {
            const int c = code(*m_p);
            if (c == '>') {
                ++m_p;
                return;
            }
            if (c == '<')
                return;
            if (c == '"' || c == '\'') {
                skipLiteral();
                continue;
            }
            if (c == '=' && ++attributes > kMaxXmlAttributes)
                m_refusal = QStringLiteral("an element has more than %1 attributes").arg(kMaxXmlAttributes);
            ++m_p;
        }
    }

    const QChar* m_p;
    const QChar* m_end;
    QString m_refusal;
};

}  // namespace

XmlNode::~XmlNode()
{
    std::vector<std::unique_ptr<XmlNode>> pending = std::move(children);
    while (!pending.empty()) {
        std::unique_ptr<XmlNode> node = std::move(pending.back());
        pending.pop_back();
        for (std::unique_ptr<XmlNode>& child : node->children)
            pending.push_back(std::move(child));
        node->children.clear();
    }
}

QString XmlNode::Text() const
{
    if (kind == Kind::Text || kind == Kind::CData)
        return data;
    QString text;
    if (kind != Kind::Element)
        return text;
    // Depth first in document order, on a list of its own rather than the stack.
    std::vector<const XmlNode*> pending;
    for (auto child = children.rbegin(); child != children.rend(); ++child)
        pending.push_back(child->get());
    while (!pending.empty()) {
        const XmlNode* node = pending.back();
        pending.pop_back();
        if (node->kind == Kind::Text || node->kind == Kind::CData) {
            text += node->data;
        } else if (node->kind == Kind::Element) {
            for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
                pending.push_back(child->get());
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
    m_nodes.clear();
    // A link is followed to the file it names, which must then be a regular
    // file no larger than any document: its size is known before a byte of
    // it is read, and a FIFO or a device is never waited on.
    const QString target = QFileInfo(path).canonicalFilePath();
    const std::optional<QByteArray> bytes = ReadRegularFile(target.isEmpty() ? path : target, kMaxXmlBytes, &m_error);
    if (!bytes)
        return false;
    return LoadBytes(*bytes);
}

bool XmlDocument::LoadBytes(const QByteArray& bytes)
{
    m_nodes.clear();
    m_error.clear();
    if (bytes.size() > kMaxXmlBytes) {
        m_error = QStringLiteral("the document is larger than %1 bytes").arg(kMaxXmlBytes);
        return false;
    }
    QXmlStreamReader reader;
    QString refusal;
    const std::optional<QString> decoded = decodedDocument(bytes, refusal);
    if (decoded) {
        refusal = SourceCensus(decoded->constData(), decoded->constData() + decoded->size()).Refusal();
        reader.addData(*decoded);
    }
    if (!refusal.isEmpty()) {
        m_error = refusal;
        return false;
    }
    // Every element, attribute, text, comment and instruction is a node of
    // the tree, which costs far more than its markup.
    qint64 nodes = 0;
    const auto count = [&](qsizetype added) {
        nodes += added;
        if (nodes > kMaxXmlNodes)
            reader.raiseError(QStringLiteral("the document holds more than %1 nodes").arg(kMaxXmlNodes));
    };
    std::vector<qsizetype> namespacesOpened;
    qsizetype namespacesInScope = 0;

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
        if (kind == XmlNode::Kind::Text && !siblings.empty() && siblings.back()->kind == XmlNode::Kind::Text) {
            siblings.back()->data += data;
        } else {
            count(1);
            place(leaf(kind, data));
        }
    };

    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QXmlStreamAttributes attributes = reader.attributes();
            namespacesOpened.push_back(reader.namespaceDeclarations().size());
            namespacesInScope += namespacesOpened.back();
            if (open.size() >= static_cast<std::size_t>(kMaxXmlDepth)) {
                reader.raiseError(QStringLiteral("the document nests deeper than %1 elements").arg(kMaxXmlDepth));
                break;
            }
            if (attributes.size() > kMaxXmlAttributes) {
                reader.raiseError(QStringLiteral("an element has more than %1 attributes").arg(kMaxXmlAttributes));
                break;
            }
            if (namespacesInScope > kMaxXmlNamespacesInScope) {
                reader.raiseError(
                    QStringLiteral("more than %1 namespace declarations are in scope").arg(kMaxXmlNamespacesInScope));
                break;
            }
            count(1 + attributes.size());
            if (reader.hasError())
                break;
            auto element = std::make_unique<XmlNode>();
            element->localName = reader.name().toString();
            element->qualifiedName = sharedName(element->localName, reader.qualifiedName());
            element->attributes.reserve(static_cast<std::size_t>(attributes.size()));
            for (const QXmlStreamAttribute& attribute : attributes) {
                const QString name = attribute.name().toString();
                element->attributes.push_back(
                    {name, sharedName(name, attribute.qualifiedName()), attribute.value().toString()});
            }
            open.push_back(place(std::move(element)));
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            namespacesInScope -= namespacesOpened.back();
            namespacesOpened.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (reader.isCDATA())
                appendText(XmlNode::Kind::CData, reader.text().toString());
            else if (!reader.isWhitespace())
                appendText(XmlNode::Kind::Text, reader.text().toString());
            break;
        case QXmlStreamReader::Comment:
            count(1);
            place(leaf(XmlNode::Kind::Comment, reader.text().toString()));
            break;
        case QXmlStreamReader::ProcessingInstruction: {
            count(1);
            auto instruction = leaf(XmlNode::Kind::ProcessingInstruction, reader.processingInstructionData().toString());
            instruction->localName = reader.processingInstructionTarget().toString();
            instruction->qualifiedName = instruction->localName;
            place(std::move(instruction));
            break;
        }
        case QXmlStreamReader::DTD:
            // The census refused every declared entity already; this holds
            // should Qt ever find one the census did not see.
            if (!reader.entityDeclarations().isEmpty())
                reader.raiseError(QStringLiteral("the document type declares an entity"));
            break;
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
