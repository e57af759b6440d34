#include "platform/text/xmldocument.h"

#include "platform/text/codepage.h"
#include "platform/text/localfile.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringConverter>
#include <QStringDecoder>
#include <QXmlStreamReader>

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

// Blanks, which Qt lets stand before a name and between a name and its "=".
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// The characters that end a name as Qt 6.4 scans one: every other
// character, a letter or not, is taken into the name it scans.
bool endsName(QChar c)
{
    switch (c.unicode()) {
    case ' ': case '\t': case '\n': case '\r':
    case '&': case '#': case '\'': case '"': case '<': case '>': case '[': case ']':
    case '=': case '%': case '/': case ';': case '?': case '!': case '^': case '|':
    case ',': case '(': case ')': case '+': case '*':
        return true;
    default:
        return false;
    }
}

// A character that ends a name Qt scans, yet begins one where Qt's
// tokenizer looks for a name: Qt takes "^" for a letter there and scans
// the name on from the character behind it.
bool beginsName(QChar c)
{
    return c == u'^';
}

// What may follow "<!": a comment, a CDATA section, a document type (in any
// case: Qt reads only "DOCTYPE", and HTML in a CDATA section writes
// "<!doctype html>" too).
bool opensWhatMayStand(QStringView afterBang)
{
    return afterBang.startsWith(u"--") || afterBang.startsWith(u"[CDATA[") ||
           afterBang.startsWith(u"DOCTYPE", Qt::CaseInsensitive);
}

// "<!" and the word after it, for a reason the daily log shows: letters
// and "[" only, a few of them.
QString declarationNamed(QStringView afterBang)
{
    QString word = QStringLiteral("<!");
    for (const QChar c : afterBang.left(9)) {
        if (!(c.isLetter() && c.unicode() < 0x80) && c != u'[')
            break;
        word += c;
    }
    return word;
}

// What no document this client reads holds, found in its text without
// reading its markup, so that no reading of comments, sections or quoted
// values (which "<!-->" can end elsewhere than Qt does) and no position Qt
// reports has a say in it.
//
// Qt reads every declaration of a document type at a cost that can pass
// its size many times: entities and attribute lists with the square of
// their number, an element's content model with its nesting. No
// descriptor, page or channel answer declares anything (the predefined
// entities and character references are all they take), so every "<!"
// that does not open a comment, a CDATA section or the document type is
// refused, wherever it stands, in a comment or a section too. What Qt then
// reads of a document type (its name, its external identifier, comments,
// instructions and references in its subset) costs what a plain document
// of its size does.
//
// A U+FEFF at the start of the text, a second byte-order mark behind the one
// the decoding took off, Qt would drop unseen: the text it reads must be the
// text looked over here, so such a document is refused; no writer of XML
// puts one there.
//
// Qt 6.4 scans a name of more than 4,096 characters wrongly: it reads on
// past the name's end, loses a character and hands back a name made of
// whatever it holds then. A run of more than kMaxXmlNameRun characters
// that do not end a name is refused where Qt may begin a name, and only
// there, so that text reads however long its runs are (a Chinese paragraph
// with full-width punctuation is one run). Qt begins a name at once after
// "<", "</", "<?" and "&"; after "<!DOCTYPE" and blanks; after "%" in a
// document type's subset; and after the blanks behind an element's name or
// a quoted value. This look cannot tell a value's closing quote from a
// quote in text, a subset from content, or a tag's name from a word, so it
// takes a run for a name at once after "<", "&", or a "/", "?" or "!" that
// follows "<"; after "%" once a "<!DOCTYPE" has stood (Qt reads no subset
// before one); and behind blanks that follow a quote, one of those, or a
// run taken for a name. Every other run is text: at once after a quote,
// after any other character, and behind blanks that follow those or a run
// of text. The dashes of a comment's "<!--" open no run. Where a name may
// begin, a "^" opens a run as a letter would: Qt begins a name with it,
// though it ends one.
//
// Qt compares each attribute of a start tag, by name and by namespace, with
// every one before it, and looks each prefix up among the declarations in
// scope. A start tag holds no "<" (not even in a quoted value, which Qt
// refuses), and each of its attributes and namespace declarations an "="
// that a quote follows, blanks aside: no tag can hold more of them than
// there are such "=" between two "<". Past the reader's own bounds on an
// element's attributes and declarations, the tag would be refused anyway,
// once Qt had paid for it; below them, a tag costs Qt what a plain document
// of its size does. An "=" no quote follows (a text of "a=b", a line of
// "=") cannot be an attribute's, and is not counted.
QString textRefusal(QStringView source)
{
    if (source.startsWith(QChar::ByteOrderMark))
        return QStringLiteral("the document opens with a second byte-order mark");
    const qsizetype size = source.size();
    int values = 0;
    qsizetype run = 0;
    // Whether a run beginning at the next character may be a name, whether
    // it may once blanks stand before it, and whether the present run may.
    // Where a document opens, nothing lets a run be text.
    bool nameMayBegin = true;
    bool nameMayBeginAfterBlanks = true;
    bool runMayBeName = false;
    bool documentTypeSeen = false;
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = source[i];
        if (!endsName(c) || (run == 0 && nameMayBegin && beginsName(c))) {
            if (run++ == 0)
                runMayBeName = nameMayBegin;
            if (run > kMaxXmlNameRun && runMayBeName)
                return QStringLiteral("the document holds a run of more than %1 characters where a name may stand")
                    .arg(kMaxXmlNameRun);
            continue;
        }
        if (run > 0) {
            nameMayBeginAfterBlanks = runMayBeName;
            run = 0;
        }
        if (isBlank(c)) {
            nameMayBegin = nameMayBeginAfterBlanks;
            continue;
        }
        const bool afterLessThan = i > 0 && source[i - 1] == u'<';
        switch (c.unicode()) {
        case '<': case '&':
            nameMayBegin = true;
            break;
        case '%':
            nameMayBegin = documentTypeSeen;
            break;
        case '/': case '?': case '!':
            nameMayBegin = afterLessThan;
            break;
        case '"': case '\'':
            nameMayBegin = false;
            nameMayBeginAfterBlanks = true;
            break;
        default:
            nameMayBegin = false;
            break;
        }
        if (c != u'"' && c != u'\'')
            nameMayBeginAfterBlanks = nameMayBegin;
        if (c == u'<') {
            values = 0;
            if (i + 1 < size && source[i + 1] == u'!') {
                const QStringView afterBang = source.mid(i + 2);
                if (!opensWhatMayStand(afterBang))
                    return QStringLiteral("the document holds a markup declaration, or names one (%1)")
                        .arg(declarationNamed(afterBang));
                // Qt reads a document type only in capitals.
                documentTypeSeen = documentTypeSeen || afterBang.startsWith(u"DOCTYPE");
                // A comment's text is no name: its dashes open no run.
                if (afterBang.startsWith(u"--")) {
                    nameMayBegin = false;
                    nameMayBeginAfterBlanks = false;
                    i += 3;
                }
            }
        } else if (c == u'=') {
            qsizetype next = i + 1;
            while (next < size && isBlank(source[next]))
                ++next;
            if (next < size && (source[next] == u'"' || source[next] == u'\'') &&
                ++values > kMaxXmlValuesBetweenMarkup)
                return QStringLiteral("a start tag may hold more than %1 attributes and namespace declarations")
                    .arg(kMaxXmlValuesBetweenMarkup);
        }
    }
    return {};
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
        refusal = textRefusal(*decoded);
    if (!refusal.isEmpty()) {
        m_error = refusal;
        return false;
    }
    // Qt is handed the very text the checks above looked over, whole.
    QXmlStreamReader reader(*decoded);
    bool rootOpened = false;
    int documentTypes = 0;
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
            rootOpened = true;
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
            // Qt reads a document type wherever it stands; a well-formed
            // document has one at most, before its root element.
            if (rootOpened)
                reader.raiseError(QStringLiteral("a document type stands after the root element's start"));
            else if (++documentTypes > 1)
                reader.raiseError(QStringLiteral("the document holds a second document type"));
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
