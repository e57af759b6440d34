#include "marc/marcrecord.h"

#include "core/libdb.h"
#include "core/unicodemarc.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/text/codepage.h"

#include <unordered_map>

qint16 gintFieldCursor = 0;
qint16 gintCharCursor = 1;
MarcRec gMarcRec;

namespace {

// Leading blanks skipped, digits up to the first non-digit; none gives 0.
qint64 leadingNumber(QByteArrayView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    qint64 number = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        number = number * 10 + (text[i] - '0');
        if (number > 999999999)
            break;  // no directory number is that long; the caller refuses it
    }
    return number;
}

// Left-aligned in a fixed width: cut when longer, padded with blanks.
QString fixedWidth(const QString& value, int width)
{
    return value.left(width).leftJustified(width, u' ');
}

QString recordTextFromBytes()
{
    gstrSQL = QStringLiteral("SELECT * FROM marc_data WHERE marc_rec_no=") + gstrSQL + QStringLiteral(" ORDER BY data_serial");
    QString text;
    const std::shared_ptr<OraDynaset> rows = gOraDatabase->CreateDynaset(gstrSQL, 0);
    for (; !rows->IsEOF(); rows->MoveNext()) {
        for (const char* column : {"marc01", "marc02", "marc03"}) {
            const Variant& piece = rows->Fields(QString::fromLatin1(column)).Value();
            if (!piece.isNull())
                text += piece.toText();
        }
    }
    rows->Close();
    return text;
}

constexpr char kHeaderColumns[] = "marc_type, doc_type_code, lang_code, country_code, marc_use_flag, cata_oper, "
                                 "cata_date ,create_oper,create_date,opac_flag,catalog_level ";
constexpr int kHeaderColumnCount = 11;

// The header and the text of a record in byte storage, read by the two
// statements one after the other.
struct ReadParts {
    QStringList header;  // empty when marc has no row for the number
    QString text;
};

// The header and the record's pieces in one statement, so that a load costs
// one round trip to the server instead of two. The pieces are joined to
// their header: a header without pieces gives an empty record whatever it
// holds, so only pieces without a header (blank header fields) need the
// outer join. The values are read as stored, as the two statements read the
// pieces: a piece keeps the blanks it ends in, and in Unicode storage its
// text is what decoding its dumps gives (the layer loses no character on the
// way, so it needs no dump). The header's fields are cut and padded to their
// widths, so trailing blanks make no difference there. False, with nothing
// recorded, when the statement fails: the caller then reads as the two
// statements do, whose failures are the ones the callers know.
bool readInOneStatement(const QString& quotedNumber, ReadParts& parts)
{
    if (!gOraDatabase)
        return false;
    // The same for every record: made once.
    static const QString head = [] {
        QStringList headerColumns;
        for (const QString& column : QString::fromLatin1(kHeaderColumns).split(u','))
            headerColumns << QStringLiteral("m.") + column.trimmed();
        return QStringLiteral(" SELECT ") + headerColumns.join(u',') +
               QStringLiteral(", m.marc_rec_no, d.marc01, d.marc02, d.marc03 FROM marc_data d LEFT JOIN marc m "
                              "ON m.marc_rec_no = d.marc_rec_no WHERE d.marc_rec_no=");
    }();
    static const QString tail = QStringLiteral(" ORDER BY d.data_serial");
    QString sql;
    sql.reserve(head.size() + quotedNumber.size() + tail.size());
    sql.append(head).append(quotedNumber).append(tail);
    std::shared_ptr<OraDynaset> rows;
    try {
        // A read by the record's key, the same plan for every record: a
        // load of many records plans it once.
        rows = gOraDatabase->CreateDynasetByKey(sql);
    } catch (const std::exception&) {
        return false;
    }
    for (bool first = true; !rows->IsEOF(); rows->MoveNext(), first = false) {
        if (first && !rows->Fields(kHeaderColumnCount).Value().isNull()) {
            for (int c = 0; c < kHeaderColumnCount; ++c)
                parts.header << rows->Fields(c).Value().toText();
        }
        for (int c = kHeaderColumnCount + 1; c < kHeaderColumnCount + 4; ++c) {
            const Variant& piece = rows->Fields(c).Value();
            if (!piece.isNull())
                parts.text += piece.toText();
        }
    }
    rows->Close();
    return true;
}

// The twelve dumps of a marc_data row in Unicode storage: each of the three
// text columns in pieces of 500 characters, as hexadecimal, so that no
// character is lost to the client's code page on the way.
QString UnicodePieceDumps()
{
    // The same for every record: made once.
    static const QString dumps = [] {
        QStringList pieces;
        for (const char* name : {"marc01", "marc02", "marc03"}) {
            const QLatin1String column(name);
            pieces << QStringLiteral("dump(substr(%1,1,500),16)").arg(column)
                   << QStringLiteral("dump(substr(%1,501,500),16)").arg(column)
                   << QStringLiteral("dump(substr(%1,1001,500),16)").arg(column)
                   << QStringLiteral("dump(substr(%1,1501),16)").arg(column);
        }
        return pieces.join(u',');
    }();
    return dumps;
}

QString recordTextFromUnicode(const QString& quotedNumber)
{
    const QString pieces = UnicodePieceDumps();
    gstrSQL = QStringLiteral("SELECT ") + pieces + QStringLiteral(" FROM marc_data WHERE marc_rec_no=") + quotedNumber +
              QStringLiteral(" ORDER BY data_serial");
    SelectResult rows;
    // As the original, the result is not tested: a failed select leaves the
    // result unassigned and reading it fails the load.
    gintRet = LIB_DB_SelectDump(gstrSQL, rows, 0);
    QString text;
    for (qsizetype r = 2; r <= rows.RowCount() + 1; ++r) {
        for (int c = 0; c < 12; ++c)
            text += rows(r, c).toText();
    }
    return text;
}

// The part of a view QByteArray::mid gives: empty from past the end, cut at the end.
QByteArrayView slice(QByteArrayView bytes, qsizetype from, qsizetype length)
{
    if (from >= bytes.size() || length <= 0)
        return {};
    return bytes.sliced(from, std::min(length, bytes.size() - from));
}

// Leader, directory and data of a record's code-page bytes; throws on a
// leader it cannot read. The pieces are read in place: a record has many
// directory entries, and copying each out cost more than reading it.
void parseRecord(const QByteArray& bytes, MarcRec& record)
{
    const QByteArrayView leader = slice(bytes, 0, 24);
    const qint64 baseAddress = leadingNumber(slice(leader, 12, 5));
    if (leader.size() < 17 || baseAddress > 32767)
        throw RuntimeError(vbErr::Overflow);
    const double entries = rt::BankersRound((static_cast<double>(baseAddress) - 25) / 12);
    if (entries < 0)
        throw RuntimeError(vbErr::InvalidProcedureCall);
    record.FieldCount = static_cast<qint16>(entries);
    record.Data = baseAddress < bytes.size() ? bytes.mid(baseAddress) : QByteArray();
    const QByteArrayView directory = slice(bytes, 24, 12 * static_cast<qsizetype>(record.FieldCount));

    // The stored record length is not relied on; it is recomputed.
    const QByteArray length = QByteArray::number(25 + directory.size() + record.Data.size()).rightJustified(5, '0');
    QByteArray leaderBytes = length;
    leaderBytes.append(slice(leader, 5, leader.size()));
    record.Leader = text::FromCodePage(leaderBytes);

    record.Directory.assign(static_cast<size_t>(record.FieldCount) + 1, MarcDirEntry());
    for (int i = 0; i < record.FieldCount; ++i) {
        // A record cut short has a short directory: its missing entries read
        // as empty, never past the text.
        const QByteArrayView entry = slice(directory, 12 * static_cast<qsizetype>(i), 12);
        MarcDirEntry& e = record.Directory[static_cast<size_t>(i)];
        e.Tag = text::FromCodePage(slice(entry, 0, 3));
        e.Length = static_cast<qint32>(leadingNumber(slice(entry, 3, 4)));
        e.Start = static_cast<qint32>(leadingNumber(slice(entry, 7, 5)));
    }
}

// The record from its header fields and its stored text, as a load makes
// it; a text whose leader cannot be read gives an empty record with only the
// number set.
MarcRec assembleRecord(const QString& marcRecNo, ReadParts& parts)
{
    MarcRec record;
    try {
        QString& text = parts.text;
        if (!text.endsWith(QChar(kRecordTerminator)))
            text += QChar(kRecordTerminator);
        // Positions count bytes of the code page in both storage forms.
        QByteArray bytes = text::ToCodePage(text);
        // A line break inside the stored text becomes a blank, byte for byte,
        // so no position moves.
        if (bytes.contains('\r') || bytes.contains('\n')) {
            for (char& byte : bytes) {
                if (byte == '\r' || byte == '\n')
                    byte = ' ';
            }
        }

        record.MarcRecNo = marcRecNo;
        auto headerField = [&](int column, int width) { return fixedWidth(parts.header.value(column), width); };
        record.MarcType = headerField(0, 1);
        record.DocTypeCode = headerField(1, 2);
        record.LangCode = headerField(2, 3);
        record.CountryCode = headerField(3, 2);
        record.MarcUseFlag = headerField(4, 1);
        record.CataOper = headerField(5, 4);
        record.CataDate = headerField(6, 10);
        record.CreateOper = headerField(7, 4);
        record.CreateDate = headerField(8, 10);
        record.OpacFlag = headerField(9, 1);
        record.CatalogLevel = headerField(10, 1);

        if (!gblnUnicodeMarc && bytes.size() == 1)
            return MarcRec();
        parseRecord(bytes, record);
        return record;
    } catch (const std::exception&) {
        MarcRec failed;
        failed.MarcRecNo = record.MarcRecNo;
        return failed;
    }
}

// The header fields of a result row from column `first` on.
QStringList headerOf(const SelectResult& rows, qsizetype row, int first)
{
    QStringList header;
    for (int c = first; c < first + kHeaderColumnCount; ++c)
        header << rows(row, c).toText();
    return header;
}

// The parts of many records read together, by record number. False, with
// nothing recorded, when a statement fails.
bool readManyInBytes(const QString& quotedList, std::unordered_map<QString, ReadParts>& parts)
{
    QStringList headerColumns;
    for (const QString& column : QString::fromLatin1(kHeaderColumns).split(u','))
        headerColumns << QStringLiteral("m.") + column.trimmed();
    // As the one-statement read of one record, for a list of them.
    gstrSQL = QStringLiteral(" SELECT ") + headerColumns.join(u',') +
              QStringLiteral(", m.marc_rec_no, d.marc01, d.marc02, d.marc03, d.marc_rec_no FROM marc_data d LEFT JOIN marc m "
                             "ON m.marc_rec_no = d.marc_rec_no WHERE d.marc_rec_no IN (") +
              quotedList + QStringLiteral(") ORDER BY d.marc_rec_no, d.data_serial");
    // The values as stored, as the read of one record takes them: a piece
    // keeps the blanks it ends in.
    if (!gOraDatabase)
        return false;
    const std::shared_ptr<OraDynaset> rows = gOraDatabase->CreateDynaset(gstrSQL, 0);
    const int numberColumn = kHeaderColumnCount + 4;
    for (; !rows->IsEOF(); rows->MoveNext()) {
        const QString number = rows->Fields(numberColumn).Value().toText();
        auto [place, first] = parts.try_emplace(number);
        if (first && !rows->Fields(kHeaderColumnCount).Value().isNull()) {
            for (int c = 0; c < kHeaderColumnCount; ++c)
                place->second.header << rows->Fields(c).Value().toText();
        }
        for (int c = kHeaderColumnCount + 1; c < kHeaderColumnCount + 4; ++c) {
            const Variant& piece = rows->Fields(c).Value();
            if (!piece.isNull())
                place->second.text += piece.toText();
        }
    }
    rows->Close();
    return true;
}

bool readManyInUnicode(const QString& quotedList, std::unordered_map<QString, ReadParts>& parts)
{
    gstrSQL = QStringLiteral(" SELECT marc_rec_no, ") + QLatin1String(kHeaderColumns) +
              QStringLiteral(" FROM marc WHERE marc_rec_no IN (") + quotedList + u')';
    SelectResult headers;
    if (LIB_DB_Select(gstrSQL, headers, 0) < 0)
        return false;
    const QString pieces = UnicodePieceDumps();
    gstrSQL = QStringLiteral("SELECT ") + pieces + QStringLiteral(", marc_rec_no FROM marc_data WHERE marc_rec_no IN (") +
              quotedList + QStringLiteral(") ORDER BY marc_rec_no, data_serial");
    SelectResult rows;
    if (LIB_DB_SelectDump(gstrSQL, rows, 0) < 0)
        return false;
    // Every number asked for is read, with or without a header or a text.
    for (qsizetype r = 2; r <= headers.RowCount() + 1; ++r) {
        ReadParts& record = parts[headers(r, 0).toText()];
        if (record.header.isEmpty())
            record.header = headerOf(headers, r, 1);
    }
    for (qsizetype r = 2; r <= rows.RowCount() + 1; ++r) {
        ReadParts& record = parts[rows(r, 12).toText()];
        for (int c = 0; c < 12; ++c)
            record.text += rows(r, c).toText();
    }
    return true;
}

}  // namespace

MarcRec BM_ReadMarcRecord(const QString& marcRecNo)
{
    ReadParts parts;
    try {
        const QString quoted = LIB_SqlQuote(marcRecNo);
        if (readInOneStatement(quoted, parts)) {
            // What the two statements leave behind, as every caller knows it.
            gintRet = 0;
            gstrSQL = gblnUnicodeMarc ? QStringLiteral("SELECT ") + UnicodePieceDumps() +
                                            QStringLiteral(" FROM marc_data WHERE marc_rec_no=") + quoted +
                                            QStringLiteral(" ORDER BY data_serial")
                                      : QStringLiteral("SELECT * FROM marc_data WHERE marc_rec_no=") + quoted +
                                            QStringLiteral(" ORDER BY data_serial");
        } else {
            gstrSQL = QStringLiteral(" SELECT ") + QLatin1String(kHeaderColumns) + QStringLiteral(" FROM marc WHERE marc_rec_no=") +
                      quoted;
            SelectResult header;
            gintRet = LIB_DB_Select(gstrSQL, header, 0);
            if (gintRet < 0)
                return MarcRec();
            if (header.RowCount() > 0) {
                for (int c = 0; c < kHeaderColumnCount; ++c)
                    parts.header << header(2, c).toText();
            }
            if (gblnUnicodeMarc) {
                parts.text = recordTextFromUnicode(quoted);
            } else {
                gstrSQL = quoted;
                parts.text = recordTextFromBytes();
            }
        }
    } catch (const std::exception&) {
        return MarcRec();
    }
    return assembleRecord(marcRecNo, parts);
}

std::vector<MarcRec> BM_ReadMarcRecords(const SelectResult& rows, int column)
{
    QStringList numbers;
    for (qsizetype r = 2; r <= rows.RowCount() + 1; ++r)
        numbers << rows(r, column).toText();
    return BM_ReadMarcRecords(numbers);
}

std::vector<MarcRec> BM_ReadMarcRecords(const QStringList& marcRecNos)
{
    std::vector<MarcRec> records;
    records.reserve(static_cast<size_t>(marcRecNos.size()));
    if (marcRecNos.isEmpty())
        return records;
    QStringList quoted;
    quoted.reserve(marcRecNos.size());
    for (const QString& number : marcRecNos)
        quoted << LIB_SqlQuote(number);
    const LastErrorRecord before = LastError;
    std::unordered_map<QString, ReadParts> parts;
    bool read = false;
    try {
        read = gblnUnicodeMarc ? readManyInUnicode(quoted.join(u','), parts) : readManyInBytes(quoted.join(u','), parts);
    } catch (const std::exception&) {
        read = false;
    }
    if (!read) {
        // The reads one by one, whose failures are the ones every caller knows.
        LastError = before;
        for (const QString& number : marcRecNos)
            records.push_back(BM_ReadMarcRecord(number));
        return records;
    }
    gintRet = 0;
    for (const QString& number : marcRecNos) {
        const auto found = parts.find(number);
        if (found == parts.end()) {
            // Nothing stored under the number: what the one-record read gives.
            ReadParts none;
            records.push_back(assembleRecord(number, none));
        } else {
            // A copy: a number asked for twice is assembled twice.
            ReadParts one = found->second;
            records.push_back(assembleRecord(number, one));
        }
    }
    return records;
}

MarcRec BM_ParseMarcBytes(const QByteArray& bytes)
{
    MarcRec record;
    try {
        parseRecord(bytes, record);
        return record;
    } catch (const std::exception&) {
        return MarcRec();
    }
}

void BM_ResetMarcCursor()
{
    gintFieldCursor = 0;
    gintCharCursor = 1;
}

QString BM_FieldText(const MarcRec& record, int index)
{
    if (index < 0 || index >= record.FieldCount || static_cast<size_t>(index) >= record.Directory.size())
        return QString();
    const MarcDirEntry& entry = record.Directory[static_cast<size_t>(index)];
    // The directory is the stored record's word, not a promise: a field that
    // would lie outside the data reads as empty instead of past it.
    if (entry.Start < 0 || entry.Length < 1 || entry.Start > record.Data.size() ||
        static_cast<qint64>(entry.Start) + entry.Length - 1 > record.Data.size())
        return QString();
    return text::FromCodePage(slice(record.Data, entry.Start, entry.Length - 1));
}
