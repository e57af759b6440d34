#include "platform/text/codepage.h"
#include "platform/text/xmldocument.h"
#include "tests/platform/text/files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

std::string Str(const QString& text)
{
    return text.toStdString();
}

// The tree as one line: elements with their attributes in order, the other
// node kinds tagged, so that a test compares order and kinds at once.
QString Outline(const text::XmlNode& node)
{
    using Kind = text::XmlNode::Kind;
    switch (node.kind) {
    case Kind::Text: return QStringLiteral("T(%1)").arg(node.data);
    case Kind::CData: return QStringLiteral("D(%1)").arg(node.data);
    case Kind::Comment: return QStringLiteral("C(%1)").arg(node.data);
    case Kind::ProcessingInstruction: return QStringLiteral("P(%1 %2)").arg(node.localName, node.data);
    case Kind::Element: break;
    }
    QString line = node.localName;
    for (const text::XmlAttribute& attribute : node.attributes)
        line += QStringLiteral(" %1|%2=%3").arg(attribute.localName, attribute.qualifiedName, attribute.value);
    line += u'[';
    for (const auto& child : node.children)
        line += Outline(*child);
    return line + u']';
}

TEST(XmlDocument, keeps_elements_attributes_and_the_other_nodes_in_document_order)
{
    text::XmlDocument document;
    ASSERT_TRUE(document.LoadBytes(R"(<?xml version="1.0" encoding="utf-8"?>
<!-- before -->
<a:addin xmlns:a="urn:x" z="1" a:id="插件" m="&amp;2">
  <menu insertafter="x" label="查找"/>
  <!-- note -->
  <text>one &lt; two<![CDATA[ <raw> ]]></text>
  <?run fast?>
  <empty>   </empty>
</a:addin>)"))
        << Str(document.ErrorText());
    const text::XmlNode* root = document.DocumentElement();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Str(Outline(*root)),
              "addin z|z=1 id|a:id=插件 m|m=&2[menu insertafter|insertafter=x label|label=查找[]C( note )"
              "text[T(one < two)D( <raw> )]P(run fast)empty[]]");
    EXPECT_EQ(Str(root->qualifiedName), "a:addin");
    EXPECT_EQ(document.Nodes().size(), 2u);  // the comment before the root, the root
    EXPECT_EQ(Str(root->Element(QStringLiteral("text"))->Text()), "one < two <raw> ");
    EXPECT_EQ(Str(root->Attribute(QStringLiteral("id"))), "插件");
    EXPECT_EQ(Str(root->Attribute(QStringLiteral("nothing"), QStringLiteral("d"))), "d");
}

TEST(XmlDocument, reads_a_document_declared_in_a_gb_encoding_through_the_code_page)
{
    for (const char* encoding : {"gb2312", "GBK", "gb18030"}) {
        const QByteArray bytes = QByteArray("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>" +
                                 text::ToCodePage(QStringLiteral("<theme name=\"经典蓝\">借阅转办</theme>"));
        text::XmlDocument document;
        ASSERT_TRUE(document.LoadBytes(bytes)) << encoding << ": " << Str(document.ErrorText());
        EXPECT_EQ(Str(document.DocumentElement()->Attribute(QStringLiteral("name"))), "经典蓝") << encoding;
        EXPECT_EQ(Str(document.DocumentElement()->Text()), "借阅转办") << encoding;
    }
}

TEST(XmlDocument, reports_a_missing_file_and_a_document_that_is_not_well_formed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("addin.xml"));
    text::XmlDocument document;
    EXPECT_FALSE(document.Load(path));
    struct Case {
        const char* bytes;
    };
    for (const Case& bad : {Case{"<a><b></a>"}, Case{""}, Case{"<a x=1/>"}, Case{"<a/><b/>"}, Case{"<!-- only -->"}}) {
        testfiles::PutBytes(path, bad.bytes);
        EXPECT_FALSE(document.Load(path)) << bad.bytes;
        EXPECT_EQ(document.DocumentElement(), nullptr) << bad.bytes;
        EXPECT_FALSE(document.ErrorText().isEmpty()) << bad.bytes;
    }
    testfiles::PutBytes(path, "\xEF\xBB\xBF<a>好</a>");
    ASSERT_TRUE(document.Load(path));
    EXPECT_EQ(Str(document.DocumentElement()->Text()), "好");
}

}  // namespace
