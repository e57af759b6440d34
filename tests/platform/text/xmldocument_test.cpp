#include "platform/text/codepage.h"
#include "platform/text/xmldocument.h"
#include "tests/platform/text/files.h"
#include "tests/support/childpeak.h"
#include "tests/support/hostilexml.h"
#include "tests/support/str.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <random>
#include <string>

#include <sys/stat.h>


namespace {

using testsupport::Str;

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

// What a load did in a child process, so that a crash or a runaway
// allocation is seen from outside: whether it read the document, what it
// read, and how far the child's peak memory rose over what it held before.
struct ChildLoad {
    bool finished = false;
    bool loaded = false;
    bool explained = false;  // a refusal came with its reason
    long elements = 0;
    long textLength = 0;
    long peakGrowthKiB = 0;
    long cpuMs = 0;  // the load's own processor time
    char reason[160] = {};
};

// Runs the work in a child process and hands back what it reported, with
// the child's peak memory growth over the work; nothing finished when the
// child crashed.
template <typename Work>
ChildLoad InChild(Work work, testsupport::ChildBounds bounds = {})
{
    const auto outcome = testsupport::RunInChild(work, bounds);
    if (!outcome)
        return {};
    ChildLoad load = outcome->report;
    load.peakGrowthKiB = outcome->peakGrowthKiB;
    load.finished = true;
    return load;
}

ChildLoad LoadInChild(const QByteArray& bytes, testsupport::ChildBounds bounds = {})
{
    return InChild(
        [&bytes] {
        ChildLoad load;
        text::XmlDocument document;
        const std::clock_t started = std::clock();
        load.loaded = document.LoadBytes(bytes);
        load.cpuMs = static_cast<long>((std::clock() - started) * 1000 / CLOCKS_PER_SEC);
        load.explained = !document.ErrorText().isEmpty();
        qstrncpy(load.reason, document.ErrorText().toUtf8().constData(), sizeof load.reason);
        if (load.loaded) {
            std::vector<const text::XmlNode*> pending{document.DocumentElement()};
            while (!pending.empty()) {
                const text::XmlNode* node = pending.back();
                pending.pop_back();
                ++load.elements;
                for (const text::XmlNode* element : node->Elements())
                    pending.push_back(element);
            }
            load.textLength = document.DocumentElement()->Text().size();
        }
        return load;
        },
        bounds);
}

// No document may take the reader past this, whatever it holds: the largest
// of the table reads to about 40 MB.
constexpr long kPeakBoundKiB = 128 * 1024;
// A refused document is refused before it costs much.
constexpr long kRefusedPeakBoundKiB = 48 * 1024;
// What a load that runs away (as the old reader did) may take before its
// child is stopped.
constexpr testsupport::ChildBounds kRunaway{.seconds = 30, .memoryMiB = 1024};

TEST(XmlDocument, a_hostile_document_is_refused_or_read_within_bounds_and_never_crashes_the_reader)
{
    std::map<std::string, ChildLoad> loads;
    for (const testsupport::HostileXml& hostile : testsupport::HostileXmlDocuments()) {
        SCOPED_TRACE(hostile.label);
        const ChildLoad load = LoadInChild(hostile.bytes, kRunaway);
        loads[hostile.label] = load;
        if (!load.finished) {
            ADD_FAILURE() << "the load ran past its bounds or crashed";
            continue;
        }
        EXPECT_EQ(load.loaded, !hostile.refused);
        EXPECT_LT(load.peakGrowthKiB, hostile.refused ? kRefusedPeakBoundKiB : kPeakBoundKiB);
        if (hostile.refused) {
            EXPECT_TRUE(load.explained);
        }
    }
    // What is read at the bounds is read whole.
    EXPECT_EQ(loads["nesting at the bound"].elements, text::kMaxXmlDepth);
    EXPECT_EQ(loads["nesting at the bound"].textLength, 1);
}

TEST(XmlDocument, the_predefined_entities_and_character_references_are_read_and_declarations_refused)
{
    struct Case {
        const char* label;
        QByteArray bytes;
        const char* text;  // the root's text; none when the document is refused
    };
    const Case cases[] = {
        {"the predefined entities", "<r a=\"&quot;&apos;\">&lt;&gt;&amp;&apos;&quot;</r>", "<>&'\""},
        {"character references", "<r a=\"&#x4E2D;\">&#25991;&#x41;&#128512;</r>", "文A😀"},
        {"a document type without declarations", "<!DOCTYPE r SYSTEM \"r.dtd\"><r>&amp;</r>", "&"},
        {"an attribute default", "<!DOCTYPE r [<!ATTLIST r a CDATA \"v\">]><r>x</r>", nullptr},
        {"an entity", "<!DOCTYPE r [<!ENTITY e \"y\">]><r>x</r>", nullptr},
        {"an entity after a comment and an element declaration",
         "<!DOCTYPE r [<!-- ] --><!ELEMENT r ANY><!ENTITY e \"y\">]><r>x</r>", nullptr},
        {"a parameter entity", "<!DOCTYPE r [<!ENTITY % p \"\">]><r>x</r>", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        text::XmlDocument document;
        const bool loaded = document.LoadBytes(c.bytes);
        ASSERT_EQ(loaded, c.text != nullptr) << Str(document.ErrorText());
        if (!loaded) {
            EXPECT_TRUE(document.ErrorText().contains(QStringLiteral("declares"))) << Str(document.ErrorText());
            continue;
        }
        EXPECT_EQ(Str(document.DocumentElement()->Text()), c.text);
    }
    text::XmlDocument document;
    ASSERT_TRUE(document.LoadBytes("<r a=\"&quot;&#x4E2D;&amp;\"/>"));
    EXPECT_EQ(Str(document.DocumentElement()->Attribute(QStringLiteral("a"))), "\"中&");
}

// Every element and attribute is a node of the tree, which costs far more
// than its markup: their number is bounded as the depth is.
TEST(XmlDocument, a_document_of_many_small_nodes_is_read_up_to_the_bound_within_a_bounded_cost)
{
    const int elements = static_cast<int>(text::kMaxXmlNodes) - 1;  // with the root
    const QByteArray atBound = "<r>" + QByteArray("<b/>").repeated(elements) + "</r>";
    const ChildLoad read = LoadInChild(atBound, kRunaway);
    ASSERT_TRUE(read.finished);
    EXPECT_TRUE(read.loaded);
    EXPECT_EQ(read.elements, text::kMaxXmlNodes);
    // A few hundred bytes a node, whatever the document's size.
    EXPECT_LT(read.peakGrowthKiB, text::kMaxXmlNodes * 320 / 1024);

    struct Case {
        const char* label;
        QByteArray bytes;
    };
    const Case past[] = {
        {"one element more", "<r>" + QByteArray("<b/>").repeated(elements + 1) + "</r>"},
        {"attributes", "<r>" + QByteArray("<b x=\"\"/>").repeated(elements / 2 + 1) + "</r>"},
        {"texts between elements", "<r>" + QByteArray("<b/>x").repeated(elements / 2 + 1) + "</r>"},
        {"comments", "<r>" + QByteArray("<!---->").repeated(elements + 1) + "</r>"},
    };
    for (const Case& c : past) {
        SCOPED_TRACE(c.label);
        const ChildLoad load = LoadInChild(c.bytes, kRunaway);
        ASSERT_TRUE(load.finished);
        EXPECT_FALSE(load.loaded);
        EXPECT_TRUE(load.explained);
        EXPECT_LT(load.peakGrowthKiB, kPeakBoundKiB);
    }
}

// The size of a file is known before it is read: a sparse file of two
// gigabytes costs nothing to write and would cost many to read whole. Nor is
// a FIFO waited on, nor a device read.
TEST(XmlDocument, a_file_larger_than_any_document_or_no_regular_file_is_refused_before_it_is_read)
{
    QTemporaryDir dir;
    const QString large = dir.filePath(QStringLiteral("theme.xml"));
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.write("<r>"));
        ASSERT_TRUE(file.resize(qint64{2} << 30));
    }
    const QString fifo = dir.filePath(QStringLiteral("fifo.xml"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath(QStringLiteral("zero.xml"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString atLimit = dir.filePath(QStringLiteral("limit.xml"));
    testfiles::PutBytes(atLimit, "<r>" + QByteArray(text::kMaxXmlBytes - 7, ' ') + "</r>");
    const QString linked = dir.filePath(QStringLiteral("linked.xml"));
    ASSERT_TRUE(QFile::link(atLimit, linked));
    const QString over = dir.filePath(QStringLiteral("over.xml"));
    testfiles::PutBytes(over, "<r>" + QByteArray(text::kMaxXmlBytes - 6, ' ') + "</r>");

    for (const QString& path : {large, fifo, zero, over}) {
        SCOPED_TRACE(Str(path));
        const ChildLoad load = InChild(
            [&path] {
            ChildLoad result;
            text::XmlDocument document;
            result.loaded = document.Load(path);
            result.explained = !document.ErrorText().isEmpty();
            return result;
            },
            {.seconds = 20, .memoryMiB = 256});
        ASSERT_TRUE(load.finished) << "the load ran past its bounds";
        EXPECT_FALSE(load.loaded);
        EXPECT_TRUE(load.explained);
        EXPECT_LT(load.peakGrowthKiB, 4 * 1024);
    }
    // A file at the bound reads, also through a link, at a few times its size
    // (the bytes, the decoded text, and Qt's own copies of both).
    for (const QString& path : {atLimit, linked}) {
        SCOPED_TRACE(Str(path));
        const ChildLoad load = InChild([&path] {
            ChildLoad result;
            text::XmlDocument document;
            result.loaded = document.Load(path);
            return result;
        });
        ASSERT_TRUE(load.finished);
        EXPECT_TRUE(load.loaded);
        EXPECT_LT(load.peakGrowthKiB, 16 * text::kMaxXmlBytes / 1024);
    }
    text::XmlDocument bytes;
    EXPECT_FALSE(bytes.LoadBytes(testfiles::ReadBytes(over)));
}

TEST(XmlDocument, a_tree_deeper_than_any_document_gives_its_text_and_is_taken_apart_without_recursion)
{
    // Built by hand, past what the reader takes, so that nothing but the
    // walk and the destruction are tried.
    const ChildLoad load = InChild([] {
        ChildLoad result;
        {
            auto root = std::make_unique<text::XmlNode>();
            text::XmlNode* deepest = root.get();
            for (int i = 0; i < 1000000; ++i) {
                deepest->children.push_back(std::make_unique<text::XmlNode>());
                deepest = deepest->children.back().get();
            }
            deepest->children.push_back(std::make_unique<text::XmlNode>());
            deepest->children.back()->kind = text::XmlNode::Kind::Text;
            deepest->children.back()->data = QStringLiteral("底");
            root->children.push_back(std::make_unique<text::XmlNode>());
            root->children.back()->kind = text::XmlNode::Kind::CData;
            root->children.back()->data = QStringLiteral("后");
            result.textLength = root->Text() == QStringLiteral("底后") ? 2 : -1;
        }
        result.loaded = true;
        return result;
    });
    ASSERT_TRUE(load.finished) << "the walk or the destruction crashed";
    EXPECT_EQ(load.textLength, 2);
}

TEST(XmlDocument, a_refused_document_leaves_the_reader_empty_and_a_later_load_reads)
{
    text::XmlDocument document;
    ASSERT_TRUE(document.LoadBytes("<r><a>one</a></r>"));
    EXPECT_FALSE(document.LoadBytes(testsupport::ExpandingEntityXml()));
    EXPECT_EQ(document.DocumentElement(), nullptr);
    EXPECT_TRUE(document.Nodes().empty());
    ASSERT_TRUE(document.LoadBytes("<r><a>two</a></r>")) << Str(document.ErrorText());
    EXPECT_EQ(Str(document.DocumentElement()->Text()), "two");
}

TEST(XmlDocument, the_bounds_hold_in_every_encoding_the_reader_takes)
{
    // The markup of a UTF-16 document is not ASCII bytes; a GB one is read
    // through the code page: neither may slip past the bounds.
    QByteArray attributes("<r");
    for (int i = 0; i <= text::kMaxXmlAttributes; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"借\"";
    attributes += "/>";
    const QString wide = QString::fromUtf8(attributes);
    QByteArray utf16("\xFF\xFE");
    utf16.append(reinterpret_cast<const char*>(wide.utf16()), wide.size() * 2);
    const QByteArray gb = "<?xml version=\"1.0\" encoding=\"gbk\"?>" + text::ToCodePage(wide);
    for (const QByteArray& bytes : {attributes, utf16, gb}) {
        text::XmlDocument document;
        EXPECT_FALSE(document.LoadBytes(bytes)) << bytes.left(60).toHex().toStdString();
        // One attribute fewer reads.
        const qsizetype last = bytes == utf16 ? bytes.lastIndexOf(QByteArray(" \0a", 3)) : bytes.lastIndexOf(" a");
        QByteArray fewer = bytes.left(last);
        fewer += bytes == utf16 ? QByteArray("/\0>\0", 4) : QByteArray("/>");
        EXPECT_TRUE(document.LoadBytes(fewer)) << Str(document.ErrorText());
    }
}

TEST(XmlDocument, a_document_is_read_in_the_encoding_its_mark_gives_else_in_the_one_it_declares)
{
    const QString document = QStringLiteral("<r a=\"经典\">借阅&amp;转办</r>");
    const QString declared = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>");
    const auto encoded = [](QStringConverter::Encoding encoding, const QString& text, bool mark) {
        QStringEncoder encoder(encoding, mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
        return QByteArray(encoder.encode(text));
    };
    using E = QStringConverter::Encoding;
    const QByteArray utf8 = document.toUtf8();
    const QByteArray utf8Mark("\xEF\xBB\xBF");
    struct Case {
        const char* label;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"UTF-8 without a declaration", utf8},
        {"UTF-8 declared", declared.arg(u"UTF-8").toUtf8() + utf8},
        {"UTF-8 with its mark", utf8Mark + utf8},
        {"a UTF-8 mark over a GB declaration", utf8Mark + declared.arg(u"gb18030").toUtf8() + utf8},
        {"a UTF-8 mark over a UTF-16 declaration", utf8Mark + declared.arg(u"UTF-16").toUtf8() + utf8},
        {"UTF-16LE with its mark", encoded(E::Utf16LE, declared.arg(u"UTF-16") + document, true)},
        {"UTF-16BE with its mark", encoded(E::Utf16BE, declared.arg(u"UTF-16") + document, true)},
        {"UTF-16LE opening with its <", encoded(E::Utf16LE, declared.arg(u"UTF-16") + document, false)},
        {"UTF-16BE opening with its <", encoded(E::Utf16BE, document, false)},
        {"a UTF-16LE mark over a UTF-8 declaration", encoded(E::Utf16LE, declared.arg(u"utf-8") + document, true)},
        {"UTF-32LE with its mark", encoded(E::Utf32LE, document, true)},
        {"UTF-32BE with its mark", encoded(E::Utf32BE, declared.arg(u"UTF-32") + document, true)},
        {"GB18030 declared", declared.arg(u"GB18030").toUtf8() + text::ToCodePage(document)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        text::XmlDocument read;
        ASSERT_TRUE(read.LoadBytes(c.bytes)) << Str(read.ErrorText());
        EXPECT_EQ(Str(read.DocumentElement()->Attribute(QStringLiteral("a"))), "经典");
        EXPECT_EQ(Str(read.DocumentElement()->Text()), "借阅&转办");
    }
}

// Older tools declare the one-byte encodings; their bytes are the markup's own.
TEST(XmlDocument, a_document_declared_in_latin1_or_ascii_is_read_byte_for_character)
{
    for (const char* name : {"ISO-8859-1", "latin1", "US-ASCII"}) {
        SCOPED_TRACE(name);
        text::XmlDocument read;
        const QByteArray body = qstrcmp(name, "US-ASCII") == 0 ? QByteArray("<r a=\"caf&#233;\">x&amp;y</r>")
                                                               : QByteArray("<r a=\"caf\xE9\">x&amp;y</r>");
        ASSERT_TRUE(read.LoadBytes(QByteArray("<?xml version=\"1.0\" encoding=\"") + name + "\"?>" + body))
            << Str(read.ErrorText());
        EXPECT_EQ(read.DocumentElement()->Attribute(QStringLiteral("a")), QStringLiteral("caf\u00E9"));
        EXPECT_EQ(Str(read.DocumentElement()->Text()), "x&y");
    }
}

TEST(XmlDocument, an_encoding_that_would_hide_the_markup_from_the_bounds_is_refused_within_bounds)
{
    using testsupport::Disguise;
    struct Case {
        const char* label;
        Disguise disguise;
    };
    const Case disguises[] = {
        {"UTF-7", Disguise::Utf7},
        {"IBM037", Disguise::Ibm037},
        {"UTF-16LE after an ASCII declaration", Disguise::Utf16AfterAsciiDeclaration},
        {"UTF-16LE after a UTF-8 mark and a declaration", Disguise::Utf16AfterUtf8MarkAndDeclaration},
    };
    const std::pair<const char*, QByteArray> documents[] = {
        {"a small document", "<r a=\"1\">x</r>"},
        {"an entity expanding to 800 million characters", testsupport::ExpandingEntityXml()},
        {"two hundred thousand attributes", testsupport::AttributesXml(200000)},
    };
    for (const Case& c : disguises) {
        SCOPED_TRACE(c.label);
        // Qt reads the disguise through: it hides markup that is there.
        QXmlStreamReader bare(testsupport::Disguised(c.disguise, "<r a=\"1\">x</r>"));
        while (!bare.atEnd() && bare.readNext() != QXmlStreamReader::StartElement) {
        }
        EXPECT_EQ(Str(bare.name().toString()), "r") << Str(bare.errorString());
        EXPECT_EQ(Str(bare.attributes().value(QStringLiteral("a")).toString()), "1");

        for (const auto& [label, document] : documents) {
            SCOPED_TRACE(label);
            const ChildLoad load =
                LoadInChild(testsupport::Disguised(c.disguise, document), {.seconds = 20, .memoryMiB = 512});
            if (!load.finished) {
                ADD_FAILURE() << "the load ran past its bounds or crashed";
                continue;
            }
            EXPECT_FALSE(load.loaded);
            EXPECT_TRUE(load.explained);
            EXPECT_LT(load.peakGrowthKiB, kRefusedPeakBoundKiB);
        }
    }
}

// The issue of a comment's ending read two ways: "<!-->" opens a comment
// that Qt reads on to the next "-->", where a look for "-->" from the "<"
// finds one at once. Whatever the rest of the text seems to be, the document
// type Qt reads is the one judged.
TEST(XmlDocument, a_document_type_behind_a_comment_read_two_ways_is_judged_as_the_reader_reads_it)
{
    struct Case {
        const char* label;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"behind <!-->", R"(<!--> <x y=" --><!DOCTYPE r [<!ATTLIST b a CDATA 'DEFAULT'>]><r><b/></r><!-- " -->)"},
        {"behind <!--->", R"(<!---> <x y=" --><!DOCTYPE r [<!ATTLIST b a CDATA 'DEFAULT'>]><r><b/></r><!-- " -->)"},
        {"inside the subset",
         R"(<!DOCTYPE r [<!--> <x y=" --><!ATTLIST b a CDATA 'DEFAULT'>]><r><b/></r><!-- " -->)"},
        {"after a comment in the subset that names one",
         R"(<!DOCTYPE r [<!-- <!ATTLIST b a CDATA 'x'> --><!ATTLIST b a CDATA 'DEFAULT'>]><r><b/></r>)"},
        {"after an instruction in the subset that names one",
         R"(<!DOCTYPE r [<?pi <!ATTLIST b a CDATA 'x'>?><!ATTLIST b a CDATA 'DEFAULT'>]><r><b/></r>)"},
    };
    ASSERT_EQ(qstrlen(cases[0].bytes), 82u);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("theme.xml"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        text::XmlDocument document;
        EXPECT_FALSE(document.LoadBytes(c.bytes));
        EXPECT_EQ(Str(document.ErrorText()), "the document type declares an attribute list");
        testfiles::PutBytes(path, c.bytes);
        EXPECT_FALSE(document.Load(path));
        EXPECT_EQ(Str(document.ErrorText()), "the document type declares an attribute list");
        EXPECT_EQ(document.DocumentElement(), nullptr);

        // Declaring an element instead, the document reads as Qt reads it.
        QByteArray plain = c.bytes;
        plain.replace("<!ATTLIST b a CDATA 'DEFAULT'>", "<!ELEMENT b EMPTY>");
        ASSERT_TRUE(document.LoadBytes(plain)) << Str(document.ErrorText());
        EXPECT_EQ(Str(Outline(*document.DocumentElement())), "r[b[]]");
    }
    // As the comment Qt reads, the start tag the other reading saw is text.
    text::XmlDocument document;
    ASSERT_TRUE(document.LoadBytes(R"(<!--> <x y=" --><r/>)")) << Str(document.ErrorText());
    EXPECT_EQ(Str(Outline(*document.Nodes().front())), "C(> <x y=\" )");
}

// Each check has documents only it refuses, told by its own reason: a fault
// in one is not hidden by another that happens to refuse the same.
TEST(XmlDocument, each_check_refuses_what_only_it_can_and_says_so)
{
    const QByteArray equals = QByteArray::number(text::kMaxXmlEqualsBetweenMarkup);
    const QByteArray prolog = QByteArray::number(text::kMaxXmlPrologChars);
    // A root element whose start tag ends at character `end` of the document.
    const auto rootEndingAt = [](qsizetype end) {
        const QByteArray root = "<r/>";
        return "<!--" + QByteArray(end - root.size() - 7, 'c') + "-->" + root;
    };
    struct Case {
        const char* label;
        QByteArray bytes;
        QByteArray reason;  // none when the document reads
    };
    const Case cases[] = {
        // Before the reader: the encoding, and the attributes a tag may hold
        // (sixty thousand would take Qt seconds to compare).
        {"markup hidden by UTF-7", testsupport::Disguised(testsupport::Disguise::Utf7, "<r/>"),
         "the document's encoding utf-7 is not read"},
        {"sixty thousand attributes behind <!-->", R"(<!--> <x y=" -->)" + testsupport::AttributesXml(60000),
         "a start tag may hold more than " + equals + " attributes"},
        {"as many attributes as the bound, past the element's own",
         "<r>" + testsupport::AttributesXml(text::kMaxXmlEqualsBetweenMarkup) + "</r>",
         "an element has more than " + QByteArray::number(text::kMaxXmlAttributes) + " attributes"},
        {"a text of \"=\" past the bound", "<r>" + QByteArray(text::kMaxXmlEqualsBetweenMarkup + 1, '=') + "</r>",
         "a start tag may hold more than " + equals + " attributes"},
        {"as many \"=\" on each side of a tag", "<r>" + QByteArray(text::kMaxXmlEqualsBetweenMarkup, '=') + "<b/>" +
                                                    QByteArray(text::kMaxXmlEqualsBetweenMarkup, '=') + "</r>",
         {}},
        // The reader is handed the prolog alone until it reports the
        // document type or the root element.
        {"a document type of attribute lists past the prolog",
         "<!DOCTYPE r [" + QByteArray("<!ATTLIST r a CDATA #IMPLIED>").repeated(2000) + "]><r/>",
         "the document's root element is not read within its first " + prolog + " characters"},
        {"a root element ending at the bound", rootEndingAt(text::kMaxXmlPrologChars), {}},
        {"a root element ending past it", rootEndingAt(text::kMaxXmlPrologChars + 1),
         "the document's root element is not read within its first " + prolog + " characters"},
        // Nor is the reader handed a document type but the document's own.
        {"a document type of attribute lists after the root element's start",
         "<r><!DOCTYPE q [" + QByteArray("<!ATTLIST q a CDATA #IMPLIED>").repeated(140000) + "]></r>",
         "a document type stands after the root element's start"},
        {"a document type after the root element's start and a character beyond the basic plane",
         "<r>\xF0\x9F\x98\x80<!DOCTYPE q [" + QByteArray("<!ATTLIST q a CDATA #IMPLIED>").repeated(140000) + "]></r>",
         "a document type stands after the root element's start"},
        {"a second document type of attribute lists",
         "<!DOCTYPE r>\n<!DOCTYPE q [" + QByteArray("<!ATTLIST q a CDATA #IMPLIED>").repeated(1000) + "]><r/>",
         "the document holds a second document type"},
        {"document types named in a comment, a section and an instruction",
         "<!DOCTYPE r [<!-- <!DOCTYPE x> -->]><r>\n<!-- <!DOCTYPE x> --><![CDATA[<!DOCTYPE html>]]>"
         "<?pi <!DOCTYPE?>\n</r><!--<!DOCTYPE y>-->",
         {}},
        {"a document type named in a long comment now and then",
         "<r><!--" + (QByteArray(1024 * 1024, 'c') + "<!DOCTYPE x>").repeated(3) + "--></r>", {}},
        {"a document type named in a long comment again and again",
         "<r><!--" + (QByteArray(4000, 'c') + "<!DOCTYPE x>").repeated(1000) + "--></r>",
         "the document names a document type too often inside its comments and sections"},
        // The reader's own reports.
        {"a parameter entity referenced in the document type",
         "<!DOCTYPE r [<!ENTITY % p \"<!ELEMENT e ANY>\"> %p;]><r/>",
         "Entity expands to more characters than the entity expansion limit."},
        {"an entity declared and never referenced", "<!DOCTYPE r [<!ENTITY e \"y\">]><r/>",
         "the document type declares an entity"},
        {"an attribute list without a default", "<!DOCTYPE r [<!ATTLIST r a CDATA #IMPLIED>]><r a=\"1\"/>",
         "the document type declares an attribute list"},
        {"an attribute list after a comment and an instruction that name one",
         "<!DOCTYPE r SYSTEM \"r.dtd\" [<!-- <!ATTLIST r a CDATA 'v'> --><?pi <!ATTLIST r a CDATA 'v'>?>"
         "<!ATTLIST r a CDATA #IMPLIED>]><r/>",
         "the document type declares an attribute list"},
        {"an attribute list named in a comment and an instruction of the document type, CRLF and CJK around",
         "<!-- 前言\r\n -->\r\n<!DOCTYPE r [\r\n<!-- <!ATTLIST r a CDATA 'v'>\r\n说明 -->\r\n"
         "<?pi 说明\r\n<!ATTLIST r a CDATA 'v'>\r\n?>\r\n<!ELEMENT r ANY>\r\n]>\r\n<r/>",
         {}},
        {"an attribute list named in a comment of the document type after characters beyond the basic plane",
         "<!-- \xF0\x9F\x98\x80 --><!DOCTYPE r [<!-- \xF0\x9F\x98\x80 <!ATTLIST r a CDATA 'v'> -->]><r/>", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ChildLoad load = LoadInChild(c.bytes, kRunaway);
        ASSERT_TRUE(load.finished) << "the load ran past its bounds or crashed";
        EXPECT_EQ(load.loaded, c.reason.isEmpty()) << load.reason;
        EXPECT_EQ(std::string(load.reason), c.reason.toStdString());
        EXPECT_LT(load.peakGrowthKiB, kRefusedPeakBoundKiB);
        // Each of these costs Qt seconds past its check.
        EXPECT_LT(load.cpuMs, 1000);
    }
}

// A default of two megabytes, behind a comment read two ways, copied by the
// reader onto each of two thousand elements, costs gigabytes when it is read;
// refused, it costs what its text does.
TEST(XmlDocument, an_attribute_default_for_thousands_of_elements_is_refused_before_it_costs)
{
    struct Case {
        const char* label;
        QByteArray bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"two megabytes, past the prolog", testsupport::HiddenDefaultXml(2000, 2 * 1024 * 1024),
         "the document's root element is not read within its first 32768 characters"},
        {"sixteen kilobytes, within it", testsupport::HiddenDefaultXml(2000, 16 * 1024),
         "the document type declares an attribute list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ChildLoad load = LoadInChild(c.bytes, kRunaway);
        ASSERT_TRUE(load.finished) << "the load ran past its bounds or crashed";
        EXPECT_FALSE(load.loaded);
        EXPECT_STREQ(load.reason, c.reason);
        EXPECT_LT(load.peakGrowthKiB, 64 * 1024);
        EXPECT_LT(load.cpuMs, 1000);
    }
}

// What Qt alone makes of a document: whether it reads it, and whether what
// it read took anything from a declaration (an entity, or an attribute's
// default).
struct BareReading {
    bool read = false;
    bool declared = false;
};

BareReading ReadBare(const QString& text)
{
    BareReading reading;
    QXmlStreamReader reader(text);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            reading.declared = reading.declared || !reader.entityDeclarations().isEmpty();
            break;
        case QXmlStreamReader::StartElement:
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                reading.declared = reading.declared || attribute.isDefault();
            break;
        default:
            break;
        }
    }
    reading.read = !reader.hasError();
    return reading;
}

// Every character the tree holds: names, values, texts.
qsizetype TreeCharacters(const text::XmlNode& node)
{
    qsizetype characters = node.localName.size() + node.qualifiedName.size() + node.data.size();
    for (const text::XmlAttribute& attribute : node.attributes)
        characters += attribute.localName.size() + attribute.qualifiedName.size() + attribute.value.size();
    for (const auto& child : node.children)
        characters += TreeCharacters(*child);
    return characters;
}

// The pieces where two readings of a document can disagree: comments with
// every short ending, CDATA, instructions, quoted values holding markup,
// document types with and without a subset, declarations inside and outside
// comments. The documents built of them are each refused or read with
// nothing a declaration gave, and a tree no larger than their text.
struct Differential {
    int documents = 0;
    int readByQt = 0;
    int declaredByQt = 0;
    int read = 0;

    void check(const QByteArray& bytes)
    {
        ++documents;
        const BareReading bare = ReadBare(QString::fromUtf8(bytes));
        readByQt += bare.read;
        declaredByQt += bare.declared;
        text::XmlDocument document;
        if (!document.LoadBytes(bytes)) {
            EXPECT_FALSE(document.ErrorText().isEmpty()) << bytes.toStdString();
            return;
        }
        ++read;
        EXPECT_TRUE(bare.read) << bytes.toStdString();
        EXPECT_FALSE(bare.declared) << "read with what a declaration gave: " << bytes.toStdString();
        qsizetype characters = 0;
        for (const auto& node : document.Nodes())
            characters += TreeCharacters(*node);
        EXPECT_LE(characters, 2 * bytes.size()) << bytes.toStdString();
    }
};

const std::vector<QByteArray>& ConfusingPieces()
{
    static const std::vector<QByteArray> pieces{
        "<!-->",
        "<!--->",
        "<!---->",
        "<!-- -->",
        "<!-- -- -->",
        "<!-- --->",
        "-->",
        "--->",
        "<!--",
        "<![CDATA[",
        "]]>",
        "]]]>",
        "<![CDATA[ ]]>",
        "<?x",
        "?>",
        "<?x?>",
        "<?x ?>?>",
        "<?xml version=\"1.0\"?>",
        "\"",
        "'",
        " ",
        "\r\n",
        "<x y=\"",
        "<x y='",
        "\">",
        "'>",
        "<x y=\"-->\">",
        "<x y='<!--'>",
        "]",
        "]>",
        ">",
        "<!DOCTYPE r>",
        "<!DOCTYPE r [",
        "<!DOCTYPE r SYSTEM \"",
        "<!ATTLIST b a CDATA 'D3F'>",
        "<!ATTLIST r a CDATA #IMPLIED>",
        "<!ENTITY e 'E9T'>",
        "<!ENTITY % p '<!ATTLIST b a CDATA \"D3F\">'>",
        "%p;",
        "<!ELEMENT b EMPTY>",
        "<!-- <!ATTLIST b a CDATA 'D3F'> -->",
        "<?pi <!ATTLIST b a CDATA 'D3F'>?>",
        "&e;",
        "<r>",
        "<b/>",
        "</r>",
        "说明",
    };
    return pieces;
}

TEST(XmlDocument, documents_built_where_two_readings_disagree_are_refused_or_read_without_what_they_declare)
{
    // The table: the shapes found so far, and their near neighbours.
    Differential table;
    for (const char* bytes : {
             R"(<!--> <x y=" --><!DOCTYPE r [<!ATTLIST b a CDATA 'D3F'>]><r><b/></r><!-- " -->)",
             R"(<!---> <x y=" --><!DOCTYPE r [<!ATTLIST b a CDATA 'D3F'>]><r><b/></r><!-- " -->)",
             R"(<!---->  <!DOCTYPE r [<!ATTLIST b a CDATA 'D3F'>]><r><b/></r>)",
             R"(<!DOCTYPE r [<!--> <x y=" --><!ATTLIST b a CDATA 'D3F'>]><r><b/></r><!-- " -->)",
             R"(<!DOCTYPE r [<!---> ]><!ATTLIST b a CDATA 'D3F'> -->]><r><b/></r>)",
             R"(<!DOCTYPE r [<?x ]>?><!ATTLIST b a CDATA 'D3F'>]><r><b/></r>)",
             R"(<!DOCTYPE r SYSTEM "]>" [<!ATTLIST b a CDATA 'D3F'>]><r><b/></r>)",
             R"(<!DOCTYPE r [<!ATTLIST b a CDATA ']>'>]><r><b/></r>)",
             R"(<!DOCTYPE r [<!ENTITY % p '<!ATTLIST b a CDATA "D3F">'> %p;]><r><b/></r>)",
             R"(<!DOCTYPE r [<!ENTITY e 'E9T'>]><r>&e;<b a="&e;"/></r>)",
             R"(<?x <!DOCTYPE r [<!ATTLIST b a CDATA 'D3F'>]> ?><r><b/></r>)",
             R"(<r><![CDATA[<!DOCTYPE r [<!ATTLIST b a CDATA 'D3F'>]>]]><b/></r>)",
             R"(<r><x y="<!--"/><b/><!-- " --></r>)",
             R"(<!-- a -- b --><!DOCTYPE r [<!ATTLIST b a CDATA 'D3F'>]><r><b/></r>)",
             R"(<!-- <!-- --><!DOCTYPE r [<!ATTLIST b a CDATA 'D3F'>]><r><b/></r>)",
         }) {
        table.check(bytes);
    }
    EXPECT_EQ(table.read, 3) << "the CDATA, the instruction and the quoted value read as Qt reads them";

    // Generated: pieces around a document type, a root element and its
    // content, the same set on every run, as many as a few seconds take.
    const std::vector<QByteArray>& pieces = ConfusingPieces();
    std::mt19937 random(20261216);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> count(0, 2);
    const auto some = [&] {
        QByteArray bytes;
        for (int n = count(random); n > 0; --n)
            bytes += pieces[piece(random)];
        return bytes;
    };
    Differential generated;
    const std::clock_t started = std::clock();
    while (generated.documents < 200000 && std::clock() - started < 5 * CLOCKS_PER_SEC) {
        generated.check(some() + "<!DOCTYPE r [" + some() + pieces[piece(random)] + some() + "]>" + some() + "<r>" +
                        some() + "<b/>" + some() + "</r>" + some());
        generated.check(some() + some() + some() + "<r>" + some() + "</r>" + some());
        if (::testing::Test::HasFailure())
            break;
    }
    // The set reaches what it is there for: documents Qt reads with what a
    // declaration gave, and documents read.
    SCOPED_TRACE(testing::Message() << generated.documents << " documents: " << generated.readByQt << " read by Qt, "
                                    << generated.declaredByQt << " with what a declaration gave; " << generated.read
                                    << " read here");
    EXPECT_GE(generated.documents, 10000);
    EXPECT_GT(generated.declaredByQt, 100);
    EXPECT_GT(generated.read, 1000);
}

}  // namespace
