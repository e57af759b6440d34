#include "platform/text/codepage.h"
#include "platform/text/xmldocument.h"
#include "tests/platform/text/files.h"
#include "tests/support/bestofthree.h"
#include "tests/support/childpeak.h"
#include "tests/support/hostilexml.h"
#include "tests/support/peakmemory.h"
#include "tests/support/str.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>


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
    long cpuUs = 0;  // the load's own processor time
    // The reader's processor time on a plain document of the same size (at
    // least kPlainBytes), read whole in a child just before.
    long referenceUs = 0;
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

using testsupport::ProcessCpuUs;

// A document costs the reader no more than this many times a plain document
// of its size; one of a few kilobytes is weighed against a plain one of
// kPlainBytes, whose reading the clock can tell from nothing.
constexpr long kCostRatio = 3;
constexpr qsizetype kPlainBytes = 64 * 1024;

// The size of the plain document a document is weighed against: the next
// of a few sizes a quarter apart, from kPlainBytes to kMaxXmlBytes (a larger
// document is refused for its size, and weighed against the largest).
qsizetype PlainSizeFor(qsizetype size)
{
    qsizetype plain = kPlainBytes;
    while (plain < size && plain < text::kMaxXmlBytes)
        plain = std::min(plain + plain / 4, text::kMaxXmlBytes);
    return plain;
}

// The reader's processor time on a plain document of the size it is weighed
// against.
long PlainReadingUs(qsizetype size)
{
    const QByteArray plain = testsupport::PlainXml(PlainSizeFor(size));
    text::XmlDocument document;
    const long started = ProcessCpuUs();
    const bool loaded = document.LoadBytes(plain);
    const long spent = ProcessCpuUs() - started;
    return loaded ? spent : -1;
}

// The reader's time on a plain document of that size, read in a child; the
// first reading of each size serves the test's later documents of that
// size, and `again` reads it anew.
long PlainReadingInChildUs(qsizetype size, bool again)
{
    static std::map<qsizetype, long> read;
    const qsizetype plain = PlainSizeFor(size);
    if (const auto known = read.find(plain); known != read.end() && !again)
        return known->second;
    const auto reference = testsupport::RunInChild([plain] { return PlainReadingUs(plain); });
    const long us = reference ? reference->report : -1;
    if (us <= 0)
        ADD_FAILURE() << "the plain document of " << plain << " bytes was not read";
    return read[plain] = us;
}

// A load, of a document's bytes or of a file, in a child, with its own
// processor time and what it read, and the time of a plain document of its
// size read in another child in the same run, weighed best of three.
template <typename Load>
ChildLoad MeasuredInChild(qsizetype size, Load loadInto, testsupport::ChildBounds bounds)
{
    ChildLoad loads[3];
    const testsupport::Weighing weighed = testsupport::BestOfThree(
        kCostRatio, [size](int attempt) { return PlainReadingInChildUs(size, attempt > 0); },
        [&](int attempt) {
        ChildLoad& load = loads[attempt];
        load = InChild(
            [&loadInto] {
            ChildLoad result;
            text::XmlDocument document;
            const long started = ProcessCpuUs();
            result.loaded = loadInto(document);
            result.cpuUs = ProcessCpuUs() - started;
            result.explained = !document.ErrorText().isEmpty();
            qstrncpy(result.reason, document.ErrorText().toUtf8().constData(), sizeof result.reason);
            if (result.loaded) {
                std::vector<const text::XmlNode*> pending{document.DocumentElement()};
                while (!pending.empty()) {
                    const text::XmlNode* node = pending.back();
                    pending.pop_back();
                    ++result.elements;
                    for (const text::XmlNode* element : node->Elements())
                        pending.push_back(element);
                }
                result.textLength = document.DocumentElement()->Text().size();
            }
            return result;
            },
            bounds);
        return load.finished ? load.cpuUs : -1;
        });
    ChildLoad& judged = loads[weighed.attempt];
    judged.referenceUs = weighed.referenceUs;
    return judged;
}

ChildLoad LoadInChild(const QByteArray& bytes, testsupport::ChildBounds bounds = {})
{
    return MeasuredInChild(
        bytes.size(), [&bytes](text::XmlDocument& document) { return document.LoadBytes(bytes); }, bounds);
}

ChildLoad LoadFileInChild(const QString& path, testsupport::ChildBounds bounds = {})
{
    return MeasuredInChild(
        QFileInfo(path).size(), [&path](text::XmlDocument& document) { return document.Load(path); }, bounds);
}

// The load cost no more than a plain document of its size, a few times over.
void ExpectPlainCost(const ChildLoad& load)
{
    EXPECT_LE(load.cpuUs, kCostRatio * load.referenceUs)
        << "the load took " << load.cpuUs << " us, a plain document of its size " << load.referenceUs << " us";
}

// No document may take the reader past this, whatever it holds: the largest
// of the table reads to about 40 MB.
constexpr long kPeakBoundKiB = 128 * 1024;
// A refused document is refused before it costs much.
constexpr long kRefusedPeakBoundKiB = 48 * 1024;
// What a load that runs away (as the old reader did) may take before its
// child is stopped.
constexpr testsupport::ChildBounds kRunaway{.seconds = 30, .memoryMiB = 1024};

// A document, and the reason it is refused for; none when it reads.
struct Told {
    const char* label;
    QByteArray bytes;
    QByteArray reason;
};

// The document is read, or refused for its reason, in a child, within the
// memory bound and the cost of a plain document of its size.
void ExpectLoadAsTold(const Told& told, long peakBoundKiB)
{
    SCOPED_TRACE(told.label);
    const ChildLoad load = LoadInChild(told.bytes, kRunaway);
    ASSERT_TRUE(load.finished) << "the load ran past its bounds or crashed";
    EXPECT_EQ(load.loaded, told.reason.isEmpty()) << load.reason;
    EXPECT_EQ(std::string(load.reason), told.reason.toStdString());
    EXPECT_LT(load.peakGrowthKiB, peakBoundKiB);
    ExpectPlainCost(load);
}

// The table in three parts, each a test of its own, so that each stays far
// inside its time-out on a loaded machine.
class XmlDocumentHostile : public ::testing::TestWithParam<int> {};

TEST_P(XmlDocumentHostile, a_hostile_document_is_refused_or_read_within_bounds_and_never_crashes_the_reader)
{
    constexpr std::size_t kParts = 3;
    const std::vector<testsupport::HostileXml>& table = testsupport::HostileXmlDocuments();
    for (std::size_t i = static_cast<std::size_t>(GetParam()); i < table.size(); i += kParts) {
        const testsupport::HostileXml& hostile = table[i];
        SCOPED_TRACE(hostile.label);
        const ChildLoad load = LoadInChild(hostile.bytes, kRunaway);
        if (!load.finished) {
            ADD_FAILURE() << "the load ran past its bounds or crashed";
            continue;
        }
        EXPECT_EQ(load.loaded, !hostile.refused);
        EXPECT_LT(load.peakGrowthKiB, hostile.refused ? kRefusedPeakBoundKiB : kPeakBoundKiB);
        ExpectPlainCost(load);
        if (hostile.refused) {
            EXPECT_TRUE(load.explained);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Thirds, XmlDocumentHostile, ::testing::Range(0, 3));

TEST(XmlDocument, nesting_at_the_bound_is_read_whole_and_one_past_is_refused)
{
    const ChildLoad atBound = LoadInChild(testsupport::NestedXml(text::kMaxXmlDepth, "x"), kRunaway);
    ASSERT_TRUE(atBound.finished) << "the load ran past its bounds or crashed";
    EXPECT_TRUE(atBound.loaded) << atBound.reason;
    EXPECT_EQ(atBound.elements, text::kMaxXmlDepth);
    EXPECT_EQ(atBound.textLength, 1);
    ExpectPlainCost(atBound);

    const ChildLoad past = LoadInChild(testsupport::NestedXml(text::kMaxXmlDepth + 1, "x"), kRunaway);
    ASSERT_TRUE(past.finished) << "the load ran past its bounds or crashed";
    EXPECT_FALSE(past.loaded);
    EXPECT_EQ(std::string(past.reason), "the document nests deeper than " + std::to_string(text::kMaxXmlDepth) +
                                            " elements");
    ExpectPlainCost(past);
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
            EXPECT_TRUE(document.ErrorText().contains(QStringLiteral("markup declaration")))
                << Str(document.ErrorText());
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

// The reasons the text itself is refused for.
QByteArray NamesDeclaration(const char* word)
{
    return QByteArray("the document holds a markup declaration, or names one (") + word + ")";
}
const QByteArray kNamesAttributeList = NamesDeclaration("<!ATTLIST");
const QByteArray kNamesEntity = NamesDeclaration("<!ENTITY");
const QByteArray kSecondMark = "the document opens with a second byte-order mark";

QByteArray Utf16(QStringConverter::Encoding encoding, const QByteArray& utf8)
{
    QStringEncoder encoder(encoding);
    const QString text = QString::fromUtf8(utf8);
    return QByteArray(encoder.encode(text));
}

// A comment's ending read two ways: "<!-->" opens a comment that Qt reads
// on to the next "-->", where a look for "-->" from the "<" finds one at
// once. The words of an attribute list are refused wherever they stand, so
// no reading of where a comment ends has a say in it.
TEST(XmlDocument, an_attribute_list_behind_a_comment_read_two_ways_is_refused_on_its_words)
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
    static const QRegularExpression attributeList(QStringLiteral("<!ATTLIST b a CDATA '[^']*'>"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        text::XmlDocument document;
        EXPECT_FALSE(document.LoadBytes(c.bytes));
        EXPECT_EQ(Str(document.ErrorText()), kNamesAttributeList.toStdString());
        testfiles::PutBytes(path, c.bytes);
        EXPECT_FALSE(document.Load(path));
        EXPECT_EQ(Str(document.ErrorText()), kNamesAttributeList.toStdString());
        EXPECT_EQ(document.DocumentElement(), nullptr);

        // Without the declaration, the document reads as Qt reads it.
        const QString plain = QString::fromUtf8(c.bytes).replace(attributeList, QStringLiteral(" "));
        ASSERT_TRUE(document.LoadBytes(plain.toUtf8())) << Str(document.ErrorText());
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
    const QByteArray values = QByteArray::number(text::kMaxXmlValuesBetweenMarkup);
    const QByteArray tooManyValues =
        "a start tag may hold more than " + values + " attributes and namespace declarations";
    const QByteArray lists = QByteArray("<!ATTLIST q a CDATA #IMPLIED>").repeated(140000);
    // 90,000 nodes: the reader takes the comments and instructions of a
    // document type as its own.
    const QByteArray comments = QByteArray("<!-- c --><?pi d?> ").repeated(45000);
    const Told cases[] = {
        // Before Qt: the encoding, the words of declarations no document
        // here needs, and the attributes a tag may hold (sixty thousand
        // would take Qt seconds to compare).
        {"markup hidden by UTF-7", testsupport::Disguised(testsupport::Disguise::Utf7, "<r/>"),
         "the document's encoding utf-7 is not read"},
        {"a second byte-order mark", "\xEF\xBB\xBF\xEF\xBB\xBF<r/>", kSecondMark},
        {"sixty thousand attributes behind <!-->", R"(<!--> <x y=" -->)" + testsupport::AttributesXml(60000),
         tooManyValues},
        {"as many attributes as the bound, past the element's own",
         "<r>" + testsupport::AttributesXml(text::kMaxXmlValuesBetweenMarkup) + "</r>",
         "an element has more than " + QByteArray::number(text::kMaxXmlAttributes) + " attributes"},
        {"a text of quoted values past the bound",
         "<r>" + QByteArray("a=\"b\" ").repeated(text::kMaxXmlValuesBetweenMarkup + 1) + "</r>", tooManyValues},
        {"a quoted value behind blanks past the bound",
         "<r>" + QByteArray("a= \r\n\t'b'").repeated(text::kMaxXmlValuesBetweenMarkup + 1) + "</r>", tooManyValues},
        {"as many quoted values on each side of a tag",
         "<r>" + QByteArray("a=\"b\" ").repeated(text::kMaxXmlValuesBetweenMarkup) + "<b/>" +
             QByteArray("a='b' ").repeated(text::kMaxXmlValuesBetweenMarkup) + "</r>",
         {}},
        {"texts of a=b and of = far past the bound",
         "<r>" + QByteArray("a=b ").repeated(100000) + "\n" + QByteArray(100000, '=') + "</r>", {}},
        {"a document type of four megabytes of attribute lists", "<!DOCTYPE r [" + lists + "]><r/>",
         kNamesAttributeList},
        {"a document type of attribute lists after the root element's start",
         "<r><!DOCTYPE q [" + lists + "]></r>", kNamesAttributeList},
        {"a second document type of attribute lists", "<!DOCTYPE r>\n<!DOCTYPE q [" + lists.left(1000) + "]><r/>",
         kNamesAttributeList},
        {"an attribute list without a default", "<!DOCTYPE r [<!ATTLIST r a CDATA #IMPLIED>]><r a=\"1\"/>",
         kNamesAttributeList},
        {"an attribute list named in a comment and an instruction of the document type, CRLF and CJK around",
         "<!-- 前言\r\n -->\r\n<!DOCTYPE r [\r\n<!-- <!ATTLIST r a CDATA 'v'>\r\n说明 -->\r\n"
         "<?pi 说明\r\n<!ATTLIST r a CDATA 'v'>\r\n?>\r\n]>\r\n<r/>",
         kNamesAttributeList},
        {"an attribute list named in a CDATA section", "<r><![CDATA[<!ATTLIST r a CDATA 'v'>]]></r>",
         kNamesAttributeList},
        {"an entity declared and never referenced", "<!DOCTYPE r [<!ENTITY e \"y\">]><r/>", kNamesEntity},
        {"a parameter entity referenced in the document type",
         "<!DOCTYPE r [<!ENTITY % p \"<!ELEMENT e ANY>\"> %p;]><r/>", kNamesEntity},
        {"an entity named in a comment after the root element", "<r/><!-- <!ENTITY e 'y'> -->", kNamesEntity},
        {"an element declaration", "<!DOCTYPE r [<!ELEMENT r ANY>]><r/>", NamesDeclaration("<!ELEMENT")},
        {"a content model nested two million deep", testsupport::NestedContentModelXml(2000000, true),
         NamesDeclaration("<!ELEMENT")},
        {"a content model nested two million deep and left unclosed",
         testsupport::NestedContentModelXml(2000000, false), NamesDeclaration("<!ELEMENT")},
        {"a notation", "<!DOCTYPE r [<!NOTATION n SYSTEM 'n'>]><r/>", NamesDeclaration("<!NOTATION")},
        {"a conditional section, which HTML's old comments look like", "<r><![CDATA[<![endif]>]]></r>",
         NamesDeclaration("<![endif")},
        // Only "<!DOCTYPE" opens a document type for Qt: the words in small
        // letters or spaced are no declaration it reads, but no look that
        // reads no markup can tell, so they are refused with the rest.
        {"the words in small letters", "<r><!-- <!attlist r a CDATA 'v'> --></r>", NamesDeclaration("<!attlist")},
        {"the words spaced", "<r><!-- <! ENTITY e 'y'> --></r>", NamesDeclaration("<!")},
        // Qt's own tokens: it reads a document type wherever one stands.
        {"a document type after the root element's start", "<r><!DOCTYPE q [<!-- c -->]><b/></r>",
         "a document type stands after the root element's start"},
        {"three megabytes of comments, instructions and blanks in a document type after the root element's start "
         "and a character beyond the basic plane",
         "<r>\xF0\x9F\x98\x80<!DOCTYPE q [" + comments + QByteArray(2 * 1024 * 1024, ' ') + "]></r>",
         "a document type stands after the root element's start"},
        {"a document type after the root element", "<r/><!DOCTYPE q>",
         "a document type stands after the root element's start"},
        {"a second document type", "<!DOCTYPE r>\n<!DOCTYPE q [<?pi x?>]><r/>",
         "the document holds a second document type"},
        {"document types named in a comment, a section and an instruction, in either case",
         "<!DOCTYPE r [<!-- <!DOCTYPE x> -->]><r>\n<!-- <!DOCTYPE x> --><![CDATA[<!DOCTYPE html><!doctype html>]]>"
         "<?pi <!DOCTYPE?>\n</r><!--<!DOCTYPE y>-->",
         {}},
        {"a document type named in a long comment again and again",
         "<r><!--" + (QByteArray(4000, 'c') + "<!DOCTYPE x>").repeated(1000) + "--></r>", {}},
        // No bound stands on the prolog: what Qt reads there costs what it
        // is written.
        {"two megabytes of comments, instructions and references in the document type",
         "<!DOCTYPE r SYSTEM \"r.dtd\" [" + comments + QByteArray(" %p;").repeated(300000) + "]><r/>",
         {}},
        {"a root element after three megabytes of comments",
         "<!--" + QByteArray(3 * 1024 * 1024, 'c') + "-->\n<!DOCTYPE r>\n<r/>", {}},
    };
    // Several of these cost Qt seconds past their check.
    for (const Told& told : cases)
        ExpectLoadAsTold(told, kRefusedPeakBoundKiB);
}

const QByteArray kRunWhereANameMayStand = "the document holds a run of more than " +
                                          QByteArray::number(text::kMaxXmlNameRun) +
                                          " characters where a name may stand";

// Every place Qt scans a name: what stands before the name and what after.
struct NamePlace {
    std::string label;
    QByteArray before;
    QByteArray after;
};

const std::vector<NamePlace>& NamePlaces()
{
    static const std::vector<NamePlace> places = [] {
        std::vector<NamePlace> all{
            {"an element's name", "<", "/>"},
            {"an element's name in content", "<r><", "/></r>"},
            {"an end tag's name", "<r></", "></r>"},
            {"an instruction's target before the root", "<?", " d?><r/>"},
            {"an instruction's target in content", "<r><?", "?></r>"},
            {"a prefixed attribute", "<r xmlns:p=\"urn:p\" p:", "=\"1\"/>"},
            {"a prefix's declaration", "<r xmlns:", "=\"urn:p\"/>"},
            {"an attribute of the XML declaration", "<?xml version=\"1.0\" ", "=\"x\"?><r/>"},
            {"a document type's name", "<!DOCTYPE ", "><r/>"},
            {"a document type's name on a line of its own", "<!DOCTYPE\r\n", "\r\n[]><r/>"},
            {"a document type's name written close", "<!DOCTYPE", "><r/>"},
            {"a parameter entity's reference in the subset", "<!DOCTYPE r [%", ";]><r/>"},
            {"a parameter entity's reference among blanks in the subset", "<!DOCTYPE r SYSTEM 'r.dtd' [\n  %",
             ";\n]><r/>"},
            {"an entity's reference in text", "<r>&", ";</r>"},
            {"an entity's reference in text behind text", "<r>说明 &", ";</r>"},
            {"an entity's reference in a value", "<r a=\"&", ";\"/>"},
            {"an entity's reference in a value behind text", "<r a='说明 &", ";'/>"},
            {"an entity's reference behind an external subset", "<!DOCTYPE r SYSTEM 'r.dtd'><r>&", ";</r>"},
        };
        const std::pair<const char*, QByteArray> blanks[] = {
            {"a space", " "}, {"a tab", "\t"}, {"a line break", "\n"}, {"CR LF", "\r\n"}, {"blanks of each kind", " \t\r\n "},
        };
        for (const auto& [blank, text] : blanks) {
            const std::string behind = std::string(" behind ") + blank;
            all.push_back({"an attribute's name after the element's" + behind, "<r" + text, "=\"1\"/>"});
            all.push_back({"an attribute's name after a value" + behind, "<r a=\"1\"" + text, "=\"2\"/>"});
            all.push_back({"an attribute's name after a value in apostrophes" + behind, "<r a='1'" + text, "='2'/>"});
            all.push_back({"an attribute's name after a prefixed one" + behind, "<r xmlns:p='urn:p' p:a='1'" + text,
                           "='2'/>"});
        }
        return all;
    }();
    return places;
}

// Qt 6.4 scans a name of more than 4,096 characters wrongly and reads on:
// an attribute whose prefix and name pass that reads, to Qt alone, as one
// whose local name is markup. A run of characters that can stand in a name,
// longer than kMaxXmlNameRun, is refused wherever Qt scans a name, before
// Qt reads a character, whatever the name is written in and whatever blanks
// stand before it.
TEST(XmlDocument, a_name_qt_would_misread_is_refused_wherever_qt_scans_one)
{
    QXmlStreamReader bare(testsupport::MisreadNameXml(4000));
    while (!bare.atEnd() && bare.readNext() != QXmlStreamReader::StartElement) {
    }
    ASSERT_FALSE(bare.hasError());
    ASSERT_EQ(bare.attributes().size(), 1);
    EXPECT_NE(bare.attributes()[0].qualifiedName().size(), 4098) << "Qt alone reads the name as written";

    const QByteArray& run = kRunWhereANameMayStand;
    std::vector<Told> cases{
        {"an attribute whose prefix and name pass 4,096 characters", testsupport::MisreadNameXml(4000), run},
        {"an element's name one past the run", "<" + QByteArray(text::kMaxXmlNameRun + 1, 'n') + "/>", run},
        {"full-width punctuation, which Qt takes into a name, after an element's name",
         "<a" + QStringLiteral("，").repeated(4200).toUtf8() + " x=\"1\"/>", run},
        // The look cannot tell a target from an element's name.
        {"a run behind an instruction's target and a blank, which Qt reads as text",
         "<r><?note " + QByteArray(text::kMaxXmlNameRun + 1, 'a') + "?></r>", run},
        {"a name as long as a run may be", "<" + QByteArray(text::kMaxXmlNameRun, 'n') + "/>", {}},
        {"a prefix and a name as long as a run may be", testsupport::MisreadNameXml(3900), {}},
    };
    // Names of 5,000 characters, in letters and in Chinese, everywhere Qt
    // scans one.
    std::vector<std::pair<std::string, QByteArray>> names{
        {"letters", QByteArray(5000, 'n')},
        {"Chinese", QStringLiteral("名").repeated(5000).toUtf8()},
    };
    std::deque<std::string> labels;  // the cases point into it
    for (const auto& [kind, name] : names) {
        for (const NamePlace& place : NamePlaces()) {
            labels.push_back(place.label + " (" + kind + ")");
            cases.push_back({labels.back().c_str(), place.before + name + place.after, run});
        }
    }
    for (const Told& told : cases)
        ExpectLoadAsTold(told, kPeakBoundKiB);
    // Read, a long name is whole.
    text::XmlDocument document;
    ASSERT_TRUE(document.LoadBytes(testsupport::MisreadNameXml(3900))) << Str(document.ErrorText());
    ASSERT_EQ(document.DocumentElement()->attributes.size(), 1u);
    EXPECT_EQ(document.DocumentElement()->attributes[0].localName, QString(97, u'b'));
    EXPECT_EQ(document.DocumentElement()->attributes[0].qualifiedName.size(), 3900 + 1 + 97);
}

// Qt compares each attribute of a start tag with every one before it, by
// name and by namespace, and looks each prefix up among the declarations
// in scope: names, prefixes and namespaces that differ only at their ends
// make each comparison as long as they are. No tag costs more than a plain
// document of its size.
TEST(XmlDocument, a_tag_of_long_attribute_names_costs_what_a_plain_document_of_its_size_does)
{
    const auto numbered = [](char c, int length, int i) {
        const QByteArray end = QByteArray::number(i);
        return QByteArray(length - end.size(), c) + end;
    };
    // Declarations of `count` prefixes of `prefix` characters for namespaces
    // of `uri` characters, on the element or each on an element of its own
    // around it, and an attribute in each.
    const auto namespaced = [&](int count, int prefix, int uri, bool onAncestors) {
        QByteArray document;
        QByteArray declarations;
        for (int i = 0; i < count; ++i) {
            const QByteArray declaration =
                " xmlns:" + numbered('p', prefix, i) + "=\"" + numbered('u', uri, i) + "\"";
            if (onAncestors)
                document += "<e" + declaration + ">";
            else
                declarations += declaration;
        }
        document += "<r" + declarations;
        for (int i = 0; i < count; ++i)
            document += ' ' + numbered('p', prefix, i) + ":a=\"\"";
        document += "/>";
        if (onAncestors)
            document += QByteArray("</e>").repeated(count);
        return document;
    };
    const QByteArray values = QByteArray::number(text::kMaxXmlValuesBetweenMarkup);
    const QByteArray tooMany = "a start tag may hold more than " + values + " attributes and namespace declarations";
    const Told cases[] = {
        {"4,090 names of 1,000 characters", testsupport::LongAttributeNamesXml(4090, 1000), tooMany},
        {"as many names of 4,000 characters as the bound", testsupport::LongAttributeNamesXml(512, 4000),
         "an element has more than " + QByteArray::number(text::kMaxXmlAttributes) + " attributes"},
        {"256 names of 4,000 characters", testsupport::LongAttributeNamesXml(256, 4000), {}},
        {"2,040 prefixes of 1,000 characters declared on the tag", namespaced(2040, 1000, 10, false), tooMany},
        {"256 prefixes of 4,000 characters declared on the tag", namespaced(256, 3990, 10, false), {}},
        {"256 namespaces of 15,000 characters declared on the tag", namespaced(256, 4, 15000, false), {}},
        // Each on an element of its own: with the tag, as deep as a document nests.
        {"255 namespaces of 15,000 characters declared around the tag", namespaced(255, 4, 15000, true), {}},
        {"255 prefixes of 4,000 characters declared around the tag", namespaced(255, 3990, 10, true), {}},
    };
    for (const Told& told : cases) {
        ASSERT_LE(told.bytes.size(), text::kMaxXmlBytes) << told.label;
        ExpectLoadAsTold(told, kPeakBoundKiB);
    }
}

// A document type anywhere in a complete document's first characters, also
// where a bound once cut the text Qt was handed, reads; a document cut off
// in its document type is refused for what Qt says of it.
TEST(XmlDocument, a_document_type_reads_at_any_character_and_a_cut_one_says_so)
{
    const auto qtAlone = [](const QByteArray& bytes) {
        QXmlStreamReader reader(bytes);
        while (!reader.atEnd())
            reader.readNext();
        return reader.errorString();
    };
    for (qsizetype at = 32750; at <= 32780; ++at) {
        SCOPED_TRACE(at);
        const QByteArray comment = "<!--" + QByteArray(at - 8, 'c') + "-->\n";
        const QByteArray document = comment + "<!DOCTYPE r [<?pi x?>]><r>x</r>";
        ASSERT_EQ(document.indexOf("<!DOCTYPE"), at);
        text::XmlDocument read;
        ASSERT_TRUE(read.LoadBytes(document)) << Str(read.ErrorText());
        EXPECT_EQ(Str(read.DocumentElement()->Text()), "x");
        const QByteArray cut = comment + "<!DOCTYPE r [<?pi x?>";
        EXPECT_FALSE(read.LoadBytes(cut));
        EXPECT_EQ(Str(read.ErrorText()), Str(qtAlone(cut)));
        EXPECT_FALSE(read.ErrorText().isEmpty());
    }
}

// Qt drops a U+FEFF at the start of the text it is handed as a byte-order
// mark: behind a second mark every position it reports is one off the text
// the checks looked over, and a document type the client placed after the
// root element's start was once read, at minutes for a few megabytes of
// attribute lists. Such a document is refused before Qt reads a character
// of it, from a file as from its bytes; with one mark, on the words of its
// declarations.
TEST(XmlDocument, a_document_opening_with_a_second_byte_order_mark_is_refused_before_qt_reads_it)
{
    using E = QStringConverter::Encoding;
    const QByteArray small = R"(<r><!DOCTYPE q [<!ATTLIST b a CDATA "D">]><b/></r>)";
    const QByteArray utf8Mark("\xEF\xBB\xBF");
    const QByteArray lists = testsupport::SecondMarkDocumentTypeXml(115000).mid(2 * utf8Mark.size());
    struct Case {
        const char* label;
        QByteArray bytes;
        QByteArray oneMark;  // the same with the first mark alone
    };
    const Case cases[] = {
        {"a mark twice before a late document type", utf8Mark + utf8Mark + small, utf8Mark + small},
        {"their UTF-16LE form", QByteArray("\xFF\xFE").repeated(2) + Utf16(E::Utf16LE, small),
         "\xFF\xFE" + Utf16(E::Utf16LE, small)},
        {"their UTF-16BE form", QByteArray("\xFE\xFF").repeated(2) + Utf16(E::Utf16BE, small),
         "\xFE\xFF" + Utf16(E::Utf16BE, small)},
        {"3.9 MB of 115,000 attribute lists", testsupport::SecondMarkDocumentTypeXml(115000), utf8Mark + lists},
        {"the root element closed before them",
         utf8Mark + utf8Mark + QByteArray(lists).replace("]><b/></r>", "]>").replace("<r><!DOCTYPE", "<r/><!DOCTYPE"),
         {}},
        {"a UTF-16 mark and U+FEFF before 60,000 lists", testsupport::SecondMarkDocumentTypeXml(60000, true), {}},
        {"a plain document", utf8Mark + utf8Mark + "<r/>", {}},
    };
    ASSERT_GT(cases[3].bytes.size(), 3900000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("theme.xml"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_LE(c.bytes.size(), text::kMaxXmlBytes);
        testfiles::PutBytes(path, c.bytes);
        for (const ChildLoad& load : {LoadInChild(c.bytes, kRunaway), LoadFileInChild(path, kRunaway)}) {
            ASSERT_TRUE(load.finished) << "the load ran past its bounds or crashed";
            EXPECT_FALSE(load.loaded);
            EXPECT_EQ(std::string(load.reason), kSecondMark.toStdString());
            ExpectPlainCost(load);
            EXPECT_LT(load.peakGrowthKiB, kRefusedPeakBoundKiB);
        }
        if (c.oneMark.isEmpty())
            continue;
        const ChildLoad load = LoadInChild(c.oneMark, kRunaway);
        ASSERT_TRUE(load.finished) << "the load ran past its bounds or crashed";
        EXPECT_EQ(std::string(load.reason), kNamesAttributeList.toStdString());
        ExpectPlainCost(load);
    }
}

// A default of two megabytes, behind a comment read two ways, copied by the
// reader onto each of two thousand elements, costs gigabytes when it is read;
// refused, it costs what its text does.
TEST(XmlDocument, an_attribute_default_for_thousands_of_elements_is_refused_before_it_costs)
{
    for (const int length : {2 * 1024 * 1024, 16 * 1024}) {
        SCOPED_TRACE(length);
        const ChildLoad load = LoadInChild(testsupport::HiddenDefaultXml(2000, length), kRunaway);
        ASSERT_TRUE(load.finished) << "the load ran past its bounds or crashed";
        EXPECT_FALSE(load.loaded);
        EXPECT_EQ(std::string(load.reason), kNamesAttributeList.toStdString());
        EXPECT_LT(load.peakGrowthKiB, 64 * 1024);
        ExpectPlainCost(load);
    }
}

// What Qt alone makes of a document's bytes: whether it reads them, and
// whether what it read took anything from a declaration (an entity, or an
// attribute's default).
struct BareReading {
    bool read = false;
    bool declared = false;
};

BareReading ReadBare(const QByteArray& bytes)
{
    BareReading reading;
    QXmlStreamReader reader(bytes);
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

// Whether every name Qt reports stands in the text as written: a start or
// end tag opens with its element's name, each attribute's name (a
// namespace declaration's too) is written before an "=", an instruction
// opens with its target, a document type's name follows "<!DOCTYPE" and
// blanks, an entity's reference is its name between "&" and ";". A name Qt
// misread is not there.
bool NamesAsWritten(const QByteArray& bytes)
{
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes, u'<');
    QStringDecoder decoder(marked.value_or(QStringConverter::Utf8));
    const QString text = decoder.decode(bytes);
    QXmlStreamReader reader(text);
    const auto endsName = [&text](qsizetype at) {
        return at < text.size() && (text[at].isSpace() || text[at] == u'/' || text[at] == u'>' || text[at] == u'?');
    };
    const auto written = [](QStringView tag, const QString& name) {
        for (qsizetype at = tag.indexOf(name); at > 0; at = tag.indexOf(name, at + 1)) {
            qsizetype after = at + name.size();
            while (after < tag.size() && tag[after].isSpace())
                ++after;
            if (tag[at - 1].isSpace() && after < tag.size() && tag[after] == u'=')
                return true;
        }
        return false;
    };
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        const qsizetype end = reader.characterOffset();
        if (token == QXmlStreamReader::StartElement) {
            const qsizetype start = text.lastIndexOf(u'<', end - 1);
            const QStringView tag = QStringView(text).mid(start, end - start);
            const QString name = reader.qualifiedName().toString();
            if (name.isEmpty() || !tag.mid(1).startsWith(name) || !endsName(start + 1 + name.size()))
                return false;
            for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                if (attribute.name().isEmpty() || !written(tag, attribute.qualifiedName().toString()))
                    return false;
            }
            for (const QXmlStreamNamespaceDeclaration& declaration : reader.namespaceDeclarations()) {
                const QString declared = declaration.prefix().isEmpty()
                                             ? QStringLiteral("xmlns")
                                             : QStringLiteral("xmlns:") + declaration.prefix().toString();
                if (!written(tag, declared))
                    return false;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // An empty element's tag ("<b/>") was judged as its start.
            if (QStringView(text).mid(end - 2, 2) == u"/>")
                continue;
            const qsizetype start = text.lastIndexOf(u"</", end - 1);
            const QString name = reader.qualifiedName().toString();
            if (name.isEmpty() || QStringView(text).mid(start + 2, name.size()) != name ||
                !endsName(start + 2 + name.size()))
                return false;
        } else if (token == QXmlStreamReader::DTD) {
            qsizetype at = text.lastIndexOf(u"<!DOCTYPE", end - 1) + 9;
            while (at < text.size() && text[at].isSpace())
                ++at;
            const QString name = reader.dtdName().toString();
            const qsizetype after = at + name.size();
            if (name.isEmpty() || QStringView(text).mid(at, name.size()) != name ||
                !(after < text.size() && (text[after].isSpace() || text[after] == u'[' || text[after] == u'>')))
                return false;
        } else if (token == QXmlStreamReader::EntityReference) {
            const qsizetype start = text.lastIndexOf(u'&', end - 1);
            const QString name = reader.name().toString();
            if (name.isEmpty() || QStringView(text).mid(start + 1, name.size()) != name ||
                text.mid(start + 1 + name.size(), 1) != QStringLiteral(";"))
                return false;
        } else if (token == QXmlStreamReader::ProcessingInstruction) {
            const qsizetype start = text.lastIndexOf(u"<?", end - 1);
            const QString target = reader.processingInstructionTarget().toString();
            if (target.isEmpty() || QStringView(text).mid(start + 2, target.size()) != target ||
                !endsName(start + 2 + target.size()))
                return false;
        }
    }
    return true;
}

// Whether Qt alone reads the document and reports a name that ends so:
// an element's, an attribute's, a declared prefix, an instruction's target,
// a document type's name or an entity's reference.
bool QtReadsANameEndingIn(const QByteArray& bytes, QStringView ending)
{
    QXmlStreamReader reader(bytes);
    bool named = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            named = named || reader.qualifiedName().endsWith(ending);
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                named = named || attribute.qualifiedName().endsWith(ending);
            for (const QXmlStreamNamespaceDeclaration& declaration : reader.namespaceDeclarations())
                named = named || declaration.prefix().endsWith(ending);
            break;
        case QXmlStreamReader::ProcessingInstruction:
            named = named || reader.processingInstructionTarget().endsWith(ending);
            break;
        case QXmlStreamReader::DTD:
            named = named || reader.dtdName().endsWith(ending);
            break;
        case QXmlStreamReader::EntityReference:
            named = named || reader.name().endsWith(ending);
            break;
        default:
            break;
        }
    }
    return named && !reader.hasError();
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

// No document of up to kMaxXmlBytes may cost the reader more memory than
// this, nor more processor time than kCostRatio times a plain document of
// its size read in the same child just before (one of kPlainBytes for the
// small ones, read once a batch). The memory is watched document by
// document where a document is large enough to matter; a child's peak over
// all of its documents bounds every one (watching each of the small ones
// would double the run).
constexpr qint64 kDocumentPeakBytes = qint64{64} << 20;
constexpr qsizetype kWatchedBytes = 64 * 1024;
// Qt alone reads a few megabytes of attribute lists in minutes: it is asked
// of the documents the reader read (which hold none) and of small ones.
constexpr qsizetype kBareReadingBytes = 64 * 1024;

// What the documents of a run came to, counted in a child. A fault is a
// document the reader read though Qt alone would not, or read with what a
// declaration gave, or into a tree larger than its text; one refused
// without its reason; and one that cost more than the bounds above.
struct Tally {
    int documents = 0;
    int read = 0;
    int judgedBare = 0;
    int readByQt = 0;
    int declaredByQt = 0;
    int faults = 0;
    int costly = 0;  // of the faults, those past the bounds of time or memory
    int firstFault = -1;
    char fault[96] = {};
    long maxCpuMicros = 0;
    int slowest = -1;
    qint64 maxPeakBytes = 0;
    int heaviest = -1;
    qint64 batchPeakBytes = 0;  // of a child's documents together, over what it held before them

    // `batch` was made before the child's first document; `plainUs` is the
    // child's reading of a plain document of kPlainBytes.
    void judge(int index, const QByteArray& bytes, const testsupport::PeakMemoryWatch& batch, long plainUs)
    {
        ++documents;
        const bool large = bytes.size() > kWatchedBytes;
        if (large)
            endBatch(batch);  // a watch sets the peak back: the batch's so far is taken first
        text::XmlDocument document;
        bool loaded = false;
        bool watched = true;
        qint64 peak = 0;
        // A document within the cost of the plain one of kPlainBytes is
        // within that of one of its size. Past it, the document is read
        // again after a plain document of its size, twice at most: the best
        // ratio is judged, the least memory.
        const testsupport::Weighing weighed = testsupport::BestOfThree(
            kCostRatio, [&](int attempt) { return attempt == 0 ? plainUs : PlainReadingUs(bytes.size()); },
            [&](int attempt) {
            std::optional<testsupport::PeakMemoryWatch> watch;
            if (large) {
                ::malloc_trim(0);  // what earlier readings left the allocator counts no more
                watch.emplace();
                if (!watch->usable()) {
                    watched = false;
                    return -1L;
                }
            }
            const long started = ProcessCpuUs();
            loaded = document.LoadBytes(bytes);
            const long spent = ProcessCpuUs() - started;
            if (watch)
                peak = attempt == 0 ? watch->grownBytes() : std::min(peak, watch->grownBytes());
            return spent;
            });
        if (!watched)
            return faulty(index, "the memory watch could not be set");
        if (!weighed.measured)
            return faulty(index, "the plain document of its size was not read");
        const long cpuMicros = weighed.costUs;
        if (cpuMicros > maxCpuMicros) {
            maxCpuMicros = cpuMicros;
            slowest = index;
        }
        if (peak > maxPeakBytes) {
            maxPeakBytes = peak;
            heaviest = index;
        }
        const bool slow = !weighed.within(kCostRatio);
        if (slow || peak > kDocumentPeakBytes) {
            ++costly;
            return faulty(index, slow ? "it took more than three times a plain document of its size"
                                      : "it took more than 64 MB");
        }
        if (!loaded) {
            if (document.ErrorText().isEmpty())
                faulty(index, "refused without a reason");
            if (bytes.size() <= kBareReadingBytes)
                bare(bytes);
            return;
        }
        ++read;
        const BareReading alone = bare(bytes);
        if (!alone.read)
            return faulty(index, "read, though Qt alone does not read it");
        if (alone.declared)
            return faulty(index, "read with what a declaration gave");
        if (!NamesAsWritten(bytes))
            return faulty(index, "read with a name not as written");
        qsizetype characters = 0;
        for (const auto& node : document.Nodes())
            characters += TreeCharacters(*node);
        if (characters > 2 * bytes.size())
            faulty(index, "read into a tree larger than its text");
    }

    void endBatch(const testsupport::PeakMemoryWatch& batch)
    {
        batchPeakBytes = std::max(batchPeakBytes, batch.grownBytes());
    }

    void add(const Tally& other)
    {
        documents += other.documents;
        read += other.read;
        judgedBare += other.judgedBare;
        readByQt += other.readByQt;
        declaredByQt += other.declaredByQt;
        if (firstFault < 0 && other.firstFault >= 0) {
            firstFault = other.firstFault;
            qstrncpy(fault, other.fault, sizeof fault);
        }
        faults += other.faults;
        costly += other.costly;
        if (other.maxCpuMicros > maxCpuMicros) {
            maxCpuMicros = other.maxCpuMicros;
            slowest = other.slowest;
        }
        if (other.maxPeakBytes > maxPeakBytes) {
            maxPeakBytes = other.maxPeakBytes;
            heaviest = other.heaviest;
        }
        batchPeakBytes = std::max(batchPeakBytes, other.batchPeakBytes);
    }

    void faulty(int index, const char* what)
    {
        if (faults++ == 0) {
            firstFault = index;
            qstrncpy(fault, what, sizeof fault);
        }
    }

private:
    BareReading bare(const QByteArray& bytes)
    {
        const BareReading alone = ReadBare(bytes);
        ++judgedBare;
        readByQt += alone.read;
        declaredByQt += alone.declared;
        return alone;
    }
};

// The document, for a message: its size, and its opening with every byte
// that is no printable ASCII escaped.
std::string Shown(const QByteArray& bytes)
{
    std::string shown = std::to_string(bytes.size()) + " bytes: ";
    for (const char c : bytes.left(400)) {
        if (c >= 0x20 && c < 0x7F) {
            shown += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
            shown += escaped;
        }
    }
    return bytes.size() > 400 ? shown + "..." : shown;
}

// Judges the documents `make(0)` to `make(count - 1)` in children, a batch
// of them each, every document under a deadline of its own: a document that
// crashes the reader or runs away is named by the one its child was on.
template <typename Make>
Tally JudgeInChildren(int count, Make make)
{
    constexpr int kBatch = 4000;
    constexpr unsigned kDeadlineSeconds = 20;
    auto* const current = static_cast<int*>(
        ::mmap(nullptr, sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    Tally tally;
    if (current == MAP_FAILED) {
        ADD_FAILURE() << "no memory to share with the children";
        return tally;
    }
    for (int next = 0; next < count;) {
        const int end = std::min(count, next + kBatch);
        *current = next;
        const auto outcome = testsupport::RunInChild(
            [&] {
            Tally batch;
            const long plainUs = PlainReadingUs(kPlainBytes);
            ::malloc_trim(0);
            const testsupport::PeakMemoryWatch memory;
            if (!memory.usable() || plainUs <= 0) {
                batch.faulty(next, plainUs <= 0 ? "the plain document was not read"
                                                : "the memory watch could not be set");
                return batch;
            }
            for (int i = next; i < end; ++i) {
                *current = i;
                const QByteArray bytes = make(i);
                ::alarm(kDeadlineSeconds);
                batch.judge(i, bytes, memory, plainUs);
            }
            ::alarm(0);
            batch.endBatch(memory);
            return batch;
            },
            {.memoryMiB = 2048});
        if (outcome) {
            tally.add(outcome->report);
            EXPECT_LT(outcome->report.batchPeakBytes, kDocumentPeakBytes) << "documents " << next << " to " << end - 1;
            next = end;
            continue;
        }
        ADD_FAILURE() << "the reader crashed or ran away on document " << *current << ", "
                      << Shown(make(*current));
        next = *current + 1;
    }
    ::munmap(current, sizeof(int));
    return tally;
}

void ExpectNoFault(const Tally& tally, const std::function<QByteArray(int)>& make)
{
    if (tally.faults > 0) {
        ADD_FAILURE() << tally.faults << " faults, " << tally.costly << " of them past the bounds of time or memory; "
                      << "the first, " << tally.fault << ": "
                      << Shown(make(tally.firstFault));
    }
    // Far under the bounds: the figures say by how much.
    ::testing::Test::RecordProperty("slowest_document_us", std::to_string(tally.maxCpuMicros));
    ::testing::Test::RecordProperty("heaviest_document_kib", std::to_string(tally.maxPeakBytes / 1024));
    ::testing::Test::RecordProperty("heaviest_batch_kib", std::to_string(tally.batchPeakBytes / 1024));
}

// A name is judged from its first character as Qt reads it. Every printable
// ASCII character and a few beyond stand first in a name of more than 4,096
// characters, in every place Qt scans a name. Which of them begin a name
// there is asked of Qt alone, of a short name: wherever Qt reads one, the
// long name is refused as any other; and every document the reader reads,
// it reads with each name written where Qt says, within the bounds every
// generated document is judged by.
TEST(XmlDocument, a_long_name_is_refused_whatever_character_qt_begins_it_with)
{
    std::vector<QString> firsts;
    for (char16_t c = 0x20; c < 0x7F; ++c)
        firsts.push_back(QString(QChar(c)));
    for (const char32_t c : {U'é', U'\u00A0', U'名', U'，', U'𠀀'})
        firsts.push_back(QString::fromUcs4(&c, 1));
    struct Case {
        std::string label;
        QByteArray bytes;
        bool qtReadsAShortOne;
    };
    std::vector<Case> cases;
    for (const QString& first : firsts) {
        for (const NamePlace& place : NamePlaces()) {
            const QByteArray shortName = (first + QStringLiteral("qz")).toUtf8();
            const bool qtReadsAShortOne = QtReadsANameEndingIn(place.before + shortName + place.after, u"qz");
            // Qt misreads a name of a few lengths past 4,096 and refuses
            // most longer ones: each length behind the first character.
            for (const int length : {4095, 4096, 4097, 4200}) {
                const QByteArray longName = (first + QString(length, u'q') + QStringLiteral("z")).toUtf8();
                cases.push_back({place.label + " beginning with '" + Str(first) + "', " + std::to_string(length) +
                                     " behind it",
                                 place.before + longName + place.after, qtReadsAShortOne});
            }
        }
    }
    int begunByQt = 0;
    for (const Case& c : cases) {
        if (!c.qtReadsAShortOne)
            continue;
        ++begunByQt;
        text::XmlDocument document;
        EXPECT_FALSE(document.LoadBytes(c.bytes)) << c.label;
        EXPECT_EQ(Str(document.ErrorText()), kRunWhereANameMayStand.toStdString()) << c.label;
    }
    // Qt reads a short name in most of the places, beginning with most of
    // the characters: the question is asked where it has answers.
    EXPECT_GT(begunByQt, static_cast<int>(cases.size()) / 4);

    const std::function<QByteArray(int)> make = [&cases](int i) { return cases[static_cast<std::size_t>(i)].bytes; };
    ExpectNoFault(JudgeInChildren(static_cast<int>(cases.size()), make), make);
}

// Runs that no character ending a name breaks, each longer than a name may
// be, as texts hold them.
struct LongRun {
    const char* label;
    QString text;
};

const std::vector<LongRun>& LongRuns()
{
    static const std::vector<LongRun> runs = [] {
        QString digest;
        for (int i = 0; i < 8000; ++i)
            digest += QLatin1Char("0123456789abcdef"[(i * 7 + i / 16) % 16]);
        static constexpr char kTokenCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
        QString token;
        for (int i = 0; i < 5000; ++i)
            token += QLatin1Char(kTokenCharacters[(i * 31) % (sizeof kTokenCharacters - 1)]);
        QString path = QStringLiteral("M0.5-1.25");
        for (int i = 0; path.size() < 5000; ++i)
            path += QStringLiteral("l%1.5-%2.25").arg(i % 97).arg(i % 13);
        return std::vector<LongRun>{
            {"a Chinese paragraph with its punctuation", QStringLiteral("中文段落，没有空格。").repeated(500)},
            {"a digest", digest},
            {"an address's token", token},
            {"base64", QStringLiteral("QUJD").repeated(1250)},
            {"an SVG path", path},
        };
    }();
    return runs;
}

// Where a text stands: an element's text, a CDATA section, a comment, an
// attribute's value.
enum class TextPlace { Content, CData, Comment, Value };

struct PlacedText {
    std::string label;
    TextPlace place;
    QString text;

    QByteArray document() const
    {
        switch (place) {
        case TextPlace::Content: return "<r>" + text.toUtf8() + "</r>";
        case TextPlace::CData: return "<r><![CDATA[" + text.toUtf8() + "]]></r>";
        case TextPlace::Comment: return "<r><!--" + text.toUtf8() + "--></r>";
        case TextPlace::Value: break;
        }
        const char quote = text.contains(u'"') ? '\'' : '"';
        return "<r a=" + QByteArray(1, quote) + text.toUtf8() + quote + "/>";
    }

    // The text as the reader gives it back: line ends as line feeds, and in
    // a value every blank a space.
    QString expected() const
    {
        QString read = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (place == TextPlace::Value)
            read.replace(u'\n', u' ').replace(u'\t', u' ');
        return read;
    }

    QString read(const text::XmlDocument& document) const
    {
        const text::XmlNode* root = document.DocumentElement();
        if (place == TextPlace::Value)
            return root->Attribute(QStringLiteral("a"));
        if (place == TextPlace::Comment)
            return root->children.size() == 1 ? root->children[0]->data : QString();
        return root->Text();
    }
};

// Each long run in each place: at once after the place opens; behind a word
// and each printable ASCII character but "<" and "&", the two that begin a
// name wherever they stand; and behind a word and blanks.
std::vector<PlacedText> LongRunsInPlace()
{
    const std::pair<TextPlace, const char*> places[] = {
        {TextPlace::Content, "text"},
        {TextPlace::CData, "a CDATA section"},
        {TextPlace::Comment, "a comment"},
        {TextPlace::Value, "a value"},
    };
    const std::pair<const char*, QString> blanks[] = {
        {"a space", QStringLiteral(" ")},
        {"a tab", QStringLiteral("\t")},
        {"a line break", QStringLiteral("\n")},
        {"CR LF", QStringLiteral("\r\n")},
        {"blanks of each kind", QStringLiteral(" \t\r\n ")},
    };
    const QString word = QStringLiteral("前文");
    std::vector<PlacedText> placed;
    for (const LongRun& run : LongRuns()) {
        for (const auto& [place, in] : places) {
            const std::string where = std::string(run.label) + " in " + in;
            placed.push_back({where + " at once", place, run.text});
            for (char c = '!'; c <= '~'; ++c) {
                if (c != '<' && c != '&')
                    placed.push_back({where + " behind a word and " + c, place, word + QLatin1Char(c) + run.text});
            }
            for (const auto& [blank, text] : blanks)
                placed.push_back({where + " behind a word and " + blank, place, word + text + run.text});
        }
    }
    return placed;
}

// A run longer than a name may be is text where Qt begins no name: behind
// the blanks after a word, behind any character but the few a name follows,
// at once after a quote. Every one reads, whole, and within the bounds every
// generated document is judged by.
TEST(XmlDocument, a_long_run_of_text_reads_whole_wherever_qt_begins_no_name)
{
    const std::vector<PlacedText> cases = LongRunsInPlace();
    std::vector<std::string> failed;
    for (const PlacedText& c : cases) {
        text::XmlDocument document;
        if (!document.LoadBytes(c.document()))
            failed.push_back(c.label + ": " + Str(document.ErrorText()));
        else if (c.read(document) != c.expected())
            failed.push_back(c.label + ": read otherwise, " + Str(c.read(document).left(20)) + "...");
    }
    EXPECT_TRUE(failed.empty()) << failed.size() << " of " << cases.size() << " did not read whole; the first, "
                                << failed.front();

    const std::function<QByteArray(int)> make = [&cases](int i) {
        return cases[static_cast<std::size_t>(i)].document();
    };
    const Tally tally = JudgeInChildren(static_cast<int>(cases.size()), make);
    ExpectNoFault(tally, make);
    EXPECT_EQ(tally.read, static_cast<int>(cases.size()));
}

// Every text the tree holds, in document order: texts, sections,
// comments, instructions' data, attributes' values.
QString AllText(const text::XmlNode& node)
{
    QString all = node.data;
    for (const text::XmlAttribute& attribute : node.attributes)
        all += attribute.value;
    for (const auto& child : node.children)
        all += AllText(*child);
    return all;
}

// A document that holds a long run, which it is to read whole.
struct WholeRun {
    const char* label;
    QByteArray bytes;
    QByteArray run;
};

// The document reads within the memory bound and the cost of a plain
// document of its size, with its run whole.
void ExpectReadWhole(const WholeRun& c)
{
    SCOPED_TRACE(c.label);
    ExpectLoadAsTold({c.label, c.bytes, {}}, kPeakBoundKiB);
    text::XmlDocument document;
    if (!document.LoadBytes(c.bytes)) {
        ADD_FAILURE() << Str(document.ErrorText());
        return;
    }
    EXPECT_TRUE(AllText(*document.DocumentElement()).contains(QString::fromUtf8(c.run)));
}

// Long runs as the documents a library meets hold them: a notice's
// paragraph behind a date, a title, a comma or a question, a page's
// address with its token, a package's digest. Each reads within the cost of
// a plain document of its size, its run whole.
TEST(XmlDocument, long_paragraphs_tokens_and_digests_a_library_meets_read_whole)
{
    const QByteArray paragraph = QStringLiteral("本馆将于寒假期间调整开放时间，请读者留意。").repeated(250).toUtf8();
    const QByteArray words = QStringLiteral("字").repeated(text::kMaxXmlNameRun + 1).toUtf8();
    const QByteArray token = LongRuns()[2].text.toUtf8();
    const QByteArray path = LongRuns()[4].text.toUtf8();
    const QByteArray digest = LongRuns()[1].text.toUtf8();
    QByteArray base64;
    std::mt19937 random(4096);
    for (int i = 0; i < 300000; ++i)
        base64 += static_cast<char>(random());
    base64 = base64.toBase64();
    const WholeRun cases[] = {
        {"a title line and a paragraph one past a name's length", "<r>第一行\n" + words + "</r>", words},
        {"a paragraph behind a date", "<r>2026年12月16日 " + paragraph + "</r>", paragraph},
        {"a paragraph behind a comma", "<r>本馆通知," + paragraph + "</r>", paragraph},
        {"a paragraph behind a bracketed edition", "<r>(第二版)" + paragraph + "</r>", paragraph},
        {"a paragraph behind a name in letters", "<r>使用 Qt " + paragraph + "</r>", paragraph},
        {"a paragraph behind a question", "<r>为什么?" + paragraph + "</r>", paragraph},
        {"a paragraph behind a share", "<r>借阅量增长了15%" + paragraph + "</r>", paragraph},
        {"a paragraph in a CDATA section's page", "<r><![CDATA[<p>第一章 " + paragraph + "</p>]]></r>",
         paragraph},
        {"a paragraph in a value behind a word", "<item descript=\"说明 " + paragraph + "\"/>", paragraph},
        {"a compact SVG path", "<svg><path d=\"M10,10," + path + "z\"/></svg>", path},
        {"an address's token in a value",
         "<a href=\"https://opac.example.edu.cn/login?token=" + token + "\">登录</a>", token},
        {"an address's token in text", "<r>https://opac.example.edu.cn/login?token=" + token + "</r>", token},
        {"an address's last part", "<r>https://cdn.example.edu.cn/" + token + "</r>", token},
        {"a digest behind its name", "<r>SHA-512: " + digest + "</r>", digest},
        {"a text of one long word", "<r>" + QByteArray(100000, 'w') + "</r>", QByteArray(100000, 'w')},
        {"a Chinese paragraph, indented", "<r>\n    <p>\n      " + paragraph + "\n    </p>\n</r>", paragraph},
        {"a Chinese paragraph behind a reference", "<r>&#x3000;&#x3000;" + paragraph + "</r>", paragraph},
        {"a comment of one long word", "<r><!--" + QByteArray(100000, 'c') + "--></r>", QByteArray(100000, 'c')},
        {"base64 on one line", "<r a=\"1\">" + base64 + "</r>", base64},
    };
    for (const WholeRun& c : cases)
        ExpectReadWhole(c);
}

// A "^" begins a name only where Qt looks for one: in text, at once after a
// quote, behind text and a blank, in a CDATA section or a comment, a long
// run behind it is text. A lower-case "<!doctype html>" in a page's CDATA
// section opens no document type to Qt, so a "%" behind it begins no
// parameter entity's name. Each reads, its run whole.
TEST(XmlDocument, a_long_run_behind_a_caret_or_a_share_reads_whole_where_qt_begins_no_name)
{
    const QByteArray words = QStringLiteral("字").repeated(text::kMaxXmlNameRun + 200).toUtf8();
    const QByteArray letters(text::kMaxXmlNameRun + 200, 'a');
    const WholeRun cases[] = {
        {"a caret in text", "<r>^" + words + "</r>", words},
        {"a caret in text behind a word", "<r>x^" + letters + "</r>", letters},
        {"a caret at once after a quote", "<r a=\"^" + letters + "\"/>", letters},
        {"a caret behind text and a blank", "<r>前文 ^" + words + "</r>", words},
        {"a caret in a CDATA section", "<r><![CDATA[^" + letters + "]]></r>", letters},
        {"a caret in a comment", "<r><!--^" + letters + "--></r>", letters},
        {"a caret in a comment behind a blank", "<r><!-- ^" + words + " --></r>", words},
        {"a share behind a lower-case document type in a CDATA section",
         "<r><![CDATA[<!doctype html><p>借阅量增长了15%" + words + "</p>]]></r>", words},
        {"a share and a blank behind a lower-case document type in a CDATA section",
         "<r><![CDATA[<!doctype html><p>借阅量增长了15% " + words + "</p>]]></r>", words},
        {"a share in text behind a lower-case document type in a CDATA section",
         "<r><![CDATA[<!doctype html>]]>增长了15%" + words + "</r>", words},
    };
    for (const WholeRun& c : cases)
        ExpectReadWhole(c);
}

// The pieces where two readings of a document can disagree: comments with
// every short ending, CDATA, instructions, quoted values holding markup,
// document types with and without a subset, declarations inside and outside
// comments, byte-order marks inside the text.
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
        "<!DOCTYPE q [<!ELEMENT b ANY>]>",
        "<!DOCTYPE r SYSTEM \"",
        "<!ATTLIST b a CDATA 'D3F'>",
        "<!ATTLIST r a CDATA #IMPLIED>",
        "<!ENTITY e 'E9T'>",
        "<!ENTITY % p '<!ATTLIST b a CDATA \"D3F\">'>",
        "%p;",
        "<!ELEMENT b EMPTY>",
        "<!NOTATION n SYSTEM 'n'>",
        "<!-- <!ATTLIST b a CDATA 'D3F'> -->",
        "<?pi <!ATTLIST b a CDATA 'D3F'>?>",
        "<!attlist b a CDATA 'D3F'>",
        "&e;",
        "&amp;",
        "<r>",
        "<b/>",
        "</r>",
        "\xEF\xBB\xBF",
        "说明",
        // Names about the length past which Qt 6.4 misreads one.
        "<" + QByteArray(3999, 'n') + "/>",
        "<" + QByteArray(4095, 'n') + "/>",
        "<" + QByteArray(4097, 'n') + "/>",
        "<x " + QByteArray(4097, 'n') + "=\"1\"/>",
        "</" + QByteArray(4097, 'n') + ">",
        "&" + QByteArray(4097, 'e') + ";",
        "<?" + QByteArray(4097, 't') + " d?>",
        testsupport::MisreadNameXml(3990),
        testsupport::MisreadNameXml(4000),
        testsupport::MisreadNameXml(4096),
        "<x xmlns:" + QByteArray(4095, 'p') + "=\"u\" " + QByteArray(4095, 'p') + ":a=\"1\"/>",
        // Runs of text as long, behind what begins no name in text, which
        // the pieces around may put where Qt begins one.
        "说明 " + QByteArray(4097, 'w'),
        "%" + QByteArray(4097, 'w'),
        "/" + QByteArray(4097, 'w'),
        "?" + QByteArray(4097, 'w'),
        "=" + QByteArray(4097, 'w'),
        QStringLiteral("，").repeated(4097).toUtf8(),
    };
    return pieces;
}

// Large repeated declarations and markup, each a megabyte or more (content
// models nested deep, a tag of thousands of long attribute names that differ
// at their ends among them): what Qt reads at a cost above its size must be
// refused before Qt reads it, and what it reads in line with its size costs
// the reader little more.
QByteArray LargePiece(int kind, int count)
{
    QByteArray piece;
    const auto repeated = [&](const char* head, const char* tail) {
        for (int i = 0; i < count; ++i)
            piece += head + QByteArray::number(i) + tail;
    };
    switch (kind % 10) {
    case 0: repeated("<!ATTLIST b", " a CDATA \"D\">"); break;
    case 1: repeated("<!ATTLIST b a", " CDATA #IMPLIED>"); break;
    case 2: repeated("<!ENTITY e", " \"x\">"); break;
    case 3: piece = testsupport::ElementDeclarations(count); break;
    case 4: repeated("<!NOTATION n", " SYSTEM \"n\">"); break;
    case 5: repeated("<!-- ", " -->"); break;
    case 6: repeated("<!DOCTYPE q", ">"); break;
    case 7: repeated("<x a", "=\"1\"/>"); break;
    case 8: piece = "<!ELEMENT b " + QByteArray(count * 30, '(') + "a" + QByteArray(count * 30, ')') + ">"; break;
    case 9: piece = testsupport::LongAttributeNamesXml(count / 14, 1000); break;
    }
    return piece;
}

// One generated document, the same for an index on every run: pieces around
// a document type early or after the root element's start, a root element
// and its content; behind no mark, one, or a second one (a UTF-8 mark twice
// or thrice, or a UTF-16 mark and U+FEFF), in UTF-8 or UTF-16; one in 400
// with a large piece where a document type's declarations stand.
QByteArray GeneratedDocument(int index)
{
    const std::vector<QByteArray>& pieces = ConfusingPieces();
    std::mt19937 random(static_cast<std::mt19937::result_type>(20261216 + index));
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    // Most runs of pieces are empty or short, so that many documents are
    // well-formed.
    std::discrete_distribution<int> count({6, 3, 1});
    const auto some = [&] {
        QByteArray bytes;
        for (int n = count(random); n > 0; --n)
            bytes += pieces[piece(random)];
        return bytes;
    };
    const bool large = index % 400 == 399;
    const int repeats = std::uniform_int_distribution<int>(20000, 55000)(random);
    const QByteArray middle = large ? LargePiece(index / 400, repeats) : pieces[piece(random)];
    QByteArray body;
    switch (std::uniform_int_distribution<int>(0, 2)(random)) {
    case 0:
        body = some() + "<!DOCTYPE r [" + some() + middle + some() + "]>" + some() + "<r>" + some() + "<b/>" + some() +
               "</r>" + some();
        break;
    case 1:
        body = some() + "<r>" + some() + "<!DOCTYPE q [" + some() + middle + some() + "]>" + some() + "<b/>" + some() +
               "</r>" + some();
        break;
    default:
        body = some() + some() + some() + "<r>" + some() + (large ? middle : QByteArray()) + "</r>" + some();
        break;
    }
    using E = QStringConverter::Encoding;
    const QByteArray utf8Mark("\xEF\xBB\xBF");
    switch (std::uniform_int_distribution<int>(0, 11)(random)) {
    case 0: return utf8Mark + utf8Mark + body;
    case 1: return utf8Mark + utf8Mark + utf8Mark + body;
    case 2: return QByteArray("\xFF\xFE").repeated(2) + Utf16(E::Utf16LE, body);
    case 3: return QByteArray("\xFE\xFF").repeated(2) + Utf16(E::Utf16BE, body);
    case 4:
    case 5: return utf8Mark + body;
    case 6: return "\xFF\xFE" + Utf16(E::Utf16LE, body);
    default: return body;
    }
}

TEST(XmlDocument, documents_built_where_two_readings_disagree_are_refused_or_read_without_what_they_declare)
{
    // The table: the shapes found so far, and their near neighbours.
    const std::vector<QByteArray> shapes{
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
        R"(<?x <!DOCTYPE r [<!-- c -->]> ?><r><b/></r>)",
        R"(<r><![CDATA[<!DOCTYPE html>]]><b/></r>)",
        R"(<!-- a -- b --><!DOCTYPE r [<!ATTLIST b a CDATA 'D3F'>]><r><b/></r>)",
        R"(<!-- <!-- --><!DOCTYPE r [<!ATTLIST b a CDATA 'D3F'>]><r><b/></r>)",
        "\xEF\xBB\xBF\xEF\xBB\xBF" R"(<r><!DOCTYPE q [<!ATTLIST b a CDATA "D">]><b/></r>)",
        "\xEF\xBB\xBF\xEF\xBB\xBF" R"(<r/><!DOCTYPE q [<!ATTLIST b a CDATA "D">]>)",
    };
    const auto shape = [&shapes](int i) { return shapes[static_cast<std::size_t>(i)]; };
    const Tally table = JudgeInChildren(static_cast<int>(shapes.size()), shape);
    ExpectNoFault(table, shape);
    EXPECT_EQ(table.documents, static_cast<int>(shapes.size()));
    EXPECT_EQ(table.read, 2) << "the instruction and the section that name no declaration read as Qt reads them";
}

// Generated, every one of them judged: none is left out for its cost. Forty
// thousand in four quarters, each a test of its own, so that each stays far
// inside its time-out on a loaded machine.
class XmlDocumentGenerated : public ::testing::TestWithParam<int> {};

TEST_P(XmlDocumentGenerated, documents_built_where_two_readings_disagree_are_refused_or_read_without_what_they_declare)
{
    constexpr int kQuarter = 10000;
    const int first = GetParam() * kQuarter;
    const std::function<QByteArray(int)> make = [first](int i) { return GeneratedDocument(first + i); };
    SCOPED_TRACE(testing::Message() << "the documents from " << first << ", counted from there");
    const Tally generated = JudgeInChildren(kQuarter, make);
    ExpectNoFault(generated, make);
    SCOPED_TRACE(testing::Message() << generated.documents << " documents: " << generated.read << " read here; of "
                                    << generated.judgedBare << " read by Qt alone too, " << generated.readByQt
                                    << " read, " << generated.declaredByQt << " with what a declaration gave; "
                                    << "the slowest took " << generated.maxCpuMicros << " us (document "
                                    << generated.slowest << "), the heaviest " << generated.maxPeakBytes / 1024
                                    << " KiB (document " << generated.heaviest << "), the heaviest child "
                                    << generated.batchPeakBytes / 1024 << " KiB");
    EXPECT_EQ(generated.documents, kQuarter);
    // The set reaches what it is there for: documents Qt reads with what a
    // declaration gave, and documents read.
    EXPECT_GT(generated.declaredByQt, 25);
    EXPECT_GT(generated.read, 200);
}

INSTANTIATE_TEST_SUITE_P(Quarters, XmlDocumentGenerated, ::testing::Range(0, 4));

}  // namespace
