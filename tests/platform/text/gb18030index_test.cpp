// The code page against the WHATWG GB18030 index as Debian's
// libjs-text-encoding ships it (scripts/install-deps installs it): every
// two-byte code and every four-byte code of the Basic Multilingual Plane
// reads as the index says and is written back as the standard's encoder
// writes it.

#include "platform/text/codepage.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

constexpr char kIndexes[] = "/usr/share/javascript/text-encoding/encoding-indexes.js";

struct Gb18030Index {
    std::vector<char32_t> twoByte;
    std::vector<std::pair<quint32, char32_t>> ranges;
};

Gb18030Index ReadIndex()
{
    QFile file(QString::fromLatin1(kIndexes));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray source = file.readAll();
    const QByteArray marker = "global[\"encoding-indexes\"] =";
    const qsizetype start = source.indexOf(marker) + marker.size();
    const qsizetype end = source.indexOf("};", start) + 1;
    const QJsonObject indexes = QJsonDocument::fromJson(source.mid(start, end - start)).object();
    Gb18030Index index;
    for (const QJsonValue& code : indexes.value(QStringLiteral("gb18030")).toArray())
        index.twoByte.push_back(static_cast<char32_t>(code.toInt()));
    for (const QJsonValue& range : indexes.value(QStringLiteral("gb18030-ranges")).toArray())
        index.ranges.emplace_back(range.toArray().at(0).toInt(), range.toArray().at(1).toInt());
    return index;
}

// The standard's 2024 amendment for GB18030-2022: 18 two-byte codes that the
// index of 2016 gave to private-use points read as these characters.
const std::map<const char*, char32_t> kAmended = {
    {"a6d9", 0xFE10}, {"a6da", 0xFE12}, {"a6db", 0xFE11}, {"a6dc", 0xFE13}, {"a6dd", 0xFE14}, {"a6de", 0xFE15},
    {"a6df", 0xFE16}, {"a6ec", 0xFE17}, {"a6ed", 0xFE18}, {"a6f3", 0xFE19}, {"fe59", 0x9FB4}, {"fe61", 0x9FB5},
    {"fe66", 0x9FB6}, {"fe67", 0x9FB7}, {"fe6d", 0x9FB8}, {"fe7e", 0x9FB9}, {"fe90", 0x9FBA}, {"fea0", 0x9FBB},
};

QByteArray TwoBytes(quint32 pointer)
{
    const quint32 trail = pointer % 190;
    QByteArray bytes;
    bytes.append(static_cast<char>(pointer / 190 + 0x81));
    bytes.append(static_cast<char>(trail + (trail < 0x3F ? 0x40 : 0x41)));
    return bytes;
}

QByteArray FourBytes(quint32 pointer)
{
    QByteArray bytes;
    bytes.append(static_cast<char>(pointer / 12600 + 0x81));
    bytes.append(static_cast<char>(pointer % 12600 / 1260 + 0x30));
    bytes.append(static_cast<char>(pointer % 1260 / 10 + 0x81));
    bytes.append(static_cast<char>(pointer % 10 + 0x30));
    return bytes;
}

// Not QString::fromUcs4, which takes U+FEFF for a byte order mark.
QString CodePointText(char32_t code)
{
    if (code > 0xFFFF)
        return QString(QChar(QChar::highSurrogate(code))) + QChar(QChar::lowSurrogate(code));
    return QString(QChar(static_cast<char16_t>(code)));
}

class Gb18030IndexTest : public testing::Test {
protected:
    void SetUp() override
    {
        index = ReadIndex();
        ASSERT_EQ(index.twoByte.size(), 23940u) << kIndexes << " (libjs-text-encoding) is needed";
        ASSERT_EQ(index.ranges.size(), 207u);
        for (const auto& [hex, code] : kAmended) {
            const QByteArray bytes = QByteArray::fromHex(hex);
            const quint32 pointer = (static_cast<uchar>(bytes[0]) - 0x81u) * 190 + static_cast<uchar>(bytes[1]) -
                                    (static_cast<uchar>(bytes[1]) < 0x7F ? 0x40u : 0x41u);
            ASSERT_TRUE(index.twoByte[pointer] >= 0xE000 && index.twoByte[pointer] <= 0xF8FF) << hex;
            index.twoByte[pointer] = code;
        }
    }

    // The code point of a four-byte pointer by the standard's ranges, or 0.
    char32_t RangesCodePoint(quint32 pointer) const
    {
        if ((pointer > 39419 && pointer < 189000) || pointer > 1237575)
            return 0;
        if (pointer == 7457)
            return 0xE7C7;
        auto range = index.ranges.front();
        for (const auto& r : index.ranges)
            if (r.first <= pointer)
                range = r;
        return range.second + (pointer - range.first);
    }

    Gb18030Index index;
};

TEST_F(Gb18030IndexTest, every_two_byte_code_reads_as_the_index_says_and_is_written_back)
{
    std::map<char32_t, quint32> first;
    for (quint32 pointer = 0; pointer < index.twoByte.size(); ++pointer)
        first.try_emplace(index.twoByte[pointer], pointer);
    int failures = 0;
    for (quint32 pointer = 0; pointer < index.twoByte.size() && failures < 20; ++pointer) {
        const QByteArray bytes = TwoBytes(pointer);
        const QString expected = CodePointText(index.twoByte[pointer]);
        const QString read = text::FromCodePage(bytes);
        // A character the index holds twice (U+3000 at A1A1 and A3A0) is
        // written with its first code.
        const QByteArray written = text::ToCodePage(read);
        if (read != expected || written != TwoBytes(first.at(index.twoByte[pointer]))) {
            ++failures;
            ADD_FAILURE() << bytes.toHex().toStdString() << " read as U+" << QString::number(read.at(0).unicode(), 16).toStdString()
                          << ", written " << written.toHex().toStdString();
        }
    }
    EXPECT_EQ(first.size(), index.twoByte.size() - 1) << "one character twice, U+3000";
}

TEST_F(Gb18030IndexTest, every_four_byte_code_reads_as_the_ranges_say_and_is_written_back)
{
    std::map<char32_t, quint32> twoByte;
    for (quint32 pointer = 0; pointer < index.twoByte.size(); ++pointer)
        twoByte.try_emplace(index.twoByte[pointer], pointer);
    std::vector<quint32> pointers;
    for (quint32 pointer = 0; pointer <= 39419; ++pointer)
        pointers.push_back(pointer);
    // The supplementary planes, one range by the ranges' arithmetic: each
    // plane's first and last code and a spread between.
    for (quint32 pointer = 189000; pointer <= 1237575; pointer += 4093)
        pointers.push_back(pointer);
    pointers.push_back(1237575);
    int failures = 0;
    int fourByteWritten = 0;
    for (const quint32 pointer : pointers) {
        if (failures >= 20)
            break;
        const QByteArray bytes = FourBytes(pointer);
        const char32_t code = RangesCodePoint(pointer);
        const QString read = text::FromCodePage(bytes);
        if (read != CodePointText(code)) {
            ++failures;
            ADD_FAILURE() << bytes.toHex().toStdString() << " read wrong";
            continue;
        }
        // A character with a two-byte code (the 18 GB18030-2022 gave one)
        // is written with it.
        const auto two = twoByte.find(code);
        const QByteArray expected = two != twoByte.end() ? TwoBytes(two->second) : bytes;
        if (two == twoByte.end())
            ++fourByteWritten;
        if (text::ToCodePage(read) != expected) {
            ++failures;
            ADD_FAILURE() << bytes.toHex().toStdString() << " written " << text::ToCodePage(read).toHex().toStdString();
        }
    }
    EXPECT_EQ(fourByteWritten, static_cast<int>(pointers.size()) - 18);
    // Past the ranges: no character.
    for (const quint32 pointer : {39420u, 188999u, 1237576u})
        EXPECT_EQ(text::FromCodePage(FourBytes(pointer)), QString(QChar::ReplacementCharacter)) << pointer;
}

}  // namespace
