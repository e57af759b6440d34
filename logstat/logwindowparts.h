#pragma once

// What the two operation-log windows (the search and the statistics) have
// alike beside their filter panel: the bottom toolbar of three buttons
// ("查询", "打印", "退出" with the keys "go", "print", "exit") and the hand-over
// of their result grid to the print preview under the panel's choices.

class QWidget;

namespace ui {
class CommandBar;
class Grid;
class ImageList;
}  // namespace ui

namespace logstat {

class LogFilterPanel;

// A control placed by the design's twips.
void placeTwips(QWidget& widget, int left, int top, int width, int height);

// Screen pixels in twips.
int twipsOf(int pixels);

// The three buttons, images 1 to 3 of the image list, on a band of the bar.
void BuildLogToolbar(ui::CommandBar& toolbar, ui::ImageList& images);

// The bar as wide as three of its first button and a little more, never
// narrower than its buttons need (the last would go into the overflow menu),
// and as high as the strip that holds it.
void FitLogToolbar(ui::CommandBar& toolbar, const QWidget& strip);

// The grid's captions and rows (columns 1 to cols; column 0 empty) handed to
// the print preview with the seven heading lines: the window's caption, the
// period and the panel's lists as they stand now, the worker and the server
// date; every cell centred, shown modally. An empty grid prints nothing.
void PrintLogGrid(const QWidget& window, const ui::Grid& grid, int cols, const LogFilterPanel& panel);

}  // namespace logstat
