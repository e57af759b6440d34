#pragma once

// The XML document reader the add-in descriptors, theme descriptors and the
// message centre's files are read with: a file is loaded whole, into a tree
// that keeps everything in document order (elements by their local names,
// attributes with their local and full names as written, the text and the
// comments, CDATA sections and processing instructions between them).
// Whitespace-only text between elements is dropped, as the platform's reader
// did by default. Writing goes through QXmlStreamWriter.
//
// A document comes from packages and servers nobody here controls, so the
// reader refuses, as not readable, one that would cost more than any real
// descriptor or page, or that Qt would misread: a file or a document of
// more than kMaxXmlBytes bytes (a file's size is known before it is read),
// one whose text holds a "<!" anywhere that opens no comment, CDATA section
// or document type (no document this client reads declares anything: the
// predefined entities and character references are all it takes, and Qt
// reads declarations at a cost far above their size), a second byte-order
// mark, a run of more than kMaxXmlNameRun characters where Qt may scan a
// name (Qt 6.4 misreads a longer one), more than kMaxXmlValuesBetweenMarkup
// quoted "=" between two "<" (more attributes and namespace declarations
// than Qt can be let to compare with each other), a second document type or
// one after the root element's start, more than kMaxXmlNodes elements,
// attributes, texts, comments and instructions, nesting deeper than
// kMaxXmlDepth, and an element with more than kMaxXmlAttributes attributes
// or kMaxXmlNamespacesInScope namespace declarations in scope. What decides
// the cost and the reading of names is looked for in the decoded text, the
// very text Qt is handed, by checks that read no markup: they cannot take a
// comment or a token to end elsewhere than Qt does. The rest is judged on
// the tokens Qt reports. A reading then costs a few times the document's
// size, and its tree a few hundred bytes a node at most. The tree is
// walked and destroyed without recursion.

#include <QString>

#include <memory>
#include <vector>

namespace text {

inline constexpr int kMaxXmlDepth = 256;
inline constexpr int kMaxXmlAttributes = 256;
inline constexpr int kMaxXmlNamespacesInScope = 256;
inline constexpr qint64 kMaxXmlBytes = 4 * 1024 * 1024;
inline constexpr qint64 kMaxXmlNodes = 100000;
inline constexpr int kMaxXmlValuesBetweenMarkup = kMaxXmlAttributes + kMaxXmlNamespacesInScope;
inline constexpr int kMaxXmlNameRun = 4000;

struct XmlAttribute {
    QString localName;      // "id"
    QString qualifiedName;  // "x:id" as written
    QString value;
};

class XmlNode {
public:
    enum class Kind { Element, Text, CData, Comment, ProcessingInstruction };

    XmlNode() = default;
    // Takes the descendants apart one by one: a deep tree must not recurse.
    ~XmlNode();
    XmlNode(const XmlNode&) = delete;
    XmlNode& operator=(const XmlNode&) = delete;
    XmlNode(XmlNode&&) = default;
    XmlNode& operator=(XmlNode&&) = default;

    Kind kind = Kind::Element;
    // An element's local and full name; a processing instruction's target.
    QString localName;
    QString qualifiedName;
    // The text of a text, CDATA or comment node; a processing instruction's data.
    QString data;
    std::vector<XmlAttribute> attributes;  // in document order
    std::vector<std::unique_ptr<XmlNode>> children;

    bool isElement() const { return kind == Kind::Element; }
    // The element's text: every text and CDATA below it, in document order.
    QString Text() const;
    // The child elements, in order.
    std::vector<const XmlNode*> Elements() const;
    // The first child element with that local name (exactly), or none.
    const XmlNode* Element(const QString& localName) const;
    // The attribute's value by its local name (exactly); the default when the
    // element has no such attribute.
    QString Attribute(const QString& localName, const QString& defaultValue = {}) const;
    bool HasAttribute(const QString& localName) const;
};

class XmlDocument {
public:
    // Reads the file whole, when it is a regular file (or a link to one) of
    // at most kMaxXmlBytes: a FIFO, a device or a larger file is refused
    // before it is read. A byte-order mark, or a "<" in UTF-16 or UTF-32
    // at its start, says its encoding; otherwise its own declaration does:
    // UTF-8 (also without a declaration), or a GB encoding (gb2312, gbk,
    // gb18030) read through the workstation's code page, which holds all
    // three. Any other declared encoding is refused. False, with an empty
    // document, when the file is missing, unreadable, in an encoding not
    // read, not well-formed or past the bounds.
    bool Load(const QString& path);
    // The same for a document already in memory, as a file's bytes.
    bool LoadBytes(const QByteArray& bytes);

    // The root element; none before a successful load.
    const XmlNode* DocumentElement() const;
    // The document's top level: the root element and the comments and
    // processing instructions around it.
    const std::vector<std::unique_ptr<XmlNode>>& Nodes() const { return m_nodes; }
    // Why the last load failed; empty after a success.
    const QString& ErrorText() const { return m_error; }

private:
    std::vector<std::unique_ptr<XmlNode>> m_nodes;
    QString m_error;
};

}  // namespace text
