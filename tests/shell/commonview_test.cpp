#include "core/config.h"
#include "core/pages.h"
#include "platform/ui/forms.h"
#include "platform/ui/printer.h"
#include "platform/ui/scriptedmessages.h"
#include "shell/frmCommonView.h"
#include "shell/richtextprint.h"
#include "shell/shelldialogs.h"

#include "tests/support/fixtures.h"
#include "tests/support/str.h"
#include "tests/support/testdatabase.h"
#include "tests/support/windowtest.h"
#include "tests/support/pdftools.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

const QString kCaption = QStringLiteral("Vorlex 最终用户许可协议");

using testsupport::Str;

// In layout mode, which keeps the label's closing "-" (plain mode takes it
// for a hyphen at a line's end and joins the next line to it).
QString pdfText(const QString& path, int page)
{
    return testsupport::RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                                 QString::number(page), path, QStringLiteral("-")});
}

int pdfPages(const QString& path)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(testsupport::RunTool(QStringLiteral("pdfinfo"), {path}));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The words of the first page with their boxes, in points from the sheet's
// top left, in reading order.
struct Word {
    QString text;
    QRectF box;
};

std::vector<Word> firstPageWords(const QString& path)
{
    const QString html = testsupport::RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"),
                                                               QStringLiteral("1"), QStringLiteral("-l"),
                                                               QStringLiteral("1"), path, QStringLiteral("-")});
    static const QRegularExpression pattern(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    std::vector<Word> words;
    for (const QRegularExpressionMatch& m : pattern.globalMatch(html)) {
        words.push_back({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                               QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return words;
}

// The families of the fonts a PDF embeds, as pdffonts names them (without
// the subset tag "ABCDEF+").
QStringList pdfFontFamilies(const QString& path)
{
    QStringList families;
    const QStringList lines = testsupport::RunTool(QStringLiteral("pdffonts"), {path}).split(u'\n', Qt::SkipEmptyParts);
    // Two heading lines, then one font a line, its name first.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        QString name = lines[i].section(u' ', 0, 0);
        name.remove(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+")));
        families << name;
    }
    families.removeDuplicates();
    return families;
}

QString withoutBlanks(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

// The numbered words "w0001" ... of a text, in order.
QStringList numberedWords(const QString& text)
{
    static const QRegularExpression word(QStringLiteral("w\\d{4}"));
    QStringList words;
    for (const QRegularExpressionMatch& m : word.globalMatch(text))
        words << m.captured();
    return words;
}

// An agreement of many short paragraphs, each led by its numbered word.
QString manyParagraphs(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("w%1 读者应遵守本馆借阅规则，按期归还所借文献。").arg(i, 4, 10, QLatin1Char('0'));
    return lines.join(u'\n');
}

// One paragraph long enough to be broken across pages.
QString oneLongParagraph(int words)
{
    QStringList all;
    for (int i = 1; i <= words; ++i)
        all << QStringLiteral("w%1").arg(i, 4, 10, QLatin1Char('0'));
    return all.join(u' ');
}

class CommonView : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        Printer.UsePdfStandIn(pdf);
    }


    // Parameter 16 holds the text; nullopt leaves the parameter out.
    static void setAgreement(const std::optional<QString>& text)
    {
        std::vector<std::vector<Variant>> rows = {{"1", "示范大学图书馆"}};
        if (text)
            rows.push_back({"16", *text});
        gvarSysParams = testsupport::MakeResult({"sys_para_code", "sys_para_value"}, rows);
    }

    // A viewer over the agreement given, as the about box opens it.
    frmCommonView* openViewer(const std::optional<QString>& agreement)
    {
        setAgreement(agreement);
        auto* viewer = new frmCommonView;
        viewer->subLoadViewFile(QString());
        viewer->show();
        return viewer;
    }

    // An agreement file in the test's folder holding the text, in UTF-8.
    QString writeLicense(const QString& text)
    {
        const QString file = folder.filePath(QStringLiteral("license.txt"));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text.toUtf8());
        return file;
    }

    QTemporaryDir folder;
    QString pdf = folder.filePath(QStringLiteral("agreement.pdf"));
};

TEST_F(CommonView, the_box_shows_parameter_16_as_plain_text_and_cannot_be_edited)
{
    struct Case {
        std::optional<QString> stored;
        QString shown;
    } const cases[] = {
        {QStringLiteral("第一条 总则\n第二条 授权范围"), QStringLiteral("第一条 总则\n第二条 授权范围")},
        {QStringLiteral("<b>不是格式</b>"), QStringLiteral("<b>不是格式</b>")},
        {QString(), QString()},
        {std::nullopt, QString()},
    };
    for (const Case& c : cases) {
        frmCommonView* viewer = openViewer(c.stored);
        EXPECT_EQ(Str(viewer->windowTitle()), Str(kCaption));
        EXPECT_EQ(Str(viewer->rtxtLicense->toPlainText()), Str(c.shown));
        EXPECT_TRUE(viewer->rtxtLicense->isReadOnly());
        EXPECT_TRUE(viewer->cmdOk->isDefault());
        testsupport::DestroyLoadedForms();
    }
}

TEST_F(CommonView, a_readable_file_replaces_the_text_and_any_other_path_leaves_it)
{
    const QString file = writeLicense(QStringLiteral("文件中的协议\n第二行"));

    struct Case {
        QString path;
        QString shown;
    } const cases[] = {
        {QString(), QStringLiteral("参数中的协议")},
        {folder.filePath(QStringLiteral("missing.txt")), QStringLiteral("参数中的协议")},
        {folder.path(), QStringLiteral("参数中的协议")},
        {file, QStringLiteral("文件中的协议\n第二行")},
    };
    for (const Case& c : cases) {
        frmCommonView* viewer = openViewer(QStringLiteral("参数中的协议"));
        viewer->subLoadViewFile(c.path);
        EXPECT_EQ(Str(viewer->rtxtLicense->toPlainText()), Str(c.shown)) << Str(c.path);
        testsupport::DestroyLoadedForms();
    }
}

TEST_F(CommonView, opened_by_name_it_is_reached_through_its_interface)
{
    const QString file = writeLicense(QStringLiteral("文件中的协议"));
    setAgreement(QStringLiteral("参数中的协议"));
    RegisterShellDialogs();
    QWidget* loaded = ui::LoadFormByName(QStringLiteral("frmCommonView"), nullptr);
    auto* viewer = qobject_cast<pages::CommonViewer*>(loaded);
    ASSERT_NE(viewer, nullptr);
    viewer->subLoadViewFile(file);
    EXPECT_EQ(Str(qobject_cast<frmCommonView*>(loaded)->rtxtLicense->toPlainText()), "文件中的协议");
}

TEST_F(CommonView, ok_closes_the_viewer)
{
    QPointer<frmCommonView> viewer = openViewer(QStringLiteral("协议"));
    viewer->cmdOk->click();
    ASSERT_TRUE(viewer);  // destroyed only once control is back in the event loop
    EXPECT_TRUE(viewer->IsUnloaded());
    EXPECT_FALSE(ui::IsFormLoaded(viewer));
}

TEST_F(CommonView, every_page_carries_its_label_and_the_caption_and_the_text_continues_where_it_stopped)
{
    struct Case {
        const char* what;
        QString agreement;
        int expectedWords;  // numbered words in the agreement
        bool severalPages;
    };
    const std::vector<Case> cases = {
        {"many short paragraphs", manyParagraphs(200), 200, true},
        {"one paragraph over several pages", oneLongParagraph(2000), 2000, true},
        {"a short agreement", QStringLiteral("w0001 本协议仅一页。"), 1, false},
        {"an empty agreement", QString(), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(pdf);
        frmCommonView* viewer = openViewer(c.agreement);
        viewer->cmdPrint->click();

        const int pages = pdfPages(pdf);
        if (c.severalPages)
            EXPECT_GT(pages, 1);
        else
            EXPECT_EQ(pages, 1);
        QStringList printed;
        for (int page = 1; page <= pages; ++page) {
            const QString text = pdfText(pdf, page);
            const QString solid = withoutBlanks(text);
            EXPECT_TRUE(solid.contains(QStringLiteral("-%1-").arg(page))) << "page " << page << ": " << Str(text);
            EXPECT_TRUE(solid.contains(withoutBlanks(kCaption))) << "page " << page << ": " << Str(text);
            printed << numberedWords(text);
        }
        // Nothing lost or repeated at a page break, and in the text's order.
        EXPECT_EQ(Str(printed.join(u' ')), Str(numberedWords(c.agreement).join(u' ')));
        EXPECT_EQ(printed.size(), c.expectedWords);
        EXPECT_TRUE(ui::IsFormLoaded(viewer));
        testsupport::DestroyLoadedForms();
    }
}

TEST_F(CommonView, label_caption_and_text_sit_where_the_margins_put_them)
{
    frmCommonView* viewer = openViewer(QStringLiteral("w0001 协议正文"));
    viewer->cmdPrint->click();

    // The stand-in's A4 sheet prints whole: 595.3 by 841.9 points, and the
    // margins of 1400 twips are 70 points.
    const std::vector<Word> words = firstPageWords(pdf);
    const auto find = [&](const QString& text) -> std::optional<QRectF> {
        for (const Word& word : words)
            if (word.text == text)
                return word.box;
        return std::nullopt;
    };
    const std::optional<QRectF> pageNumber = find(QStringLiteral("1"));
    const std::optional<QRectF> captionStart = find(QStringLiteral("Vorlex"));
    const std::optional<QRectF> body = find(QStringLiteral("w0001"));
    ASSERT_TRUE(pageNumber && captionStart && body) << words.size() << " words";
    // The words of a line: those level with one of its words.
    const auto lineOf = [&](const QRectF& one) {
        QRectF line = one;
        for (const Word& word : words)
            if (word.box.top() < one.bottom() && word.box.bottom() > one.top())
                line |= word.box;
        return line;
    };
    const QRectF label = lineOf(*pageNumber);
    const QRectF caption = lineOf(*captionStart);

    // The agreement's windows font and the printer's are the CJK font
    // whatever else the machine has, so the positions do not move with it.
    const QStringList fonts = pdfFontFamilies(pdf);
    EXPECT_FALSE(fonts.isEmpty());
    for (const QString& font : fonts)
        EXPECT_TRUE(font.startsWith(QStringLiteral("WenQuanYiMicroHei"))) << Str(fonts.join(u' '));

    // Glyph side bearings and the fonts' ascents leave a few points.
    EXPECT_NEAR(label.right(), 595.3 - 70, 3);
    EXPECT_NEAR(label.top(), 18, 3);  // 360 twips
    EXPECT_NEAR(caption.center().x(), 595.3 / 2, 3);
    EXPECT_NEAR(caption.top(), 35, 3);  // half the top margin
    EXPECT_NEAR(body->left(), 70, 3);
    EXPECT_NEAR(body->top(), 70, 3);
}

TEST_F(CommonView, a_printer_that_fails_is_reported_and_the_viewer_stays_open)
{
    Printer.UsePdfStandIn(folder.filePath(QStringLiteral("no such folder/agreement.pdf")));
    frmCommonView* viewer = openViewer(manyParagraphs(100));
    messages.queueAnswer(ui::MessageAnswer::Ok);
    viewer->cmdPrint->click();

    ASSERT_EQ(messages.messages().size(), 1u);
    const ui::MessageRequest& box = messages.messages().front();
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("许可协议未能打印"))) << Str(box.text);
    EXPECT_EQ(box.icon, ui::MessageIcon::Error);
    EXPECT_EQ(Str(box.title), "示范大学图书馆");
    EXPECT_TRUE(ui::IsFormLoaded(viewer));
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_FALSE(Printer.IsDocOpen());

    // Once there is a printer again, the same viewer prints.
    Printer.UsePdfStandIn(pdf);
    viewer->cmdPrint->click();
    EXPECT_GT(pdfPages(pdf), 1);
}

TEST_F(CommonView, print_rich_text_answers_whether_the_printout_reached_the_printer)
{
    QTextEdit box;
    box.setPlainText(QStringLiteral("w0001"));
    QString reason;
    EXPECT_TRUE(PrintRichText(box, 1400, 1400, 1400, 1400, QString(), &reason));
    EXPECT_EQ(pdfPages(pdf), 1);
    // No header asked for, none printed; the label still is.
    EXPECT_EQ(Str(withoutBlanks(pdfText(pdf, 1))), "-1-w0001");

    Printer.UsePdfStandIn(folder.filePath(QStringLiteral("no such folder/out.pdf")));
    EXPECT_FALSE(PrintRichText(box, 1400, 1400, 1400, 1400, kCaption, &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(Printer.IsDocOpen());
}

}  // namespace
