// The values of a batch file of reader ids or card barcodes: the texts no
// reader id or card barcode can be are passed over and counted, the values
// are handed over a batch at a time, and a file of any size is read in the
// same memory.

#include "readers/readerfile.h"

#include "platform/text/textfile.h"
#include "tests/support/childpeak.h"
#include "tests/support/str.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>


namespace {

using testsupport::Str;

class ReaderFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(files.isValid()); }

    QString write(const QByteArray& bytes)
    {
        const QString path = files.filePath(QStringLiteral("values.txt"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    QTemporaryDir files;
};

// Bytes as a binary file holds them: NULs, control characters and bytes that
// are no character, with no line end among them.
QByteArray BinaryBytes()
{
    QByteArray bytes("PK\x03\x04", 4);
    for (int i = 0; i < 256; ++i) {
        if (i != '\r' && i != '\n')
            bytes += static_cast<char>(i);
    }
    return bytes;
}

TEST_F(ReaderFileTest, texts_no_reader_id_or_barcode_can_be_are_passed_over_and_counted)
{
    const QByteArray twenty("abcdefghij0123456789");
    const QString chinese = QStringLiteral("读者证号码读者证号码读者证号码读者证号码");  // twenty
    struct Case {
        const char* label;
        QByteArray bytes;
        QString delimiter;
        QStringList values;
        qint64 passedOver;
    };
    const Case cases[] = {
        {"a NUL in a line", QByteArray("ab01\r\nbx\0" "02\r\ncd02", 17), {}, {"AB01", "CD02"}, 1},
        {"a NUL at a line's end", QByteArray("ab01\0\r\ncd02\r\n", 13), {}, {"CD02"}, 1},
        {"a line of 2,000 characters", "ab01\r\n" + QByteArray(2000, 'x') + "\r\ncd02\r\n", {}, {"AB01", "CD02"}, 1},
        {"a binary file with good lines", "ab01\r\n" + BinaryBytes() + "\r\n" + BinaryBytes() + "\ncd02", {},
         {"AB01", "CD02"}, 2},
        {"twenty characters and twenty-one", twenty + "\r\n" + twenty + "k\r\n", {}, {twenty.toUpper()}, 1},
        {"twenty Chinese characters and twenty-one", (chinese + u'\n' + chinese + QStringLiteral("码\n")).toUtf8(), {},
         {chinese}, 1},
        {"four-byte characters count once", QStringLiteral("𠀀").repeated(20).toUtf8(), {},
         {QStringLiteral("𠀀").repeated(20)}, 0},
        {"blanks around a value, however many", QByteArray(3000, ' ') + "ab 01" + QByteArray(3000, '\t') + "\r\n", {},
         {"AB 01"}, 0},
        {"a value with many blanks inside", "ab" + QByteArray(30, ' ') + "01\r\ncd02", {}, {"CD02"}, 1},
        {"a delimiter", "ab01|" + QByteArray(2000, 'y') + "|" + QByteArray("x\0y", 3) + "||cd02|", QStringLiteral("|"),
         {"AB01", "CD02"}, 2},
        {"a delimiter of two characters", "ab01;;;cd02;;" + QByteArray(25, 'z') + ";", QStringLiteral(";;"),
         {"AB01", ";CD02"}, 1},
        {"only texts passed over", QByteArray("\0\r\n", 3) + QByteArray(21, 'q'), {}, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QStringList values;
        const std::optional<ReaderFileCount> count = ReadReaderFile(write(c.bytes), c.delimiter, [&](const QStringList& some) {
            values += some;
            return true;
        });
        ASSERT_TRUE(count.has_value());
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(count->values, c.values.size());
        EXPECT_EQ(count->passedOver, c.passedOver);
        // The text read whole gives the same values.
        EXPECT_EQ(ReaderFileValues(text::ReadTextFile(files.filePath(QStringLiteral("values.txt")))->text, c.delimiter),
                  c.values);
    }
    EXPECT_FALSE(ReadReaderFile(files.filePath(QStringLiteral("missing.txt")), {}, [](const QStringList&) {
                     return true;
                 }).has_value());
}

TEST_F(ReaderFileTest, the_values_are_handed_over_a_batch_at_a_time_in_file_order_until_the_taker_stops)
{
    QByteArray bytes;
    const qsizetype total = 2 * kReaderFileValuesAtOnce + 5;
    for (qsizetype i = 0; i < total; ++i)
        bytes += "b" + QByteArray::number(i) + "\r\n";
    const QString path = write(bytes);

    std::vector<QStringList> batches;
    const auto count = ReadReaderFile(path, {}, [&](const QStringList& values) {
        batches.push_back(values);
        return true;
    });
    ASSERT_TRUE(count.has_value());
    EXPECT_EQ(count->values, total);
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[0].size(), kReaderFileValuesAtOnce);
    EXPECT_EQ(batches[1].size(), kReaderFileValuesAtOnce);
    EXPECT_EQ(batches[2].size(), 5);
    EXPECT_EQ(Str(batches[0].front()), "B0");
    EXPECT_EQ(Str(batches[1].front()), "B" + std::to_string(kReaderFileValuesAtOnce));
    EXPECT_EQ(Str(batches[2].back()), "B" + std::to_string(total - 1));

    // A taker that stops (a failed server call) gets nothing more.
    int calls = 0;
    ASSERT_TRUE(ReadReaderFile(path, {}, [&](const QStringList&) { return ++calls, false; }).has_value());
    EXPECT_EQ(calls, 1);
}

// The peak memory of a child process that reads the file as the look-up
// does, over what it held before; -1 when the child did not read it.
long GrowthToRead(const QString& path)
{
    const auto outcome = testsupport::RunInChild([&path] {
        qint64 values = 0;
        const auto count = ReadReaderFile(path, {}, [&](const QStringList& some) {
            values += some.size();
            return true;
        });
        return count && values > 0;
    });
    return outcome && outcome->report ? outcome->peakGrowthKiB : -1;
}

TEST_F(ReaderFileTest, a_large_file_is_read_in_the_memory_of_a_few_pieces)
{
    // 96 MB of barcodes, a line of 8 MB and NULs among them.
    const QString path = files.filePath(QStringLiteral("large.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray block;
        for (int i = 0; i < 100000; ++i)
            block += "BX" + QByteArray::number(1000000 + i) + "\r\n";
        block += QByteArray("\0\r\n", 3);
        while (file.size() < 88 * 1024 * 1024)
            ASSERT_EQ(file.write(block), block.size());
        ASSERT_EQ(file.write(QByteArray(8 * 1024 * 1024, 'L')), 8 * 1024 * 1024);
        ASSERT_EQ(file.write("\r\nBX1\r\n"), 7);
    }
    const long growthKiB = GrowthToRead(path);
    ASSERT_GE(growthKiB, 0) << "the child did not read the file";
    // The whole file would be 96 MB of bytes and twice that as text.
    EXPECT_LT(growthKiB, 24 * 1024);
}

}  // namespace
