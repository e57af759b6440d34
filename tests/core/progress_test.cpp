/*
 * Tests the custom progress bar control, the progress window that wraps it, and the two wait
 * boxes. The helpers build the exact list of picture pieces the bar should draw: a trough of nine
 * pieces and chunks ten pixels apart. Tests compare that list with the bar's LastDrawing record
 * and also check grabbed pixels. The progress window tests pass an injected Clock so that the
 * time-left text can be predicted. Timers are stopped and then stepped by hand through Tick, so
 * blinking and block movement advance one known step at a time. Refused assignments show modal
 * error boxes, so each expected box text is queued on the fixture's scripted messages before the
 * call that raises it.
 */
#include "core/progressbar.h"
#include "core/progresswindow.h"
#include "core/waitboxes.h"

#include "platform/runtime/runtimeerror.h"
#include "platform/ui/scriptedmessages.h"
#include "tests/support/fixtures.h"
#include "tests/support/runtimeerrors.h"
#include "tests/support/testdatabase.h"
#include "tests/support/windowtest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <set>

namespace {

using testsupport::DeleteLaterNow;

// A timer's tick as the event loop would deliver it, without waiting for it.
void Tick(QTimer* timer)
{
    // Invoking the signal by name runs the connected slots at once on this thread. ASSERT_TRUE
    // fails if the name does not resolve. It returns only from Tick, not from the calling test.
    ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout"));
}

// WindowTest supplies the `messages` script that answers the modal boxes raised below.
class ProgressWidgets : public testsupport::WindowTest {};

// ---------------------------------------------------------------------------
// The progress bar control

std::unique_ptr<Xp_ProgressBar> ShownBar(int width, int height, qint32 style = 0)
{
    // The bar is returned already shown. The resize delivered on showing has therefore painted its
    // trough, and LastDrawing starts from that paint.
    auto bar = std::make_unique<Xp_ProgressBar>();
    bar->SetStyle(style);
    bar->resize(width, height);
    bar->show();
    return bar;
}

std::vector<XpDrawing> Trough(int w, int h)
{
    // The nine pieces are the four 3x3 corners (source corners at x 0 or 56, y 0 or 10), then the
    // four edges stretched to fit, then the interior. For 200x20 the top edge is {3,0,194,3} from
    // {3,0,12,3} and the interior is {3,3,194,14} from {4,4,51,7}. The order matters because the
    // vectors are compared whole.
    return {
        {XpPicture::Trough, {0, 0, 3, 3}, {0, 0, 3, 3}},
        {XpPicture::Trough, {w - 3, 0, 3, 3}, {56, 0, 3, 3}},
        {XpPicture::Trough, {w - 3, h - 3, 3, 3}, {56, 10, 3, 3}},
        {XpPicture::Trough, {0, h - 3, 3, 3}, {0, 10, 3, 3}},
        {XpPicture::Trough, {3, 0, w - 6, 3}, {3, 0, 12, 3}},
        {XpPicture::Trough, {w - 3, 3, 3, h - 6}, {56, 3, 3, 3}},
        {XpPicture::Trough, {3, h - 3, w - 6, 3}, {3, 10, 1, 3}},
        {XpPicture::Trough, {0, 3, 3, h - 6}, {0, 3, 3, 3}},
        {XpPicture::Trough, {3, 3, w - 6, h - 6}, {4, 4, 51, 7}},
    };
}

// The chunks of style 0 at these left edges, the last one width wide.
std::vector<XpDrawing> Chunks(std::vector<int> lefts, int h, int lastWidth = 8)
{
    // Every chunk is the whole 8x9 Chunk2 picture stretched to the trough's inner height from y 3.
    // For example, lefts {4,14} with h 20 give {4,3,8,14} and {14,3,lastWidth,14}.
    std::vector<XpDrawing> drawn;
    for (size_t i = 0; i < lefts.size(); ++i)
        drawn.push_back({XpPicture::Chunk2, {lefts[i], 3, i + 1 == lefts.size() ? lastWidth : 8, h - 6}, {0, 0, 8, 9}});
    return drawn;
}

// Left edges from `from` to `to` inclusive, 10 apart. Range(4, 94) gives the ten edges 4, 14, ...,
// 94.
std::vector<int> Range(int from, int to)
{
    std::vector<int> lefts;
    for (int x = from; x <= to; x += 10)
        lefts.push_back(x);
    return lefts;
}

std::vector<XpDrawing> Join(std::vector<XpDrawing> first, const std::vector<XpDrawing>& second)
{
    // `first` is a by-value copy, so the caller's vector is left as it was.
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::set<QRgb> ColoursOf(const QImage& picture)
{
    // The distinct pixel values of a picture. A grabbed pixel is counted as chunk if it is one of
    // them.
    std::set<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            colours.insert(picture.pixel(x, y));
    return colours;
}

TEST_F(ProgressWidgets, a_new_bar_has_the_defaults_and_stores_nothing)
{
    Xp_ProgressBar bar;
    EXPECT_EQ(bar.Min(), 0);
    EXPECT_EQ(bar.Max(), 100);
    EXPECT_EQ(bar.value(), 0);
    EXPECT_EQ(bar.Style(), 0);
    EXPECT_EQ(bar.ProgressLook(), 0);
    // A fresh bar writes an empty map, so none of its defaults is stored as a setting.
    EXPECT_TRUE(bar.WriteProperties().isEmpty());
}

TEST_F(ProgressWidgets, refused_assignments_say_why_and_change_nothing)
{
    struct Case {
        // Loaded through ReadProperties, which takes values unchecked, so states such as Max below
        // Min can be set up here.
        QVariantMap stored;  // the bar's settings before the assignment
        const char* property;
        qint32 assigned;
        const char* message;
    } const cases[] = {
        {{}, "Min", -1, "Minimum can NOT be smaller then 0 !"},
        {{{"Max", 3}}, "Min", 5, "Minimum can NOT be biger than maximum !"},
        // Only stored settings can put Max below 0: "above Max" is tested first.
        {{{"Max", -5}}, "Min", -1, "Minimum can NOT be biger than maximum !"},
        {{{"Min", 5}, {"Value", 5}}, "Max", 3, "Maximum can NOT be smaller than minimum !"},
        {{}, "Value", 101, "Value can NOT be higher than Maximum !"},
        {{}, "Value", -1, "Value can NOT be smaller than minimum !"},
        {{{"Min", 10}, {"Max", 20}, {"Value", 10}}, "Value", 5, "Value can NOT be smaller than minimum !"},
        {{{"Min", 10}, {"Max", 5}, {"Value", 7}}, "Value", 7, "Value can NOT be higher than Maximum !"},
    };
    // Each case starts from a fresh bar. The last case assigns 7 with Min 10 and Max 5: the value
    // is both below Min and above Max, and the message names Maximum, so the Max check comes
    // first.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " := " + std::to_string(c.assigned));
        Xp_ProgressBar bar;
        bar.ReadProperties(c.stored);
        const QVariantMap before = bar.WriteProperties();
        QSignalSpy changed(&bar, &Xp_ProgressBar::PropertyChanged);
        // The refusal shows a modal box, so its answer must be queued before the assignment. The
        // queued text is the message the box is expected to carry.
        messages.queueAnswer(ui::MessageAnswer::Ok, {.code = {}, .text = c.message});
        const QString property = QString::fromLatin1(c.property);
        if (property == "Min")
            bar.SetMin(c.assigned);
        else if (property == "Max")
            bar.SetMax(c.assigned);
        else
            bar.SetValue(c.assigned);
        ASSERT_FALSE(messages.messages().empty());
        EXPECT_EQ(messages.messages().back().title, "Error");
        EXPECT_EQ(messages.messages().back().icon, ui::MessageIcon::Error);
        EXPECT_EQ(messages.messages().back().buttons, ui::MessageButtons::Ok);
        // A refusal leaves the stored settings exactly as they were, sends no PropertyChanged and
        // paints nothing.
        EXPECT_EQ(bar.WriteProperties(), before);
        EXPECT_EQ(changed.count(), 0);
        EXPECT_TRUE(bar.LastDrawing().empty()) << "nothing painted";
    }
}

TEST_F(ProgressWidgets, accepted_assignments_report_the_stored_name)
{
    Xp_ProgressBar bar;
    QSignalSpy changed(&bar, &Xp_ProgressBar::PropertyChanged);
    // Max is raised first so that Min 10 and Value 20 fall inside the range when they are
    // assigned. Each accepted setter sends one PropertyChanged carrying the stored name.
    bar.SetMax(50);
    bar.SetMin(10);
    bar.SetValue(20);
    bar.SetStyle(3);
    bar.SetProgressLook(9);  // no look, but taken
    ASSERT_EQ(changed.count(), 5);
    QStringList names;
    for (const QList<QVariant>& call : changed)
        names << call.at(0).toString();
    EXPECT_EQ(names, QStringList({"Max", "Min", "Value", "Style", "ProgressLook"}));
    EXPECT_EQ(bar.WriteProperties(),
              QVariantMap({{"Min", 10}, {"Max", 50}, {"Value", 20}, {"Style", 3}, {"ProgressLook", 9}}));
}

TEST_F(ProgressWidgets, stored_settings_are_taken_unchecked_and_unpainted_and_the_look_is_copied)
{
    Xp_ProgressBar bar;
    // Min 5 above Max 3 and Value 50 outside both are all accepted without a box, and nothing is
    // painted.
    bar.ReadProperties({{"Min", 5}, {"Max", 3}, {"Value", 50}, {"Style", 1}, {"ProgressLook", 7}});
    EXPECT_EQ(bar.Min(), 5);
    EXPECT_EQ(bar.Max(), 3);
    EXPECT_EQ(bar.value(), 50);
    EXPECT_EQ(bar.Style(), 1);
    EXPECT_EQ(bar.ProgressLook(), 7);
    EXPECT_TRUE(bar.LastDrawing().empty());
    Xp_ProgressBar red;
    // A second bar given the same look by the setter must hold pictures identical to those
    // ReadProperties loaded.
    red.SetProgressLook(7);
    for (XpPicture picture : {XpPicture::Chunk0, XpPicture::Chunk1, XpPicture::Chunk2})
        EXPECT_EQ(bar.Picture(picture), red.Picture(picture));
}

TEST_F(ProgressWidgets, a_resize_repaints_the_trough_from_nine_pieces)
{
    auto bar = ShownBar(200, 20);
    EXPECT_EQ(bar->LastDrawing(), Trough(200, 20));
    // Each resize repaints the whole trough at the new size, so LastDrawing is the nine pieces
    // again.
    bar->resize(120, 30);
    EXPECT_EQ(bar->LastDrawing(), Trough(120, 30));
}

TEST_F(ProgressWidgets, min_and_max_assignments_do_not_repaint)
{
    auto bar = ShownBar(200, 20);
    bar->SetValue(50);
    const std::vector<XpDrawing> drawn = bar->LastDrawing();
    const QImage shown = bar->grab().toImage();
    // Changing the range alone neither records a drawing nor changes a pixel. The chunks stay as
    // drawn for value 50 until the next value is assigned.
    bar->SetMax(80);
    bar->SetMin(10);
    EXPECT_EQ(bar->LastDrawing(), drawn);
    EXPECT_EQ(bar->grab().toImage(), shown);
}

// LastDrawing holds only what the last SetValue drew. A higher value therefore expects just the
// added chunks: 50 then 70 adds 104 to 134. A lower value expects the trough repainted and then
// the chunks from the left.
TEST_F(ProgressWidgets, chunks_grow_with_the_value_ten_pixels_apart)
{
    struct Case {
        const char* what;
        int width;
        qint32 min;
        qint32 max;
        std::vector<qint32> values;         // assigned in turn on a freshly repainted bar
        std::vector<XpDrawing> lastDrawing;  // what the last assignment drew
    } const cases[] = {
        {"half of 200 pixels", 200, 0, 100, {50}, Chunks(Range(4, 94), 20)},
        {"a higher value adds chunks", 200, 0, 100, {50, 70}, Chunks(Range(104, 134), 20)},
        {"a lower value starts again from empty", 200, 0, 100, {50, 20}, Join(Trough(200, 20), Chunks(Range(4, 34), 20))},
        {"the minimum empties the bar", 200, 0, 100, {50, 0}, Trough(200, 20)},
        {"the last chunk ends 3 pixels before the edge", 200, 0, 100, {100}, Chunks(Range(4, 194), 20, 3)},
        {"a last chunk of no width is left out", 195, 0, 100, {100}, Chunks(Range(4, 184), 20)},
        {"a chunk that would reach the edge is the last", 194, 0, 100, {100}, Chunks(Range(4, 184), 20, 7)},
        {"a full bar draws no more", 200, 0, 100, {100, 100}, {}},
        {"the range starts at Min", 200, 10, 110, {60}, Chunks(Range(4, 94), 20)},
        {"a range other than 100", 200, 0, 50, {10}, Chunks(Range(4, 34), 20)},
        // Repainted at 20 the threshold stands at 20 and steps to 21 with the
        // first paint, so a repeat of 20 is skipped and 21 paints again.
        {"a repeated value after an empty start is skipped", 200, 0, 100, {50, 20, 20}, {}},
        {"the next value past the threshold paints", 200, 0, 100, {50, 20, 20, 30}, Chunks(Range(44, 54), 20)},
        {"an empty range fills nothing", 200, 0, 0, {0}, Trough(200, 20)},
        // At 0 the threshold grows by 1% of the range, 10 here, so 9 is held
        // back, and 10 paints what 9 would have.
        {"a step below 1% after 0 is held back", 1000, 0, 1000, {0, 9}, {}},
        {"the next step past the threshold paints the held-back units", 1000, 0, 1000, {0, 9, 10}, Chunks({4}, 20)},
        // Above 0 on a range other than 100 the threshold stays at 10.
        {"the threshold stays on a range other than 100", 1000, 0, 1000, {0, 10, 19}, Chunks({14}, 20)},
    };
    // SetMin runs before SetMax. Every case's Min is at most the default Max 100, and Max 0 equals
    // Min 0, so neither setter is refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto bar = ShownBar(c.width, 20);
        bar->SetMin(c.min);
        bar->SetMax(c.max);
        for (qint32 v : c.values)
            bar->SetValue(v);
        EXPECT_EQ(bar->LastDrawing(), c.lastDrawing);
    }
}

TEST_F(ProgressWidgets, the_chunks_show_in_the_looks_colours_on_the_trough)
{
    auto bar = ShownBar(200, 20);
    bar->SetProgressLook(7);
    bar->SetValue(50);
    const QImage shown = bar->grab().toImage();
    ASSERT_EQ(shown.size(), QSize(200, 20));
    const QImage& trough = bar->Picture(XpPicture::Trough);
    // A pixel inside the trough picture's interior, used as the colour of empty trough.
    const QRgb inside = trough.pixel(20, 6);
    EXPECT_EQ(shown.pixel(0, 0), trough.pixel(0, 0)) << "rim";
    EXPECT_EQ(shown.pixel(199, 10), trough.pixel(58, 5)) << "rim";
    const std::set<QRgb> chunk = ColoursOf(bar->Picture(XpPicture::Chunk2));
    // x 4, 8 and 11 lie in the first chunk (4 to 11), and 94 and 101 in the chunk at 94. 12, 13
    // and 102 are in the gaps or past the last chunk.
    for (int x : {4, 8, 11, 94, 101})
        EXPECT_TRUE(chunk.count(shown.pixel(x, 10))) << "chunk at " << x;
    for (int x : {12, 13, 102, 150, 196})
        EXPECT_EQ(shown.pixel(x, 10), inside) << "trough at " << x;
    // Look 7 gives chunks with more red than blue, while look 1 below gives more blue than red.
    const QColor red = QColor(shown.pixel(8, 10));
    EXPECT_GT(red.red(), red.blue());

    auto blue = ShownBar(200, 20);
    blue->SetProgressLook(1);
    blue->SetValue(50);
    const QColor chunkColour = QColor(blue->grab().toImage().pixel(8, 10));
    EXPECT_GT(chunkColour.blue(), chunkColour.red());
}

TEST_F(ProgressWidgets, a_look_change_waits_for_the_next_paint_and_an_unknown_look_keeps_the_pictures)
{
    auto bar = ShownBar(200, 20);
    bar->SetValue(50);
    const QImage before = bar->grab().toImage();
    const QImage masterChunk = bar->Picture(XpPicture::Chunk2);
    // The new look replaces the pictures at once, but the screen keeps the old chunks until
    // something paints again.
    bar->SetProgressLook(3);
    EXPECT_EQ(bar->grab().toImage(), before);
    EXPECT_NE(bar->Picture(XpPicture::Chunk2), masterChunk);
    const QImage goldChunk = bar->Picture(XpPicture::Chunk2);
    // Looks 8 and -1 are stored and read back, but they load no pictures, so the previous look's
    // pictures stay.
    bar->SetProgressLook(8);
    bar->SetProgressLook(-1);
    EXPECT_EQ(bar->ProgressLook(), -1);
    EXPECT_EQ(bar->Picture(XpPicture::Chunk2), goldChunk);
}

TEST_F(ProgressWidgets, the_block_moves_five_pixels_a_step_and_starts_again_at_the_right_end)
{
    // 64 pixels wide, so that each segment's limit is met exactly once, and
    // 20 high: segments are 4 wide (half a chunk) and 14 high.
    auto bar = ShownBar(64, 20, 1);
    // A block segment is half a chunk wide and drawn at the trough's inner height, taking the
    // whole 8x9 picture as source.
    const auto segment = [](XpPicture picture, int x, int width = 4) {
        return XpDrawing{picture, {x, 3, width, 14}, {0, 0, 8, 9}};
    };
    struct Step {
        // The block is three segments, Chunk0 trailing and Chunk2 leading, 5 pixels apart. Each
        // step blanks the segment it leaves behind, and near the right end the leading segments
        // that would pass it are left out.
        int position;  // the block's left edge before the step
        std::vector<XpDrawing> drawn;
        int next;
    };
    std::vector<Step> steps = {
        {4, {segment(XpPicture::Chunk2, 14), segment(XpPicture::Chunk1, 9), segment(XpPicture::Chunk0, 4)}, 9},
        {9,
         {segment(XpPicture::Blank, 4), segment(XpPicture::Chunk2, 19), segment(XpPicture::Chunk1, 14),
          segment(XpPicture::Chunk0, 9)},
         14},
    };
    // The middle steps list nothing drawn, so only their positions are checked there.
    for (int p = 14; p < 44; p += 5)
        steps.push_back({p, {}, p + 5});
    steps.push_back({44, {segment(XpPicture::Blank, 39), segment(XpPicture::Chunk1, 49), segment(XpPicture::Chunk0, 44)}, 49});
    steps.push_back({49, {segment(XpPicture::Blank, 44), segment(XpPicture::Chunk1, 54), segment(XpPicture::Chunk0, 49)}, 54});
    steps.push_back({54, {segment(XpPicture::Blank, 49), segment(XpPicture::Chunk0, 54)}, 59});
    // The right end: the rest of the trough is emptied and the block starts at 2.
    steps.push_back({59, {segment(XpPicture::Blank, 54), segment(XpPicture::Blank, 59, 2)}, 2});
    steps.push_back({2, {segment(XpPicture::Chunk2, 12), segment(XpPicture::Chunk1, 7), segment(XpPicture::Chunk0, 2)}, 7});
    steps.push_back({7, {segment(XpPicture::Blank, 2), segment(XpPicture::Chunk2, 17), segment(XpPicture::Chunk1, 12),
                         segment(XpPicture::Chunk0, 7)}, 12});
    // The values run 37, 74, 11, 48, 85 and so on: consecutive values always differ, and none
    // reaches Max 100, which would empty the bar.
    qint32 value = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE("block at " + std::to_string(step.position));
        ASSERT_EQ(bar->BlockPosition(), step.position);
        value = (value + 37) % 100;  // any value below Max moves the block the same
        bar->SetValue(value);
        if (!step.drawn.empty()) {
            EXPECT_EQ(bar->LastDrawing(), step.drawn);
        }
        EXPECT_EQ(bar->BlockPosition(), step.next);
    }
}

TEST_F(ProgressWidgets, in_block_style_the_maximum_empties_the_bar_and_sends_the_block_back)
{
    auto bar = ShownBar(200, 20, 1);
    // Three values below Max move the block three steps from 4, through 9 and 14, to 19.
    for (qint32 v : {90, 10, 90})
        bar->SetValue(v);
    EXPECT_EQ(bar->BlockPosition(), 19);
    // Reaching Max repaints the bare trough and puts the block back at its start, 4.
    bar->SetValue(100);
    EXPECT_EQ(bar->LastDrawing(), Trough(200, 20));
    EXPECT_EQ(bar->BlockPosition(), 4);
    const QImage shown = bar->grab().toImage();
    const QRgb inside = bar->Picture(XpPicture::Trough).pixel(20, 6);
    for (int x : {5, 10, 15, 20})
        EXPECT_EQ(shown.pixel(x, 10), inside) << "empty at " << x;
}

TEST_F(ProgressWidgets, a_hidden_bar_paints_for_the_size_it_was_given)
{
    Xp_ProgressBar bar;
    bar.resize(200, 20);
    bar.SetValue(50);
    // With no earlier paint, the first value draws the trough and the chunks together in one
    // drawing.
    EXPECT_EQ(bar.LastDrawing(), Join(Trough(200, 20), Chunks(Range(4, 94), 20)));
    bar.show();  // the resize delivered now finds the bar already painted for its size
    EXPECT_EQ(bar.LastDrawing(), Join(Trough(200, 20), Chunks(Range(4, 94), 20)));
}

// ---------------------------------------------------------------------------
// The progress window

struct Clock {
    // The clock starts shortly before midnight, so adding 30 seconds crosses the day boundary.
    QDateTime now = QDateTime(QDate(2024, 5, 6), QTime(23, 59, 40));
    clsProgressBar::Clock function()
    {
        // The returned function reads `now` through `this`, so the Clock must outlive the
        // clsProgressBar that holds it. Each test changes `now` to move time.
        return [this] { return now; };
    }
};

TEST_F(ProgressWidgets, the_window_loads_on_first_use_topmost_and_is_unloaded_with_the_object)
{
    auto progress = std::make_unique<clsProgressBar>();
    // Before any use there is no window, no interrupt and no loaded form.
    EXPECT_EQ(progress->Window(), nullptr);
    EXPECT_FALSE(progress->Interrupt());
    EXPECT_TRUE(ui::LoadedForms().empty());

    // Reading Title is what loads the window here: Window() was null just before it.
    EXPECT_EQ(progress->Title(), "任务进度");
    QPointer<frmShowRate> window = progress->Window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(ui::IsFormLoaded(window));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(window->isVisible()) << "shown only by Show";
    EXPECT_EQ(window->lblTitle->text(), "剩余时间：");
    EXPECT_EQ(window->cmdCancel->text(), "取消(&C)");
    EXPECT_EQ(progress->Max(), 100);
    EXPECT_EQ(progress->Min(), 0);

    progress->SetTitle("导出读者");
    progress->Show();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "导出读者");

    // Releasing the object unloads the form, but the widget itself is deleted later.
    // DeleteLaterNow runs those deletions so the pointer clears.
    progress.reset();
    EXPECT_FALSE(ui::IsFormLoaded(window));
    DeleteLaterNow();
    EXPECT_TRUE(window.isNull());
}

TEST_F(ProgressWidgets, value_add_stops_at_max)
{
    struct Case {
        float max;
        float value;
        qint16 added;
        float expected;
    } const cases[] = {
        {10, 8, 5, 10},
        {10, 8, 2, 10},
        {10, 8, 1, 9},
        {100, 0, 25, 25},
    };
    for (const Case& c : cases) {
        clsProgressBar progress;
        progress.SetMax(c.max);
        progress.SetValue(c.value);
        EXPECT_EQ(progress.ValueAdd(c.added), 0);
        EXPECT_EQ(progress.value(), c.expected) << c.value << " + " << c.added;
    }
}

TEST_F(ProgressWidgets, value_add_shows_the_count_and_the_time_left)
{
    Clock clock;
    clsProgressBar progress(clock.function());
    progress.SetMax(100);
    progress.Show();
    // Thirty seconds later, over midnight: 25 done, 75 to go at the same pace.
    clock.now = clock.now.addSecs(30);
    // The time left is the elapsed time scaled by what remains: 30 s x 75 / 25 = 90 s, shown as
    // 00:01:30. The elapsed 30 s spans midnight.
    progress.ValueAdd(25);
    EXPECT_EQ(progress.Window()->lblRemain->text(), "00:01:30");
    EXPECT_EQ(progress.Window()->lblCount->text(), "总计 100条, 现 25条");

    clock.now = clock.now.addSecs(30);
    // At Max nothing remains, so the estimate is zero.
    progress.ValueAdd(75);
    EXPECT_EQ(progress.Window()->lblRemain->text(), "00:00:00");
    EXPECT_EQ(progress.Window()->lblCount->text(), "总计 100条, 现 100条");
}

TEST_F(ProgressWidgets, value_add_rounds_the_estimate_and_writes_fractions_as_they_are)
{
    Clock clock;
    clsProgressBar progress(clock.function());
    progress.SetMax(2.5f);
    progress.Show();
    clock.now = clock.now.addSecs(5);
    progress.ValueAdd(2);
    // 0.5 x 5 / 2 = 1.25 seconds, rounded to 1.
    EXPECT_EQ(progress.Window()->lblRemain->text(), "00:00:01");
    // Max 2.5 appears in the count as written, not rounded.
    EXPECT_EQ(progress.Window()->lblCount->text(), "总计 2.5条, 现 2条");
}

TEST_F(ProgressWidgets, value_add_with_nothing_done_yet_shows_no_estimate)
{
    Clock clock;
    clsProgressBar progress(clock.function());
    progress.Show();
    clock.now = clock.now.addSecs(10);
    // With nothing done the estimate would divide by zero, so the remaining-time label is left
    // empty.
    progress.ValueAdd(0);
    EXPECT_EQ(progress.Window()->lblRemain->text(), "");
    EXPECT_EQ(progress.Window()->lblCount->text(), "总计 100条, 现 0条");
}

TEST_F(ProgressWidgets, the_bar_refuses_positions_outside_its_range_with_error_380)
{
    clsProgressBar progress;
    // 101 is above Max 100. ValueAdd(-1) from 0 goes below Min. Max 0 is refused although it
    // equals Min. After all three, value and Max keep their earlier values.
    EXPECT_EQ(testsupport::RaisedErrorNumber([&] { progress.SetValue(101); }), vbErr::InvalidPropertyValue);
    EXPECT_EQ(testsupport::RaisedErrorNumber([&] { progress.ValueAdd(-1); }), vbErr::InvalidPropertyValue);
    EXPECT_EQ(testsupport::RaisedErrorNumber([&] { progress.SetMax(0); }), vbErr::InvalidPropertyValue);
    EXPECT_EQ(progress.value(), 0);
    EXPECT_EQ(progress.Max(), 100);
}

TEST_F(ProgressWidgets, cancel_sets_the_interrupt_and_leaves_the_window_open)
{
    clsProgressBar progress;
    progress.Show();
    frmShowRate* window = progress.Window();
    // Cancel only sets the flag the caller reads through Interrupt. The window stays open and
    // loaded.
    QTest::mouseClick(window->cmdCancel, Qt::LeftButton);
    EXPECT_TRUE(progress.Interrupt());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(ui::IsFormLoaded(window));
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(ui::IsFormLoaded(window)) << "Escape does not close it";
}

TEST_F(ProgressWidgets, escape_asks_to_stop_as_cancel_does_and_enter_does_not)
{
    clsProgressBar progress;
    progress.Show();
    frmShowRate* window = progress.Window();
    // Return and keypad Enter trigger nothing because no button is the default.
    QTest::keyClick(window, Qt::Key_Return);
    QTest::keyClick(window, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(progress.Interrupt()) << "the window has no default button";
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(progress.Interrupt());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(ui::IsFormLoaded(window));
}

TEST_F(ProgressWidgets, a_window_the_worker_closed_is_loaded_again_hidden_on_next_use)
{
    clsProgressBar progress;
    progress.Show();
    QPointer<frmShowRate> first = progress.Window();
    // Closing the form unloads it. The next ValueAdd loads a fresh window, still hidden, and
    // applies its value.
    first->close();
    EXPECT_FALSE(ui::IsFormLoaded(first));
    progress.ValueAdd(1);
    ASSERT_NE(progress.Window(), first.data());
    EXPECT_FALSE(progress.Window()->isVisible());
    EXPECT_EQ(progress.value(), 1);
}

TEST_F(ProgressWidgets, the_lock_source_is_disabled_when_a_window_and_enabled_at_release)
{
    QWidget lockedWindow;
    QWidget container;
    auto* control = new QWidget(&container);
    {
        clsProgressBar progress;
        // A top-level window given as the lock source is disabled at once. A child control is left
        // enabled, but either one is enabled when the object is released.
        progress.SetLockSource(&lockedWindow);
        EXPECT_FALSE(lockedWindow.isEnabled());
    }
    EXPECT_TRUE(lockedWindow.isEnabled());
    {
        clsProgressBar progress;
        progress.SetLockSource(control);
        EXPECT_TRUE(control->isEnabled()) << "a control is not disabled";
        control->setEnabled(false);
    }
    EXPECT_TRUE(control->isEnabled()) << "but it is enabled at release";
    {
        clsProgressBar progress;
        auto* gone = new QWidget;
        progress.SetLockSource(gone);
        // The source is gone before release, and the release must cope with it.
        delete gone;  // released before the object: nothing to enable
    }
}

TEST_F(ProgressWidgets, topmost_false_sends_the_window_back_and_keeps_its_place)
{
    clsProgressBar progress;
    progress.Show();
    frmShowRate* window = progress.Window();
    const QRect place = window->geometry();
    // Clearing the topmost flag keeps the window visible and in the same place, and setting it
    // again restores the flag.
    EXPECT_EQ(progress.TopMost(false), 0);
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->geometry(), place);
    EXPECT_EQ(progress.TopMost(true), 0);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window->geometry(), place);
}

// A one-pixel GIF, the stand-in for the installation's clip.
const unsigned char kPixelGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF,
                                   0xFF, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00,
                                   0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};

TEST_F(ProgressWidgets, the_animation_plays_from_the_configuration_folder_and_stops_at_release)
{
    testsupport::TestClientFolder folder;
    // The clip is read from CFG/cf/filemove.GIF under the test client folder.
    ASSERT_TRUE(QDir(folder.filePath("CFG")).mkpath("cf"));
    QFile clip(folder.filePath("CFG/cf/filemove.GIF"));
    ASSERT_TRUE(clip.open(QIODevice::WriteOnly));
    clip.write(reinterpret_cast<const char*>(kPixelGif), sizeof kPixelGif);
    clip.close();

    auto progress = std::make_unique<clsProgressBar>();
    progress->Show();
    QPointer<QMovie> movie = progress->Window()->Animation();
    ASSERT_TRUE(movie);
    EXPECT_EQ(progress->Window()->anmMove->movie(), movie.data());
    EXPECT_EQ(movie->state(), QMovie::Running);
    // Releasing the object stops the movie at once, while the movie object lives on until deferred
    // deletions run.
    progress.reset();
    ASSERT_TRUE(movie) << "not deleted before the event loop runs";
    EXPECT_EQ(movie->state(), QMovie::NotRunning);
}

TEST_F(ProgressWidgets, without_a_clip_the_window_loads_and_shows_no_animation)
{
    testsupport::TestClientFolder folder;
    clsProgressBar progress;
    progress.Show();
    ASSERT_NE(progress.Window(), nullptr);
    // A missing clip leaves Animation null, but the window still loads and shows.
    EXPECT_EQ(progress.Window()->Animation(), nullptr);
    EXPECT_TRUE(ui::IsFormLoaded(progress.Window()));
}

// ---------------------------------------------------------------------------
// The wait boxes

TEST_F(ProgressWidgets, the_message_box_blinks_once_a_second_hidden_first)
{
    // Instance creates the single box or returns the loaded one, and Loaded reports it.
    frmWaitMsg* box = frmWaitMsg::Instance();
    ASSERT_NE(box, nullptr);
    box->show();
    EXPECT_EQ(frmWaitMsg::Loaded().data(), box);
    EXPECT_FALSE(box->isEnabled()) << "takes no input";
    EXPECT_TRUE(box->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(box->windowFlags() & Qt::WindowType_Mask, Qt::Tool) << "out of the task bar";
    EXPECT_FALSE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(box->size(), QSize(386, 32));
    EXPECT_EQ(box->lblMsg[0]->text(), "strWaitMsg");
    EXPECT_EQ(box->lblMsg[0]->palette().color(QPalette::Disabled, QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(box->lblMsg[1]->palette().color(QPalette::Disabled, QPalette::WindowText), QColor(0xC0, 0xC0, 0xFF));
    EXPECT_TRUE(box->tmrBlink->isActive());
    EXPECT_EQ(box->tmrBlink->interval(), 1000);
    box->tmrBlink->stop();  // ticks come from the test from here on

    // Each tick flips both labels together: hidden after the first tick, shown after the second,
    // and so on.
    const bool expected[] = {false, true, false, true};
    for (bool shown : expected) {
        EXPECT_TRUE(box->lblMsg[0]->isVisible() != shown) << "before the tick";
        Tick(box->tmrBlink);
        EXPECT_EQ(box->lblMsg[0]->isVisible(), shown);
        EXPECT_EQ(box->lblMsg[1]->isVisible(), shown);
    }
    EXPECT_EQ(frmWaitMsg::Instance(), box) << "the loaded box is the one box";
}

TEST_F(ProgressWidgets, unloading_the_wait_message_closes_the_loaded_box_and_loads_none)
{
    // With no box loaded the call does nothing and does not create one either.
    LIB_UnloadWaitMsg();  // none loaded: nothing happens
    EXPECT_TRUE(ui::LoadedForms().empty());
    EXPECT_TRUE(frmWaitMsg::Loaded().isNull());

    QPointer<frmWaitMsg> box = frmWaitMsg::Instance();
    ASSERT_TRUE(box);
    // Unloading clears Loaded, unloads the form and stops the blink timer, while the widget is
    // deleted later.
    LIB_UnloadWaitMsg();
    EXPECT_TRUE(frmWaitMsg::Loaded().isNull());
    EXPECT_FALSE(ui::IsFormLoaded(box));
    EXPECT_FALSE(box->tmrBlink->isActive());
    DeleteLaterNow();
    EXPECT_TRUE(box.isNull());
    LIB_UnloadWaitMsg();
    EXPECT_TRUE(ui::LoadedForms().empty());
}

TEST_F(ProgressWidgets, the_searching_box_runs_its_block_and_restarts_it)
{
    auto* box = new libWaitMsg;
    ASSERT_TRUE(box->Load());
    box->show();
    EXPECT_FALSE(box->isEnabled());
    EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(box->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(box->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_EQ(box->lbls->text(), "Searching...");
    EXPECT_EQ(box->lbls->palette().color(QPalette::Disabled, QPalette::WindowText), QColor(255, 0, 0));
    // The box's bar runs in block style over the default range, 305 pixels wide.
    Xp_ProgressBar* bar = box->Xp_ProgressBar1;
    EXPECT_EQ(bar->Style(), 1);
    EXPECT_EQ(bar->ProgressLook(), 1);
    EXPECT_EQ(bar->Max(), 100);
    EXPECT_EQ(bar->geometry(), QRect(0, 16, 305, 22));
    EXPECT_TRUE(box->Timer1->isActive());
    EXPECT_TRUE(box->Timer2->isActive());
    EXPECT_EQ(box->Timer1->interval(), 10);
    EXPECT_EQ(box->Timer2->interval(), 50);
    box->Timer1->stop();
    box->Timer2->stop();

    // Each tick of either timer moves the block 5 pixels.
    Tick(box->Timer1);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(bar->BlockPosition(), 9);
    Tick(box->Timer2);
    // Timer1 moved the block and advanced the step count. Timer2 then put that count, 1, into the
    // value and moved the block again.
    EXPECT_EQ(bar->value(), 1);
    EXPECT_EQ(bar->BlockPosition(), 14);

    // The block reaches the right end of 305 pixels and starts again at 2.
    int wrapped = 0;
    // Sixty 5-pixel steps from 14 cover 300 pixels: enough to reach the right end of 305 once, not
    // twice.
    for (int tick = 0; tick < 60; ++tick) {
        Tick(box->Timer1);
        if (bar->BlockPosition() == 2)
            ++wrapped;
    }
    EXPECT_EQ(wrapped, 1);
    // One earlier Timer1 tick plus these 60 gives a count of 61.
    EXPECT_EQ(box->StepCount(), 61);

    // At 100 the second timer's value equals Max: the bar empties.
    for (int tick = 0; tick < 200 && box->StepCount() < 100; ++tick)
        Tick(box->Timer1);
    // The filling loop is capped at 200 ticks so it cannot spin if the count never reaches 100.
    ASSERT_EQ(box->StepCount(), 100);
    Tick(box->Timer2);
    EXPECT_EQ(bar->value(), 100);
    EXPECT_EQ(bar->BlockPosition(), 4);
    // The value equals Max, so the bar empties: the block goes back to 4 and the last drawing is
    // the nine trough pieces.
    EXPECT_EQ(bar->LastDrawing().size(), 9u);
    // The first timer counts again from 0.
    Tick(box->Timer1);
    EXPECT_EQ(bar->value(), 0);
    // After reaching 100 the count restarts, so the next Timer1 tick leaves it at 1 and the value
    // at 0.
    EXPECT_EQ(box->StepCount(), 1);
    EXPECT_EQ(bar->BlockPosition(), 9);

    box->resize(400, box->height());
    // Resizing the box stretches both the label and the bar to the box's new width.
    EXPECT_EQ(box->lbls->width(), 400);
    EXPECT_EQ(bar->width(), 400);

    // Unload stops both timers.
    EXPECT_TRUE(box->Unload());
    EXPECT_FALSE(box->Timer1->isActive());
    EXPECT_FALSE(box->Timer2->isActive());
}

}  // namespace
