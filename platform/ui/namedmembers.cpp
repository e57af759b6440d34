/*
 * Maps member names onto Qt objects. SetNamedProperty tries the classic members first through
 * setClassic, which answers nullopt only for a name it does not know, and then the target's
 * declared Qt properties through setDeclared. Each value arrives as a QVariant and goes through
 * number, truth, whole, colour or picture; these answer nullopt for a value they cannot take, and
 * the setter then returns false without touching the target. Places and sizes act on the MDI frame
 * when there is one and are given in twips. CallNamedMethod parses its text arguments with the
 * same helpers.
 */
#include "platform/ui/namedmembers.h"

#include "platform/ui/colors.h"
#include "platform/ui/controlarray.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "platform/ui/twips.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaProperty>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace ui {

namespace {

// The child that shows a window's or a frame's picture at its top left,
// behind every other control, as the windows' own pictures stood.
constexpr char kPictureChild[] = "_vorlex_picture";

// Every member name is matched through here, so "caption", "CAPTION" and "Caption" are one member.
bool same(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// A value as a number: a number as it is, a text in decimal or as "&H" hex.
std::optional<double> number(const QVariant& value)
{
    // A text is trimmed first: "&HFF" parses the part after the two characters as hex and gives
    // 255, "12.5" gives 12.5. Infinities and NaN from text are refused.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        bool ok = false;
        if (text.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)) {
            const qint64 parsed = text.mid(2).toLongLong(&ok, 16);
            return ok ? std::optional<double>(static_cast<double>(parsed)) : std::nullopt;
        }
        const double parsed = text.toDouble(&ok);
        return ok && std::isfinite(parsed) ? std::optional<double>(parsed) : std::nullopt;
    }
    if (value.typeId() == QMetaType::QPixmap || !value.isValid())
        return std::nullopt;
    bool ok = false;
    const double parsed = value.toDouble(&ok);
    return ok ? std::optional<double>(parsed) : std::nullopt;
}

// "True" and "False" in any case, or any number, where nonzero is true: "-1" gives true, "0"
// false, "yes" nullopt.
std::optional<bool> truth(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (same(text, "True"))
            return true;
        if (same(text, "False"))
            return false;
    }
    if (const std::optional<double> n = number(value))
        return *n != 0;
    return std::nullopt;
}

std::optional<int> whole(const QVariant& value)
{
    const std::optional<double> n = number(value);
    // Anything beyond the int range is refused rather than wrapped. lround rounds halves away from
    // zero, so 2.5 gives 3 and -2.5 gives -3.
    if (!n || std::fabs(*n) > 2147483647.0)
        return std::nullopt;
    return static_cast<int>(std::lround(*n));
}

// A colour number, kept to its 32 bits as the windows stored it.
std::optional<qint32> colour(const QVariant& value)
{
    const std::optional<double> n = number(value);
    // The bound lets the full unsigned range through, and negatives down to the same magnitude.
    if (!n || std::fabs(*n) > 4294967295.0)
        return std::nullopt;
    // The fraction is dropped through qint64, then only the low 32 bits are kept: 4294967295
    // (&HFFFFFFFF) and -1 both end as -1, and 255 stays 255.
    return static_cast<qint32>(static_cast<quint32>(static_cast<qint64>(*n)));
}

std::optional<QPixmap> picture(const QVariant& value)
{
    // Only a real QPixmap is a picture; a text is not read as a file name.
    if (value.typeId() != QMetaType::QPixmap)
        return std::nullopt;
    return value.value<QPixmap>();
}

// A multiple-document window shows its colour and picture in its client area.
QMdiArea* clientArea(QObject* target)
{
    // Only a main window whose central widget is an QMdiArea counts; any other target gives
    // nullptr.
    auto* main = qobject_cast<QMainWindow*>(target);
    return main ? qobject_cast<QMdiArea*>(main->centralWidget()) : nullptr;
}

// Where a window's place is kept: an MDI child's frame, else the widget.
QWidget* placed(QWidget* widget)
{
    // An MDI child's parent widget is its QMdiSubWindow, which holds the geometry and visibility
    // the user sees.
    auto* frame = qobject_cast<QMdiSubWindow*>(widget->parentWidget());
    return frame ? frame : widget;
}

bool isForm(const QWidget* widget)
{
    // A form is a top-level window, a widget IsFormLoaded reports, or an MDI child.
    return widget->isWindow() || IsFormLoaded(widget) || qobject_cast<QMdiSubWindow*>(widget->parentWidget());
}

void setColours(QWidget* widget, std::initializer_list<QPalette::ColorRole> roles, const QColor& colour)
{
    // The palette is copied, changed in all the roles and written back in one setPalette call.
    QPalette palette = widget->palette();
    for (const QPalette::ColorRole role : roles)
        palette.setColor(role, colour);
    widget->setPalette(palette);
}

bool setBackColor(QObject* target, qint32 bgr)
{
    // The grid is tried before the widget branch so that its own setter gets the colour rather
    // than a palette change.
    if (auto* grid = qobject_cast<Grid*>(target)) {
        grid->SetBackColor(bgr);
        return true;
    }
    if (QMdiArea* area = clientArea(target)) {
        area->setBackground(ColorFromBgr(bgr));
        return true;
    }
    auto* widget = qobject_cast<QWidget*>(target);
    if (!widget)
        return false;
    // Without auto-fill a child widget does not paint its Window role, and the parent's background
    // would show through.
    setColours(widget, {QPalette::Window, QPalette::Base, QPalette::Button}, ColorFromBgr(bgr));
    widget->setAutoFillBackground(true);
    return true;
}

bool setForeColor(QObject* target, qint32 bgr)
{
    if (auto* grid = qobject_cast<Grid*>(target)) {
        grid->SetForeColor(bgr);
        return true;
    }
    auto* widget = qobject_cast<QWidget*>(target);
    if (!widget)
        return false;
    setColours(widget, {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}, ColorFromBgr(bgr));
    return true;
}

bool setCaption(QObject* target, const QString& text)
{
    // The order is action, label, button, group box. Any other widget takes a caption only as a
    // form's window title; a non-form widget gives false.
    if (auto* action = qobject_cast<QAction*>(target)) {
        action->setText(text);
        return true;
    }
    if (auto* label = qobject_cast<QLabel*>(target)) {
        label->setText(text);
        return true;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(target)) {
        button->setText(text);
        return true;
    }
    if (auto* frame = qobject_cast<QGroupBox*>(target)) {
        frame->setTitle(text);
        return true;
    }
    auto* widget = qobject_cast<QWidget*>(target);
    if (!widget || !isForm(widget))
        return false;
    widget->setWindowTitle(text);
    return true;
}

bool setPicture(QObject* target, const QPixmap& pixmap)
{
    // A null pixmap clears a label's or button's picture. A button's icon size is left unchanged
    // then.
    if (auto* label = qobject_cast<QLabel*>(target)) {
        label->setPixmap(pixmap);
        return true;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(target)) {
        button->setIcon(QIcon(pixmap));
        if (!pixmap.isNull())
            button->setIconSize(pixmap.deviceIndependentSize().toSize());
        return true;
    }
    if (QMdiArea* area = clientArea(target)) {
        // A null pixmap puts back the area's Dark palette brush as its background.
        area->setBackground(pixmap.isNull() ? area->palette().brush(QPalette::Dark) : QBrush(pixmap));
        return true;
    }
    auto* widget = qobject_cast<QWidget*>(target);
    // Forms, group boxes and QFrame descendants show the picture in a child label; plain labels
    // have already been handled above.
    if (!widget || !(isForm(widget) || qobject_cast<QGroupBox*>(widget) || widget->inherits("QFrame")))
        return false;
    // Only a direct child with this name is the picture, so a nested frame's picture is never
    // taken. Deleting a null pointer when none exists does nothing.
    auto* shown = widget->findChild<QLabel*>(QLatin1String(kPictureChild), Qt::FindDirectChildrenOnly);
    if (pixmap.isNull()) {
        delete shown;
        return true;
    }
    if (!shown) {
        shown = new QLabel(widget);
        shown->setObjectName(QLatin1String(kPictureChild));
        // The label lets mouse events through to the window beneath it.
        shown->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    shown->setPixmap(pixmap);
    shown->move(0, 0);
    // Sizing by the device-independent size keeps a high-density pixmap from showing larger than
    // its logical size; lower() keeps the label behind every sibling.
    shown->resize(pixmap.deviceIndependentSize().toSize());
    shown->lower();
    shown->show();
    return true;
}

// The change may refuse, and then the widget's font is not written; every caller here accepts.
bool setFont(QWidget* widget, const std::function<bool(QFont&)>& change)
{
    QFont font = widget->font();
    if (!change(font))
        return false;
    widget->setFont(font);
    return true;
}

// A place or size in twips: one side of the rectangle changed.
bool setPlace(QWidget* widget, const QString& name, int twips)
{
    // 1440 twips make an inch; the conversion to pixels is left to TwipsToScreenPixels. A negative
    // width or height, or any other name, gives false.
    QWidget* shown = placed(widget);
    QRect rect = shown->geometry();
    const int pixels = TwipsToScreenPixels(twips);
    if (same(name, "Left"))
        rect.moveLeft(pixels);
    else if (same(name, "Top"))
        rect.moveTop(pixels);
    else if (same(name, "Width") && pixels >= 0)
        rect.setWidth(pixels);
    else if (same(name, "Height") && pixels >= 0)
        rect.setHeight(pixels);
    else
        return false;
    // For a window, move places the frame while setGeometry would place the client area; resize
    // then applies the size in both branches.
    if (shown->isWindow())
        shown->move(rect.topLeft());
    else
        shown->setGeometry(rect);
    shown->resize(rect.size());
    return true;
}

// The classic members; nullopt when the name is none of them, so that the
// declared properties are tried next.
std::optional<bool> setClassic(QObject* target, const QString& name, const QStringList& indexes, const QVariant& value)
{
    auto* widget = qobject_cast<QWidget*>(target);
    auto* action = qobject_cast<QAction*>(target);
    auto* grid = qobject_cast<Grid*>(target);

    // The indexed members of a grid.
    if (same(name, "ColWidth") || same(name, "RowHeight")) {
        // Needs a grid and exactly one index within its rows or columns: with 5 columns,
        // ColWidth("4") is set and ColWidth("5") is refused.
        if (!grid || indexes.size() != 1)
            return false;
        bool ok = false;
        const int index = indexes.front().trimmed().toInt(&ok);
        const std::optional<int> twips = whole(value);
        const bool rows = same(name, "RowHeight");
        if (!ok || !twips || index < 0 || index >= (rows ? grid->Rows() : grid->Cols()))
            return false;
        if (rows)
            grid->SetRowHeight(index, *twips);
        else
            grid->SetColWidth(index, *twips);
        return true;
    }
    // A grid colour name on a target that is not a grid, or given with indexes, gives false rather
    // than nullopt, so the declared properties are not tried for it.
    static const std::pair<const char*, void (Grid::*)(qint32)> gridColours[] = {
        {"BackColorFixed", &Grid::SetBackColorFixed}, {"ForeColorFixed", &Grid::SetForeColorFixed},
        {"BackColorSel", &Grid::SetBackColorSel},     {"ForeColorSel", &Grid::SetForeColorSel},
        {"GridColor", &Grid::SetGridColor},
    };
    for (const auto& [member, setter] : gridColours) {
        if (!same(name, member))
            continue;
        const std::optional<qint32> bgr = colour(value);
        if (!grid || !indexes.isEmpty() || !bgr)
            return false;
        (grid->*setter)(*bgr);
        return true;
    }

    // Names outside this list give nullopt and fall to setDeclared. A listed name on a target that
    // is neither a widget nor an action gives false.
    static const char* const plain[] = {"BackColor", "ForeColor", "Caption", "Picture", "Visible", "Enabled",
                                        "FontName",  "FontSize",  "FontBold", "Left",   "Top",     "Width",
                                        "Height"};
    const auto known = std::find_if(std::begin(plain), std::end(plain), [&](const char* member) { return same(name, member); });
    if (known == std::end(plain))
        return std::nullopt;
    if (!indexes.isEmpty() || (!widget && !action))
        return false;

    if (same(name, "BackColor") || same(name, "ForeColor")) {
        const std::optional<qint32> bgr = colour(value);
        if (!bgr)
            return false;
        return same(name, "BackColor") ? setBackColor(target, *bgr) : setForeColor(target, *bgr);
    }
    // Any value but a pixmap becomes the caption through toString.
    if (same(name, "Caption"))
        return value.typeId() != QMetaType::QPixmap && setCaption(target, value.toString());
    if (same(name, "Picture")) {
        const std::optional<QPixmap> pixmap = picture(value);
        return pixmap && setPicture(target, *pixmap);
    }
    if (same(name, "Visible") || same(name, "Enabled")) {
        const std::optional<bool> on = truth(value);
        if (!on)
            return false;
        const bool visible = same(name, "Visible");
        // A widget's visibility goes to its MDI frame so that the frame hides with it; enabling
        // stays on the widget itself.
        if (action)
            visible ? action->setVisible(*on) : action->setEnabled(*on);
        else
            visible ? placed(widget)->setVisible(*on) : widget->setEnabled(*on);
        return true;
    }
    // Fonts and places need a widget, so an action stops here with false.
    if (!widget)
        return false;
    if (same(name, "FontName")) {
        const QString family = value.toString().trimmed();
        // The family must come as a text and must not be blank after trimming.
        return value.typeId() == QMetaType::QString && !family.isEmpty() &&
               setFont(widget, [&](QFont& font) { font.setFamily(family); return true; });
    }
    if (same(name, "FontSize")) {
        const std::optional<double> size = number(value);
        // Sizes from just above 0 up to 2048 points are taken.
        return size && *size > 0 && *size <= 2048 &&
               setFont(widget, [&](QFont& font) { font.setPointSizeF(*size); return true; });
    }
    if (same(name, "FontBold")) {
        const std::optional<bool> bold = truth(value);
        return bold && setFont(widget, [&](QFont& font) { font.setBold(*bold); return true; });
    }
    // Only Left, Top, Width and Height are left at this point.
    const std::optional<int> twips = whole(value);
    return twips && setPlace(widget, name, *twips);
}

// A declared Qt property, the value converted to its type.
bool setDeclared(QObject* target, const QString& name, const QStringList& indexes, const QVariant& value)
{
    // Declared properties take no indexes.
    if (!indexes.isEmpty())
        return false;
    const QMetaObject* meta = target->metaObject();
    // The first property whose name matches in any case decides the result; a read-only one gives
    // false.
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (!same(name, property.name()))
            continue;
        if (!property.isWritable())
            return false;
        const QMetaType type = property.metaType();
        QVariant converted;
        // Truths, colours and icons take the classic conversions. A pixmap goes only into a pixmap
        // property. A non-numeric text for an enum is written as its trimmed key for write to
        // resolve. Everything else goes through QVariant::convert.
        if (type.id() == QMetaType::Bool) {
            const std::optional<bool> on = truth(value);
            if (!on)
                return false;
            converted = *on;
        } else if (type.id() == QMetaType::QColor) {
            const std::optional<qint32> bgr = colour(value);
            if (!bgr)
                return false;
            converted = ColorFromBgr(*bgr);
        } else if (type.id() == QMetaType::QIcon) {
            const std::optional<QPixmap> pixmap = picture(value);
            if (!pixmap)
                return false;
            converted = QIcon(*pixmap);
        } else if (value.typeId() == QMetaType::QPixmap) {
            if (type.id() != QMetaType::QPixmap)
                return false;
            converted = value;
        } else if (property.isEnumType() && !number(value)) {
            converted = value.toString().trimmed();
        } else {
            converted = value;
            if (!converted.convert(type))
                return false;
        }
        // The result of the write itself is returned.
        return property.write(target, converted);
    }
    return false;
}

}  // namespace

QString ClassicControlName(const QObject* control)
{
    // An array element answers to its array's name, not to its object name.
    const QString arrayName = ControlArrayName(control);
    return arrayName.isEmpty() ? control->objectName() : arrayName;
}

QObject* FindNamedControl(const QWidget* window, const QString& name, int index)
{
    if (!window || name.isEmpty())
        return nullptr;
    // findChildren searches at any depth; the first control matching both the index and the name,
    // in any case, is returned.
    const QList<QObject*> controls = window->findChildren<QObject*>();
    for (QObject* control : controls) {
        if (ControlArrayIndex(control) == index && ClassicControlName(control).compare(name, Qt::CaseInsensitive) == 0)
            return control;
    }
    return nullptr;
}

bool SetNamedProperty(QObject* target, const QString& name, const QStringList& indexes, const QVariant& value)
{
    // A null target or an empty name changes nothing.
    if (!target || name.isEmpty())
        return false;
    // A known classic member's answer is final, false included; only nullopt lets setDeclared try.
    if (const std::optional<bool> done = setClassic(target, name, indexes, value))
        return *done;
    return setDeclared(target, name, indexes, value);
}

bool CallNamedMethod(QObject* target, const QString& name, const QStringList& arguments)
{
    // Every method acts on a widget, so an action or another object gives false.
    auto* widget = qobject_cast<QWidget*>(target);
    if (!widget)
        return false;
    if (same(name, "Move")) {
        // Left, and then top and width as far as given; the height stays.
        static const char* const sides[] = {"Left", "Top", "Width"};
        // Move takes one to three arguments. All of them are parsed before any side is set, so a
        // text that is not a number changes nothing.
        if (arguments.isEmpty() || arguments.size() > 3)
            return false;
        std::vector<int> twips;
        for (const QString& argument : arguments) {
            const std::optional<int> value = whole(argument);
            if (!value)
                return false;
            twips.push_back(*value);
        }
        // Move 120, 240 sets Left to 120 twips and then Top to 240; Width and Height stay.
        for (std::size_t i = 0; i < twips.size(); ++i) {
            if (!setPlace(widget, QLatin1String(sides[i]), twips[i]))
                return false;
        }
        return true;
    }
    if (same(name, "Refresh")) {
        if (!arguments.isEmpty())
            return false;
        widget->update();
        return true;
    }
    if (same(name, "SetFocus")) {
        // A hidden or disabled widget refuses the focus.
        if (!arguments.isEmpty() || !widget->isVisible() || !widget->isEnabled())
            return false;
        widget->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (same(name, "ZOrder")) {
        // 0 (or nothing) brings the control to the front, 1 sends it back.
        if (arguments.size() > 1)
            return false;
        // No argument means 0. The MDI frame, when there is one, is what moves among its siblings.
        const std::optional<int> position = arguments.isEmpty() ? std::optional<int>(0) : whole(arguments.front());
        if (!position || (*position != 0 && *position != 1))
            return false;
        *position == 0 ? placed(widget)->raise() : placed(widget)->lower();
        return true;
    }
    return false;
}

}  // namespace ui
