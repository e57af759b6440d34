/*
 * Builds the byte strings of hostile XML documents for the reader's tests. Small generators repeat
 * a fragment to a given count or length. Helpers in the unnamed namespace rewrite a document in
 * another encoding behind a declaration that names it. Two tables gather finished documents under
 * labels: HostileXmlDocuments pairs each with whether it must be refused, and
 * UnreadableDescriptors names those standing in for descriptors and answers. Both tables are
 * function-local statics, built in full on the first call and returned by reference to every later
 * one.
 */
#include "tests/support/hostilexml.h"

#include <QString>

#include <algorithm>
#include <cstring>

namespace testsupport {

namespace {


// Each declaration carries its own leading blank so the result can follow a tag name directly:
// withNamespaces("p", 2) gives xmlns:p0="urn:p0" and xmlns:p1="urn:p1", each after a blank; a
// count of 0 gives an empty array.
QByteArray withNamespaces(const char* prefix, int count)
{
    QByteArray declarations;
    for (int i = 0; i < count; ++i)
        declarations += QByteArray(" xmlns:") + prefix + QByteArray::number(i) + "=\"urn:" + prefix +
                        QByteArray::number(i) + "\"";
    return declarations;
}

QByteArray entity(int length, const QByteArray& body)
{
    // entity(3, "<r/>") gives <!DOCTYPE r [<!ENTITY e "xxx">]><r/>, so every &e; in body stands
    // for length characters once expanded.
    return "<!DOCTYPE r [<!ENTITY e \"" + QByteArray(length, 'x') + "\">]>" + body;
}

// Every character but letters, digits and blanks in base64 of its own: a
// reader of the bytes sees no markup at all.
QByteArray utf7(const QByteArray& ascii)
{
    QByteArray out;
    for (const char c : ascii) {
        // Only a plain blank passes as itself; tabs, line ends and all punctuation take the base64
        // branch.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') {
            out += c;
        } else {
            // The character becomes one UTF-16 code unit with a zero high byte, and its two bytes
            // go into base64 between "+" and "-": the bytes 0x00 0x3C of "<" give +ADw-. Each
            // character is encoded as a run of its own.
            const char utf16be[2] = {0, c};
            out += '+' + QByteArray(utf16be, 2).toBase64(QByteArray::OmitTrailingEquals) + '-';
        }
    }
    return out;
}

// IBM037 for the letters, digits and the characters of markup.
QByteArray ibm037(const QByteArray& ascii)
{
    static const char kMarkup[] = " <>&;=\"'!?[]/-.:_#%";
    // kCodes holds one byte for each character of kMarkup at the same index, 19 of each, so a
    // position found in kMarkup indexes kCodes directly.
    static const unsigned char kCodes[] = {0x40, 0x4C, 0x6E, 0x50, 0x5E, 0x7E, 0x7F, 0x7D, 0x5A, 0x6F,
                                           0xBA, 0xBB, 0x61, 0x60, 0x4B, 0x7A, 0x6D, 0x7B, 0x6C};
    QByteArray out;
    // One output byte per input byte, so the result is exactly as long as the input.
    out.reserve(ascii.size());
    for (const char c : ascii) {
        // Letters map in three runs per case, each with its own base, and digits in one run: "k"
        // gives 0x91 + 1 = 0x92 and "5" gives 0xF0 + 5 = 0xF5. A NUL is kept away from strchr,
        // which would match the terminator of kMarkup and index one past the end of kCodes; it
        // falls to the last branch.
        if (c >= 'a' && c <= 'i')
            out += static_cast<char>(0x81 + (c - 'a'));
        else if (c >= 'j' && c <= 'r')
            out += static_cast<char>(0x91 + (c - 'j'));
        else if (c >= 's' && c <= 'z')
            out += static_cast<char>(0xA2 + (c - 's'));
        else if (c >= 'A' && c <= 'I')
            out += static_cast<char>(0xC1 + (c - 'A'));
        else if (c >= 'J' && c <= 'R')
            out += static_cast<char>(0xD1 + (c - 'J'));
        else if (c >= 'S' && c <= 'Z')
            out += static_cast<char>(0xE2 + (c - 'S'));
        else if (c >= '0' && c <= '9')
            out += static_cast<char>(0xF0 + (c - '0'));
        else if (const char* markup = c ? std::strchr(kMarkup, c) : nullptr)
            out += static_cast<char>(kCodes[markup - kMarkup]);
        else
            out += static_cast<char>(0x6F);  // "?": no such character is asked for
    }
    return out;
}

QByteArray utf16le(const QByteArray& ascii)
{
    const QString text = QString::fromLatin1(ascii);
    // Each byte widens as Latin-1 to one 16-bit unit, and the units' storage is copied as bytes:
    // two bytes per input byte, one of them zero for ASCII.
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

QByteArray declaration(const char* encoding)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>";
}

// Qt decodes the whole document again once the declaration names another
// encoding, and goes on from the same character position: after a
// declaration of n characters, the body stands at byte 2n.
QByteArray afterAsciiDeclaration(const QByteArray& mark, const QByteArray& document)
{
    const QByteArray head = mark + declaration("UTF-16LE");
    // The mark takes no character position. With no mark, the head is the 41-character
    // declaration, so 41 blanks pad it to byte 82, where the UTF-16LE body starts. With the
    // three-byte UTF-8 mark, the head is 44 bytes but still 41 characters, so 38 blanks bring the
    // body to the same byte 82.
    const qsizetype characters = head.size() - mark.size();
    return head + QByteArray(2 * characters - head.size(), ' ') + utf16le(document);
}

}  // namespace

QByteArray SecondMarkDocumentTypeXml(int lists, bool utf16)
{
    // With 2 lists the text is <r><!DOCTYPE q [<!ATTLIST b0 a0 CDATA "D"><!ATTLIST b1 a1 CDATA
    // "D">]><b/></r>: the document type comes after the root has opened, and 0 lists leave an
    // empty subset.
    QByteArray document = "<r><!DOCTYPE q [";
    for (int i = 0; i < lists; ++i)
        document += "<!ATTLIST b" + QByteArray::number(i) + " a" + QByteArray::number(i) + " CDATA \"D\">";
    document += "]><b/></r>";
    if (!utf16)
        return "\xEF\xBB\xBF\xEF\xBB\xBF" + document;
    // The mark and U+FEFF are the same two bytes.
    return QByteArray("\xFF\xFE").repeated(2) + utf16le(document);
}

QByteArray ElementDeclarations(int count)
{
    QByteArray declarations;
    // Each declaration is 16 bytes plus the digits of its index, which is how 150,000 of them come
    // to about 3 MB.
    for (int i = 0; i < count; ++i)
        declarations += "<!ELEMENT e" + QByteArray::number(i) + " ANY>";
    return declarations;
}

QByteArray NestedContentModelXml(int levels, bool closed)
{
    // NestedContentModelXml(3, true) gives <!DOCTYPE theme [<!ELEMENT theme (((a)))>]><theme
    // id="x"/>. With closed false the text stops right after the "a", leaving the parentheses, the
    // declaration and the document type open.
    QByteArray document = "<!DOCTYPE theme [<!ELEMENT theme " + QByteArray(levels, '(') + "a";
    if (closed)
        document += QByteArray(levels, ')') + ">]><theme id=\"x\"/>";
    return document;
}

QByteArray MisreadNameXml(int prefixLength)
{
    const QByteArray prefix(prefixLength, 'a');
    // The qualified name is the prefix, a colon and 97 b's. That makes 4,098 characters with a
    // prefix of 4,000 and 3,998 with one of 3,900, one on each side of 4,096.
    return "<r xmlns:" + prefix + "=\"u\" " + prefix + ":" + QByteArray(97, 'b') + "=\"v\"/>";
}

QByteArray CaretNameXml()
{
    // Behind the caret stand 4,096 a's and a Z, 4,097 characters, then an ordinary value.
    return "<r ^" + QByteArray(4096, 'a') + "Z=\"1\"/>";
}

QByteArray LongAttributeNamesXml(int count, int nameLength)
{
    QByteArray tag("<r");
    tag.reserve(static_cast<qsizetype>(count) * (nameLength + 6) + 4);
    for (int i = 0; i < count; ++i) {
        const QByteArray end = QByteArray::number(i);
        // Each name is nameLength characters: n's padded before the index's digits.
        // LongAttributeNamesXml(3, 4) gives <r nnn0="" nnn1="" nnn2=""/>. Each attribute takes
        // nameLength + 4 bytes, two fewer than reserved.
        tag += ' ' + QByteArray(nameLength - end.size(), 'n') + end + "=\"\"";
    }
    return tag + "/>";
}

QByteArray PlainXml(qsizetype size)
{
    constexpr qsizetype kElements = 90000;
    QByteArray document("<r>");
    document.reserve(size);
    // room is size less the 7 bytes of <r> and </r>. The 4-byte empty elements take as much of
    // room as fits, up to 90,000. For size 100 that is 93 bytes of room and 23 elements (92
    // bytes).
    const qsizetype room = size - 7;
    document += QByteArray("<b/>").repeated(std::min(kElements, room / 4));
    const QByteArray words("plain text ");
    // document.size() - 3 is what the elements took, so text is the rest of room. It is filled
    // exactly, first with whole repeats of the words and then with x's. For size 100 that is 1
    // byte, one x. For 1,000,000 it is 639,993 bytes: 58,181 repeats and 2 x's, after 90,000
    // elements.
    const qsizetype text = room - (document.size() - 3);
    document += words.repeated(text / words.size()) + QByteArray(text % words.size(), 'x');
    return document + "</r>";
}

QByteArray AttributesXml(int count)
{
    QByteArray tag("<r");
    // AttributesXml(2) gives <r a0="1" a1="1"/>; names differ by index, so none repeats.
    for (int i = 0; i < count; ++i)
        tag += " a" + QByteArray::number(i) + "=\"1\"";
    return tag + "/>";
}

QByteArray HiddenDefaultXml(int elements, int defaultLength, const QByteArray& opening)
{
    // HiddenDefaultXml(1, 7) gives <!--> <x y=" --><!DOCTYPE r [<!ATTLIST b a CDATA
    // 'DDDDDDD'>]><r><b/></r><!-- " -->. A reading that takes "<!-->" as a whole comment sees x
    // with a quoted y running to the quote in the last comment, and no document type. One that
    // reads on to the next "-->" sees the document type, the root and b elements carrying the
    // default, and a closing comment.
    return opening + " <x y=\" --><!DOCTYPE r [<!ATTLIST b a CDATA '" + QByteArray(defaultLength, 'D') + "'>]><r>" +
           QByteArray("<b/>").repeated(elements) + "</r><!-- \" -->";
}

QByteArray Disguised(Disguise disguise, const QByteArray& document)
{
    switch (disguise) {
    case Disguise::Utf7:
        return declaration("UTF-7") + utf7(document);
    case Disguise::Ibm037:
        return declaration("IBM037") + ibm037(document);
    case Disguise::Utf16AfterAsciiDeclaration:
        // Both UTF-16 forms share afterAsciiDeclaration and differ only in the UTF-8 mark ahead of
        // the declaration.
        return afterAsciiDeclaration({}, document);
    case Disguise::Utf16AfterUtf8MarkAndDeclaration:
        return afterAsciiDeclaration("\xEF\xBB\xBF", document);
    }
    // A value outside the four enumerators falls out of the switch and gets an empty array.
    return {};
}

QByteArray DisguisedExpandingEntityXml()
{
    return Disguised(Disguise::Utf16AfterAsciiDeclaration, ExpandingEntityXml());
}

QByteArray NestedXml(int depth, const QByteArray& inner)
{
    // NestedXml(2, "x") gives <a><a>x</a></a>; depth 0 gives inner alone.
    return QByteArray("<a>").repeated(depth) + inner + QByteArray("</a>").repeated(depth);
}

QByteArray DeepUnclosedXml()
{
    // Three bytes per level, 3,000,000 bytes, and no closing tag.
    return QByteArray("<a>").repeated(1000000);
}

QByteArray ExpandingEntityXml()
{
    return entity(4000, "<r>" + QByteArray("&e;").repeated(200000) + "</r>");
}

QByteArray LateDeclaredEntityXml()
{
    // Entity a holds only the reference &b;, and q's attribute default names &a; before b is
    // declared. The 4,000 x's of b come last, behind both the entity and the default that reach
    // it.
    return "<!DOCTYPE r SYSTEM \"x\" [<!ENTITY a \"&b;\"><!ATTLIST q z CDATA \"&a;\"><!ENTITY b \"" +
           QByteArray(4000, 'x') + "\">]><r>" + QByteArray("&a;").repeated(200000) + "</r>";
}

QByteArray EntityElementsXml()
{
    // The entity holds 1,024 <b/>, 4,096 bytes, and the root holds 2,000 references: 2,048,000
    // elements once expanded.
    return "<!DOCTYPE r [<!ENTITY e \"" + QByteArray("<b/>").repeated(1024) + "\">]><r>" +
           QByteArray("&e;").repeated(2000) + "</r>";
}

const std::vector<NamedXml>& UnreadableDescriptors()
{
    // Built once, on the first call, and kept for the rest of the run. Entries made by the same
    // generators as HostileXmlDocuments are built anew here.
    static const std::vector<NamedXml> documents{
        {"deep", DeepUnclosedXml()},
        {"entity", ExpandingEntityXml()},
        {"late", LateDeclaredEntityXml()},
        {"elements", EntityElementsXml()},
        {"hidden", DisguisedExpandingEntityXml()},
        {"defaults", HiddenDefaultXml(2000, 2 * 1024 * 1024)},
        {"marks", SecondMarkDocumentTypeXml(115000)},
        {"nested", NestedContentModelXml(2000000, true)},
        {"names", MisreadNameXml(4000)},
        {"caret", CaretNameXml()},
    };
    return documents;
}

const std::vector<HostileXml>& HostileXmlDocuments()
{
    // Several entries flank a bound, and the side within it is read while the side past it is
    // refused: nesting 256 and 257, attributes 256 and 257, a prefix of 3,900 and 4,000. The
    // fifty-megabyte entry is 12,500,000 empty elements, 50,000,007 bytes with the root.
    static const std::vector<HostileXml> documents{
        {"a million elements never closed", DeepUnclosedXml(), true},
        {"a hundred thousand elements nested and closed", NestedXml(100000, {}), true},
        {"nesting at the bound", NestedXml(256, "x"), false},
        {"nesting one past the bound", NestedXml(257, "x"), true},
        {"an entity reaching one declared after an attribute default names it", LateDeclaredEntityXml(), true},
        {"an entity of a thousand elements referenced two thousand times", EntityElementsXml(), true},
        {"an entity expanding to 800 million characters of text", ExpandingEntityXml(), true},
        {"an entity expanding to 800 million characters of an attribute",
         entity(4000, "<r a=\"" + QByteArray("&e;").repeated(200000) + "\"/>"), true},
        {"an entity declared through a parameter entity",
         "<!DOCTYPE r [<!ENTITY % p \"<!ENTITY e '" + QByteArray(4000, 'x') + "'>\"> %p;]><r>" +
             QByteArray("&e;").repeated(200000) + "</r>",
         true},
        {"an attribute default expanding to 80 million characters",
         "<!DOCTYPE r [<!ATTLIST r a CDATA \"" + QByteArray("&#38;").repeated(20000) + "\">]><r/>", true},
        {"a small entity used as a real document might", entity(100, "<r>&e;</r>"), true},
        {"an attribute list without a default", "<!DOCTYPE r [<!ATTLIST r a CDATA #IMPLIED>]><r a=\"1\"/>", true},
        {"references to the entities of a DTD that is not loaded",
         "<!DOCTYPE r SYSTEM \"r.dtd\"><r>" + QByteArray("&nbsp;").repeated(100000) + "</r>", false},
        {"a document type declaring elements only", "<!DOCTYPE r [<!ELEMENT r (#PCDATA)><!-- e --><?pi v?>]><r>x</r>",
         true},
        {"a document type of comments, instructions and references only",
         "<!DOCTYPE r SYSTEM \"r.dtd\" [<!-- e --><?pi v?> %p; ]><r>x</r>", false},
        {"a content model nested two million deep", NestedContentModelXml(2000000, true), true},
        {"a content model nested two million deep and left unclosed", NestedContentModelXml(2000000, false), true},
        {"a notation", "<!DOCTYPE r [<!NOTATION n SYSTEM \"n\">]><r/>", true},
        {"a name Qt would misread", MisreadNameXml(4000), true},
        {"a name as long as a run may be", MisreadNameXml(3900), false},
        {"a tag of 4,090 attributes whose names of 1,000 characters differ at their ends",
         LongAttributeNamesXml(4090, 1000), true},
        {"a tag of 256 attributes whose names of 4,000 characters differ at their ends",
         LongAttributeNamesXml(256, 4000), false},
        // Whatever stands around the words, they are refused: no reading of
        // a comment's end is trusted with them.
        {"a document type declaring elements only, and naming an entity in its comment",
         "<!DOCTYPE r [<!ELEMENT r (#PCDATA)><!-- <!ENTITY e \"x\"> --><?pi <!ATTLIST r a CDATA 'v'>?>]><r>x</r>",
         true},
        {"a document type of three megabytes of element declarations",
         "<!DOCTYPE r [" + ElementDeclarations(150000) + "]><r/>", true},
        {"a document type of three megabytes of element declarations inside the root element",
         "<r><!DOCTYPE q [" + ElementDeclarations(150000) + "]></r>", true},
        {"a second byte-order mark before a late document type of 115,000 attribute lists",
         SecondMarkDocumentTypeXml(115000), true},
        {"a UTF-16 mark and U+FEFF before a late document type of 60,000 attribute lists",
         SecondMarkDocumentTypeXml(60000, true), true},
        {"a hundred thousand attributes", AttributesXml(100000), true},
        {"attributes at the bound", AttributesXml(256), false},
        {"attributes one past the bound", AttributesXml(257), true},
        {"namespace declarations in scope past the bound",
         "<a" + withNamespaces("p", 200) + "><b" + withNamespaces("q", 200) + "/></a>", true},
        {"an attribute default behind \"<!-->\"", HiddenDefaultXml(1, 7), true},
        {"a two-megabyte attribute default behind \"<!-->\" on two thousand elements",
         HiddenDefaultXml(2000, 2 * 1024 * 1024), true},
        {"a 16 KB attribute default behind \"<!--->\" on two thousand elements",
         HiddenDefaultXml(2000, 16 * 1024, "<!--->"), true},
        {"sixty thousand attributes behind \"<!-->\"", "<!--> <x y=\" -->" + AttributesXml(60000), true},
        {"a parameter entity of 4,000 characters referenced eight thousand times in the document type",
         "<!DOCTYPE r [<!ENTITY % p \"" + QByteArray("<!ELEMENT e ANY>").repeated(250) + "\">" +
             QByteArray("%p;").repeated(8000) + "]><r/>",
         true},
        {"a document type of four megabytes of attribute lists",
         "<!DOCTYPE r [" + QByteArray("<!ATTLIST r a CDATA #IMPLIED>").repeated(140000) + "]><r/>", true},
        {"a document type of four megabytes of attribute lists inside the root element",
         "<r><!DOCTYPE q [" + QByteArray("<!ATTLIST q a CDATA #IMPLIED>").repeated(140000) + "]></r>", true},
        {"fifty megabytes of elements", "<r>" + QByteArray("<b/>").repeated(50 * 1000 * 1000 / 4) + "</r>", true},
    };
    return documents;
}

}  // namespace testsupport
