#include "tests/support/hostilexml.h"

#include <algorithm>

namespace testsupport {

namespace {

QByteArray nested(int depth, const QByteArray& inner)
{
    return QByteArray("<a>").repeated(depth) + inner + QByteArray("</a>").repeated(depth);
}

QByteArray withAttributes(int count)
{
    QByteArray tag("<r");
    for (int i = 0; i < count; ++i)
        tag += " a" + QByteArray::number(i) + "=\"1\"";
    return tag + "/>";
}

QByteArray withNamespaces(const char* prefix, int count)
{
    QByteArray declarations;
    for (int i = 0; i < count; ++i)
        declarations += QByteArray(" xmlns:") + prefix + QByteArray::number(i) + "=\"urn:" + prefix +
                        QByteArray::number(i) + "\"";
    return declarations;
}

// A document type declaring the attributes, in lists of ten, none of them
// for the elements of the document.
QByteArray declaredAttributes(int count, const QByteArray& body)
{
    QByteArray lists;
    for (int i = 0; i < count; i += 10) {
        lists += "<!ATTLIST x";
        for (int j = i; j < std::min(count, i + 10); ++j)
            lists += " a" + QByteArray::number(j) + (j % 2 ? " CDATA #IMPLIED" : " CDATA 'v'");
        lists += '>';
    }
    return "<!DOCTYPE r [" + lists + "]>" + body;
}

QByteArray entity(int length, const QByteArray& body)
{
    return "<!DOCTYPE r [<!ENTITY e \"" + QByteArray(length, 'x') + "\">]>" + body;
}

}  // namespace

QByteArray DeepUnclosedXml()
{
    return QByteArray("<a>").repeated(1000000);
}

QByteArray ExpandingEntityXml()
{
    return entity(4000, "<r>" + QByteArray("&e;").repeated(200000) + "</r>");
}

const std::vector<HostileXml>& HostileXmlDocuments()
{
    static const std::vector<HostileXml> documents{
        {"a million elements never closed", DeepUnclosedXml(), true},
        {"a hundred thousand elements nested and closed", nested(100000, {}), true},
        {"nesting at the bound", nested(256, "x"), false},
        {"nesting one past the bound", nested(257, "x"), true},
        {"an entity expanding to 800 million characters of text", ExpandingEntityXml(), true},
        {"an entity expanding to 800 million characters of an attribute",
         entity(4000, "<r a=\"" + QByteArray("&e;").repeated(200000) + "\"/>"), true},
        {"an entity whose references nest inside another's",
         "<!DOCTYPE r [<!ENTITY e \"" + QByteArray(4000, 'x') + "\"><!ENTITY f \"&e;&e;&e;&e;&e;\">]><r>" +
             QByteArray("&f;").repeated(200000) + "</r>",
         true},
        {"an entity reaching another through a character reference",
         "<!DOCTYPE r [<!ENTITY f \"" + QByteArray(4000, 'x') + "\"><!ENTITY e \"&#38;f;\">]><r>" +
             QByteArray("&e;").repeated(200000) + "</r>",
         true},
        {"an attribute default expanding to 80 million characters",
         "<!DOCTYPE r [<!ENTITY f \"" + QByteArray(4000, 'x') + "\"><!ATTLIST r a CDATA \"" +
             QByteArray("&f;").repeated(20000) + "\">]><r/>",
         true},
        {"an entity declared through a parameter entity ahead of its plain declaration",
         "<!DOCTYPE r [<!ENTITY % p \"<!ENTITY e '" + QByteArray(4000, 'x') + "'>\"> %p; <!ENTITY e \"y\">]><r>" +
             QByteArray("&e;").repeated(200000) + "</r>",
         true},
        {"references to the entities of a DTD that is not loaded",
         "<!DOCTYPE r SYSTEM \"r.dtd\"><r>" + QByteArray("&nbsp;").repeated(100000) + "</r>", false},
        {"an entity used as a real document would", entity(100, "<r>" + QByteArray("&e;").repeated(1000) + "</r>"),
         false},
        {"a hundred thousand attributes", withAttributes(100000), true},
        {"attributes at the bound", withAttributes(256), false},
        {"attributes one past the bound", withAttributes(257), true},
        {"namespace declarations in scope past the bound",
         "<a" + withNamespaces("p", 200) + "><b" + withNamespaces("q", 200) + "/></a>", true},
        {"twenty thousand attributes declared for two hundred thousand elements",
         declaredAttributes(20000, "<r>" + QByteArray("<b/>").repeated(200000) + "</r>"), true},
        {"declared attributes at the bound", declaredAttributes(1024, "<r><b/></r>"), false},
        {"declared attributes one past the bound", declaredAttributes(1025, "<r><b/></r>"), true},
        {"two hundred thousand elements side by side", "<r>" + QByteArray("<a/>").repeated(200000) + "</r>", false},
    };
    return documents;
}

}  // namespace testsupport
