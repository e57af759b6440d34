#pragma once

#include <QByteArray>

#include <vector>

namespace testsupport {

// Documents a hostile package or server could hand the XML reader, each
// small on disk and ruinous to read naively, and whether the reader is to
// refuse it (true) or read it within bounds (false).
struct HostileXml {
    const char* label;
    QByteArray bytes;
    bool refused;
};
const std::vector<HostileXml>& HostileXmlDocuments();

// Elements "a" nested that deep around the inner text, and closed.
QByteArray NestedXml(int depth, const QByteArray& inner);

// One element opened a million times and never closed: a 3 MB document
// whose tree, read naively, is too deep to walk or take apart recursively.
QByteArray DeepUnclosedXml();

// A 600 KB document whose 4,000-character entity is referenced 200,000
// times: 800 million characters once expanded.
QByteArray ExpandingEntityXml();

// The first document: a 600 KB document whose entity "a" stands,
// through an attribute default that names it before "b" is declared, for
// "b" of 4,000 characters, and is referenced 200,000 times.
QByteArray LateDeclaredEntityXml();

// A 10 KB document whose entity holds 1,024 empty elements, referenced 2,000
// times: two million elements once expanded.
QByteArray EntityElementsXml();

// A document whose text opens with a second byte-order mark (the UTF-8 one
// twice; with `utf16`, the UTF-16LE one and U+FEFF), then the root
// element's start and a document type of that many attribute lists, each
// for an element of its own: 3.9 MB with 115,000 lists, which Qt alone
// reads in well over a minute. Qt drops the second mark unseen, so any
// position it reports is one character off the text it was handed.
QByteArray SecondMarkDocumentTypeXml(int lists, bool utf16 = false);

// A document type of that many element declarations, each for an element
// of its own (about 3 MB with 150,000), which Qt reads in line with its size.
QByteArray ElementDeclarations(int count);

// The descriptors and answers every reader of them is shown to refuse, each
// named for the folder or channel it stands in: too deep to take apart
// recursively, declaring entities (one of them expanding to 800 million
// characters, also behind an encoding that hides its markup), an attribute
// default of two megabytes for two thousand elements behind a comment read
// two ways, a second byte-order mark before a late document type of
// 115,000 attribute lists, a content model nested two million deep, and
// two names Qt would misread.
struct NamedXml {
    const char* name;
    QByteArray bytes;
};
const std::vector<NamedXml>& UnreadableDescriptors();

// An element declaration whose content model nests that many parentheses
// around one name, closed with the rest of the document or cut off there:
// Qt reads it at about 70 bytes a level (4 MiB with two million levels).
QByteArray NestedContentModelXml(int levels, bool closed);

// An attribute whose prefix, declared on the same element, is that long:
// with 4,000, prefix and name together pass the 4,096 characters past which
// Qt 6.4 scans a name wrongly, and it reads an attribute whose local name is
// the document's own markup.
QByteArray MisreadNameXml(int prefixLength);

// An attribute whose name is a "^" and 4,097 characters behind it: Qt 6.4
// begins a name with a "^", though it ends one, and reads this one as an
// attribute named "^".
QByteArray CaretNameXml();

// One element with that many attributes, whose names of that length differ
// only at their ends: Qt compares each name with every one before it.
QByteArray LongAttributeNamesXml(int count, int nameLength);

// A plain document of that size (at least a few bytes) that the reader reads
// whole: as many empty elements as a document may hold, then a text.
QByteArray PlainXml(qsizetype size);

// One element with that many attributes, each of one character.
QByteArray AttributesXml(int count);

// A document a reading that ends a comment at the first "-->" it finds
// would misread: behind the opening (by default "<!-->", where Qt reads on
// to the next "-->") a quoted value seems to swallow a document type whose
// attribute list gives each of the elements a default of that many
// characters. Read naively, every element carries a copy of the default.
QByteArray HiddenDefaultXml(int elements, int defaultLength, const QByteArray& opening = "<!-->");

// Ways a document's declared encoding can keep its markup out of a look over
// its bytes while Qt, which reads a document in the encoding it declares,
// sees every tag and reference: UTF-7 with each character of markup in
// base64 ("<" as "+ADw-"), the EBCDIC page IBM037, and UTF-16LE after an
// ASCII declaration (with or without a UTF-8 mark before it), the body
// where Qt's position in the re-decoded text falls.
enum class Disguise { Utf7, Ibm037, Utf16AfterAsciiDeclaration, Utf16AfterUtf8MarkAndDeclaration };
// The document (ASCII, without a declaration of its own) declared and
// written in the disguise.
QByteArray Disguised(Disguise disguise, const QByteArray& document);
// The expanding entity document in UTF-16LE after an ASCII declaration: as
// small and as ruinous as ExpandingEntityXml for a reader that trusts it.
QByteArray DisguisedExpandingEntityXml();

}  // namespace testsupport
