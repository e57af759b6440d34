/*
 * Tests CSharedString, a text kept in a named shared memory block of 65535 bytes that several
 * handles, in this process or another, reach by name. Create joins the handle to the block of a
 * name, and the block starts empty when no handle holds it. After that, setItem writes and item
 * reads; before Create both raise type mismatch. RawBlock reaches the same block through
 * CSharedString::MemoryKey to check the layout from outside: a little-endian 32-bit length at
 * offset 0, then the text in the code page from offset 4. UniqueName gives each test its own
 * block, so text left by one test cannot show up in another.
 */
#include "core/sharedtext.h"

#include "core/errorraise.h"
#include "platform/runtime/runtimeerror.h"
#include "tests/support/runtimeerrors.h"
#include "tests/support/str.h"

#include <QCoreApplication>
#include <QSharedMemory>
#include <QtEndian>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

namespace {

using testsupport::Str;

// A name no other test process and no other test meets.
QString UniqueName()
{
    // The process id keeps parallel test runs apart, the test name keeps tests apart, and the
    // serial lets one test get several distinct names.
    static int serial = 0;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return QStringLiteral("test.%1.%2.%3")
        .arg(QCoreApplication::applicationPid())
        .arg(QString::fromStdString(test->name()))
        .arg(++serial);
}

// Returns the RuntimeError that call throws, so its number, source and description can be checked,
// or nothing when call returns normally.
std::optional<RuntimeError> RaisedBy(const std::function<void()>& call)
{
    try {
        call();
    } catch (const RuntimeError& error) {
        return error;
    }
    return std::nullopt;
}

// The block as another program sees it, byte by byte.
class RawBlock {
public:
    explicit RawBlock(const QString& name) : m_memory(CSharedString::MemoryKey(name))
    {
        // attached stays false when no block of that name exists, and the tests check it with
        // ASSERT before they touch bytes().
        attached = m_memory.attach();
    }
    char* bytes() { return static_cast<char*>(m_memory.data()); }
    qsizetype size() const { return m_memory.size(); }
    qint32 lengthField() { return qFromLittleEndian<qint32>(bytes()); }
    void setLengthField(qint32 length) { qToLittleEndian<qint32>(length, bytes()); }
    // Overwrites every text byte after the length field, so bytes that a write leaves alone stay
    // visible as the fill character.
    void fillText(char c) { std::memset(bytes() + 4, c, static_cast<size_t>(size() - 4)); }

    bool attached = false;

private:
    QSharedMemory m_memory;
};

QString Repeated(const QString& piece, int times)
{
    return piece.repeated(times);
}

// Long texts compared without printing them whole.
::testing::AssertionResult SameText(const QString& actual, const QString& expected)
{
    // On a mismatch, reports both lengths, the first index where they differ and 20 characters
    // from there, instead of printing texts tens of thousands of characters long.
    if (actual == expected)
        return ::testing::AssertionSuccess();
    qsizetype at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    return ::testing::AssertionFailure() << "read " << actual.size() << " characters, expected " << expected.size()
                                         << "; they differ from character " << at << ": \""
                                         << Str(actual.mid(at, 20)) << "\" against \"" << Str(expected.mid(at, 20))
                                         << "\"";
}

TEST(SharedString, a_new_block_holds_the_empty_text_and_has_the_full_size)
{
    const QString name = UniqueName();
    CSharedString shared;
    shared.Create(name);
    EXPECT_EQ(Str(shared.item()), "");
    RawBlock raw(name);
    ASSERT_TRUE(raw.attached);
    // The block keeps its full size even though the text is empty: 4 bytes go to the length field
    // and 65531 to the text.
    EXPECT_EQ(raw.size(), 65535);
    EXPECT_EQ(raw.lengthField(), 0);
}

TEST(SharedString, texts_written_by_one_handle_read_back_through_another)
{
    const QString name = UniqueName();
    CSharedString writer;
    CSharedString reader;
    writer.Create(name);
    reader.Create(name);

    const QString ideograph = QString::fromUtf8("\xF0\xA0\x80\x80");  // U+20000, a surrogate pair
    // The limit is 32765 characters, and the text bytes must also fit in the 65531 bytes after the
    // length. 16383 characters of 한 take 4 bytes each, 65532 in all, so only 16382 are kept, while
    // 32764 a plus one 借 take 65530 bytes and fit. A written zero character ends the text that is
    // read back.
    struct Case {
        const char* what;
        QString written, read;
    } const cases[] = {
        {"ascii", "ABC", "ABC"},
        {"chinese", "借阅转办", "借阅转办"},
        {"shorter after longer", "AB", "AB"},
        {"empty", "", ""},
        {"zero character inside", QStringLiteral("a") + QChar(0) + QStringLiteral("b"), "a"},
        {"code page form longer than two bytes a character", "한한µ", "한한µ"},
        {"surrogate pair", ideograph + "x", ideograph + "x"},
        {"ascii at the limit", Repeated("a", 32765), Repeated("a", 32765)},
        {"chinese at the limit", Repeated("借", 32765), Repeated("借", 32765)},
        {"ascii one over the limit", Repeated("a", 32766), Repeated("a", 32765)},
        {"chinese far over the limit", Repeated("借", 40000), Repeated("借", 32765)},
        {"a pair is never split", Repeated("a", 32764) + ideograph, Repeated("a", 32764)},
        {"the bytes run out before the characters", Repeated("한", 16383), Repeated("한", 16382)},
        {"mixed, just fitting", Repeated("a", 32764) + "借", Repeated("a", 32764) + "借"},
    };
    for (const Case& c : cases) {
        writer.setItem(c.written);
        EXPECT_TRUE(SameText(reader.item(), c.read)) << c.what;
        // The writer also reads back the cut text, not the text it was given.
        EXPECT_TRUE(SameText(writer.item(), c.read)) << c.what;
    }
}

TEST(SharedString, the_block_holds_the_length_then_the_code_page_bytes)
{
    const QString name = UniqueName();
    CSharedString shared;
    shared.Create(name);
    RawBlock raw(name);
    ASSERT_TRUE(raw.attached);

    struct Case {
        QString text;
        // For texts with multi-byte characters the length field is not the byte count: 借阅 stores 2
        // for 4 bytes, and µ한 stores 4 for 8.
        qint32 length;
        QByteArray bytes;  // from offset 4, then whatever follows is left as it was
        // Whether the byte just after the text must be zero; when false, that byte must still hold
        // the fill.
        bool zeroByte;
    } const cases[] = {
        {"ABC", 3, "ABC", true},
        {"借阅", 2, "\xBD\xE8\xD4\xC4", false},
        {"", 0, "", false},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), 3, QByteArray("a\0b", 3), true},
        {"한", 2, "\x83\x36\x84\x33", false},
        {"µ한", 4, "\x81\x30\x85\x38\x83\x36\x84\x33", false},
    };
    for (const Case& c : cases) {
        // Refilled before each case, so the bytes of a longer earlier text cannot pass for bytes
        // of the current one.
        raw.fillText('X');
        shared.setItem(c.text);
        EXPECT_EQ(raw.lengthField(), c.length) << Str(c.text);
        EXPECT_EQ(QByteArray(raw.bytes() + 4, c.bytes.size()), c.bytes) << Str(c.text);
        const qsizetype after = 4 + c.bytes.size();
        EXPECT_EQ(raw.bytes()[after], c.zeroByte ? '\0' : 'X') << Str(c.text);
        // The byte after that must be untouched, so a write never clears the rest of the block.
        EXPECT_EQ(raw.bytes()[after + 1], 'X') << Str(c.text);
    }
}

TEST(SharedString, a_corrupt_length_word_never_reads_past_the_block)
{
    const QString name = UniqueName();
    CSharedString shared;
    shared.Create(name);
    RawBlock raw(name);
    ASSERT_TRUE(raw.attached);
    raw.fillText('Z');
    // The system maps whole pages, and the zero in the last page's spare byte
    // would stop a reader that runs past the block before it strays further.
    raw.bytes()[raw.size()] = 'Z';

    // A negative or zero length reads nothing, and a length of n reads 2n bytes of Z until the
    // 65531 text bytes run out: 2 gives 4, 32765 gives 65530, and anything larger gives 65531.
    struct Case {
        qint32 length;
        int expected;  // the number of "Z" read back
    } const cases[] = {
        {-1, 0}, {INT_MIN, 0}, {0, 0}, {2, 4}, {32765, 65530}, {32766, 65531}, {40000, 65531}, {INT_MAX, 65531},
    };
    for (const Case& c : cases) {
        raw.setLengthField(c.length);
        EXPECT_TRUE(SameText(shared.item(), Repeated("Z", c.expected))) << c.length;
    }
    // A normal write after the corrupt lengths sets the length field again and reads back as
    // usual.
    shared.setItem("ABC");
    EXPECT_EQ(Str(shared.item()), "ABC");
}

TEST(SharedString, before_create_both_directions_raise_type_mismatch)
{
    CSharedString shared;
    const std::function<void()> calls[] = {
        [&] { (void)shared.item(); },
        [&] { shared.setItem("ABC"); },
    };
    for (const auto& call : calls) {
        const std::optional<RuntimeError> error = RaisedBy(call);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->number(), vbErr::TypeMismatch);
        EXPECT_EQ(Str(error->source()), "core_unit_tests.VBError");
        EXPECT_EQ(Str(error->description()), "Type mismatch");
    }
}

TEST(SharedString, an_empty_name_raises_error_160_and_keeps_the_block_held)
{
    const QString name = UniqueName();
    CSharedString shared;
    shared.Create(name);
    shared.setItem("kept");

    // A failed Create with an empty name leaves the handle joined to its earlier block, as the
    // later read of kept shows.
    const std::optional<RuntimeError> error = RaisedBy([&] { shared.Create(QString()); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number(), vbObjectError + 160);
    EXPECT_EQ(Str(error->source()), "core_unit_tests.Windows");
    EXPECT_EQ(Str(error->description()), "One or more arguments are not correct.\r\n");
    EXPECT_EQ(Str(shared.item()), "kept");

    CSharedString fresh;
    // A handle that never had a block gets the same error and stays without a block, so reads
    // still raise type mismatch.
    EXPECT_EQ(testsupport::RaisedErrorNumber([&] { fresh.Create(QString()); }), vbObjectError + 160);
    EXPECT_EQ(testsupport::RaisedErrorNumber([&] { (void)fresh.item(); }), vbErr::TypeMismatch);
}

TEST(SharedString, create_on_a_filled_block_keeps_its_text)
{
    const QString name = UniqueName();
    CSharedString first;
    first.Create(name);
    first.setItem("QZ801123");
    CSharedString second;
    // Create on a name whose block already exists joins that block and leaves its text as it is.
    second.Create(name);
    EXPECT_EQ(Str(second.item()), "QZ801123");
}

TEST(SharedString, the_block_lives_while_any_handle_holds_it)
{
    const QString name = UniqueName();
    auto first = std::make_unique<CSharedString>();
    auto second = std::make_unique<CSharedString>();
    first->Create(name);
    second->Create(name);
    first->setItem("held");
    // first lets go while second still holds the block, so third still finds the text.
    first.reset();
    auto third = std::make_unique<CSharedString>();
    third->Create(name);
    EXPECT_EQ(Str(third->item()), "held");

    second.reset();
    // Once every handle is gone the block ends, and a new Create starts again from the empty text.
    third.reset();
    CSharedString fourth;
    fourth.Create(name);
    EXPECT_EQ(Str(fourth.item()), "");
}

TEST(SharedString, a_second_create_moves_the_object_to_the_other_block)
{
    const QString one = UniqueName();
    const QString two = UniqueName();
    CSharedString shared;
    shared.Create(one);
    shared.setItem("one");
    shared.Create(one);
    EXPECT_EQ(Str(shared.item()), "one");

    // Moving to another name lets go of the first block, which had no other holder here.
    shared.Create(two);
    EXPECT_EQ(Str(shared.item()), "");
    shared.setItem("two");

    // Nobody holds the first block any more.
    CSharedString other;
    other.Create(one);
    EXPECT_EQ(Str(other.item()), "");
    other.Create(two);
    EXPECT_EQ(Str(other.item()), "two");
}

}  // namespace
