/*
 * Checks the text layer. DetectTextEncoding tells the code page, UTF-8 and UTF-8 with a BOM apart
 * by the bytes, and DecodeText and EncodeText convert between them. ReadTextFile and
 * ReadTextFileInPieces read a file found in any letter case, while WriteTextFile and
 * WriteFileAtomically replace a file. Piecewise reading is compared with a whole read for several
 * piece sizes. Writes are checked to keep the encoding and permission bits and to leave no
 * temporary file.
 */
#include "platform/text/codepage.h"
#include "platform/text/textfile.h"
#include "tests/platform/text/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using testfiles::ModeBits;
using testfiles::PutBytes;
using testfiles::ReadBytes;
using text::TextEncoding;


TEST(TextDecoding, tells_utf8_from_the_code_page_by_the_bytes)
{
    const QString chinese = QStringLiteral("使用检索途径");
    struct Case {
        const char* what;
        QByteArray bytes;
        TextEncoding encoding;
        QString text;
    };
    // Empty input and pure ASCII count as the code page, and a BOM decides even before ASCII. An
    // overlong form, an encoded surrogate or a cut sequence keeps UTF-8 from being chosen.
    const QList<Case> cases = {
        {"empty", QByteArray(), TextEncoding::CodePage, QString()},
        {"pure ASCII", "[LEND]\r\n001=a;1;0", TextEncoding::CodePage, QStringLiteral("[LEND]\r\n001=a;1;0")},
        {"code page Chinese", text::ToCodePage(chinese), TextEncoding::CodePage, chinese},
        {"UTF-8 Chinese", chinese.toUtf8(), TextEncoding::Utf8, chinese},
        {"UTF-8 with BOM", text::kUtf8Bom + chinese.toUtf8(), TextEncoding::Utf8WithBom, chinese},
        {"BOM before ASCII", text::kUtf8Bom + "abc", TextEncoding::Utf8WithBom, QStringLiteral("abc")},
        // A four-byte GB18030 character and the euro sign, which CP936 lacks.
        {"code page beyond CP936", text::ToCodePage(QStringLiteral("€𠀀")), TextEncoding::CodePage,
         QStringLiteral("€𠀀")},
        // Not UTF-8 though every byte is above 0x7F: an overlong "/" and an
        // encoded surrogate are refused, so the bytes are the code page's.
        {"overlong UTF-8", "\xC0\xAF", TextEncoding::CodePage, text::FromCodePage("\xC0\xAF")},
        {"encoded surrogate", "\xED\xA0\x80", TextEncoding::CodePage, text::FromCodePage("\xED\xA0\x80")},
        {"UTF-8 cut in a character", chinese.toUtf8().chopped(1), TextEncoding::CodePage,
         text::FromCodePage(chinese.toUtf8().chopped(1))},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text::DetectTextEncoding(c.bytes), c.encoding) << c.what;
        // Without an encoding given, DecodeText decodes as the detected encoding, so the text must
        // match in every case.
        EXPECT_EQ(text::DecodeText(c.bytes).toStdString(), c.text.toStdString()) << c.what;
    }
}

TEST(TextDecoding, encoding_and_decoding_give_back_the_text_in_every_encoding)
{
    const QString sample = QStringLiteral("题名:02:1 €𠀀 ABC");
    // For each encoding, the bytes must detect as that same encoding and decode back to the
    // sample, and only Utf8WithBom starts with the BOM.
    for (const TextEncoding encoding : {TextEncoding::CodePage, TextEncoding::Utf8, TextEncoding::Utf8WithBom}) {
        const QByteArray bytes = text::EncodeText(sample, encoding);
        EXPECT_EQ(bytes.startsWith(text::kUtf8Bom), encoding == TextEncoding::Utf8WithBom);
        EXPECT_EQ(text::DetectTextEncoding(bytes), encoding);
        EXPECT_EQ(text::DecodeText(bytes, encoding).toStdString(), sample.toStdString());
    }
}

class TextFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& relative) const { return dir.filePath(relative); }

    QTemporaryDir dir;
};

TEST_F(TextFileTest, reads_a_file_named_in_the_system_s_way_with_its_encoding)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("cfg/lt")));
    PutBytes(path(QStringLiteral("cfg/lt/ZI4_Email_Body.ini")), text::ToCodePage(QStringLiteral("尊敬的读者：\r\n")));

    // Backslashes and other letter cases resolve to the file on disk, and the result carries the
    // encoding that was detected.
    const auto file = text::ReadTextFile(dir.path() + QStringLiteral("\\CFG\\Lt\\zi4_email_body.INI"));
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->text.toStdString(), "尊敬的读者：\r\n");
    EXPECT_EQ(file->encoding, TextEncoding::CodePage);

    EXPECT_FALSE(text::ReadTextFile(path(QStringLiteral("cfg/lt/missing.ini"))).has_value());
    EXPECT_FALSE(text::ReadTextFile(path(QStringLiteral("cfg"))).has_value()) << "a folder is no text file";
}

TEST_F(TextFileTest, a_file_read_in_pieces_gives_the_text_read_whole_a_piece_at_a_time)
{
    const QString chinese = QStringLiteral("读者04\r\n€𠀀条码 ");
    QByteArray longCodePage;  // no byte below 0x30 for a long way
    for (int i = 0; i < 300; ++i)
        longCodePage += text::ToCodePage(QStringLiteral("读𠀀A"));
    struct Case {
        const char* what;
        QByteArray bytes;
        qsizetype leastPiece = 4;  // a run of bytes that are no character cut elsewhere reads otherwise
    };
    // The binary case runs only with pieces of 16 bytes or more; the others run from 4 bytes up to
    // kTextPieceBytes.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"ASCII", "ab01\r\ncd02\r\n"},
        {"the code page", text::ToCodePage(chinese.repeated(40))},
        {"the code page without line ends", longCodePage},
        {"UTF-8", chinese.repeated(40).toUtf8()},
        {"UTF-8 with BOM", text::kUtf8Bom + chinese.repeated(40).toUtf8()},
        {"a BOM alone", text::kUtf8Bom},
        {"UTF-8 until a bad byte at the end", chinese.repeated(40).toUtf8() + "\xFF"},
        {"UTF-8 cut in a character", chinese.repeated(40).toUtf8().chopped(1)},
        {"a code page code cut short", text::ToCodePage(chinese.repeated(40)) + "\x81"},
        {"binary", QByteArray("\x00\x81\x30\xFF\xFE\x80\x0A\xC3\x28\x00\x95\x33\x81", 13).repeated(50), 16},
    };
    const QString file = path(QStringLiteral("values.txt"));
    for (const Case& c : cases) {
        PutBytes(file, c.bytes);
        const auto whole = text::ReadTextFile(file);
        ASSERT_TRUE(whole.has_value()) << c.what;
        // At every piece size the joined pieces must equal the text of the whole read.
        for (const qsizetype pieceBytes : {qsizetype(4), qsizetype(5), qsizetype(7), qsizetype(64), text::kTextPieceBytes}) {
            if (pieceBytes < c.leastPiece)
                continue;
            SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(pieceBytes));
            QString joined;
            qsizetype longest = 0;
            ASSERT_TRUE(text::ReadTextFileInPieces(
                file,
                [&](QStringView piece) {
                    joined += piece;
                    longest = std::max(longest, piece.size());
                    return true;
                },
                pieceBytes));
            EXPECT_EQ(joined.toStdString(), whole->text.toStdString());
            // A piece is decoded from what one read gave and the few bytes
            // of a character the read before cut.
            EXPECT_LE(longest, pieceBytes + 3);
        }
    }

    // Stopped by its reader; a file that is not there or cannot be read.
    PutBytes(file, "ab01\r\n");
    int pieces = 0;
    // The reader returns false after the first piece, which stops the read while the call still
    // reports success.
    EXPECT_TRUE(text::ReadTextFileInPieces(file, [&](QStringView) { return ++pieces, false; }, 4));
    EXPECT_EQ(pieces, 1);
    const auto take = [](QStringView) { return true; };
    EXPECT_FALSE(text::ReadTextFileInPieces(path(QStringLiteral("missing.txt")), take));
    EXPECT_FALSE(text::ReadTextFileInPieces(dir.path(), take)) << "a folder is no text file";
    const QString unreadable = path(QStringLiteral("unreadable.txt"));
    // ReadTextFileInPieces must report false for a link to /proc/self/mem.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), unreadable));
    EXPECT_FALSE(text::ReadTextFileInPieces(unreadable, take));
}

TEST_F(TextFileTest, a_rewrite_keeps_the_encoding_read_and_the_permission_bits)
{
    const QString file = path(QStringLiteral("notes.txt"));
    PutBytes(file, text::kUtf8Bom + QStringLiteral("旧").toUtf8());
    const QFileDevice::Permissions ownerAndGroupRead =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(file, ownerAndGroupRead));

    const auto read = text::ReadTextFile(file);
    ASSERT_TRUE(read.has_value());
    // Passing back the encoding that was read keeps the BOM on the rewritten file.
    ASSERT_TRUE(text::WriteTextFile(file, QStringLiteral("新\r\n"), read->encoding));

    EXPECT_EQ(ReadBytes(file), text::kUtf8Bom + QStringLiteral("新\r\n").toUtf8());
    // The mode bits survive the rewrite, and only notes.txt remains in the folder.
    EXPECT_EQ(ModeBits(file), ownerAndGroupRead);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("notes.txt")})
        << "the temporary file is left behind";
}

TEST_F(TextFileTest, permissions_given_replace_the_old_ones)
{
    const QString file = path(QStringLiteral("vorlex.ini"));
    PutBytes(file, "[LIB-DATA]\r\n");
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadGroup | QFileDevice::ReadOther));

    // Permissions passed in replace the old mode, so group and other read are gone afterwards.
    ASSERT_TRUE(text::WriteFileAtomically(file, "[LIB-DATA]\r\nLIB_SERVER=DEMO\r\n",
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    EXPECT_EQ(ReadBytes(file), "[LIB-DATA]\r\nLIB_SERVER=DEMO\r\n");
    EXPECT_FALSE(QFileInfo(file).permissions().testAnyFlags(QFileDevice::ReadGroup | QFileDevice::ReadOther));
}

TEST_F(TextFileTest, a_write_into_a_missing_folder_fails_and_says_why)
{
    QString error;
    // A failed write fills the optional error text and creates no folder.
    EXPECT_FALSE(text::WriteTextFile(path(QStringLiteral("nowhere/file.txt")), QStringLiteral("x"),
                                     TextEncoding::CodePage, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("nowhere"))));
}

}  // namespace
