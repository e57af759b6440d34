#include "platform/text/xmldocument.h"

#include "platform/text/codepage.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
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

int code(QChar c)
{
    return c.unicode();
}

QString textOf(const QChar* begin, qsizetype length)
{
    return QString(begin, length);
}

// A look over the document's own text before Qt reads it. Qt compares each
// attribute of a start tag with every one before it, and gathers a run of
// text with all its entity references expanded before handing it over, so
// neither can be stopped from its tokens: the start tags' attributes are
// counted here, and the text the references would add is reckoned from the
// entities the internal subset declares. Once a parameter entity is used
// there, it may have declared entities this cannot see, and every reference
// counts as the most Qt expands one entity to. Markup this does not follow
// is left to Qt to refuse.
class SourceCensus {
public:
    SourceCensus(const QChar* begin, const QChar* end, qint64 entityLimit, qint64 textLimit)
        : m_p(begin), m_end(end), m_entityLimit(entityLimit), m_textLimit(textLimit), m_text(end - begin)
    {
    }

    // Why the document is refused; empty when it stays within bounds.
    QString Refusal()
    {
        while (m_p < m_end && m_refusal.isEmpty()) {
            if (code(*m_p) == '&') {
                reference();
                continue;
            }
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
    static bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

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

    void skipSpaces()
    {
        while (m_p < m_end && isSpace(code(*m_p)))
            ++m_p;
    }

    // From an opening quote to past its closing one; the text between.
    QString literal()
    {
        const int quote = code(*m_p++);
        const QChar* begin = m_p;
        while (m_p < m_end && code(*m_p) != quote)
            ++m_p;
        const QString value = textOf(begin, m_p - begin);
        if (m_p < m_end)
            ++m_p;
        return value;
    }

    // From an opening quote to past its closing one, adding what the
    // references between expand to.
    void expandedLiteral()
    {
        const int quote = code(*m_p++);
        while (m_p < m_end && code(*m_p) != quote && m_refusal.isEmpty()) {
            if (code(*m_p) == '&')
                reference();
            else
                ++m_p;
        }
        if (m_p < m_end)
            ++m_p;
    }

    // Past the declaration's closing ">", over its quoted literals.
    void skipDeclaration()
    {
        while (m_p < m_end && code(*m_p) != '>') {
            if (code(*m_p) == '"' || code(*m_p) == '\'')
                literal();
            else
                ++m_p;
        }
        if (m_p < m_end)
            ++m_p;
    }

    // Past a declaration of the internal subset, adding what the references
    // in its literals expand to (an attribute's default is expanded once
    // when declared) and the attributes an attribute-list declaration
    // declares: each ends in "#REQUIRED", "#IMPLIED" or a default value.
    void declaration()
    {
        const bool attributeList = at("<!ATTLIST");
        while (m_p < m_end && code(*m_p) != '>' && m_refusal.isEmpty()) {
            const int c = code(*m_p);
            if (c != '"' && c != '\'') {
                if (attributeList && (at("#REQUIRED") || at("#IMPLIED")))
                    declareAttributes(1);
                ++m_p;
                continue;
            }
            if (attributeList)
                declareAttributes(1);
            expandedLiteral();
        }
        if (m_p < m_end)
            ++m_p;
    }

    // Qt weighs every attribute the internal subset declares against every
    // start tag of the document.
    void declareAttributes(qint64 count)
    {
        m_declaredAttributes += count;
        if (m_declaredAttributes > kMaxXmlDeclaredAttributes)
            m_refusal = QStringLiteral("the document declares more than %1 attributes").arg(kMaxXmlDeclaredAttributes);
    }

    // A parameter entity can declare entities and attributes this does not
    // see, ahead of the ones it does: as many attributes as its text can
    // hold, each in at least ten characters (' a (b) "c"').
    void parameterEntityUsed()
    {
        m_opaque = true;
        declareAttributes(m_entityLimit / 10);
    }

    void doctype()
    {
        m_p += 9;
        while (m_p < m_end && code(*m_p) != '[' && code(*m_p) != '>') {
            if (code(*m_p) == '"' || code(*m_p) == '\'')
                literal();
            else
                ++m_p;
        }
        if (m_p < m_end && code(*m_p) == '[') {
            ++m_p;
            internalSubset();
        }
        skipDeclaration();
    }

    void internalSubset()
    {
        while (m_p < m_end) {
            if (code(*m_p) == ']') {
                ++m_p;
                return;
            }
            if (at("<!--"))
                skipPast("-->");
            else if (at("<?"))
                skipPast("?>");
            else if (at("<!ENTITY"))
                entityDeclaration();
            else if (code(*m_p) == '<')
                declaration();
            else if (code(*m_p++) == '%')
                parameterEntityUsed();
        }
    }

    void entityDeclaration()
    {
        m_p += 8;
        skipSpaces();
        bool parameter = false;
        if (m_p < m_end && code(*m_p) == '%') {
            parameter = true;
            ++m_p;
            skipSpaces();
        }
        const QString entity = name();
        skipSpaces();
        // The first declaration of a name is the one that holds.
        if (m_p < m_end && (code(*m_p) == '"' || code(*m_p) == '\'')) {
            const QString value = literal();
            if (!parameter && !m_values.contains(entity))
                m_values.insert(entity, value);
        }
        skipDeclaration();
    }

    QString name()
    {
        const QChar* begin = m_p;
        while (m_p < m_end) {
            const int c = code(*m_p);
            if (isSpace(c) || c == ';' || c == '<' || c == '>' || c == '&' || c == '"' || c == '\'' || c == '%')
                break;
            ++m_p;
        }
        return textOf(begin, m_p - begin);
    }

    // At "&": past the reference, adding what it expands to.
    void reference()
    {
        ++m_p;
        qint64 length = 1;
        if (m_p < m_end && code(*m_p) == '#') {
            skipPast(";");
        } else {
            const QString entity = name();
            if (m_p < m_end && code(*m_p) == ';') {
                ++m_p;
                length = expandedLength(entity, 0);
            }
        }
        m_text += length;
        if (m_text > m_textLimit)
            m_refusal = QStringLiteral("the document's entities expand past %1 characters").arg(m_textLimit);
    }

    // The most characters a reference to the entity stands for, its own
    // references expanded; reckoned once per entity.
    qint64 expandedLength(const QString& entity, int nesting)
    {
        static const QSet<QString> predefined{QStringLiteral("lt"), QStringLiteral("gt"), QStringLiteral("amp"),
                                              QStringLiteral("apos"), QStringLiteral("quot")};
        if (predefined.contains(entity))
            return 1;
        if (const auto known = m_lengths.constFind(entity); known != m_lengths.constEnd())
            return *known;
        if (m_opaque || nesting >= kMaxXmlDepth || m_expanding.contains(entity))
            return m_entityLimit;
        // Qt loads no external entity: it expands only what it was given.
        const auto declared = m_values.constFind(entity);
        if (declared == m_values.constEnd())
            return 1;
        m_expanding.insert(entity);
        const QString& value = *declared;
        qint64 length = 0;
        for (qsizetype i = 0; i < value.size() && length < m_entityLimit; ++i) {
            if (value[i] == u'%') {
                length = m_entityLimit;
            } else if (value[i] == u'&') {
                const qsizetype end = value.indexOf(u';', i);
                if (end < 0) {
                    ++length;
                    continue;
                }
                const QStringView reference = QStringView(value).mid(i + 1, end - i - 1);
                if (reference.startsWith(u'#'))
                    length += referencesMarkup(reference) ? m_entityLimit : 1;
                else
                    length += expandedLength(reference.toString(), nesting + 1);
                i = end;
            } else {
                ++length;
            }
        }
        m_expanding.remove(entity);
        length = std::min(length, m_entityLimit);
        m_lengths.insert(entity, length);
        return length;
    }

    // A character reference in an entity's value is replaced when the entity
    // is declared, and what it gives is read again at each use: an "&" or a
    // "<" so given can bring any entity or markup.
    static bool referencesMarkup(QStringView reference)
    {
        bool ok = false;
        const uint character = reference.startsWith(u"#x") ? reference.mid(2).toUInt(&ok, 16)
                                                            : reference.mid(1).toUInt(&ok, 10);
        return !ok || character == '&' || character == '<' || character == '%';
    }

    // At "<" of a start tag: past its ">", counting its attributes by their
    // "=" and the references in their values.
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
                expandedLiteral();
                continue;
            }
            if (c == '=' && ++attributes > kMaxXmlAttributes)
                m_refusal = QStringLiteral("an element has more than %1 attributes").arg(kMaxXmlAttributes);
            ++m_p;
        }
    }

    const QChar* m_p;
    const QChar* m_end;
    const qint64 m_entityLimit;
    const qint64 m_textLimit;
    qint64 m_text;
    QHash<QString, QString> m_values;
    QHash<QString, qint64> m_lengths;
    QSet<QString> m_expanding;
    bool m_opaque = false;
    qint64 m_declaredAttributes = 0;
    QString m_refusal;
};

qint64 textLimit(qint64 sourceLength)
{
    return kXmlTextAllowance + kXmlTextPerSourceCharacter * sourceLength;
}

QString census(const QString& text, qint64 entityLimit)
{
    return SourceCensus(text.constData(), text.constData() + text.size(), entityLimit, textLimit(text.size()))
        .Refusal();
}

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
    QXmlStreamReader reader;
    QString refusal;
    const std::optional<QString> decoded = decodedDocument(bytes, refusal);
    if (decoded) {
        refusal = census(*decoded, reader.entityExpansionLimit());
        reader.addData(*decoded);
    }
    if (!refusal.isEmpty()) {
        m_error = refusal;
        return false;
    }
    // What the census could not see (elements and attributes that entities
    // bring) is counted on Qt's tokens.
    const qint64 maxText = textLimit(decoded->size());
    qint64 text = 0;
    std::vector<qsizetype> namespacesOpened;
    qsizetype namespacesInScope = 0;
    const auto count = [&](qsizetype length) {
        text += length;
        if (text > maxText)
            reader.raiseError(QStringLiteral("the document's text exceeds %1 characters").arg(maxText));
    };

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
            auto element = std::make_unique<XmlNode>();
            element->localName = reader.name().toString();
            element->qualifiedName = reader.qualifiedName().toString();
            for (const QXmlStreamAttribute& attribute : attributes) {
                count(attribute.value().size());
                element->attributes.push_back(
                    {attribute.name().toString(), attribute.qualifiedName().toString(), attribute.value().toString()});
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
            count(reader.text().size());
            if (reader.hasError())
                break;
            if (reader.isCDATA())
                appendText(XmlNode::Kind::CData, reader.text().toString());
            else if (!reader.isWhitespace())
                appendText(XmlNode::Kind::Text, reader.text().toString());
            break;
        case QXmlStreamReader::Comment:
            count(reader.text().size());
            place(leaf(XmlNode::Kind::Comment, reader.text().toString()));
            break;
        case QXmlStreamReader::ProcessingInstruction: {
            count(reader.processingInstructionData().size());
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
