// The grid's worker side: mouse, keys, editing, focus, headers, painting.

#include "platform/runtime/conversion.h"
#include "platform/text/bytetext.h"
#include "platform/text/codepage.h"
#include "platform/ui/classickeys.h"
#include "platform/ui/colors.h"
#include "platform/ui/grid.h"
#include "platform/ui/grid_p.h"
#include "platform/ui/twips.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>
#include <QToolButton>

#include <optional>

namespace ui {

namespace {

// Width in pixels of the drop-down arrow at a combo cell's right edge; paint ends the cell's text
// area just left of it.
constexpr int kComboButtonWidth = 14;

// The character code of KeyPress: the first character the key types, 0 for
// none.
int characterCode(const QString& text)
{
    if (text.isEmpty())
        return 0;
    // toUcs4 joins a surrogate pair into one code, so a character outside the basic plane gives
    // its full code point, not half of it.
    const QList<uint> codes = text.toUcs4();
    return codes.isEmpty() ? 0 : static_cast<int>(codes.first());
}

// Builds the text of a replacement key event when a KeyPress handler changes the character code.
QString characterText(int code)
{
    const char32_t c = static_cast<char32_t>(code);
    return QString::fromUcs4(&c, 1);
}

// A flexible grid's editing list: "a|b", "|a|b" (typing allowed), "#1;a|#2;b"
// (shows a, stores 1), "..." (an ellipsis button).
struct FlexList {
    QStringList labels;
    QStringList keys;
    bool editable = false;
    bool translated = false;
};

// A leading '|' marks the list as editable and is removed. Each '|' entry that starts with '#' and
// contains ';' splits at its first ';' into a key and a label; other entries are their own key and
// label. Example: "#1;Yes|#2;No" gives keys 1, 2 and labels Yes, No, with translated set. One such
// entry sets translated for the whole list.
FlexList parseFlexList(QString list)
{
    FlexList parsed;
    if (list.startsWith(QLatin1Char('|'))) {
        parsed.editable = true;
        list.remove(0, 1);
    }
    for (const QString& entry : list.split(QLatin1Char('|'))) {
        if (entry.startsWith(QLatin1Char('#')) && entry.contains(QLatin1Char(';'))) {
            const auto semicolon = entry.indexOf(QLatin1Char(';'));
            parsed.keys << entry.mid(1, semicolon - 1);
            parsed.labels << entry.mid(semicolon + 1);
            parsed.translated = true;
        } else {
            parsed.keys << entry;
            parsed.labels << entry;
        }
    }
    return parsed;
}

// Bijective base 26: 1 gives A, 26 gives Z, 27 gives AA. Trace of 28: (27 % 26) = 1 gives B; then
// number becomes 27 / 26 = 1, and (0 % 26) gives A, so the result is "AB". Zero or less gives an
// empty string.
QString columnLetters(int number)
{
    QString letters;
    while (number > 0) {
        const int digit = (number - 1) % 26;
        letters.prepend(QLatin1Char(static_cast<char>('A' + digit)));
        number = (number - 1) / 26;
    }
    return letters;
}

// Counts the worker's event being handled, so that the changes it makes raise
// the events that changes made by code do not. A handler of the event may
// have destroyed the grid by the time the event is handled (its window was
// closed while the handler let events run): the count went with it.
class UserAction {
public:
    // Each use passes m_userDepth. currentChanged and selectionChanged raise EnterCell and
    // SelChange only while this count is above zero.
    UserAction(Grid& grid, int& depth) : m_grid(&grid), m_depth(depth) { ++m_depth; }
    ~UserAction()
    {
        // The count is a member of the grid, so it is touched only while the QPointer still sees
        // the grid.
        if (m_grid)
            --m_depth;
    }
    UserAction(const UserAction&) = delete;
    UserAction& operator=(const UserAction&) = delete;

private:
    const QPointer<Grid> m_grid;
    int& m_depth;
};

}  // namespace

Qt::Alignment AlignmentFromCode(int code, const QString& text)
{
    // Codes outside the nine explicit ones align by the text, as numbers right and all else left.
    // Empty text is never taken as a number.
    if (code < flexAlignLeftTop || code >= flexAlignGeneral) {
        const bool number = !text.isEmpty() && rt::ParseNumber(text).has_value();
        return (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }
    static constexpr Qt::AlignmentFlag horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    static constexpr Qt::AlignmentFlag vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    // The code divided by three picks the horizontal flag and its remainder the vertical one; a
    // code of 5, for example, gives centred and bottom.
    return horizontal[code / 3] | vertical[code % 3];
}

QValidator::State ByteLimitValidator::validate(QString& input, int& position) const
{
    // Input over the byte limit in the code page is cut to fit and the cursor kept within it, so
    // typing past the limit is dropped, never refused. A limit of 0 means no limit.
    if (m_bytes > 0 && text::CodePageLength(input) > m_bytes) {
        input = text::LeftWithinBytes(input, m_bytes);
        position = std::min(position, static_cast<int>(input.size()));
    }
    return Acceptable;
}

// ---------------------------------------------------------------------------
// What a cell shows

QString Grid::displayText(int row, int col) const
{
    // Headers and other non-cell places show their stored text unchanged.
    if (placeOf(row, col) != Place::Cell)
        return TextMatrix(row, col);
    const int mr = modelRow(row);
    const int mc = modelCol(col);
    // A spreadsheet check-box cell shows no text; the delegate draws only the box.
    if (m_kind == GridKind::Spread && effectiveType(mr, mc) == GridCellType::CheckBox)
        return {};
    const QString text = TextMatrix(row, col);
    if (m_kind == GridKind::Flex && !isFixedModelCell(mr, mc)) {
        const QString list = columnSetting(col, gridrole::ColComboList).toString();
        // A flexible grid cell stores a list key but shows that key's label. Example: with
        // "#1;Yes|#2;No", a cell holding 1 shows Yes. A text that matches no key is shown as
        // stored.
        if (list.contains(QLatin1Char('#'))) {
            const FlexList parsed = parseFlexList(list);
            const auto index = parsed.keys.indexOf(text);
            if (parsed.translated && index >= 0)
                return parsed.labels.at(index);
        }
    }
    return text;
}

bool Grid::cellEditable(int row, int col) const
{
    // Fixed cells and headers are never edited in place; header texts go through startHeaderEdit
    // instead.
    if (placeOf(row, col) != Place::Cell || isFixedModelCell(modelRow(row), modelCol(col)))
        return false;
    if (m_kind == GridKind::Flex)
        return m_editable != flexEDNone;
    // In a spreadsheet, only the normal and row operation modes allow editing, and with protection
    // on, locked cells are refused.
    if (m_operationMode != SpreadOperationMode::Normal && m_operationMode != SpreadOperationMode::RowMode)
        return false;
    return !(m_protect && Locked(row, col));
}

bool Grid::hasClickList(int row, int col) const
{
    if (placeOf(row, col) != Place::Cell)
        return false;
    if (m_kind == GridKind::Spread)
        return CellType(row, col) == GridCellType::ComboBox;
    const QString list = ColComboList(col);
    // A flexible grid opens its list on a click only at the keyboard-and-mouse editing level or
    // above, and never for the ellipsis list, whose editor is a text line with a button.
    return m_editable >= flexEDKbdMouse && !list.isEmpty() && list != QLatin1String("...");
}

// ---------------------------------------------------------------------------
// Editing

bool Grid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Requests without a trigger or a cell, and repeats for the edit already open, go straight to
    // the base class, so no new session is built.
    if (trigger == NoEditTriggers || !index.isValid())
        return QTableWidget::edit(index, trigger, event);
    if (m_edit && m_edit->editor && m_edit->index == index)
        return QTableWidget::edit(index, trigger, event);
    // AllEditTriggers without m_clickOpen comes from EditCell or other code, and skips the trigger
    // and editable checks. openListEditor sets m_clickOpen, so its request is checked as the
    // worker's.
    const bool fromCode = trigger == AllEditTriggers && !m_clickOpen;
    if (!fromCode && trigger != AllEditTriggers && !(editTriggers() & trigger))
        return false;
    const int row = controlRow(index.row());
    const int col = controlCol(index.column());
    if (!fromCode && !cellEditable(row, col))
        return false;
    const GridCellType type = CellType(row, col);
    // Check boxes and buttons act on a click instead of opening an editor.
    if (type == GridCellType::CheckBox || type == GridCellType::Button)
        return false;
    // Ending a header edit or the previous edit raises events whose handlers may destroy the grid,
    // so the grid is checked after each step.
    const QPointer<Grid> self(this);
    if (m_headerEditor)
        finishHeaderEdit(true);
    if (!self)
        return false;
    FinishEditing(true);
    if (!self)
        return false;

    bool cancel = false;
    emit BeforeEdit(row, col, &cancel);
    if (!self || cancel)
        return false;

    // The session must be in m_edit before the base edit runs, because the delegate's createEditor
    // reads it to choose the editor.
    auto session = std::make_unique<EditSession>();
    session->index = index;
    session->row = row;
    session->col = col;
    session->before = TextMatrix(row, col);
    if (type == GridCellType::ComboBox) {
        session->kind = EditSession::Kind::List;
        session->spreadCombo = true;
        session->labels = ComboItems(row, col);
        session->keys = session->labels;
        const QTableWidgetItem* it = item(index.row(), index.column());
        // A cell's own editable setting for its list overrides the column's.
        session->editableList = it && it->data(gridrole::ComboEditable).isValid()
                                    ? it->data(gridrole::ComboEditable).toBool()
                                    : columnSetting(col, gridrole::ColComboEditable).toBool();
        session->beforeIndex = ComboIndex(row, col);
    } else if (m_kind == GridKind::Flex) {
        // A grid-wide list set in m_comboList takes precedence over the column's list.
        const QString list = !m_comboList.isEmpty() ? m_comboList : ColComboList(col);
        if (list == QLatin1String("...")) {
            session->kind = EditSession::Kind::Ellipsis;
        } else if (!list.isEmpty()) {
            const FlexList parsed = parseFlexList(list);
            session->kind = EditSession::Kind::List;
            session->labels = parsed.labels;
            session->keys = parsed.keys;
            session->translated = parsed.translated;
            session->editableList = parsed.editable;
        }
    }
    m_edit = std::move(session);
    // The base edit calls createEditor, which records the editor in the session. If it fails, or
    // the session ended or was left without an editor, the session is dropped.
    if (!QTableWidget::edit(index, trigger, event) || !m_edit || !m_edit->editor) {
        m_edit.reset();
        return false;
    }
    // The editor's keys pass here before the delegate takes Enter and Esc.
    for (QObject* part : {static_cast<QObject*>(m_edit->editor.data()), static_cast<QObject*>(m_edit->line.data()),
                          static_cast<QObject*>(m_edit->combo.data())})
        if (part)
            part->installEventFilter(this);
    return true;
}

void Grid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    std::unique_ptr<EditSession> session;
    // The session is taken out of m_edit before the base closes the editor. While the handlers
    // below run, the grid therefore has no edit, and a handler may start another.
    if (m_edit && m_edit->editor == editor)
        session = std::move(m_edit);
    QTableWidget::closeEditor(editor, hint);
    // Only a session that setModelData marked committed raises events; a cancelled edit ends
    // silently.
    if (!session || !session->committed)
        return;
    const int row = session->row;
    const int col = session->col;
    // A handler may have removed the edited row or column while the editor was open.
    if (!validRow(row) || !validCol(col))
        return;
    const QString after = TextMatrix(row, col);
    const QPointer<Grid> self(this);
    if (session->kind == EditSession::Kind::List) {
        // For a spreadsheet combo, a change of the chosen index counts as a change even when the
        // text stays the same.
        const bool changed = session->spreadCombo ? ComboIndex(row, col) != session->beforeIndex || after != session->before
                                                  : after != session->before;
        if (changed)
            emit ComboSelChange(row, col);
        if (!self)
            return;
        // ComboCloseUp follows every committed list edit, with the changed flag; AfterEdit then
        // follows it in all cases.
        emit ComboCloseUp(row, col, changed);
        if (!self)
            return;
    }
    emit AfterEdit(row, col);
    if (!self)
        return;
    // Change is raised only when the stored text differs from the text before the edit.
    if (after != session->before)
        emit Change(row, col);
}

void Grid::EditCell()
{
    const int row = ActiveRow();
    const int col = ActiveCol();
    if (row < 0 || col < 0)
        return;
    const Place place = placeOf(row, col);
    // A header cell opens a line editor over the header section, not a cell editor.
    if (place == Place::ColumnHeader) {
        startHeaderEdit(false, modelCol(col));
        return;
    }
    if (place == Place::RowHeader) {
        startHeaderEdit(true, modelRow(row));
        return;
    }
    if (place != Place::Cell)
        return;
    const QModelIndex index = model()->index(modelRow(row), modelCol(col));
    // The current index moves without touching the selection, so the editor opens at the active
    // cell.
    if (currentIndex() != index)
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    // The trigger counts as a request from code, since m_clickOpen is not set here.
    edit(index, AllEditTriggers, nullptr);
}

bool Grid::Editing() const
{
    // Either a cell editor or a header line editor counts as editing.
    return (m_edit && m_edit->editor) || m_headerEditor;
}

QString Grid::EditText() const
{
    // A header editor takes precedence, because it is the one the worker is typing in.
    if (m_headerEditor)
        return m_headerEditor->text();
    if (!m_edit || !m_edit->editor)
        return {};
    if (m_edit->line)
        return m_edit->line->text();
    if (m_edit->combo)
        return m_edit->combo->currentText();
    return {};
}

void Grid::SetEditText(const QString& text)
{
    if (m_headerEditor) {
        m_headerEditor->setText(text);
        return;
    }
    if (!m_edit || !m_edit->editor)
        return;
    if (m_edit->line)
        m_edit->line->setText(text);
    else if (m_edit->combo)
        m_edit->combo->setCurrentText(text);
}

// Committing calls commitData, which runs the delegate's setModelData and marks the session
// committed; closeEditor then raises the edit events. Without commit the editor closes unmarked,
// and no event is raised.
void Grid::FinishEditing(bool commit)
{
    if (m_headerEditor) {
        finishHeaderEdit(commit);
        return;
    }
    if (!m_edit || !m_edit->editor)
        return;
    QWidget* editor = m_edit->editor;
    if (commit)
        commitData(editor);
    closeEditor(editor, commit ? QAbstractItemDelegate::NoHint : QAbstractItemDelegate::RevertModelCache);
}

void Grid::openListEditor(const QModelIndex& index)
{
    const QPointer<Grid> self(this);
    // m_clickOpen makes edit treat the request as the worker's, subject to cellEditable. It is
    // reset afterwards only if the grid still exists.
    m_clickOpen = true;
    const bool opened = edit(index, AllEditTriggers, nullptr);
    if (!self)
        return;
    m_clickOpen = false;
    if (opened && m_edit && m_edit->combo) {
        // popupShown is set before showPopup, which may run events before it returns.
        m_edit->popupShown = true;
        m_edit->combo->showPopup();
    }
}

// The order is BeforeEdit, the toggle, ButtonClicked, AfterEdit, then Change. The method returns
// true once the box is toggled, even if a handler then destroyed the grid.
bool Grid::userToggleCheck(int row, int col)
{
    if (!cellEditable(row, col))
        return false;
    bool cancel = false;
    const QPointer<Grid> self(this);
    emit BeforeEdit(row, col, &cancel);
    if (!self || cancel)
        return false;
    SetCellChecked(row, col, !CellChecked(row, col));
    viewport()->update();
    emit ButtonClicked(row, col);
    if (!self)
        return true;
    emit AfterEdit(row, col);
    if (!self)
        return true;
    emit Change(row, col);
    return true;
}

void Grid::startHeaderEdit(bool rowHeader, int section)
{
    GridHeader* header = rowHeader ? m_rowHeader : m_columnHeader;
    if (!header->isVisible() || section < 0 || section >= header->count())
        return;
    // A row header section is control column 0 of its row, and a column header section is control
    // row 0 of its column.
    const int row = rowHeader ? controlRow(section) : 0;
    const int col = rowHeader ? 0 : controlCol(section);
    const QPointer<Grid> self(this);
    FinishEditing(true);
    if (!self)
        return;
    bool cancel = false;
    emit BeforeEdit(row, col, &cancel);
    if (!self || cancel)
        return;
    // The editor lies over the section inside the header's viewport. Its event filter routes its
    // keys to handleEditorKey, and its focus loss commits it in eventFilter.
    auto* editor = new QLineEdit(header->viewport());
    editor->setFrame(false);
    const int position = header->sectionViewportPosition(section);
    const int size = header->sectionSize(section);
    editor->setGeometry(rowHeader ? QRect(0, position, header->width(), size)
                                  : QRect(position, 0, size, header->height()));
    editor->setText(TextMatrix(row, col));
    if (m_editMaxLength > 0)
        editor->setMaxLength(m_editMaxLength);
    if (m_editMaxBytes > 0)
        editor->setValidator(new ByteLimitValidator(m_editMaxBytes, editor));
    editor->selectAll();
    editor->installEventFilter(this);
    connect(editor, &QLineEdit::textEdited, this, [this, row, col] { emit ChangeEdit(row, col); });
    m_headerEditor = editor;
    m_headerEditRow = row;
    m_headerEditCol = col;
    // The text before the edit is read after setText, so finishHeaderEdit compares against exactly
    // what the editor showed.
    m_headerEditBefore = editor->text();
    editor->show();
    editor->setFocus();
}

void Grid::finishHeaderEdit(bool commit)
{
    if (!m_headerEditor)
        return;
    QLineEdit* editor = m_headerEditor;
    // The pointer is cleared first. A focus-out raised by the steps below then finds no header
    // edit and returns at the first test, instead of finishing it twice.
    m_headerEditor = nullptr;
    const QString text = editor->text();
    const bool hadFocus = editor->hasFocus();
    editor->removeEventFilter(this);
    editor->hide();
    // deleteLater, because this may run inside the editor's own event.
    editor->deleteLater();
    const QPointer<Grid> self(this);
    // The focus back on the grid may run the window's handlers.
    if (hadFocus)
        setFocus();
    if (!self || !commit || !validRow(m_headerEditRow) || !validCol(m_headerEditCol))
        return;
    const int row = m_headerEditRow;
    const int col = m_headerEditCol;
    // The text is stored before AfterEdit, so a handler reads the new value, and Change follows
    // only if the text differs from the start.
    SetTextMatrix(row, col, text);
    emit AfterEdit(row, col);
    if (self && text != m_headerEditBefore)
        emit Change(row, col);
}

bool Grid::handleEditorKey(QObject* editor, QKeyEvent* event)
{
    // Set while a replacement key is sent back to the editor, so that event reaches the editor
    // without raising the events again.
    if (m_reentrantKey)
        return false;
    int row;
    int col;
    if (editor == m_headerEditor) {
        row = m_headerEditRow;
        col = m_headerEditCol;
    } else if (m_edit) {
        row = m_edit->row;
        col = m_edit->col;
    } else {
        return false;
    }
    const UserAction user(*this, m_userDepth);
    const QPointer<Grid> self(this);
    const QPointer<QObject> target(editor);
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool escape = event->key() == Qt::Key_Escape;
    // Keys without a virtual code raise no KeyDown, and keys that type nothing raise no KeyPress.
    const int code = VirtualKeyCode(event);
    const int character = characterCode(event->text());
    const int shift = ShiftMask(event->modifiers());

    if (m_kind == GridKind::Spread) {
        // The spreadsheet's cell editor is part of the sheet: its keys are the
        // sheet's KeyDown and KeyPress, and Enter or Esc has ended the edit
        // when they arrive, so a handler reads the cell as the worker left it.
        if (enter)
            FinishEditing(true);
        else if (escape)
            FinishEditing(false);
        if (!self)
            return true;
        if (code != 0) {
            int keyCode = code;
            emit KeyDown(&keyCode, shift);
            // A handler that sets the key code to 0 swallows the key. A destroyed grid or editor
            // also ends it as handled.
            if (!self || !target || keyCode == 0)
                return true;
        }
        if (character != 0) {
            int keyAscii = character;
            emit KeyPress(&keyAscii);
            if (!self || !target || keyAscii == 0)
                return true;
            // A handler that changed the character: the editor receives a new key event with the
            // new character instead, and the original is swallowed. Example: a handler turning 'a'
            // into 'A' makes the editor receive 'A'.
            if (keyAscii != character && !enter && !escape) {
                QKeyEvent replacement(QEvent::KeyPress, event->key(), event->modifiers(), characterText(keyAscii));
                m_reentrantKey = true;
                QCoreApplication::sendEvent(target, &replacement);
                if (self)
                    m_reentrantKey = false;
                return true;
            }
        }
        // Enter and Esc are consumed here because the edit has already ended; other keys go on to
        // the editor.
        return enter || escape;
    }

    // The flexible grid reports the editor's keys while it is still open, so
    // that a handler can read the edited text.
    if (code != 0) {
        int keyCode = code;
        emit KeyDownEdit(row, col, &keyCode, shift);
        if (!self || !target || keyCode == 0)
            return true;
    }
    if (character != 0) {
        int keyAscii = character;
        emit KeyPressEdit(row, col, &keyAscii);
        if (!self || !target || keyAscii == 0)
            return true;
        if (keyAscii != character) {
            QKeyEvent replacement(QEvent::KeyPress, event->key(), event->modifiers(), characterText(keyAscii));
            m_reentrantKey = true;
            QCoreApplication::sendEvent(target, &replacement);
            if (self)
                m_reentrantKey = false;
            return true;
        }
    }
    // Enter keeps the edit and Esc drops it at once, before the next event.
    if (enter) {
        FinishEditing(true);
        return true;
    }
    if (escape) {
        FinishEditing(false);
        return true;
    }
    return false;
}

bool Grid::leaveByTab(QKeyEvent* event)
{
    // Tab with Ctrl or Alt is left to the editor and the window.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    const bool backward = event->key() == Qt::Key_Backtab
                          || (event->key() == Qt::Key_Tab && (event->modifiers() & Qt::ShiftModifier));
    if (!backward && event->key() != Qt::Key_Tab)
        return false;
    // Tab in a cell keeps what was typed and goes on to the next control,
    // as it does from the grid itself (the delegate would open the next
    // cell instead). The edit ends first, so that the focus is back on the
    // grid, where the window's tab order goes on from.
    const QPointer<Grid> self(this);
    FinishEditing(true);
    if (self)
        focusNextPrevChild(!backward);
    return true;
}

// ---------------------------------------------------------------------------
// Keys

bool Grid::emitKeyDown(QKeyEvent* event)
{
    const int code = VirtualKeyCode(event);
    // A key without a virtual code raises no KeyDown and goes on as if allowed.
    if (code == 0)
        return true;
    int keyCode = code;
    const QPointer<Grid> self(this);
    emit KeyDown(&keyCode, ShiftMask(event->modifiers()));
    // False means stop: a handler cleared the key code, or the grid is gone.
    return self && keyCode != 0;
}

void Grid::keyPressEvent(QKeyEvent* event)
{
    const UserAction user(*this, m_userDepth);
    const QPointer<Grid> self(this);
    // KeyDown comes first for every key, navigation included; a handler that clears it stops the
    // key entirely.
    if (!emitKeyDown(event)) {
        event->accept();
        return;
    }
    std::optional<CursorAction> action;
    switch (event->key()) {
    case Qt::Key_Up: action = MoveUp; break;
    case Qt::Key_Down: action = MoveDown; break;
    case Qt::Key_Left: action = MoveLeft; break;
    case Qt::Key_Right: action = MoveRight; break;
    case Qt::Key_Home: action = MoveHome; break;
    case Qt::Key_End: action = MoveEnd; break;
    case Qt::Key_PageUp: action = MovePageUp; break;
    case Qt::Key_PageDown: action = MovePageDown; break;
    default: break;
    }
    if (action) {
        const QModelIndex target = moveCursor(*action, event->modifiers());
        // Events are raised only when the key would reach another cell. At an edge the target is
        // the current cell, and the base simply handles the key.
        if (target.isValid() && target != currentIndex()) {
            emit BeforeSelChange();
            if (!self)
                return;
            // A LeaveCell handler that cancels keeps the current cell, and the key is used up.
            if (!confirmMove(target)) {
                event->accept();
                return;
            }
        }
        QTableWidget::keyPressEvent(event);
        return;
    }
    const QModelIndex current = currentIndex();
    // Space toggles or presses only with no modifier other than the keypad flag.
    if (event->key() == Qt::Key_Space && current.isValid() && !(event->modifiers() & ~Qt::KeypadModifier)) {
        const int row = controlRow(current.row());
        const int col = controlCol(current.column());
        const GridCellType type = CellType(row, col);
        if (type == GridCellType::CheckBox) {
            userToggleCheck(row, col);
            event->accept();
            return;
        }
        if (type == GridCellType::Button) {
            emit ButtonClicked(row, col);
            event->accept();
            return;
        }
    }
    const int character = characterCode(event->text());
    if (character != 0) {
        int keyAscii = character;
        emit KeyPress(&keyAscii);
        if (!self)
            return;
        if (keyAscii == 0) {
            event->accept();
            return;
        }
        // The replacement goes to the base class only, so KeyPress is not raised a second time.
        if (keyAscii != character) {
            QKeyEvent replacement(QEvent::KeyPress, event->key(), event->modifiers(), characterText(keyAscii));
            QTableWidget::keyPressEvent(&replacement);
            return;
        }
    }
    // Enter has already passed KeyDown and KeyPress above before it is ignored.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Outside an edit the grid has no use for Enter, and a list grid
        // that kept it would leave a dialog's default button out of reach of
        // the keyboard: it goes on to the window, which presses that button
        // (a desk window keeps it). The handlers above have seen it already.
        event->ignore();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void Grid::keyReleaseEvent(QKeyEvent* event)
{
    const UserAction user(*this, m_userDepth);
    // Auto-repeat releases raise no KeyUp; only the final release does.
    if (!event->isAutoRepeat()) {
        const int code = VirtualKeyCode(event);
        if (code != 0) {
            int keyCode = code;
            const QPointer<Grid> self(this);
            emit KeyUp(&keyCode, ShiftMask(event->modifiers()));
            if (!self)
                return;
            if (keyCode == 0) {
                event->accept();
                return;
            }
        }
    }
    QTableWidget::keyReleaseEvent(event);
}

bool Grid::confirmMove(const QModelIndex& target)
{
    const int row = ActiveRow();
    const int col = ActiveCol();
    // With no active cell there is nothing to leave, so the move is allowed without an event.
    if (row < 0 || col < 0)
        return true;
    bool cancel = false;
    const QPointer<Grid> self(this);
    emit LeaveCell(row, col, controlRow(target.row()), controlCol(target.column()), &cancel);
    // A destroyed grid counts as a refused move.
    return self && !cancel;
}

// ---------------------------------------------------------------------------
// Mouse

void Grid::trackMouse(QMouseEvent* event, QWidget* source, int row, int col)
{
    m_mouseRow = row;
    m_mouseCol = col;
    // The point is mapped from the widget that got the event, whether viewport or header viewport,
    // to the grid, less the frame, then turned into twips for the handlers.
    const QPoint at = source->mapTo(this, event->position().toPoint()) - QPoint(frameWidth(), frameWidth());
    const int x = ScreenPixelsToTwips(at.x());
    const int y = ScreenPixelsToTwips(at.y());
    const int shift = ShiftMask(event->modifiers());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // A double-click also reports MouseDown. MouseMove reports the buttons held, while down and up
    // report the one button that changed.
    case QEvent::MouseButtonDblClick: emit MouseDown(MouseButtonMask(event->button()), shift, x, y); break;
    case QEvent::MouseButtonRelease: emit MouseUp(MouseButtonMask(event->button()), shift, x, y); break;
    case QEvent::MouseMove: emit MouseMove(MouseButtonMask(event->buttons()), shift, x, y); break;
    default: break;
    }
}

void Grid::mousePressEvent(QMouseEvent* event)
{
    const UserAction user(*this, m_userDepth);
    const QPointer<Grid> self(this);
    const QModelIndex index = indexAt(event->position().toPoint());
    const int row = index.isValid() ? controlRow(index.row()) : -1;
    const int col = index.isValid() ? controlCol(index.column()) : -1;
    // Without m_rightButtonSelects, a right press only reports MouseDown; it neither selects nor
    // moves the current cell.
    if (event->button() == Qt::RightButton && !m_rightButtonSelects) {
        trackMouse(event, viewport(), row, col);
        event->accept();
        return;
    }
    if (index.isValid()) {
        emit BeforeSelChange();
        if (!self)
            return;
    }
    trackMouse(event, viewport(), row, col);
    if (!self)
        return;
    if (m_headerEditor)
        finishHeaderEdit(true);
    if (!self)
        return;
    // While a header cell is active, LeaveCell is asked even for the current index, since going
    // back to the cell still leaves the header. A refusal keeps the press from the base, so
    // nothing is selected.
    if (index.isValid() && (m_headerActiveRow >= 0 || index != currentIndex()) && !confirmMove(index)) {
        event->accept();
        return;
    }
    if (!self)
        return;
    // Remembered so the release can tell a click, where the press and release fall on the same
    // cell.
    m_pressedIndex = index;
    QTableWidget::mousePressEvent(event);
}

void Grid::mouseReleaseEvent(QMouseEvent* event)
{
    const UserAction user(*this, m_userDepth);
    const QPointer<Grid> self(this);
    const QModelIndex index = indexAt(event->position().toPoint());
    const int row = index.isValid() ? controlRow(index.row()) : -1;
    const int col = index.isValid() ? controlCol(index.column()) : -1;
    trackMouse(event, viewport(), row, col);
    if (!self)
        return;
    QTableWidget::mouseReleaseEvent(event);
    if (!self)
        return;
    // Only a left-button release over the same cell as the press counts as a click.
    const bool clicked = index.isValid() && index == m_pressedIndex && event->button() == Qt::LeftButton;
    m_pressedIndex = QPersistentModelIndex();
    if (!clicked)
        return;
    const GridCellType type = CellType(row, col);
    if (type == GridCellType::CheckBox)
        userToggleCheck(row, col);
    else if (type == GridCellType::Button)
        emit ButtonClicked(row, col);
    else if (hasClickList(row, col) && !Editing())
        openListEditor(index);
    if (!self)
        return;
    emit Click(row, col);
}

void Grid::mouseDoubleClickEvent(QMouseEvent* event)
{
    const UserAction user(*this, m_userDepth);
    const QPointer<Grid> self(this);
    const QModelIndex index = indexAt(event->position().toPoint());
    const int row = index.isValid() ? controlRow(index.row()) : -1;
    const int col = index.isValid() ? controlCol(index.column()) : -1;
    trackMouse(event, viewport(), row, col);
    if (!self)
        return;
    // The double-click counts as a press on its cell, so the release that follows still counts as
    // a click there.
    m_pressedIndex = index;
    QTableWidget::mouseDoubleClickEvent(event);
    if (self && index.isValid())
        emit DblClick(row, col);
}

void Grid::mouseMoveEvent(QMouseEvent* event)
{
    const QPointer<Grid> self(this);
    const QModelIndex index = indexAt(event->position().toPoint());
    trackMouse(event, viewport(), index.isValid() ? controlRow(index.row()) : -1,
               index.isValid() ? controlCol(index.column()) : -1);
    if (!self)
        return;
    // MouseMove is raised outside the user count. Only what the base does while dragging, such as
    // selecting, counts as the worker's and raises SelChange or EnterCell.
    const UserAction user(*this, m_userDepth);
    QTableWidget::mouseMoveEvent(event);
}

void Grid::headerMouse(GridHeader* header, QMouseEvent* event)
{
    const UserAction user(*this, m_userDepth);
    const QPointer<Grid> self(this);
    const bool columns = header->orientation() == Qt::Horizontal;
    const QPoint at = event->position().toPoint();
    const int section = header->logicalIndexAt(columns ? at.x() : at.y());
    int row = -1;
    int col = -1;
    if (section >= 0) {
        // Outside any section, row and col stay -1 in the mouse events.
        row = columns ? 0 : controlRow(section);
        col = columns ? controlCol(section) : 0;
    }
    trackMouse(event, header->viewport(), row, col);
    if (!self)
        return;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (m_headerEditor)
            finishHeaderEdit(true);
        if (!self)
            return;
        m_pressedHeader = header;
        m_pressedSection = section;
        m_headerDragged = false;
        // -2 marks that no resize happened during this press; onSectionResized replaces it with
        // the resized row or column.
        m_resizedRow = -2;
        m_resizedCol = -2;
        break;
    case QEvent::MouseButtonRelease: {
        // A press and release on the same section, without a resize or move between them, counts
        // as a header click.
        const bool clicked = m_pressedHeader == header && section >= 0 && section == m_pressedSection
                             && !m_headerDragged && event->button() == Qt::LeftButton;
        const bool resized = m_headerDragged && m_resizedRow != -2;
        const int resizedRow = m_resizedRow;
        const int resizedCol = m_resizedCol;
        m_pressedHeader = nullptr;
        m_pressedSection = -1;
        // AfterUserResize comes before the click handling of the same release.
        if (resized)
            emit AfterUserResize(resizedRow, resizedCol);
        if (self && clicked)
            onHeaderClicked(header->orientation(), section);
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (section >= 0)
            emit DblClick(row, col);
        break;
    default: break;
    }
}

void Grid::onSectionResized(Qt::Orientation orientation, int section)
{
    // Only sizes changed by the worker's drag count; changes made by code, or without a press on a
    // header, are passed over.
    if (m_programmaticResize || !m_pressedHeader)
        return;
    m_headerDragged = true;
    if (orientation == Qt::Horizontal) {
        // A column resize reports row -1, and a row resize reports column -1.
        m_resizedRow = -1;
        m_resizedCol = controlCol(section);
    } else {
        m_resizedRow = controlRow(section);
        m_resizedCol = -1;
    }
}

void Grid::onSectionMoved(int logical, int oldVisual, int newVisual)
{
    // The guard keeps the reverting moveSection below from entering here again.
    if (m_programmaticMove)
        return;
    // The header only moved the picture; put it back and move the column
    // itself, so that a column's number is always its place.
    m_programmaticMove = true;
    // The header's move is undone first. A cancelled move then leaves the header as it was, and an
    // allowed one moves the data with moveModelColumn.
    m_columnHeader->moveSection(newVisual, oldVisual);
    m_programmaticMove = false;
    m_headerDragged = true;
    const int col = controlCol(logical);
    const int position = controlCol(newVisual);
    bool cancel = false;
    const QPointer<Grid> self(this);
    emit BeforeMoveColumn(col, position, &cancel);
    if (!self || cancel)
        return;
    FinishEditing(true);
    if (!self)
        return;
    moveModelColumn(logical, newVisual);
    markChanged();
    emit AfterMoveColumn(col, position);
}

void Grid::onHeaderClicked(Qt::Orientation orientation, int section)
{
    const QPointer<Grid> self(this);
    // A row header click raises Click for its row and column 0; it never sorts.
    if (orientation == Qt::Vertical) {
        emit Click(controlRow(section), 0);
        return;
    }
    const int col = controlCol(section);
    // Sorting comes before Click, so a Click handler sees the rows already sorted.
    if (m_explorerBar & flexExSort)
        headerSort(col);
    if (self)
        emit Click(0, col);
}

void Grid::headerSort(int col)
{
    // The same column clicked again after an ascending sort sorts descending; any other click
    // sorts ascending. Example: three clicks on one column give ascending, descending, ascending.
    const int order = m_lastSortCol == col && m_lastSortOrder == flexSortGenericAscending ? flexSortGenericDescending
                                                                                          : flexSortGenericAscending;
    bool cancel = false;
    const QPointer<Grid> self(this);
    emit BeforeSort(col, order, &cancel);
    // A handler may switch header sorting off for this very click.
    if (!self || cancel || !(m_explorerBar & flexExSort))
        return;
    SortRows(col, order);
    // The last column and order are recorded only after a sort that ran, so a cancelled sort does
    // not flip the next click's order.
    m_lastSortCol = col;
    m_lastSortOrder = order;
    if (m_explorerBar & 4) {
        m_columnHeader->setSortIndicatorShown(true);
        m_columnHeader->setSortIndicator(modelCol(col), order == flexSortGenericAscending ? Qt::AscendingOrder
                                                                                          : Qt::DescendingOrder);
    }
    emit AfterSort(col, order);
}

// ---------------------------------------------------------------------------
// Current cell, selection, focus, scrolling

void Grid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableWidget::currentChanged(current, previous);
    // With no current cell, nothing is reported and an active header cell stays active.
    if (!current.isValid())
        return;
    m_headerActiveRow = -1;
    m_headerActiveCol = -1;
    // EnterCell is raised only for moves made by the worker, within a UserAction; moves made by
    // code stay silent.
    if (m_userDepth > 0)
        emit EnterCell(controlRow(current.row()), controlCol(current.column()));
}

void Grid::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QTableWidget::selectionChanged(selected, deselected);
    // SelChange follows the same rule as EnterCell: only changes made by the worker are reported.
    if (m_userDepth > 0)
        emit SelChange();
}

bool Grid::isInside(const QWidget* widget) const
{
    // Across windows too: a drop-down list's popup belongs to the grid.
    for (; widget; widget = widget->parentWidget())
        if (widget == this)
            return true;
    return false;
}

void Grid::onFocusChanged(QWidget* old, QWidget* now)
{
    const bool wasInside = isInside(old);
    const bool inside = isInside(now);
    // Focus moving within the grid, as between the cells, an editor and a list's popup, raises
    // nothing.
    if (wasInside == inside)
        return;
    m_focusInside = inside;
    // The repaint lets the delegate drop or restore the selection highlight for the
    // focus-dependent highlight mode.
    viewport()->update();
    const QPointer<Grid> self(this);
    if (inside) {
        emit GotFocus();
        return;
    }
    const int row = ActiveRow();
    const int col = ActiveCol();
    if (row >= 0 && col >= 0) {
        bool ignored = false;
        // Leaving for another control reports LeaveCell with -1 as the target cell, and a cancel
        // is not honoured.
        emit LeaveCell(row, col, -1, -1, &ignored);
    }
    if (self)
        emit LostFocus();
}

void Grid::scrollContentsBy(int dx, int dy)
{
    QTableWidget::scrollContentsBy(dx, dy);
    // Every scroll, by key, wheel, bar or code, goes through here to TopLeftChange.
    emitTopLeftIfChanged();
}

void Grid::emitTopLeftIfChanged()
{
    const int top = TopRow();
    const int left = LeftCol();
    if (top == m_topRow && left == m_leftCol)
        return;
    const int oldTop = m_topRow;
    const int oldLeft = m_leftCol;
    // The new corner is stored even while redraw is off, so a change made then is never reported
    // later.
    m_topRow = top;
    m_leftCol = left;
    if (m_redraw)
        emit TopLeftChange(oldTop, oldLeft, top, left);
}

bool Grid::eventFilter(QObject* watched, QEvent* event)
{
    // A handler of what the event raises may destroy the grid, and the
    // watched part with it: the event then goes no further.
    if (watched == m_columnHeader->viewport() || watched == m_rowHeader->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            const QPointer<Grid> self(this);
            // Header mouse events go through headerMouse first, and the event then goes on to the
            // header, which still resizes and moves its sections.
            headerMouse(watched == m_columnHeader->viewport() ? m_columnHeader : m_rowHeader,
                        static_cast<QMouseEvent*>(event));
            if (!self)
                return true;
            break;
        }
        default: break;
        }
        return QTableWidget::eventFilter(watched, event);
    }
    const bool isEditor = (m_headerEditor && watched == m_headerEditor)
                          || (m_edit && (watched == m_edit->editor || watched == m_edit->line || watched == m_edit->combo));
    if (isEditor) {
        // The grid sees an editor's keys first. Tab is handled only when handleEditorKey let the
        // key pass.
        if (event->type() == QEvent::KeyPress && handleEditorKey(watched, static_cast<QKeyEvent*>(event)))
            return true;
        if (event->type() == QEvent::KeyPress && leaveByTab(static_cast<QKeyEvent*>(event)))
            return true;
        // Only the spreadsheet reports KeyUp from its editor; a flexible grid's editor reports no
        // key releases.
        if (event->type() == QEvent::KeyRelease && m_kind == GridKind::Spread) {
            auto* key = static_cast<QKeyEvent*>(event);
            const int code = VirtualKeyCode(key);
            if (code != 0 && !key->isAutoRepeat()) {
                const QPointer<Grid> self(this);
                const UserAction user(*this, m_userDepth);
                int keyCode = code;
                emit KeyUp(&keyCode, ShiftMask(key->modifiers()));
                if (!self || keyCode == 0)
                    return true;
            }
        }
        // A header editor that loses focus commits its text.
        if (event->type() == QEvent::FocusOut && watched == m_headerEditor) {
            const QPointer<Grid> self(this);
            finishHeaderEdit(true);
            if (!self)
                return true;
        }
    }
    return QTableWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Painting

void Grid::changeEvent(QEvent* event)
{
    // The default row height is recomputed for the new font before the base class handles the
    // change.
    if (event->type() == QEvent::FontChange)
        applyDefaultRowHeight();
    QTableWidget::changeEvent(event);
}

void Grid::paintEvent(QPaintEvent* event)
{
    QTableWidget::paintEvent(event);
    // The sheet border is drawn after the cells, over them.
    paintSheetBorder();
}

void Grid::paintSheetBorder()
{
    int lastCol = columnCount() - 1;
    // The border follows the last visible column and row, not the last ones that exist.
    while (lastCol >= 0 && isColumnHidden(lastCol))
        --lastCol;
    int lastRow = rowCount() - 1;
    while (lastRow >= 0 && isRowHidden(lastRow))
        --lastRow;
    if (lastCol < 0 || lastRow < 0)
        return;
    // The last pixel inside the last visible cell, where the border line is drawn.
    const int right = columnViewportPosition(lastCol) + columnWidth(lastCol) - 1;
    const int bottom = rowViewportPosition(lastRow) + rowHeight(lastRow) - 1;
    QPainter painter(viewport());
    painter.setPen(ColorFromBgr(m_sheetBorder));
    // A line is drawn only if its edge lies within the viewport, and it is cut to the viewport's
    // size.
    if (right < viewport()->width())
        painter.drawLine(right, 0, right, std::min(bottom, viewport()->height()));
    if (bottom < viewport()->height())
        painter.drawLine(0, bottom, std::min(right, viewport()->width()), bottom);
}

GridDelegate::GridDelegate(Grid& grid) : QStyledItemDelegate(&grid), m_grid(grid) {}

// A cell's own colour, else its column's, else the grid's.
QColor GridDelegate::colorOf(int modelRow, int modelCol, int cellRole, int columnRole, qint32 gridBgr) const
{
    // A cell's own colour wins over its column's, and the column's over the grid's.
    if (const QTableWidgetItem* it = m_grid.item(modelRow, modelCol)) {
        const QVariant own = it->data(cellRole);
        if (own.isValid())
            return ColorFromBgr(own.toInt());
    }
    if (const QTableWidgetItem* column = m_grid.columnItem(modelCol)) {
        const QVariant own = column->data(columnRole);
        if (own.isValid())
            return ColorFromBgr(own.toInt());
    }
    return ColorFromBgr(gridBgr);
}

QColor GridDelegate::backColor(int modelRow, int modelCol, bool fixed) const
{
    return colorOf(modelRow, modelCol, gridrole::BackBgr, gridrole::ColBack, fixed ? m_grid.m_backColorFixed : m_grid.m_backColor);
}

QColor GridDelegate::foreColor(int modelRow, int modelCol, bool fixed) const
{
    return colorOf(modelRow, modelCol, gridrole::ForeBgr, gridrole::ColFore, fixed ? m_grid.m_foreColorFixed : m_grid.m_foreColor);
}

int GridDelegate::alignCode(int modelRow, int modelCol, bool fixed) const
{
    if (const QTableWidgetItem* it = m_grid.item(modelRow, modelCol)) {
        const QVariant own = it->data(gridrole::AlignCode);
        if (own.isValid())
            return own.toInt();
    }
    // Fixed cells do not take their column's alignment.
    if (!fixed)
        if (const QTableWidgetItem* column = m_grid.columnItem(modelCol)) {
            const QVariant own = column->data(gridrole::ColAlign);
            if (own.isValid())
                return own.toInt();
        }
    // Without a setting of its own, a fixed cell or any spreadsheet cell is left-aligned and
    // centred; a flexible grid's other cells take the general, text-based alignment.
    if (fixed || m_grid.m_kind == GridKind::Spread)
        return flexAlignLeftCenter;
    return flexAlignGeneral;
}

void GridDelegate::paintGridLines(QPainter* painter, const QRect& rect, bool fixed) const
{
    const int style = fixed ? m_grid.m_gridLinesFixed : m_grid.m_gridLines;
    const int width = m_grid.m_gridLineWidth;
    // No lines are drawn for style none or for a width of zero or less.
    if (style == flexGridNone || width <= 0)
        return;
    const bool horizontal = (style >= flexGridFlat && style <= flexGridRaisedHorz) || style == flexGridDots;
    const bool vertical = (style >= flexGridFlat && style <= flexGridRaised)
                          || (style >= flexGridFlatVert && style <= flexGridRaisedVert) || style == flexGridDots;
    const QColor color = ColorFromBgr(fixed ? m_grid.m_gridColorFixed : m_grid.m_gridColor);
    // Lines go only on a cell's right and bottom edges, inside its rectangle, so each line between
    // two cells is drawn once, by the cell above or to the left of it.
    if (style == flexGridDots) {
        painter->setPen(QPen(color, width, Qt::DotLine));
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        return;
    }
    if (vertical)
        painter->fillRect(QRect(rect.right() - width + 1, rect.top(), width, rect.height()), color);
    if (horizontal)
        painter->fillRect(QRect(rect.left(), rect.bottom() - width + 1, rect.width(), width), color);
}

void GridDelegate::paintText(QPainter* painter, const QRect& rect, const QString& text, const QFont& font,
                             const QColor& color, Qt::Alignment alignment, int textStyle, bool wrap) const
{
    if (text.isEmpty())
        return;
    const int flags = static_cast<int>(alignment) | (wrap ? Qt::TextWordWrap : 0);
    painter->setFont(font);
    if (textStyle == flexTextRaised || textStyle == flexTextInset) {
        // Raised text has its light edge up and left, inset text down and
        // right.
        const int offset = textStyle == flexTextRaised ? -1 : 1;
        painter->setPen(QColor(Qt::white));
        painter->drawText(rect.translated(offset, offset), flags, text);
    }
    painter->setPen(color);
    painter->drawText(rect, flags, text);
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Grid& grid = m_grid;
    const int mr = index.row();
    const int mc = index.column();
    const int row = grid.controlRow(mr);
    const int col = grid.controlCol(mc);
    const QTableWidgetItem* it = grid.item(mr, mc);
    const bool fixed = grid.isFixedModelCell(mr, mc);
    const QRect rect = option.rect;

    // Fixed cells never show as selected, and the highlight mode can also switch the selection
    // off, entirely or while the focus is elsewhere.
    bool selected = (option.state & QStyle::State_Selected) && !fixed;
    if (grid.m_highLight == flexHighlightNever)
        selected = false;
    else if (grid.m_highLight == flexHighlightWithFocus && !grid.m_focusInside)
        selected = false;
    const QColor back = selected ? ColorFromBgr(grid.m_backColorSel) : backColor(mr, mc, fixed);
    const QColor fore = selected ? ColorFromBgr(grid.m_foreColorSel) : foreColor(mr, mc, fixed);

    painter->save();
    painter->setClipRect(rect);
    painter->fillRect(rect, back);
    // The text area leaves the padding on both sides, and the grid line at the right and bottom.
    QRect content = rect.adjusted(kTextPadding, 0, -kTextPadding - grid.m_gridLineWidth, -grid.m_gridLineWidth);

    const QIcon picture = it ? it->data(Qt::DecorationRole).value<QIcon>() : QIcon();
    if (!picture.isNull()) {
        // A picture is at most 16 pixels square, centred vertically, and moves the text to its
        // right.
        const int side = std::min(16, std::max(0, content.height() - 2));
        const QRect place(content.left(), content.center().y() - side / 2, side, side);
        picture.paint(painter, place);
        content.setLeft(place.right() + kTextPadding);
    }

    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    const QFont cellFont = it && it->data(Qt::FontRole).isValid() ? it->data(Qt::FontRole).value<QFont>() : option.font;
    const GridCellType type = grid.effectiveType(mr, mc);
    const QString text = grid.displayText(row, col);

    if (grid.showsCheckBox(mr, mc)) {
        QStyleOptionButton box;
        const int side = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, option.widget);
        const bool alone = text.isEmpty();
        // A check box with no text beside it is centred; otherwise it sits at the left, with the
        // text after it.
        const int left = alone ? content.center().x() - side / 2 : content.left();
        box.rect = QRect(left, content.center().y() - side / 2, side, side);
        box.state = QStyle::State_Enabled | (it && it->data(gridrole::Checked).toBool() ? QStyle::State_On
                                                                                        : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
        content.setLeft(box.rect.right() + kTextPadding);
    } else if (type == GridCellType::Button) {
        QStyleOptionButton button;
        button.rect = rect.adjusted(1, 1, -1 - grid.m_gridLineWidth, -1 - grid.m_gridLineWidth);
        button.text = text;
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        button.fontMetrics = QFontMetrics(cellFont);
        painter->setFont(cellFont);
        style->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
        paintGridLines(painter, rect, fixed);
        // A button draws its own text and the grid lines, then returns: it gets no separate text,
        // border or focus frame.
        painter->restore();
        return;
    } else if (type == GridCellType::ComboBox) {
        QStyleOption arrow;
        arrow.rect = QRect(rect.right() - grid.m_gridLineWidth - kComboButtonWidth, rect.top() + 1, kComboButtonWidth,
                           rect.height() - 2 - grid.m_gridLineWidth);
        arrow.palette = option.palette;
        arrow.palette.setColor(QPalette::ButtonText, fore);
        arrow.state = QStyle::State_Enabled;
        style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, option.widget);
        content.setRight(arrow.rect.left() - 1);
    }

    // A spreadsheet check-box cell shows no text, while a flexible grid's check-box cell shows its
    // text beside the box.
    if (type != GridCellType::CheckBox || grid.m_kind == GridKind::Flex) {
        const int textStyle = it && it->data(gridrole::TextStyle).isValid()
                                  ? it->data(gridrole::TextStyle).toInt()
                                  : (fixed ? grid.m_textStyleFixed : grid.m_textStyle);
        paintText(painter, content, text, cellFont, fore, AlignmentFromCode(alignCode(mr, mc, fixed), text),
                  textStyle, grid.wordWrap());
    }

    if (it && it->data(gridrole::Border).isValid()) {
        const QVariantList border = it->data(gridrole::Border).toList();
        // A border setting has five values: a colour, then left, top, right and bottom widths in
        // pixels. A valid border setting replaces the grid lines; one of another size draws
        // neither.
        if (border.size() == 5) {
            const QColor color = ColorFromBgr(border.at(0).toInt());
            const int left = border.at(1).toInt();
            const int top = border.at(2).toInt();
            const int right = border.at(3).toInt();
            const int bottom = border.at(4).toInt();
            if (left > 0)
                painter->fillRect(QRect(rect.left(), rect.top(), left, rect.height()), color);
            if (top > 0)
                painter->fillRect(QRect(rect.left(), rect.top(), rect.width(), top), color);
            if (right > 0)
                painter->fillRect(QRect(rect.right() - right + 1, rect.top(), right, rect.height()), color);
            if (bottom > 0)
                painter->fillRect(QRect(rect.left(), rect.bottom() - bottom + 1, rect.width(), bottom), color);
        }
    } else {
        paintGridLines(painter, rect, fixed);
    }

    // The focus frame is dotted, in the cell's text colour, inside the grid lines, and never on
    // fixed cells.
    if ((option.state & QStyle::State_HasFocus) && grid.m_focusRect != flexFocusNone && !fixed) {
        painter->setPen(QPen(fore, 1, Qt::DotLine));
        painter->drawRect(rect.adjusted(1, 1, -1 - grid.m_gridLineWidth, -1 - grid.m_gridLineWidth));
    }
    painter->restore();
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    Grid& grid = m_grid;
    Grid::EditSession* session = grid.m_edit.get();
    auto configure = [&grid](QLineEdit* line) {
        line->setFrame(false);
        if (grid.m_editMaxLength > 0)
            line->setMaxLength(grid.m_editMaxLength);
        if (grid.m_editMaxBytes > 0)
            line->setValidator(new ByteLimitValidator(grid.m_editMaxBytes, line));
        if (!grid.m_editMask.isEmpty())
            line->setInputMask(grid.m_editMask);
    };
    // The viewport carries the colour of the area beyond the cells, which an
    // editor would otherwise inherit and look disabled while it takes typing.
    auto dress = [this, &index](QWidget* editor) {
        QPalette look = editor->palette();
        look.setColor(QPalette::Base, backColor(index.row(), index.column(), false));
        look.setColor(QPalette::Text, foreColor(index.row(), index.column(), false));
        editor->setPalette(look);
    };
    // Without a session, the editor is a plain text line that is not recorded in any session.
    if (!session) {
        auto* line = new QLineEdit(parent);
        configure(line);
        dress(line);
        return line;
    }
    const int row = session->row;
    const int col = session->col;
    auto reportChange = [&grid, row, col] { emit grid.ChangeEdit(row, col); };
    QWidget* editor = nullptr;
    switch (session->kind) {
    case Grid::EditSession::Kind::Text: {
        auto* line = new QLineEdit(parent);
        configure(line);
        connect(line, &QLineEdit::textEdited, &grid, reportChange);
        session->line = line;
        editor = line;
        break;
    }
    case Grid::EditSession::Kind::Ellipsis: {
        auto* box = new QWidget(parent);
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* line = new QLineEdit(box);
        configure(line);
        auto* button = new QToolButton(box);
        button->setText(QStringLiteral("..."));
        // The button takes no focus, so clicking it leaves the focus in the line, and the edit
        // stays open while ButtonClicked runs.
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(line);
        layout->addWidget(button);
        box->setFocusProxy(line);
        connect(line, &QLineEdit::textEdited, &grid, reportChange);
        connect(button, &QToolButton::clicked, &grid, [&grid, row, col] { emit grid.ButtonClicked(row, col); });
        session->line = line;
        editor = box;
        break;
    }
    case Grid::EditSession::Kind::List: {
        auto* combo = new QComboBox(parent);
        combo->setEditable(session->editableList);
        combo->addItems(session->labels);
        combo->setFrame(false);
        if (QLineEdit* line = combo->lineEdit()) {
            configure(line);
            connect(line, &QLineEdit::textEdited, &grid, reportChange);
            session->line = line;
        }
        // commitData and closeEditor are signals of the delegate, so they are emitted through a
        // pointer that is not const.
        auto* self = const_cast<GridDelegate*>(this);
        connect(combo, &QComboBox::activated, &grid, [self, combo, &grid] {
            // A choice from the list ends the edit at once, as the drop-down
            // cells did.
            if (!grid.m_edit || grid.m_edit->combo != combo)
                return;
            emit self->commitData(combo);
            emit self->closeEditor(combo, QAbstractItemDelegate::NoHint);
        });
        session->combo = combo;
        editor = combo;
        break;
    }
    }
    dress(editor);
    // The session records the editor, which tells edit that opening succeeded.
    session->editor = editor;
    return editor;
}

void GridDelegate::setEditorData(QWidget*, const QModelIndex&) const
{
    // Once per edit: the view calls this again whenever the cell changes,
    // and a window that copies the edited text into the cell as it is typed
    // must not have the editor reset under the worker's fingers.
    Grid::EditSession* session = m_grid.m_edit.get();
    if (!session || session->loaded)
        return;
    session->loaded = true;
    if (session->combo) {
        // A spreadsheet combo starts at its stored index. A flexible list first looks up the
        // stored value among the keys, then among the labels.
        int index = session->spreadCombo ? session->beforeIndex : static_cast<int>(session->keys.indexOf(session->before));
        if (index < 0 && !session->spreadCombo)
            index = static_cast<int>(session->labels.indexOf(session->before));
        session->combo->setCurrentIndex(index);
        // An editable list whose value is in neither list shows that value as typed.
        if (session->editableList && index < 0)
            session->combo->setEditText(session->before);
        return;
    }
    if (session->line) {
        session->line->setText(session->before);
        session->line->selectAll();
    }
}

void GridDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const
{
    Grid& grid = m_grid;
    Grid::EditSession* session = grid.m_edit.get();
    // Nothing is stored for an editor that was never loaded, or for a cell removed meanwhile.
    if (!session || !session->loaded || !grid.validRow(session->row) || !grid.validCol(session->col))
        return;
    const int row = session->row;
    const int col = session->col;
    if (session->combo) {
        const int index = session->combo->currentIndex();
        const QString typed = session->combo->currentText();
        if (session->spreadCombo) {
            // An editable spreadsheet list finds the index by the typed label, so typed text that
            // is not in the list stores index -1 but keeps the text.
            const int chosen = session->editableList ? static_cast<int>(session->labels.indexOf(typed)) : index;
            QTableWidgetItem* it = grid.itemFor(row, col);
            it->setData(gridrole::ComboIndex, chosen);
            it->setData(Qt::DisplayRole, session->editableList ? typed
                                                               : (chosen >= 0 ? session->labels.at(chosen) : QString()));
        } else {
            const auto labelIndex = session->labels.indexOf(typed);
            QString value = typed;
            // A translated list stores the key of a chosen label; typed text that matches no label
            // is stored as typed.
            if (labelIndex >= 0 && session->translated)
                value = session->keys.at(labelIndex);
            grid.SetTextMatrix(row, col, value);
        }
    } else if (session->line) {
        grid.SetTextMatrix(row, col, session->line->text());
    }
    // The mark makes closeEditor raise the edit events.
    session->committed = true;
}

void GridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The editor leaves the cell's right and bottom grid line visible.
    editor->setGeometry(option.rect.adjusted(0, 0, -m_grid.m_gridLineWidth, -m_grid.m_gridLineWidth));
}

GridHeader::GridHeader(Qt::Orientation orientation, Grid& grid) : QHeaderView(orientation, &grid), m_grid(grid) {}

QSize GridHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    // A header row height of zero or more replaces the style's height; a negative value keeps it.
    if (orientation() == Qt::Horizontal && m_grid.m_headerRowHeight >= 0)
        size.setHeight(m_grid.m_headerRowHeight);
    // A row header given a width still shows its row numbers whole: a
    // window sized it for the numbers of a short list.
    if (orientation() == Qt::Vertical && m_grid.m_headerColWidth >= 0)
        size.setWidth(std::max(m_grid.m_headerColWidth, rowNumbersWidth()));
    return size;
}

QString GridHeader::shownText(int logicalIndex) const
{
    // A header cell without a text of its own: the spreadsheet shows column
    // letters and row numbers, the flexible grid nothing.
    const QTableWidgetItem* it = orientation() == Qt::Horizontal ? m_grid.horizontalHeaderItem(logicalIndex)
                                                                 : m_grid.verticalHeaderItem(logicalIndex);
    // A header item with its own display text shows that text.
    if (it && it->data(Qt::DisplayRole).isValid())
        return it->text();
    if (m_grid.m_kind == GridKind::Flex)
        return {};
    // Numbering is 1-based: section 0 shows "A" in the column header and "1" in the row header.
    return orientation() == Qt::Horizontal ? columnLetters(logicalIndex + 1) : QString::number(logicalIndex + 1);
}

int GridHeader::rowNumbersWidth() const
{
    // The sections Qt measures for a header's own size, the first and the
    // last hundred shown: the numbers of a list grow down it. The widest of
    // the longest numbers is measured as Qt measures a section's contents.
    constexpr int kMeasured = 100;
    QFont font = this->font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    QString widest;
    int widestAdvance = 0;
    const auto consider = [&](int section) {
        const QString text = shownText(section);
        // Texts shorter than the widest so far, and texts that are not all digits, are passed
        // over.
        if (text.isEmpty() || text.size() < widest.size())
            return;
        for (const QChar c : text) {
            if (c < u'0' || c > u'9')
                return;
        }
        const int advance = metrics.horizontalAdvance(text);
        // A longer text always wins, and a text of equal length wins only with a larger advance.
        if (text.size() > widest.size() || advance > widestAdvance) {
            widest = text;
            widestAdvance = advance;
        }
    };
    int first = 0;
    for (int shown = 0; first < count() && shown < kMeasured; ++first) {
        if (!isSectionHidden(first)) {
            ++shown;
            consider(first);
        }
    }
    // The second loop stops at the first loop's end, so no section is measured twice. Example: 500
    // shown rows measure 1 to 100 and 401 to 500.
    for (int last = count() - 1, shown = 0; last >= first && shown < kMeasured; --last) {
        if (!isSectionHidden(last)) {
            ++shown;
            consider(last);
        }
    }
    // With no number found, the width is 0, and sizeHint keeps the given width.
    if (widest.isEmpty())
        return 0;
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.text = widest;
    option.fontMetrics = metrics;
    return style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this).width();
}

void GridHeader::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    // The header paints and measures the text from shownText instead of the model's header data.
    option->text = shownText(logicalIndex);
}

}  // namespace ui
