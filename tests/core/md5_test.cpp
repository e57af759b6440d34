/*
 * Tests two MD5 classes, clsMD5 and clsMD5Chi, against the RFC 1321 test suite and against the
 * system md5sum tool run as a child process. Texts are digested through DigestStrToHexStr and
 * Md5_String_Calc, files through DigestFileToHexStr and Md5_File_Calc. Streams go through MD5Init,
 * then MD5Update calls, then MD5Final, and are read with GetValues. The tests also cover text
 * needing more than one byte per character, bad update lengths, unreadable files, the register
 * readouts and the rotate helper. Digests are compared as upper-case hexadecimal.
 */
#include "core/md5.h"

#include "tests/support/runtimeerrors.h"
#include "tests/support/str.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>

namespace {

using testsupport::RaisedErrorNumber;

using testsupport::Str;

// md5sum's digest of the bytes, upper-cased; the reference every digest here
// is held against.
QString Md5sumOf(const QByteArray& bytes)
{
    QProcess md5sum;
    md5sum.start(QStringLiteral("md5sum"), {});
    // A failure returns text that can never equal a 32-digit digest, so the comparing test fails
    // instead of passing by accident.
    if (!md5sum.waitForStarted(30000))
        return QStringLiteral("md5sum did not start");
    md5sum.write(bytes);
    // Closing the write channel ends md5sum's input; without it md5sum would keep waiting and
    // waitForFinished would time out.
    md5sum.closeWriteChannel();
    if (!md5sum.waitForFinished(30000) || md5sum.exitCode() != 0)
        return QStringLiteral("md5sum failed");
    // md5sum prints 32 lower-case hex digits before the input's name, so the first 32 characters
    // upper-cased are the digest.
    return QString::fromLatin1(md5sum.readAllStandardOutput().left(32)).toUpper();
}

QString Md5sumOfFile(const QString& path)
{
    QProcess md5sum;
    // The path is passed as an argument, so md5sum reads the same file the classes read.
    md5sum.start(QStringLiteral("md5sum"), {path});
    if (!md5sum.waitForFinished(30000) || md5sum.exitCode() != 0)
        return QStringLiteral("md5sum failed");
    return QString::fromLatin1(md5sum.readAllStandardOutput().left(32)).toUpper();
}

// Printable ASCII that does not repeat with a period of 64, so a block
// boundary falling in the wrong place changes the digest.
QByteArray AsciiBytes(qsizetype length)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < length; ++i)
        bytes.append(static_cast<char>(' ' + (i * 7 + i / 95) % 95));
    return bytes;
}

QString DigestOne(const QString& text)
{
    // A new object per call, so no state carries from one digest to the next.
    return clsMD5().DigestStrToHexStr(text);
}

QString DigestChi(const QString& text)
{
    return clsMD5Chi().Md5_String_Calc(text);
}

TEST(clsMD5, texts_give_the_rfc_1321_test_suite_digests_in_upper_case_in_both_classes)
{
    struct Case {
        QString text, digest;
    } const cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const Case& c : cases) {
        // Both classes must give the same upper-case digest for the same text.
        EXPECT_EQ(Str(DigestOne(c.text)), Str(c.digest)) << Str(c.text);
        EXPECT_EQ(Str(DigestChi(c.text)), Str(c.digest)) << Str(c.text);
    }
}

TEST(clsMD5, texts_around_the_padding_boundaries_match_md5sum_in_both_classes)
{
    // MD5 pads with one 0x80 byte and an eight-byte length, so 55 bytes still fit one 64-byte
    // block while 56 need two; 119 and 120 repeat that edge at two and three blocks, and the range
    // runs to 129 to cross both.
    for (qsizetype length = 55; length <= 129; ++length) {
        const QByteArray bytes = AsciiBytes(length);
        const QString text = QString::fromLatin1(bytes);
        const std::string expected = Str(Md5sumOf(bytes));
        EXPECT_EQ(Str(DigestOne(text)), expected) << length;
        EXPECT_EQ(Str(DigestChi(text)), expected) << length;
    }
}

TEST(clsMD5, texts_beyond_a_16_bit_length_are_digested_whole_in_both_classes)
{
    // 32767 and 32768 sit on either side of the largest signed 16-bit count and 100000 is past
    // 65535, so a length kept in 16 bits would give a wrong digest.
    for (const qsizetype length : {32767, 32768, 100000}) {
        const QByteArray bytes = AsciiBytes(length);
        const QString text = QString::fromLatin1(bytes);
        const std::string expected = Str(Md5sumOf(bytes));
        EXPECT_EQ(Str(DigestOne(text)), expected) << length;
        EXPECT_EQ(Str(DigestChi(text)), expected) << length;
    }
}

TEST(clsMD5, a_text_with_a_character_outside_one_code_page_byte_comes_back_unchanged)
{
    // Each case holds at least one character needing more than one code-page byte; the
    // 40000-character case puts it last, so the whole text must be checked.
    const QString cases[] = {
        QStringLiteral("中"),
        QStringLiteral("2024-05-0110:00:00ABCDEFGHIJ中文0001"),
        QStringLiteral("caf\u00e9"),                 // two bytes in GB18030
        QStringLiteral("\u20ac"),                    // two bytes in GB18030
        QStringLiteral("x\U00020000"),              // beyond GBK: four bytes
        QString(40000, u'a') + QStringLiteral("书"),  // long and double-byte
    };
    for (const QString& text : cases)
        EXPECT_EQ(DigestOne(text), text) << Str(text.left(40));
}

TEST(clsMD5Chi, texts_are_digested_over_their_gb18030_bytes)
{
    struct Case {
        QString text;
        QByteArray bytes;
    } const cases[] = {
        {QStringLiteral("中文abc"), QByteArray("\xD6\xD0\xCE\xC4" "abc")},
        {QStringLiteral("\u20ac1"), QByteArray("\xA2\xE3" "1")},
        {QStringLiteral("\U00020000"), QByteArray("\x95\x32\x82\x36")},
        {QString(16384, u'中'), QByteArray("\xD6\xD0").repeated(16384)},  // 32,768 bytes
    };
    // clsMD5Chi's digest must equal md5sum over the listed bytes, so it hashes the GB18030
    // encoding; the last case is 16384 two-byte characters, 32768 bytes.
    for (const Case& c : cases)
        EXPECT_EQ(Str(DigestChi(c.text)), Str(Md5sumOf(c.bytes))) << Str(c.text.left(10));
}

TEST(clsMD5, a_lone_surrogate_is_taken_as_the_default_character_in_both_classes)
{
    const QString text = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
    // The lone surrogate becomes '?', so the digest is that of the three bytes "a?b".
    const std::string expected = Str(Md5sumOf("a?b"));
    EXPECT_EQ(Str(DigestOne(text)), expected);
    EXPECT_EQ(Str(DigestChi(text)), expected);
}

TEST(clsMD5, a_character_the_code_page_lacks_is_taken_as_the_default_character_in_both_classes)
{
    // U+E5E5 alone has no code: A3A0 reads as the ideographic space.
    const QString text = QStringLiteral("a") + QChar(0xE5E5) + QStringLiteral("b");
    const std::string expected = Str(Md5sumOf("a?b"));
    EXPECT_EQ(Str(DigestOne(text)), expected);
    EXPECT_EQ(Str(DigestChi(text)), expected);
}

TEST(clsMD5, a_message_given_in_pieces_is_digested_as_one)
{
    const QByteArray message = AsciiBytes(128);
    const std::string expected = Str(Md5sumOf(message));
    // Each list of piece lengths sums to 128, with cuts before, on and after the 55, 56, 63 and 64
    // byte points, and some empty pieces, so buffering across calls is exercised.
    const QList<qsizetype> cases[] = {
        {10, 118}, {0, 128, 0}, {55, 73}, {56, 72}, {63, 1, 64}, {64, 64}, {1, 1, 126}, {127, 1},
    };
    for (const QList<qsizetype>& pieces : cases) {
        clsMD5 one;
        clsMD5Chi chi;
        one.MD5Init();
        chi.MD5Init();
        qsizetype at = 0;
        for (const qsizetype length : pieces) {
            // A buffer longer than the piece: only InputLen bytes count.
            const QByteArray buffer = message.mid(at, length) + "spare";
            // Both objects get the same pieces in the same order, and the last call ends at byte
            // 128.
            one.MD5Update(static_cast<qint32>(length), buffer);
            chi.MD5Update(static_cast<qint32>(length), buffer);
            at += length;
        }
        one.MD5Final();
        chi.MD5Final();
        // The failure message prints the piece count and first length, so the failing split can be
        // found.
        EXPECT_EQ(Str(one.GetValues()), expected) << pieces.size() << " pieces from " << pieces.first();
        EXPECT_EQ(Str(chi.GetValues()), expected) << pieces.size() << " pieces from " << pieces.first();
    }
}

TEST(clsMD5, one_update_takes_more_than_32767_bytes)
{
    // clsMD5 takes 70000 bytes in one update, past the largest signed 16-bit count.
    const QByteArray message = AsciiBytes(70000);
    clsMD5 md5;
    md5.MD5Init();
    md5.MD5Update(70000, message);
    md5.MD5Final();
    EXPECT_EQ(Str(md5.GetValues()), Str(Md5sumOf(message)));
}

TEST(clsMD5, an_update_length_outside_the_buffer_is_refused)
{
    struct Case {
        qint32 length;
        int error;
    } const cases[] = {{-1, 5}, {INT_MIN, 5}, {4, 9}, {INT_MAX, 9}};
    // Negative lengths must raise one error number and lengths beyond the three bytes of "abc"
    // another, in both classes alike.
    for (const Case& c : cases) {
        clsMD5 one;
        clsMD5Chi chi;
        one.MD5Init();
        chi.MD5Init();
        EXPECT_EQ(RaisedErrorNumber([&] { one.MD5Update(c.length, "abc"); }), c.error) << c.length;
        EXPECT_EQ(RaisedErrorNumber([&] { chi.MD5Update(c.length, "abc"); }), c.error) << c.length;
    }
}

TEST(clsMD5, one_object_serves_digests_one_after_another)
{
    clsMD5 one;
    clsMD5Chi chi;
    // One object digests one text after another; the unchanged "中" and the empty result for a
    // missing file must not affect the digest that follows.
    EXPECT_EQ(Str(one.DigestStrToHexStr("abc")), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(Str(one.DigestStrToHexStr("中")), "中");
    EXPECT_EQ(Str(one.DigestStrToHexStr("")), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(Str(chi.Md5_String_Calc("abc")), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(Str(chi.Md5_File_Calc("/nonexistent/file")), "");
    EXPECT_EQ(Str(chi.Md5_String_Calc("")), "D41D8CD98F00B204E9800998ECF8427E");
}

TEST(clsMD5, registers_show_the_state_words_as_signed_decimal_text)
{
    struct Registers {
        std::string a, b, c, d, values;
    };
    // Reads the four registers and the hex digest of one object together as text.
    const auto read = [](const auto& md5) {
        return Registers{Str(md5.RegisterA()), Str(md5.RegisterB()), Str(md5.RegisterC()), Str(md5.RegisterD()),
                         Str(md5.GetValues())};
    };
    // Takes the object by value, so each call works on its own copy of the temporary passed in.
    const auto check = [&](auto md5) {
        Registers r = read(md5);
        // Before MD5Init the registers read zero and the digest reads 32 zeros.
        EXPECT_EQ(r.a, "0");
        EXPECT_EQ(r.d, "0");
        EXPECT_EQ(r.values, std::string(32, '0'));

        md5.MD5Init();
        r = read(md5);
        // MD5Init loads MD5's standard starting words, shown as signed 32-bit decimals; GetValues
        // writes each word's bytes low first, giving the 0123…3210 pattern.
        EXPECT_EQ(r.a, "1732584193");
        EXPECT_EQ(r.b, "-271733879");
        EXPECT_EQ(r.c, "-1732584194");
        EXPECT_EQ(r.d, "271733878");
        EXPECT_EQ(r.values, "0123456789ABCDEFFEDCBA9876543210");

        md5.MD5Update(3, "abc");
        // After "abc" the registers hold the final state, whose bytes low first form the digest.
        md5.MD5Final();
        r = read(md5);
        EXPECT_EQ(r.a, "-1739587184");  // 98500190: the digest's first four bytes, low first
        EXPECT_EQ(r.b, "-1336946116");
        EXPECT_EQ(r.c, "2101319382");
        EXPECT_EQ(r.d, "1920983336");
        EXPECT_EQ(r.values, "900150983CD24FB0D6963F7D28E17F72");
    };
    check(clsMD5());
    check(clsMD5Chi());
}

TEST(clsMD5, long_left_rotate_carries_bits_across_the_halves_and_the_top)
{
    struct Case {
        qint32 value, bits, expected;
    } const cases[] = {
        {1, 1, 2},
        {0x00008000, 1, 0x00010000},                         // low half into high half
        {0x0000FFFF, 16, static_cast<qint32>(0xFFFF0000u)},  // -65536
        {0x40000000, 1, INT_MIN},                            // into the sign bit
        {INT_MIN, 1, 1},                                     // the top bit comes in at the bottom
        {static_cast<qint32>(0x80000001u), 31, static_cast<qint32>(0xC0000000u)},
        {0x12345678, 4, 0x23456781},
        {0x12345678, 36, 0x23456781},  // mod 32
        {-1, 13, -1},
        {0x12345678, 0, 0x12345678},
        {0x12345678, 32, 0x12345678},
        {0x12345678, 33, 0x2468ACF0},
        {0x12345678, -1, 0x12345678},  // a negative remainder rotates nothing
        {0x12345678, -33, 0x12345678},
    };
    for (const Case& c : cases) {
        // Both classes must give the same 32-bit result; a bit that leaves the top comes in at the
        // bottom, as 0x80000001 rotated by 31 gives 0xC0000000.
        EXPECT_EQ(clsMD5::LongLeftRotate(c.value, c.bits), c.expected) << c.value << " by " << c.bits;
        EXPECT_EQ(clsMD5Chi::LongLeftRotate(c.value, c.bits), c.expected) << c.value << " by " << c.bits;
    }
}

class clsMD5Files : public ::testing::Test {
protected:
    // Writes the bytes under the temporary folder and returns the path. The same name is reused
    // and opening for writing only truncates the old contents, so each case digests just its own
    // bytes. The QFile closes as it leaves scope, before the path is digested.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Removed with its files when the fixture ends.
    QTemporaryDir m_folder;
};

TEST_F(clsMD5Files, file_digests_match_md5sum_in_both_classes)
{
    QByteArray binary;
    // 131 is odd, so i * 131 mod 256 runs through every byte value in each stretch of 256.
    for (int i = 0; i < 70001; ++i)
        binary.append(static_cast<char>((i * 131) % 256));  // every byte value, past one read block
    // An empty file, exactly one and two 64-byte blocks, 119 bytes at the padding edge, bytes
    // including NUL and 0xFF, and the long binary.
    const QByteArray cases[] = {
        QByteArray(), AsciiBytes(64), AsciiBytes(128), AsciiBytes(119), QByteArray("\xD6\xD0\x00\xFF", 4), binary,
    };
    for (const QByteArray& bytes : cases) {
        const QString path = Write(QStringLiteral("Data.bin"), bytes);
        const std::string expected = Str(Md5sumOfFile(path));
        EXPECT_EQ(Str(clsMD5().DigestFileToHexStr(path)), expected) << bytes.size();
        EXPECT_EQ(Str(clsMD5Chi().Md5_File_Calc(path)), expected) << bytes.size();
    }
}

TEST_F(clsMD5Files, a_path_written_the_system_way_finds_the_file)
{
    QDir(m_folder.path()).mkdir(QStringLiteral("Cfg"));
    const QString path = Write(QStringLiteral("Cfg/Data.bin"), "abc");
    // Backslashes and a changed letter case in both folder and file name must still reach
    // Cfg/Data.bin.
    const QString written = m_folder.path() + QStringLiteral("\\CFG\\data.BIN");
    EXPECT_EQ(Str(clsMD5().DigestFileToHexStr(written)), Str(Md5sumOfFile(path)));
    EXPECT_EQ(Str(clsMD5Chi().Md5_File_Calc(written)), Str(Md5sumOfFile(path)));
}

TEST_F(clsMD5Files, a_file_that_cannot_be_read_raises_in_one_class_and_gives_empty_text_in_the_other)
{
    struct Case {
        QString path;
        int error;
    } const cases[] = {
        {m_folder.filePath(QStringLiteral("missing.bin")), 53},
        {m_folder.path(), 75},  // a folder
    };
    // For a missing file and for a folder, clsMD5 raises the expected error number while clsMD5Chi
    // returns empty text.
    for (const Case& c : cases) {
        EXPECT_EQ(RaisedErrorNumber([&] { clsMD5().DigestFileToHexStr(c.path); }), c.error) << Str(c.path);
        EXPECT_EQ(Str(clsMD5Chi().Md5_File_Calc(c.path)), "") << Str(c.path);
    }
    EXPECT_FALSE(QFile::exists(cases[0].path));  // looking never creates the file
}

}  // namespace
