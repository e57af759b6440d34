// The grid in files: its own format (JSON, which keeps every kind of value
// the windows store in a grid) and the spreadsheet's export to XML.

#include "platform/runtime/runtimeerror.h"
#include "platform/text/xmltext.h"
#include "platform/ui/grid.h"
#include "platform/ui/grid_p.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <QXmlStreamWriter>

namespace ui {

namespace {

// The column settings the grid file keeps, by their names in the file.
constexpr std::pair<const char*, int> kColumnSettings[] = {
    {"data", gridrole::ColData},         {"alignment", gridrole::ColAlign},         {"sort", gridrole::ColSort},
    {"merge", gridrole::ColMerge},       {"comboList", gridrole::ColComboList},     {"dataType", gridrole::ColDataType},
    {"type", gridrole::ColType},         {"items", gridrole::ColComboItems},        {"itemsEditable", gridrole::ColComboEditable},
    {"locked", gridrole::ColLocked},     {"back", gridrole::ColBack},               {"fore", gridrole::ColFore},
};

// The "format" value written into every saved grid file; LoadGrid refuses any file whose "format"
// differs, raising a type mismatch.
const QString kFormat = QStringLiteral("vorlex-grid");
constexpr int kVersion = 1;

// Builds the message as the standard text for the error number, then ": " and the path, e.g.
// "<standard text>: C:\data\g.grd". Being [[noreturn]], it ends the caller's flow at the call.
[[noreturn]] void raiseFileError(int number, const QString& path, const QString& source)
{
    throw RuntimeError(number, RuntimeError::standardText(number) + QStringLiteral(": ") + path, source);
}

// Keeps family, fractional point size and the four style flags; fontFromJson reads back exactly
// these keys.
QJsonObject fontToJson(const QFont& font)
{
    return QJsonObject{{"family", font.family()},      {"size", font.pointSizeF()},
                       {"bold", font.bold()},          {"italic", font.italic()},
                       {"underline", font.underline()}, {"strikeOut", font.strikeOut()}};
}

// Starts from the base font, so a missing family or size keeps the base's. A missing style flag
// reads as false and clears that style on the base.
QFont fontFromJson(const QJsonObject& json, const QFont& base)
{
    QFont font = base;
    if (json.contains("family"))
        font.setFamily(json.value("family").toString());
    // An absent or zero size reads as 0 here, so the base size stays.
    if (json.value("size").toDouble() > 0)
        font.setPointSizeF(json.value("size").toDouble());
    font.setBold(json.value("bold").toBool());
    font.setItalic(json.value("italic").toBool());
    font.setUnderline(json.value("underline").toBool());
    font.setStrikeOut(json.value("strikeOut").toBool());
    return font;
}

// A header text as an XML element name: a character a name cannot hold
// (for expat and libxml2 alike) becomes "_", and a name that cannot start as
// it does gets "_" in front. A surrogate pair is one character here.
QString elementName(const QString& text, int column)
{
    // An empty header becomes "Col" plus the number passed in, e.g. column 3 gives "Col3".
    // ExportToXML passes 0 for the root and row names, so an empty root name gives "Col0".
    if (text.isEmpty())
        return QStringLiteral("Col") + QString::number(column);
    QString name;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Works per UTF-16 unit, but a valid high/low pair is joined into one code point first, so
        // the name checks judge the whole character.
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        // Each rejected character, single or paired, becomes one "_", e.g. "Unit Price" gives
        // "Unit_Price".
        name += text::IsXmlNameChar(c) ? QChar(static_cast<char16_t>(c)) : QChar(u'_');
    }
    // name is never empty here because text was not. If IsXmlNameStartChar rejects the first
    // character (under XML's rules a digit, e.g. "1st"), the result is "_1st".
    if (!text::IsXmlNameStartChar(name.at(0).unicode()))
        name.prepend(QLatin1Char('_'));
    return name;
}

// The columns' element names, made distinct: a name an earlier column took
// gets "_2", "_3", ..., skipping any name another column has of its own, so
// that each column reads back as its own element.
QStringList distinctNames(const QStringList& names)
{
    // own holds every name as given, so a suffix never lands on a name some other column, even a
    // later one, uses as its own.
    const QSet<QString> own(names.cbegin(), names.cend());
    QSet<QString> taken;
    QStringList distinct;
    for (const QString& name : names) {
        QString unique = name;
        // Example: ["A","A","A_2"]. The first gives "A". The second finds "A" taken, then skips
        // "A_2" because another column owns it, and takes "A_3". The third keeps "A_2", since a
        // name equal to its own is only checked against taken. The result is A, A_3, A_2.
        for (int n = 2; taken.contains(unique) || (unique != name && own.contains(unique)); ++n)
            unique = name + QStringLiteral("_") + QString::number(n);
        taken.insert(unique);
        distinct << unique;
    }
    return distinct;
}

// A cell's text as element content. XML readers turn a CR written as it is
// into a line feed, so a CR goes as the reference "&#13;"; characters XML
// cannot hold at all go as U+FFFD (the writer would fail on them). An empty
// cell still writes its (empty) text, so it stays "<name></name>".
void writeCellText(QXmlStreamWriter& xml, const QString& text)
{
    // Splitting on CR leaves one piece per gap, e.g. "a\rb" writes "a", the reference, then "b". A
    // trailing CR, as in "a\r", writes a final empty piece after the reference.
    const QStringList pieces = text::XmlCharacters(text).split(QLatin1Char('\r'));
    for (qsizetype k = 0; k < pieces.size(); ++k) {
        if (k > 0)
            xml.writeEntityReference(QStringLiteral("#13"));
        xml.writeCharacters(pieces.at(k));
    }
}

}  // namespace

// content picks the sections: flexFileAll writes look, columns, row info and cells; flexFileData
// only row info and cells; flexFileFormat only look and columns. The header with kind and counts
// is always written. QSaveFile only replaces the target on commit, so a failed save leaves any
// earlier file as it was.
void Grid::SaveGrid(const QString& path, int content) const
{
    // Any other content value sets neither flag, and the file holds the header alone.
    const bool withData = content == flexFileAll || content == flexFileData;
    const bool withFormat = content == flexFileAll || content == flexFileFormat;
    QJsonObject file{{"format", kFormat},
                     {"version", kVersion},
                     {"kind", m_kind == GridKind::Spread ? "Spread" : "Flex"},
                     {"content", content},
                     {"rows", Rows()},
                     {"cols", Cols()},
                     {"fixedRows", FixedRows()},
                     {"fixedCols", FixedCols()}};
    if (withFormat) {
        file.insert("look", QJsonObject{{"backColor", m_backColor},
                                        {"foreColor", m_foreColor},
                                        {"backColorFixed", m_backColorFixed},
                                        {"foreColorFixed", m_foreColorFixed},
                                        {"backColorSel", m_backColorSel},
                                        {"foreColorSel", m_foreColorSel},
                                        {"backColorBkg", m_backColorBkg},
                                        {"sheetBorder", m_sheetBorder},
                                        {"gridColor", m_gridColor},
                                        {"gridColorFixed", m_gridColorFixed},
                                        {"gridLines", m_gridLines},
                                        {"gridLinesFixed", m_gridLinesFixed},
                                        {"gridLineWidth", m_gridLineWidth},
                                        {"textStyle", m_textStyle},
                                        {"textStyleFixed", m_textStyleFixed},
                                        {"wordWrap", wordWrap()},
                                        {"mergeCells", m_mergeCells},
                                        {"font", fontToJson(font())}});
        QJsonArray columns;
        for (int col = 0; col < Cols(); ++col) {
            // Width and hidden are always written; the other settings only when valid. An unset
            // setting is therefore absent, and LoadGrid then sets it to an invalid value.
            QJsonObject column{{"width", ColWidth(col)}, {"hidden", ColHidden(col)}};
            for (auto [key, role] : kColumnSettings) {
                const QVariant value = columnSetting(col, role);
                if (value.isValid())
                    column.insert(key, QJsonValue::fromVariant(value));
            }
            columns.append(column);
        }
        file.insert("columns", columns);
    }
    if (withData) {
        QJsonArray rows;
        for (int row = 0; row < Rows(); ++row) {
            QJsonObject info;
            if (RowHidden(row))
                info.insert("hidden", true);
            // A height is stored only while custom row heights are on, or for row 0 when it is the
            // header row with its own height (not negative); other rows take the grid's default on
            // load.
            if (m_customRowHeights || (hasHeaderRow() && row == 0 && m_headerRowHeight >= 0))
                info.insert("height", RowHeight(row));
            if (RowData(row).isValid())
                info.insert("data", QJsonValue::fromVariant(RowData(row)));
            if (MergeRow(row))
                info.insert("merge", true);
            rows.append(info);
        }
        file.insert("rowInfo", rows);
        QJsonArray cells;
        for (int row = 0; row < Rows(); ++row) {
            for (int col = 0; col < Cols(); ++col) {
                const QTableWidgetItem* it = itemAt(row, col);
                if (!it) {
                    // A list's compact text: saved as the item holding it alone would be.
                    QString held;
                    // With no item, a cell in Place::Cell may still hold text kept by model
                    // position; it is saved as a text-only entry, just as an item with only that
                    // text would be.
                    if (placeOf(row, col) == Place::Cell && heldText(modelRow(row), modelCol(col), held))
                        cells.append(QJsonObject{{"text", held}, {"r", row}, {"c", col}});
                    continue;
                }
                QJsonObject cell;
                auto put = [&](const char* key, int role) {
                    const QVariant value = it->data(role);
                    if (value.isValid())
                        cell.insert(key, QJsonValue::fromVariant(value));
                };
                put("text", Qt::DisplayRole);
                put("checked", gridrole::Checked);
                put("data", gridrole::CellData);
                put("comboIndex", gridrole::ComboIndex);
                // Per-cell formatting is saved only with flexFileAll; flexFileData keeps text,
                // check state, data and combo index.
                if (content == flexFileAll) {
                    put("type", gridrole::Type);
                    put("items", gridrole::ComboItems);
                    put("itemsEditable", gridrole::ComboEditable);
                    put("locked", gridrole::Locked);
                    put("back", gridrole::BackBgr);
                    put("fore", gridrole::ForeBgr);
                    put("alignment", gridrole::AlignCode);
                    put("textStyle", gridrole::TextStyle);
                    put("border", gridrole::Border);
                    if (it->data(Qt::FontRole).isValid())
                        cell.insert("font", fontToJson(it->data(Qt::FontRole).value<QFont>()));
                }
                // A cell with no valid role is left out, so the array lists only cells that carry
                // something. r and c are added after this check so that they cannot make an empty
                // cell count.
                if (cell.isEmpty())
                    continue;
                cell.insert("r", row);
                cell.insert("c", col);
                cells.append(cell);
            }
        }
        file.insert("cells", cells);
    }
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        raiseFileError(vbErr::PathFileAccessError, path, TypeName());
    out.write(QJsonDocument(file).toJson(QJsonDocument::Compact));
    if (!out.commit())
        raiseFileError(vbErr::PathFileAccessError, path, TypeName());
}

// Existence is checked before opening so a missing file reports FileNotFound instead of an access
// error. Parse failure or a wrong "format" raises a type mismatch before anything in the grid
// changes. Redraw is off during the load and put back to its earlier state at the end.
void Grid::LoadGrid(const QString& path, int content)
{
    QFile in(path);
    if (!QFileInfo::exists(path))
        raiseFileError(vbErr::FileNotFound, path, TypeName());
    if (!in.open(QIODevice::ReadOnly))
        raiseFileError(vbErr::PathFileAccessError, path, TypeName());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(in.readAll(), &error);
    // On a failed parse, or a top-level array, object() is empty, so the format test below fails
    // as well.
    const QJsonObject file = document.object();
    if (error.error != QJsonParseError::NoError || file.value("format").toString() != kFormat)
        throw RuntimeError(vbErr::TypeMismatch, RuntimeError::standardText(vbErr::TypeMismatch) + QStringLiteral(": ") + path, TypeName());

    const bool wasRedrawing = m_redraw;
    SetRedraw(false);
    // A section is applied only when both requested and present: a data-only file loaded with
    // flexFileAll still loads its data but leaves formatting alone.
    const bool withData = (content == flexFileAll || content == flexFileData) && file.contains("cells");
    const bool withFormat = (content == flexFileAll || content == flexFileFormat) && file.contains("columns");
    const int rows = file.value("rows").toInt();
    const int cols = file.value("cols").toInt();
    // Only a full load with data clears first. A flexFileData load overwrites the cells the file
    // lists, and any other cell keeps what it had.
    if (withData && content == flexFileAll)
        Clear(flexClearEverywhere, flexClearEverything);
    // A Spread grid gets one less than the saved counts, e.g. cols 11 gives SetMaxCols(10).
    // Negative results clamp to 0, and fixed counts are not applied to it.
    if (m_kind == GridKind::Spread) {
        if (withFormat || withData)
            SetMaxCols(std::max(0, cols - 1));
        if (withData)
            SetMaxRows(std::max(0, rows - 1));
    } else {
        if (withFormat || withData) {
            // The column count is raised to at least the fixed count, e.g. cols 3 with fixedCols 5
            // gives 5 columns and 5 fixed. Row counts change only when data is loaded, so a
            // format-only load keeps the rows.
            SetCols(std::max(cols, file.value("fixedCols").toInt()));
            if (m_fixedCols != file.value("fixedCols").toInt() && file.value("fixedCols").toInt() <= Cols())
                SetFixedCols(file.value("fixedCols").toInt());
        }
        if (withData) {
            SetRows(std::max(rows, file.value("fixedRows").toInt()));
            if (m_fixedRows != file.value("fixedRows").toInt() && file.value("fixedRows").toInt() <= Rows())
                SetFixedRows(file.value("fixedRows").toInt());
        }
    }
    if (withFormat) {
        const QJsonObject look = file.value("look").toObject();
        // toInt with the current value as default keeps that value when a key is missing or not a
        // number.
        m_backColor = look.value("backColor").toInt(m_backColor);
        m_foreColor = look.value("foreColor").toInt(m_foreColor);
        m_backColorFixed = look.value("backColorFixed").toInt(m_backColorFixed);
        m_foreColorFixed = look.value("foreColorFixed").toInt(m_foreColorFixed);
        m_backColorSel = look.value("backColorSel").toInt(m_backColorSel);
        m_foreColorSel = look.value("foreColorSel").toInt(m_foreColorSel);
        m_backColorBkg = look.value("backColorBkg").toInt(m_backColorBkg);
        m_sheetBorder = look.value("sheetBorder").toInt(m_sheetBorder);
        m_gridColor = look.value("gridColor").toInt(m_gridColor);
        m_gridColorFixed = look.value("gridColorFixed").toInt(m_gridColorFixed);
        m_gridLines = look.value("gridLines").toInt(m_gridLines);
        m_gridLinesFixed = look.value("gridLinesFixed").toInt(m_gridLinesFixed);
        m_gridLineWidth = look.value("gridLineWidth").toInt(m_gridLineWidth);
        m_textStyle = look.value("textStyle").toInt(m_textStyle);
        m_textStyleFixed = look.value("textStyleFixed").toInt(m_textStyleFixed);
        m_mergeCells = look.value("mergeCells").toInt(m_mergeCells);
        // This qualified call goes straight to QTableView's setter; a missing key keeps the
        // current wrap.
        QTableView::setWordWrap(look.value("wordWrap").toBool(wordWrap()));
        if (look.contains("font"))
            setFont(fontFromJson(look.value("font").toObject(), font()));
        // Runs once, after every colour field above has been read.
        applyPalette();
        const QJsonArray columns = file.value("columns").toArray();
        // Saved columns past Cols() are ignored, and grid columns the file lacks keep their
        // settings.
        for (int col = 0; col < columns.size() && col < Cols(); ++col) {
            const QJsonObject column = columns.at(col).toObject();
            for (auto [key, role] : kColumnSettings) {
                // Every listed setting is set, so an absent key makes that column's setting an
                // invalid value. JSON numbers come back as double and are turned to int, e.g.
                // alignment 4.0 becomes 4; ColData keeps its JSON type, and combo items become a
                // QStringList.
                QVariant value = column.contains(key) ? column.value(key).toVariant() : QVariant();
                if (role == gridrole::ColComboItems && value.isValid())
                    value = value.toStringList();
                else if (value.typeId() == QMetaType::Double && role != gridrole::ColData)
                    value = value.toInt();
                setColumnSetting(col, role, value);
            }
            // A column the file marks hidden is first shown, then given its width, then hidden
            // again; a visible one skips the first step. A missing width reads as 0.
            if (column.value("hidden").toBool())
                SetColHidden(col, false);
            SetColWidth(col, column.value("width").toInt());
            SetColHidden(col, column.value("hidden").toBool());
        }
    }
    if (withData) {
        const QJsonArray info = file.value("rowInfo").toArray();
        // Absent flags reset the row: not hidden, invalid data, not merged. The height changes
        // only when the file has one.
        for (int row = 0; row < info.size() && row < Rows(); ++row) {
            const QJsonObject line = info.at(row).toObject();
            if (line.contains("height"))
                SetRowHeight(row, line.value("height").toInt());
            SetRowHidden(row, line.value("hidden").toBool());
            SetRowData(row, line.contains("data") ? line.value("data").toVariant() : QVariant());
            SetMergeRow(row, line.value("merge").toBool());
        }
        // Signals from the model stay blocked until the end of this block; markChanged below
        // reports the load once instead.
        const QSignalBlocker quiet(model());
        for (const QJsonValue entry : file.value("cells").toArray()) {
            const QJsonObject cell = entry.toObject();
            const int row = cell.value("r").toInt();
            const int col = cell.value("c").toInt();
            // A cell outside the current grid is skipped. A missing r or c reads as 0, so such an
            // entry lands in row or column 0.
            if (!validRow(row) || !validCol(col))
                continue;
            QTableWidgetItem* it = itemFor(row, col);
            // An absent key leaves the role as it was. integer forces int because JSON numbers
            // read back as double, e.g. comboIndex 2.0 is stored as 2.
            auto take = [&](const char* key, int role, bool integer = false) {
                if (!cell.contains(key))
                    return;
                const QVariant value = cell.value(key).toVariant();
                it->setData(role, integer ? QVariant(value.toInt()) : value);
            };
            take("text", Qt::DisplayRole);
            take("checked", gridrole::Checked);
            take("data", gridrole::CellData);
            take("comboIndex", gridrole::ComboIndex, true);
            if (content == flexFileAll) {
                take("type", gridrole::Type, true);
                if (cell.contains("items"))
                    it->setData(gridrole::ComboItems, cell.value("items").toVariant().toStringList());
                take("itemsEditable", gridrole::ComboEditable);
                take("locked", gridrole::Locked);
                take("alignment", gridrole::AlignCode, true);
                take("textStyle", gridrole::TextStyle, true);
                take("border", gridrole::Border);
                // Saved back and fore values go through the cell colour setters rather than being
                // written to the roles they were read from.
                if (cell.contains("back"))
                    SetCellBackColor(row, col, cell.value("back").toInt());
                if (cell.contains("fore"))
                    SetCellForeColor(row, col, cell.value("fore").toInt());
                // A cell font is rebuilt on top of the grid's current font, so a missing family or
                // size takes the grid's.
                if (cell.contains("font"))
                    it->setData(Qt::FontRole, fontFromJson(cell.value("font").toObject(), font()));
                // For a cell not in Place::Cell, the alignment code is also turned into a
                // Qt::TextAlignmentRole value, with the cell's text passed to AlignmentFromCode.
                if (cell.contains("alignment") && placeOf(row, col) != Place::Cell)
                    it->setData(Qt::TextAlignmentRole,
                                int(AlignmentFromCode(cell.value("alignment").toInt(), it->text())));
            }
        }
    }
    markChanged();
    SetRedraw(wasRedrawing);
}

// Writes one row element per row from FirstDataRow, each holding one child per column from
// FirstDataCol, named from row 0's text when any fixed rows exist. A writer error or failed commit
// raises an access error, and QSaveFile then leaves the target untouched.
void Grid::ExportToXML(const QString& path, const QString& rootName, const QString& rowName) const
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        raiseFileError(vbErr::PathFileAccessError, path, TypeName());
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(elementName(rootName, 0));
    const QString row = elementName(rowName, 0);
    QStringList names;
    // Without fixed rows every header is empty, so names come from the grid column index, e.g.
    // column 2 gives "Col2".
    for (int col = FirstDataCol(); col < Cols(); ++col)
        names << elementName(FixedRows() > 0 ? TextMatrix(0, col) : QString(), col);
    names = distinctNames(names);
    for (int r = FirstDataRow(); r < Rows(); ++r) {
        xml.writeStartElement(row);
        for (int col = FirstDataCol(); col < Cols(); ++col) {
            // names starts at FirstDataCol, so the index is shifted back by it.
            xml.writeStartElement(names.at(col - FirstDataCol()));
            writeCellText(xml, TextMatrix(r, col));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    // hasError catches any write to the device failing during output, before the file is
    // committed.
    if (xml.hasError() || !out.commit())
        raiseFileError(vbErr::PathFileAccessError, path, TypeName());
}

}  // namespace ui
