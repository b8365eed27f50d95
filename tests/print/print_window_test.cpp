// The print window driven offscreen: its menu and toolbar commands, files,
// scripts, frozen panes, printing to PDF; and the main window's three print
// commands.
#include "print/cell_scripts.h"
#include "print/print_window.h"
#include "print/report_file.h"
#include "print/report_model.h"
#include "print/report_view.h"
#include "print/xlsx_package.h"
#include "recipe_fixture.h"
#include "shell/form1.h"
#include "shell/window_helpers.h"
#include "support/fixture_db.h"
#include "support/recording_desktop.h"
#include "support/scripted_dialogs.h"
#include "temp_dir.h"

#include "platform/files.h"

#include <QAction>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

using namespace kx;
using namespace kx::print;
using kx::test::RecordingDesktop;
using kx::test::ScriptedDialogs;
using kx::test::TempDir;

namespace {

// Dialogs of Qt Print Support answered by the test: the class of each shown is kept.
struct PrintDialogs {
    // These are the class names of the dialogs handed to the runner, in the order they were shown.
    QStringList shown;
    // This value is returned for every dialog. With Rejected as the default, nothing is printed
    // and no setup is changed.
    int answer = QDialog::Rejected;
    PrintDialogs()
    {
        // The runner takes the place of showing a modal dialog, so no test blocks waiting for a
        // user.
        PrintWindow::setDialogRunner([this](QDialog &d) {
            shown << QString::fromLatin1(d.metaObject()->className());
            return answer;
        });
    }
    // The runner is removed again, so a later test does not record into a destroyed object.
    ~PrintDialogs() { PrintWindow::setDialogRunner({}); }
};

std::string readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A print window with the fixture recipe laid out. s() returns the window's own sheet by
// reference, so changes made through it are what the window shows.
struct LaidOut {
    PrintWindow w;
    LaidOut() { w.layOutRecipe(kx::test::fixtureRecipe()); }
    ReportSheet &s() { return w.sheet(); }
};

TEST(PrintWindow, WindowMenusAndToolbar)
{
    LaidOut l;
    PrintWindow &w = l.w;
    EXPECT_EQ(w.objectName(), "qvt_dayin");
    EXPECT_EQ(w.windowTitle(), "打印沥青级配");
    EXPECT_TRUE(w.testAttribute(Qt::WA_DeleteOnClose));
    ASSERT_NE(w.ReportX1, nullptr);
    EXPECT_EQ(w.ReportX1->objectName(), "ReportX1");
    EXPECT_EQ(w.StatusBar1->objectName(), "StatusBar1");
    for (const char *name : {"New", "Open", "Save", "PageSetup", "Preview", "Print", "Cut", "Copy", "Paste", "Merge",
                             "Split", "InsertCol", "InsertRow", "DeleteCol", "DeleteRow", "AppendCol", "AppendRow",
                             "SetScript", "Frozen", "NoFrozen"})
        EXPECT_NE(w.menuItem(name), nullptr) << name;
    EXPECT_EQ(w.menuItem("NoFrozen")->text(), "取消冻结");
    EXPECT_TRUE(w.menuItem("S1")->isSeparator());
    const QList<QAction *> buttons = w.Toolbar1->actions();
    // The bar's 25 actions include its separators. Button numbers are counted from 1, so button i
    // is buttons[i - 1] and button 25 is buttons[24].
    ASSERT_EQ(buttons.size(), 25);
    for (int i : {4, 8, 12, 15, 22, 24})
        EXPECT_TRUE(buttons[i - 1]->isSeparator()) << i;
    EXPECT_EQ(buttons[6]->toolTip(), "打印");
    EXPECT_EQ(buttons[24]->toolTip(), "冻结行列");
    EXPECT_EQ(buttons[24]->data().toString(), "IMG19");
    EXPECT_EQ(buttons[24]->icon().availableSizes().value(0), QSize(16, 16));
    // Every button's picture is its own.
    QList<QImage> pictures;
    // Each picture is compared with all earlier ones, so no two buttons may share one.
    for (const QAction *b : buttons)
        if (!b->isSeparator()) {
            const QImage picture = b->icon().pixmap(16, 16).toImage();
            EXPECT_FALSE(pictures.contains(picture)) << b->toolTip().toStdString();
            pictures << picture;
        }

    // Separators and indexes outside the bar do nothing.
    const ReportSheet before = l.s();
    // Clicks on separator positions and on numbers outside 1 to 25 leave the sheet equal to its
    // copy.
    for (int i : {0, 4, 8, 12, 15, 22, 24, 26, -1})
        w.Toolbar1_ButtonClick(i);
    EXPECT_EQ(l.s(), before);
    // Button 1 is 新建: an empty report of 30 columns and 100 rows.
    w.Toolbar1_ButtonClick(1);
    EXPECT_EQ(l.s().columns(), 30);
    EXPECT_EQ(l.s().rows(), 100);
    EXPECT_EQ(w.model()->columnCount(), 30);
    EXPECT_EQ(l.s().cell(1, 1).text, "");
}

TEST(PrintWindow, RangeAndCellCommands)
{
    LaidOut l;
    PrintWindow &w = l.w;
    ReportSheet &s = l.s();
    // A selection from column 3 to 5 deletes three columns from column 3 (button 18).
    s.setSelection({3, 6, 5, 6});
    w.Toolbar1_ButtonClick(18);
    EXPECT_EQ(s.columns(), 9);
    EXPECT_EQ(s.cell(3, 5).text, "p1.5");
    // One cell selected: one row (button 19).
    s.setSelection({1, 6, 1, 6});
    // With one cell selected, one row is deleted, so 29 rows become 28.
    w.DeleteRow_Click();
    EXPECT_EQ(s.rows(), 28);
    EXPECT_EQ(s.cell(1, 6).text, "31.5");
    s.setCurrent(2, 3);
    // Inserting at current column 2 moves "1#" from (2,3) to (3,3). Inserting at row 3 then moves
    // it down to (3,4).
    w.InsertCol_Click();
    EXPECT_EQ(s.cell(3, 3).text, "1#");
    w.InsertRow_Click();
    EXPECT_EQ(s.cell(3, 4).text, "1#");
    w.AppendCol_Click();
    w.AppendRow_Click();
    // The column count is 9 + 1 inserted + 1 appended = 11. The row count is 28 + 1 + 1 = 30.
    EXPECT_EQ(s.columns(), 11);
    EXPECT_EQ(s.rows(), 30);
    EXPECT_EQ(w.model()->rowCount(), 30);
    // Merge and split the selection (buttons 13, 14); the view shows the span.
    s.setSelection({4, 27, 6, 28});
    w.Toolbar1_ButtonClick(13);
    EXPECT_TRUE(s.mergeAt(5, 28));
    // View indexes count from 0, so sheet row 27 and column 4 are view row 26 and column 3. The
    // span is 3 columns (4 to 6) and 2 rows (27 and 28).
    EXPECT_EQ(w.ReportX1->columnSpan(26, 3), 3);
    EXPECT_EQ(w.ReportX1->rowSpan(26, 3), 2);
    w.Toolbar1_ButtonClick(14);
    EXPECT_FALSE(s.mergeAt(5, 28));
    EXPECT_EQ(w.ReportX1->columnSpan(26, 3), 1);
}

TEST(PrintWindow, CutCopyAndPaste)
{
    LaidOut l;
    PrintWindow &w = l.w;
    ReportSheet &s = l.s();
    s.setSelection({1, 3, 3, 4}); // the merged head (1,3)-(1,4) goes along
    w.Copy_Click();
    // Rows are newline-terminated and cells are tab-separated. A text containing a CR is quoted,
    // and the cell covered by the merge gives an empty field.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "\" 筛孔\r(%)\"\t1#\t2#\n\tB1\tB2\n");
    s.setCurrent(2, 26);
    w.Paste_Click();
    EXPECT_EQ(s.cell(3, 26).text, "1#");
    // Pasting at (2,26) carries the copied merge along, so it now covers (2,26) to (2,27).
    EXPECT_EQ(s.mergeAt(2, 27), (Range{2, 26, 2, 27}));
    EXPECT_TRUE(s.cell(3, 26).borders[Top] == 2) << "formats come along";
    // Cut empties the texts it took.
    s.setSelection({2, 5, 2, 5});
    w.Cut_Click();
    EXPECT_EQ(s.cell(2, 5).text, "");
    // Another program's text pastes as texts.
    QGuiApplication::clipboard()->setText("x\ty\nz");
    s.setCurrent(11, 28);
    w.Paste_Click();
    EXPECT_EQ(s.cell(11, 28).text, "x");
    EXPECT_EQ(s.cell(12, 28).text, "y");
    EXPECT_EQ(s.cell(11, 29).text, "z");
}

TEST(PrintWindow, FreezeBeforeTheCurrentCell)
{
    LaidOut l;
    PrintWindow &w = l.w;
    ReportSheet &s = l.s();
    w.show();
    // Freezing at (1,1) has nothing before it, so nothing is frozen.
    s.setCurrent(1, 1);
    w.Frozen_Click();
    EXPECT_EQ(s.frozenColumns(), 0);
    EXPECT_EQ(s.frozenRows(), 0);
    s.setCurrent(3, 5);
    // Button 25 freezes the columns before column 3 and the rows before row 5, which is 2 columns
    // and 4 rows.
    w.Toolbar1_ButtonClick(25);
    EXPECT_EQ(s.frozenColumns(), 2);
    EXPECT_EQ(s.frozenRows(), 4);
    EXPECT_TRUE(w.ReportX1->frozenColumnsView()->isVisible());
    EXPECT_TRUE(w.ReportX1->frozenRowsView()->isVisible());
    // The title, merged across the freeze line, is one cell in the strip too:
    // drawn where the grid draws it, not as an elided copy of its frozen part.
    QTableView *strip = w.ReportX1->frozenColumnsView();
    const QModelIndex title = w.model()->index(0, 0);
    EXPECT_EQ(strip->visualRect(title), w.ReportX1->visualRect(title));
    EXPECT_GT(strip->visualRect(title).width(), 600) << "the whole width of the merge";
    // The strip's viewport is exactly as wide as the two frozen columns together, 78 + 55 pixels.
    EXPECT_EQ(strip->viewport()->width(), 78 + 55) << "the strip shows the frozen columns only";
    // The strips keep still across their frozen direction and follow the grid along the other.
    w.resize(400, 300);
    QCoreApplication::processEvents();
    ASSERT_GT(w.ReportX1->horizontalScrollBar()->maximum(), 0);
    w.ReportX1->horizontalScrollBar()->setValue(60);
    w.ReportX1->verticalScrollBar()->setValue(40);
    EXPECT_EQ(strip->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(strip->verticalScrollBar()->value(), 40);
    EXPECT_EQ(w.ReportX1->frozenRowsView()->horizontalScrollBar()->value(), 60);
    EXPECT_EQ(w.ReportX1->frozenRowsView()->verticalScrollBar()->value(), 0);
    // sheetChanged makes the window follow the new current cell. Scrolling to (12,29) must move
    // the grid while leaving the column strip's horizontal offset at 0.
    s.setCurrent(12, 29); // a current cell far off scrolls the grid, never a strip across
    w.sheetChanged();
    EXPECT_EQ(strip->horizontalScrollBar()->value(), 0);
    // Scrolling a strip vertically moves the grid to the same value.
    strip->verticalScrollBar()->setValue(10); // the wheel over a strip
    EXPECT_EQ(w.ReportX1->verticalScrollBar()->value(), 10);
    // A cell edited in the grid takes the text, and no strip, which draws
    // the same cells, takes the grid's editor for one of its own: nothing is
    // logged.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler before = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { logged << text; });
    // Model index (6, 4) is sheet row 7, column 5.
    const QModelIndex cell = w.model()->index(6, 4);
    w.ReportX1->setCurrentIndex(cell);
    w.ReportX1->edit(cell);
    QWidget *editor = w.ReportX1->indexWidget(cell);
    ASSERT_NE(editor, nullptr);
    auto *line = qobject_cast<QLineEdit *>(editor);
    ASSERT_NE(line, nullptr);
    line->setText(QStringLiteral("12.5"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    // The earlier handler is put back before the checks, so later messages are not caught into
    // this list.
    qInstallMessageHandler(before);
    EXPECT_EQ(w.model()->index(6, 4).data(Qt::EditRole).toString(), "12.5");
    EXPECT_TRUE(logged.isEmpty()) << logged.join('\n').toStdString();
    w.NoFrozen_Click();
    EXPECT_EQ(s.frozenColumns(), 0);
    EXPECT_EQ(s.frozenRows(), 0);
    EXPECT_FALSE(w.ReportX1->frozenColumnsView()->isVisible());
}

TEST(PrintWindow, ScriptsShowTheirValueOrTheirError)
{
    LaidOut l;
    PrintWindow &w = l.w;
    ReportSheet &s = l.s();
    ScriptedDialogs d;
    struct Case {
        const char *script, *shown;
    };
    const Case cases[] = {
        {"cell(2, 5) + '%'", "p1.1%"},
        {"Number(cell(10, 5)) * 2", "3"},
        {"cell(5, 26) + 1", "#脚本错误: "}, // needs itself, through (5, 26)
        {"nosuch()", "#脚本错误: ReferenceError: nosuch is not defined"},
        {"while (true) {}", "#脚本超时"},
    };
    // The current cell (5,26) is E26, which the prompt names. Each case answers that prompt with
    // its script.
    s.setCurrent(5, 26);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.script);
        d.expectInput(QStringLiteral("单元格 E26 的脚本 (JavaScript; cell(列, 行) 取其他单元格的内容; 空白则取消脚本):"),
                      QString::fromUtf8(k.script));
        // Button 23 opens the same script prompt as SetScript_Click.
        w.Toolbar1_ButtonClick(23);
        EXPECT_EQ(s.cell(5, 26).script, k.script);
        const QString shown = w.model()->index(25, 4).data().toString();
        EXPECT_TRUE(shown.startsWith(QString::fromUtf8(k.shown))) << shown.toStdString();
    }
    // Cancel keeps the script; an empty one removes it.
    d.expectInput(QStringLiteral("单元格 E26 的脚本 (JavaScript; cell(列, 行) 取其他单元格的内容; 空白则取消脚本):"),
                  std::nullopt);
    w.SetScript_Click();
    EXPECT_EQ(s.cell(5, 26).script, "while (true) {}");
    d.expectInput(QStringLiteral("单元格 E26 的脚本 (JavaScript; cell(列, 行) 取其他单元格的内容; 空白则取消脚本):"),
                  QString());
    w.SetScript_Click();
    EXPECT_EQ(s.cell(5, 26).script, "");
    EXPECT_EQ(w.model()->index(25, 4).data().toString(), "");
}

TEST(CellScripts, OneEvaluationHasOneBudgetForAllScripts)
{
    // Each script alone could run for ten minutes; together they have 100 ms,
    // and the ones left over say so without running.
    ReportSheet s(20, 2);
    for (int c = 1; c <= 20; ++c)
        s.setScript(c, 1, "while (true) {}");
    s.setScript(1, 2, "1 + 1");
    // The arguments are the ten-minute limit for one script and the 100 ms budget for one whole
    // evaluation, as the comment above says. The loops use up the budget, so even "1 + 1" at (1,2)
    // shows kTimeout.
    CellScripts scripts(600000, 100);
    scripts.evaluate(s);
    for (int c = 1; c <= 20; ++c)
        EXPECT_EQ(scripts.shown(s, c, 1), CellScripts::kTimeout) << c;
    EXPECT_EQ(scripts.shown(s, 1, 2), CellScripts::kTimeout);
    // The next evaluation has a budget of its own.
    ReportSheet quick(1, 1);
    quick.setScript(1, 1, "1 + 1");
    scripts.evaluate(quick);
    EXPECT_EQ(scripts.shown(quick, 1, 1), "2");
}

TEST(PrintWindow, SaveAndOpenBothKinds)
{
    TempDir dir;
    LaidOut l;
    PrintWindow &w = l.w;
    const ReportSheet laid = l.s();
    ScriptedDialogs d;
    // Filter 1 writes a workbook; filter 2 the report format.
    const QString book = QString::fromStdString(dir.file("a.xlsx")), report = QString::fromStdString(dir.file("b.rpxe"));
    // Three saves are queued. Filter 1 writes a workbook, filter 2 writes the report format, and
    // the third answer cancels.
    d.expectSaveFileAs(book, 1).expectSaveFileAs(report, 2).expectSaveFileAs(std::nullopt, 1);
    w.Save_Click();
    // The filters and the proposed name are those of the most recent dialog, here the first save.
    EXPECT_EQ(d.lastFilters(), (QStringList{"Excel文件 (*.xlsx)", "ReportX报表文件 (*.rpxe)"}));
    EXPECT_TRUE(d.lastProposedName().startsWith("沥青级配"));
    EXPECT_TRUE(d.lastProposedName().endsWith(".xlsx"));
    EXPECT_FALSE(d.lastProposedName().contains(':') || d.lastProposedName().contains('/'));
    // Button 3 is the second save. The Save_Click after it takes the cancelling answer.
    w.Toolbar1_ButtonClick(3);
    w.Save_Click(); // cancelled: nothing written
    // "PK" opens a zip archive and "{" opens the JSON report text. The count of exactly 2 shows
    // the cancelled save wrote nothing.
    EXPECT_EQ(readAll(dir.file("a.xlsx")).substr(0, 2), "PK");
    EXPECT_EQ(readAll(dir.file("b.rpxe")).substr(0, 1), "{");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);

    // New_Click empties the sheet before each open, so equality with `laid` proves the file was
    // read. Button 2 is Open.
    d.expectOpenFile(book).expectOpenFile(report);
    w.New_Click();
    w.Open_Click();
    EXPECT_EQ(l.s(), laid);
    w.New_Click();
    w.Toolbar1_ButtonClick(2);
    EXPECT_EQ(l.s(), laid);
    EXPECT_EQ(w.model()->index(0, 0).data().toString(), "AC-13矿料级配");

    // A damaged file is refused with a message; the open report stays.
    std::ofstream(dir.file("bad.rpxe")) << "{\"format\": \"Kormix report\", \"version\": 1, \"col";
    d.expectOpenFile(QString::fromStdString(dir.file("bad.rpxe")))
        .expectMessage(QString::fromStdString("文件已损坏或不是本程序的报表:\n" + dir.file("bad.rpxe")));
    w.Open_Click();
    EXPECT_EQ(l.s(), laid);
    // A failed save says so.
    const std::string nowhere = dir.file("no/such/c.xlsx");
    d.expectSaveFileAs(QString::fromStdString(nowhere), 1)
        .expectMessage(QString::fromStdString("保存失败,文件没有写入:\n" + nowhere));
    w.Save_Click();
    // A cancelled open leaves the laid-out report in place.
    d.expectOpenFile(std::nullopt);
    w.Open_Click();
    EXPECT_EQ(l.s(), laid);
}

TEST(PrintWindow, ASavedNameEndsInTheExtensionOfItsKind)
{
    TempDir dir;
    LaidOut l;
    ScriptedDialogs d;
    struct Case {
        const char *typed;
        int filter;
        const char *saved;
        bool workbook;
    };
    // A name that ends in a filter's extension is saved in that filter's
    // kind; any other name gets the chosen filter's extension.
    const Case cases[] = {
        {"plain", 1, "plain.xlsx", true},
        {"plain", 2, "plain.rpxe", false},
        {"级配2026.04.12", 1, "级配2026.04.12.xlsx", true},
        {"级配2026.04.12", 2, "级配2026.04.12.rpxe", false},
        {"typed.rpxe", 1, "typed.rpxe", false},
        {"upper.XLSX", 2, "upper.XLSX", true},
        {"kept.xls", 2, "kept.xls.rpxe", false},
        {"a.b/inner", 1, "a.b/inner.xlsx", true}, // a dot in the folder is no extension
    };
    std::filesystem::create_directory(dir.file("a.b"));
    for (const Case &k : cases) {
        SCOPED_TRACE(k.typed);
        d.expectSaveFileAs(QString::fromStdString(dir.file(k.typed)), k.filter);
        l.w.Save_Click();
        EXPECT_TRUE(std::filesystem::is_regular_file(dir.file(k.saved)));
        EXPECT_EQ(readAll(dir.file(k.saved)).substr(0, 1), k.workbook ? "P" : "{");
    }
    // The eight cases each leave one file, plus the "a.b" folder, for nine entries.
    EXPECT_EQ(std::distance(std::filesystem::recursive_directory_iterator(dir.path()), {}), 9)
        << "the eight files and the folder, nothing under a typed name";
}

// Dialogs whose every box fails, as a broken platform would; messages are kept.
struct FailingDialogs : kx::Dialogs {
    QStringList messages;
    // The object registers itself as the program's dialogs for its lifetime and unregisters in its
    // destructor.
    FailingDialogs() { kx::setDialogs(this); }
    ~FailingDialogs() override { kx::setDialogs(nullptr); }
    bool yesNo(const QString &) override { throw std::runtime_error("no box"); }
    void message(const QString &text) override { messages << text; }
    void exclamation(const QString &, const QString &) override {}
    std::optional<QString> input(const QString &, const QString &) override { throw std::runtime_error("no box"); }
    std::optional<QString> openFileName(const QString &, const QString &) override { throw std::runtime_error("no box"); }
    std::optional<QString> saveFileName(const QString &, const QString &) override { throw std::runtime_error("no box"); }
    void beep() override {}
};

TEST(PrintWindow, NothingThatFailsLeavesAMenuOrToolbarCommand)
{
    LaidOut l;
    const ReportSheet laid = l.s();
    FailingDialogs d;
    // Each command is triggered through its action, as a user would. Each exception ends in one
    // "操作失败" message, giving the three messages checked below.
    l.w.menuItem("Open")->trigger();
    l.w.Toolbar1->actions()[2]->trigger(); // 保存
    l.w.Toolbar1->actions()[22]->trigger(); // 编辑脚本
    EXPECT_EQ(d.messages, QStringList(3, QStringLiteral("操作失败:\nno box")));
    EXPECT_EQ(l.s(), laid) << "the window keeps its report";
}

// The text of a PDF (of one page, from 1), as pdftotext gives it.
QString pdfText(const std::string &pdf, int page = 0)
{
    QStringList args;
    // Page 0 converts every page. A positive page limits both first and last page to that one. The
    // "-" output argument sends the text to standard output.
    if (page > 0)
        args << "-f" << QString::number(page) << "-l" << QString::number(page);
    args << QString::fromStdString(pdf) << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/pdftotext"), args);
    EXPECT_TRUE(p.waitForFinished(20000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The width in points of each word of a PDF, as pdftotext -bbox gives it
// (the whole word, even where a clip would hide part of it).
QMap<QString, double> pdfWordWidths(const std::string &pdf)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/pdftotext"), {QStringLiteral("-bbox"), QString::fromStdString(pdf), QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(20000));
    QMap<QString, double> out;
    // The pattern captures xMin, xMax and the word text. When a word occurs more than once, the
    // map keeps the width of its last occurrence.
    const QRegularExpression word(QString::fromLatin1(R"re(<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)"[^>]*>([^<]*)</word>)re"));
    for (auto m = word.globalMatch(QString::fromUtf8(p.readAllStandardOutput())); m.hasNext();) {
        const auto w = m.next();
        out[w.captured(3)] = w.captured(2).toDouble() - w.captured(1).toDouble();
    }
    return out;
}

int pdfPages(const std::string &pdf)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/pdfinfo"), {QString::fromStdString(pdf)});
    EXPECT_TRUE(p.waitForFinished(20000));
    // The page count is read from pdfinfo's "Pages:" line. The result is 0 when no such line
    // appears.
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return 0;
}

void printToPdf(PrintWindow &w, const std::string &pdf)
{
    PrintDialogs dialogs;
    // Accepted lets the print dialog go on to print, and the printer writes a PDF to the given
    // file. The header check fails the test if nothing was written.
    dialogs.answer = QDialog::Accepted;
    w.printer().setOutputFormat(QPrinter::PdfFormat);
    w.printer().setOutputFileName(QString::fromStdString(pdf));
    w.Print_Click();
    ASSERT_EQ(readAll(pdf).substr(0, 5), "%PDF-");
}

TEST(PrintWindow, PageSetupPreviewAndPrintToPdf)
{
    TempDir dir;
    LaidOut l;
    PrintWindow &w = l.w;
    {
        PrintDialogs dialogs;
        w.PageSetup_Click();
        w.Toolbar1_ButtonClick(6);
        w.Toolbar1_ButtonClick(7); // rejected: nothing printed
        // Each of the three dialogs was shown once, in this order. The rejected print wrote
        // nothing.
        EXPECT_EQ(dialogs.shown, (QStringList{"QPageSetupDialog", "QPrintPreviewDialog", "QPrintDialog"}));
    }
    // Lab report numbers as long as the starter recipe's print whole, in
    // whatever font the platform gives for 宋体.
    l.s().setText(2, 21, "20260031");
    l.s().setText(8, 21, "2026003720260037");
    const std::string pdf = dir.file("r.pdf");
    printToPdf(w, pdf);
    EXPECT_EQ(pdfPages(pdf), 1);
    const QString text = pdfText(pdf);
    for (const char *t : {"AC-13矿料级配", "2026-017", "设计级配范围", "p15.7", "产地3", "停用", "34%", "说明文字",
                          "制 表:王工", "2026 年12 月14 日", "20260031", "2026003720260037"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
    // A text too long for its cell is drawn smaller to fit the 55 pixels
    // (41.25 points: the report fits A4 unscaled), never cut at its edges.
    const auto widths = pdfWordWidths(pdf);
    for (const char *t : {"20260031", "2026003720260037"}) {
        ASSERT_TRUE(widths.contains(t)) << t << " in " << QStringList(widths.keys()).join(" ").toStdString();
        // A 55-pixel column is 55 × 0.75 = 41.25 points wide. Each word must fit within 39.25
        // points, leaving 2 points to spare.
        EXPECT_LE(widths[t], 55 * 0.75 - 2) << t;
    }
    // The 16-digit text is shrunk to fit but stays wider than 30 points.
    EXPECT_GT(widths["2026003720260037"], 30) << "drawn no smaller than it must";
}

TEST(PrintWindow, TheReportsChineseFontIsAnInstalledOne)
{
    const QString family = QFontInfo(cellFont(Cell{})).family();
    // The check runs against the first of these families that is installed. The test is skipped
    // when none of them is.
    for (const char *cjk : {"WenQuanYi Zen Hei", "Noto Serif CJK SC", "Noto Sans CJK SC"})
        if (QFontDatabase::families().contains(QString::fromUtf8(cjk))) {
            EXPECT_TRUE(QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese))
                << family.toStdString();
            return;
        }
    GTEST_SKIP() << "no CJK font installed";
}

TEST(PrintWindow, WideSheetsRunOnAcrossOrFitTheWidthFromPageSetup)
{
    TempDir dir;
    PrintWindow w;
    ReportSheet &s = w.sheet();
    // The sheet is reset to 30 columns and 3 rows. Row 2 holds "C1x" to "C30x", so their order can
    // be checked in the PDF text.
    s.reset(30, 3);
    for (int c = 1; c <= 30; ++c)
        s.setText(c, 2, "C" + std::to_string(c) + "x");
    s.merge({10, 1, 14, 1}); // a merge across a page edge prints once, whole
    s.setText(10, 1, "TITLE");
    s.setAlign(10, 1, Align::Centre);
    w.sheetChanged();
    const std::string across = dir.file("across.pdf");
    printToPdf(w, across);
    const int pages = pdfPages(across);
    EXPECT_EQ(pages, 3) << "30 columns of 64 pixels across A4";
    QString all;
    for (int p = 1; p <= pages; ++p)
        all += pdfText(across, p);
    int last = -1;
    // Each column's text must appear after the previous one in the pages' text joined in order, so
    // none is missing or out of order.
    for (int c = 1; c <= 30; ++c) {
        const int at = all.indexOf(QStringLiteral("C%1x").arg(c));
        EXPECT_GT(at, last) << "column " << c << " printed, in order";
        last = std::max(last, at);
    }
    // The merged title spans a page edge but appears in the text only once.
    EXPECT_EQ(all.count(QStringLiteral("TITLE")), 1);

    // Page setup offers fit-to-width; with it the sheet is one page.
    PrintDialogs dialogs;
    // This runner replaces the one installed by `dialogs`, whose destructor removes it at the end
    // of the test. The fitToWidth box must be visible and unchecked before the runner checks it.
    PrintWindow::setDialogRunner([](QDialog &d) {
        auto *fit = d.findChild<QCheckBox *>(QStringLiteral("fitToWidth"));
        EXPECT_TRUE(fit && fit->isVisibleTo(&d) && !fit->isChecked());
        if (fit)
            fit->setChecked(true);
        return int(QDialog::Accepted);
    });
    w.PageSetup_Click();
    EXPECT_TRUE(s.page.fitToWidth);
    const std::string fitted = dir.file("fitted.pdf");
    printToPdf(w, fitted);
    EXPECT_EQ(pdfPages(fitted), 1);
    const QString one = pdfText(fitted);
    for (int c = 1; c <= 30; ++c)
        EXPECT_TRUE(one.contains(QStringLiteral("C%1x").arg(c))) << c;
}

// ---------------------------------------------------------------- the main window's print commands

struct Folder : kx::test::ProgramFolder {
    using ProgramFolder::ProgramFolder;
    // The program folder and all it holds are removed when the test ends.
    ~Folder() { std::filesystem::remove_all(dir); }
};

// This fills the form's recipe fields. Text20 entry 3 and the day field are left empty to test
// what blank values print as.
void fillRecipe(Form1 &f)
{
    using kx::test::set;
    set(f, "fuhefeimingcheng", -1, "AC-20");
    set(f, "peifangbianhao", -1, "7");
    set(f, "Text20", 1, "34");
    set(f, "Text20", 2, "停用");
    set(f, "Text20", 3, "");
    set(f, "Text1", 1, "100");
    set(f, "Text15", 7, "88.5");
    set(f, "Text3", 11, "90");
    set(f, "mubiao", 3, "95");
    set(f, "nian", -1, "2026");
    set(f, "yue", -1, "3");
    set(f, "ri", -1, "");
}

TEST(PrintCommands, PlainPrintLaysOutTheShownRecipeInOneWindow)
{
    Folder folder("print_plain");
    Form1 f;
    fillRecipe(f);
    // Entry 0 of dayin1 is the plain print. Entry 1 is a separator, and entries 2 and 3 fill the
    // two templates.
    f.dayin1_Click(0);
    ASSERT_TRUE(f.qvt_dayin);
    PrintWindow *w = f.qvt_dayin;
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
    ReportSheet &s = w->sheet();
    EXPECT_EQ(s.cell(1, 1).text, "AC-20矿料级配");
    EXPECT_EQ(s.cell(11, 2).text, "7");
    EXPECT_EQ(s.cell(2, 5).text, "100");
    EXPECT_EQ(s.cell(8, 19).text, "88.5");
    EXPECT_EQ(s.cell(10, 7).text, "90");
    EXPECT_EQ(s.cell(12, 7).text, "95");
    EXPECT_EQ(s.cell(1, 19).text, "0.075");
    // "34" prints as "34%", a text is kept as typed, and an empty value leaves only "%".
    EXPECT_EQ(s.cell(2, 22).text, "34%");
    EXPECT_EQ(s.cell(3, 22).text, "停用");
    EXPECT_EQ(s.cell(4, 22).text, "%");
    // The empty day leaves its place blank in the date.
    EXPECT_EQ(s.cell(8, 25).text, "2026 年3 月 日");

    // A second print re-lays the same window, whatever the user changed.
    s.setText(1, 1, "changed");
    s.appendRows(3);
    kx::test::set(f, "peifangbianhao", -1, "8");
    f.dayin1_Click(0);
    // The same window is reused, and re-laying it undoes the changed title and the 3 appended
    // rows.
    EXPECT_EQ(f.qvt_dayin.data(), w);
    EXPECT_EQ(s.rows(), 29);
    EXPECT_EQ(s.cell(1, 1).text, "AC-20矿料级配");
    EXPECT_EQ(s.cell(11, 2).text, "8");
    f.dayin1_Click(1); // the separator does nothing

    // Closing destroys it; the next print makes a new one.
    w->close();
    // The window deletes itself on close through a deferred delete. Sending the posted
    // DeferredDelete events carries it out, after which f's pointer to the window reads null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(f.qvt_dayin);
    f.dayin1_Click(0);
    ASSERT_TRUE(f.qvt_dayin);
    // The main window's unload closes it.
    f.endProgram = [] {};
    f.Form_Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(f.qvt_dayin);
}

TEST(PrintCommands, TemplatesAreFilledIntoAStampedCopyAndOpened)
{
    Folder folder("print_templates");
    std::filesystem::create_directories(folder.dir / "级配模板");
    ASSERT_TRUE(writeTemplate(TemplateKind::Target, (folder.dir / "级配模板" / "目标级配.xlsx").string()));
    ASSERT_TRUE(writeTemplate(TemplateKind::Production, (folder.dir / "级配模板" / "生产级配.xlsx").string()));
    RecordingDesktop desktop;
    // The desktop records each document it is asked to open. With `succeeds` set, every open
    // reports success.
    desktop.succeeds = true;
    const std::vector<std::string> &opened = desktop.documents;
    Form1 f;
    fillRecipe(f);
    f.dayin1_Click(2);
    f.dayin1_Click(3);
    ASSERT_EQ(opened.size(), 2u);
    auto value = [](const std::string &path, const std::string &ref) {
        ZipArchive zip;
        EXPECT_TRUE(zip.openFile(path, false));
        const std::string xml = *zip.read(*sheetPart(zip, "级配"));
        const auto at = xml.find("<c r=\"" + ref + "\"");
        const auto end = xml.find("</c>", at);
        return at == std::string::npos ? std::string("<none>") : xml.substr(at, end - at);
    };
    for (int k = 0; k < 2; ++k) {
        const std::string &path = opened[k];
        SCOPED_TRACE(path);
        EXPECT_EQ(std::filesystem::path(path).parent_path(), folder.dir / "Temp");
        EXPECT_TRUE(path.ends_with(k == 0 ? "_目标级配.xlsx" : "_生产级配.xlsx"));
        EXPECT_NE(value(path, "B1").find("AC-20级配"), std::string::npos);
        // "34" is stored as the number 0.34, and the empty third entry is stored as 0.
        EXPECT_NE(value(path, "C19").find("<v>0.34</v>"), std::string::npos);
        EXPECT_NE(value(path, "D19").find("<v>0</v>"), std::string::npos);
        EXPECT_NE(value(path, "J32").find("2026年3月日"), std::string::npos);
        // The target value 95 reaches M6 only on the production template.
        EXPECT_EQ(value(path, "M6").find("<v>95</v>") != std::string::npos, k == 1) << "targets on 生产级配 only";
    }
}

TEST(PrintCommands, MissingTemplateIsTold)
{
    Folder folder("print_no_template");
    RecordingDesktop desktop;
    Form1 f;
    ScriptedDialogs d;
    // The message names the missing template by its full path. No document is opened and nothing
    // is left in Temp.
    d.expectMessage(QString::fromStdString("找不到模板文件:\n" + (folder.dir / "级配模板" / "目标级配.xlsx").string()));
    f.dayin1_Click(2);
    EXPECT_TRUE(desktop.documents.empty());
    EXPECT_TRUE(std::filesystem::is_empty(folder.dir / "Temp"));
}

} // namespace
