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

// Qt compares each attribute of a start tag with every one before it, so the
// number of attributes Qt can meet on one tag is bounded before Qt is handed
// the text. The bound reads no markup, and so cannot read it otherwise than
// Qt does: a start tag holds no "<" (not even in a quoted value, which Qt
// refuses), and each of its attributes an "=", so no tag can hold more
// attributes than there are "=" between two "<". The reader's own bound on
// an element's attributes is far lower; this one only keeps Qt's comparisons
// to a few milliseconds, and is high enough for any text or comment.
QString attributeSignRefusal(QStringView source)
{
    int equals = 0;
    for (const QChar c : source) {
        if (c == u'<') {
            equals = 0;
        } else if (c == u'=' && ++equals > kMaxXmlEqualsBetweenMarkup) {
            return QStringLiteral("a start tag may hold more than %1 attributes").arg(kMaxXmlEqualsBetweenMarkup);
        }
    }
    return {};
}

// Hands the reader the document's text. Qt reads a document type whole
// before it reports it, its reading of attribute-list declarations takes
// time with the square of their number, and it reads a document type
// wherever one stands, after the root element's start too. So the reader is
// handed the text up to the "<" of each "<!DOCTYPE" in it, and stops there:
// where everything since its last token is blank, a document type is what
// it reads next; otherwise the words stand in a comment, a CDATA section or
// an instruction it is reading, and it is handed on to the next. The
// document's own document type is read, and with it the prolog is handed
// no further than kMaxXmlPrologChars before the reader reports the root
// element: no descriptor, page or answer stands so far into its text before
// its first start tag. Any other document type is refused before the reader
// reads it.
class Feeder {
public:
    Feeder(QXmlStreamReader& reader, const QString& source) : m_reader(reader), m_source(source) { handOn(); }

    void RootOpened()
    {
        m_rootOpened = true;
        if (m_cut < 0)
            handOn();
    }

    void DocumentTypeRead() { ++m_documentTypes; }

    // Whether the reader may still read the document's own document type:
    // nothing but the prolog has been reported.
    bool InProlog() const { return !m_rootOpened; }

    bool AllHanded() const { return m_handed == m_source.size(); }

    // The reader stopped at the end of what it was handed, its last token
    // ending at `lastEnd`: hands it on, or says why the document is refused.
    QString Resume(qsizetype lastEnd)
    {
        if (m_cut < 0) {
            return QStringLiteral("the document's root element is not read within its first %1 characters")
                .arg(kMaxXmlPrologChars);
        }
        const qsizetype from = std::min(lastEnd, m_cut);
        const QStringView since = QStringView(m_source).sliced(from, m_cut - from);
        const bool atMarkup = std::all_of(since.begin(), since.end(), [](QChar c) { return c.isSpace(); });
        if (atMarkup) {
            if (m_rootOpened)
                return QStringLiteral("a document type stands after the root element's start");
            if (m_documentTypes > 0)
                return QStringLiteral("the document holds a second document type");
        } else {
            // The reader takes up the token it is in from its start again.
            m_reread += m_handed - lastEnd;
            if (m_reread > kMaxReread)
                return QStringLiteral("the document names a document type too often inside its comments and sections");
        }
        handOn();
        return {};
    }

private:
    // What the reader reads again across its stops, at most: a few times the
    // largest document.
    static constexpr qsizetype kMaxReread = 4 * kMaxXmlBytes;

    void handOn()
    {
        const qsizetype size = m_source.size();
        const qsizetype limit = m_rootOpened ? size : std::min(size, kMaxXmlPrologChars);
        const qsizetype next = m_source.indexOf(u"<!DOCTYPE", m_handed);
        qsizetype end = limit;
        m_cut = -1;
        if (next >= 0 && next < limit) {
            end = next + 1;
            m_cut = next;
        } else if (end < size && m_source[end].isLowSurrogate()) {
            --end;  // the reader takes each piece as text of its own
        }
        if (end > m_handed)
            m_reader.addData(m_source.sliced(m_handed, end - m_handed));
        m_handed = end;
    }

    QXmlStreamReader& m_reader;
    const QString& m_source;
    qsizetype m_handed = 0;
    qsizetype m_cut = -1;  // the "<" the text was handed up to; -1 for the prolog's bound or the end
    bool m_rootOpened = false;
    int m_documentTypes = 0;
    qsizetype m_reread = 0;
};

// Where the text of a token that ends at `rawEnd` of the document begins,
// given the token's text as the reader reports it, its line ends made "\n";
// -1 when the document's text there is not that text.
qsizetype rawStartOf(QStringView source, qsizetype rawEnd, QStringView reported)
{
    if (rawEnd > source.size())
        return -1;
    qsizetype p = rawEnd;
    for (qsizetype q = reported.size(); q-- > 0;) {
        if (p <= 0)
            return -1;
        const QChar c = reported[q];
        if (c == u'\n' && (source[p - 1] == u'\n' || source[p - 1] == u'\r')) {
            p -= source[p - 1] == u'\n' && p >= 2 && source[p - 2] == u'\r' ? 2 : 1;
        } else if (source[p - 1] == c) {
            --p;
        } else {
            return -1;
        }
    }
    return p;
}

bool holdsAt(QStringView source, qsizetype at, QStringView literal)
{
    return at >= 0 && at + literal.size() <= source.size() && source.sliced(at, literal.size()) == literal;
}

// The document type as the reader reads it. No document this client reads
// needs an entity or an attribute list of its own (the predefined entities
// and character references are all it takes), and either costs far more to
// read than it is written. The reader reports the entities it read, and the
// comments and processing instructions inside the document type as tokens
// of their own; an attribute-list declaration is every "<!ATTLIST" of the
// document type's text outside those tokens. Whatever this cannot place is
// refused: what a document type holds is decided on what the reader read.
class DocumentTypeCheck {
public:
    explicit DocumentTypeCheck(QStringView source) : m_source(source) {}

    // Where a comment or processing instruction the reader just reported in
    // the prolog stands (after it no document type is read).
    void Comment(const QXmlStreamReader& reader)
    {
        const qsizetype end = reader.characterOffset();
        const qsizetype start = rawStartOf(m_source, end - 3, reader.text()) - 4;
        const bool placed = holdsAt(m_source, start, u"<!--") && holdsAt(m_source, end - 3, u"-->");
        m_tokens.push_back({placed ? start : -1, end});
    }

    void Instruction(const QXmlStreamReader& reader)
    {
        const qsizetype end = reader.characterOffset();
        qsizetype p = rawStartOf(m_source, end - 2, reader.processingInstructionData());
        while (p > 0 && m_source[p - 1].isSpace())
            --p;
        const qsizetype start = rawStartOf(m_source, p, reader.processingInstructionTarget()) - 2;
        const bool placed = p >= 0 && holdsAt(m_source, start, u"<?") && holdsAt(m_source, end - 2, u"?>");
        m_tokens.push_back({placed ? start : -1, end});
    }

    // At the document type's token: why it is refused, empty when it declares
    // nothing the documents do not need.
    QString Refusal(const QXmlStreamReader& reader) const
    {
        if (!reader.entityDeclarations().isEmpty())
            return QStringLiteral("the document type declares an entity");
        const qsizetype end = reader.characterOffset();
        const qsizetype start = rawStartOf(m_source, end, reader.text());
        if (start < 0)
            return QStringLiteral("the document type is not read as it is written");
        // The tokens inside the document type, in order, as spans to pass over.
        std::vector<Span> inside;
        for (const Span& token : m_tokens) {
            if (token.end <= start)
                continue;
            if (token.start < start)
                return QStringLiteral("the document type is not read as it is written");
            inside.push_back(token);
        }
        qsizetype from = start;
        for (std::size_t i = 0; i <= inside.size(); ++i) {
            const qsizetype to = i < inside.size() ? inside[i].start : end;
            if (m_source.sliced(from, to - from).contains(u"<!ATTLIST"))
                return QStringLiteral("the document type declares an attribute list");
            if (i < inside.size())
                from = inside[i].end;
        }
        return {};
    }

private:
    struct Span {
        qsizetype start;  // -1 when the token's text was not found where it ends
        qsizetype end;
    };

    QStringView m_source;
    std::vector<Span> m_tokens;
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
    QString refusal;
    const std::optional<QString> decoded = decodedDocument(bytes, refusal);
    if (decoded)
        refusal = attributeSignRefusal(*decoded);
    if (!refusal.isEmpty()) {
        m_error = refusal;
        return false;
    }
    const QString& source = *decoded;
    QXmlStreamReader reader;
    // No entity of the document's own is needed: a parameter entity
    // referenced inside the document type, which the reader expands there
    // before it reports the document type, is refused as the reader meets
    // it. The predefined entities and character references are read.
    reader.setEntityExpansionLimit(0);
    DocumentTypeCheck documentType(source);
    Feeder feeder(reader, source);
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

    qsizetype lastEnd = 0;  // where the reader's last token ended
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token != QXmlStreamReader::Invalid)
            lastEnd = reader.characterOffset();
        switch (token) {
        case QXmlStreamReader::StartElement: {
            feeder.RootOpened();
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
            // The document type refused every attribute list already; this
            // holds should the reader ever default one that check did not see.
            if (std::any_of(attributes.begin(), attributes.end(),
                            [](const QXmlStreamAttribute& attribute) { return attribute.isDefault(); })) {
                reader.raiseError(QStringLiteral("an attribute takes a default the document type declares"));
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
            if (feeder.InProlog())
                documentType.Comment(reader);
            count(1);
            place(leaf(XmlNode::Kind::Comment, reader.text().toString()));
            break;
        case QXmlStreamReader::ProcessingInstruction: {
            if (feeder.InProlog())
                documentType.Instruction(reader);
            count(1);
            auto instruction = leaf(XmlNode::Kind::ProcessingInstruction, reader.processingInstructionData().toString());
            instruction->localName = reader.processingInstructionTarget().toString();
            instruction->qualifiedName = instruction->localName;
            place(std::move(instruction));
            break;
        }
        case QXmlStreamReader::DTD: {
            const QString refused = documentType.Refusal(reader);
            if (!refused.isEmpty())
                reader.raiseError(refused);
            else
                feeder.DocumentTypeRead();
            break;
        }
        case QXmlStreamReader::Invalid:
            if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError && !feeder.AllHanded()) {
                const QString refused = feeder.Resume(lastEnd);
                if (!refused.isEmpty()) {
                    m_error = refused;
                    return false;
                }
                // Read on from where it stopped.
                continue;
            }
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
