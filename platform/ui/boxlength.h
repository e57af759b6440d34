#pragma once

// The longest text a box takes, counted as the columns behind the boxes
// count it (UTF-16 units, a character beyond the BMP taking two), without
// ever cutting a character in two. QLineEdit's own maximum length cuts what
// is typed or pasted at the unit, so a character that fits only by half
// (an emoji at the last place) would leave its first half in the box: text
// no column can store.

class QLineEdit;

namespace ui {

// Holds the box to `units` UTF-16 units. What passes the limit is cut off
// where it was put in (typed, pasted, set), whole characters at a time, so a
// character that does not fit whole is not taken at all and the text around
// it stays as it was. The limit is the box's validator (0: none); the box's
// own maxLength is left as it is.
void SetBoxMaxLength(QLineEdit& box, int units);

}  // namespace ui
