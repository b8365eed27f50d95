/*
 * Runs a small report editor window around the member `sheet_`, which `model_` presents in the
 * `ReportX1` grid. Menu items and toolbar buttons both lead to the same *_Click handlers, and each
 * command runs inside `guarded`, so an exception becomes a message instead of leaving the event
 * loop. Handlers that change `sheet_` call `sheetChanged` afterwards so the model is told.
 * Handlers that replace the sheet also push its page settings to `printer_` first. Page setup,
 * preview and print dialogs go through `runDialog`, which tests can redirect. `printTemplate`
 * stands apart: it fills a timestamped copy of a template workbook and opens it.
 */
#include "print/print_window.h"

#include "print/report_file.h"
#include "print/report_model.h"
#include "print/report_printer.h"
#include "print/report_view.h"
#include "print/stamp.h"
#include "print/toolbar_pictures.h"
#include "print/xlsx_package.h"

#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/files.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QResizeEvent>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>
#include <cmath>

namespace kx::print {

namespace {

// The internal clipboard format: the copied range as a report of its own.
const QString kClipboardFormat = QStringLiteral("application/x-kormix-report");
// The filters' positions are the filter numbers that `saveTarget` uses: 1 is .xlsx and 2 is .rpxe,
// matching `kExtensions` below.
const QStringList kFilters = {QStringLiteral("Excel文件 (*.xlsx)"), QStringLiteral("ReportX报表文件 (*.rpxe)")};

// A single static runner is shared by every PrintWindow. It stays empty until `setDialogRunner`
// sets it.
std::function<int(QDialog &)> &dialogRunner()
{
    static std::function<int(QDialog &)> runner;
    return runner;
}

// Converts twips to pixels at 15 to a pixel, truncating: twips(20) gives 1.
int twips(int t) { return t / 15; }

// A set runner replaces exec() entirely, and its return value is taken as the dialog's result
// code.
int runDialog(QDialog &d) { return dialogRunner() ? dialogRunner()(d) : d.exec(); }

// Runs one command of a menu or the toolbar. Nothing that fails inside may
// leave it: the user is told, and the window keeps its report.
template <typename F>
void guarded(F &&command)
{
    try {
        command();
    } catch (const std::exception &e) {
        // The exception's text is read as local 8-bit encoding before it is shown.
        dialogs().message(QStringLiteral("操作失败:\n") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        // This catches anything that is not a std::exception, which has no text to show.
        dialogs().message(QStringLiteral("操作失败。"));
    }
}

// The extension of each filter's kind, in the filters' order.
const QStringList kExtensions = {QStringLiteral(".xlsx"), QStringLiteral(".rpxe")};

// Where a save goes and in which kind (filter 1 or 2): a name that ends in
// one of the filters' extensions keeps it and is saved in that kind; any
// other name gets the chosen filter's extension.
std::pair<QString, int> saveTarget(const QString &path, int filter)
{
    // A matching extension wins over the chosen filter and is checked case-insensitively: "a.RPXE"
    // with filter 1 gives ("a.RPXE", 2).
    for (int f = 1; f <= int(kExtensions.size()); ++f)
        if (path.endsWith(kExtensions[f - 1], Qt::CaseInsensitive))
            return {path, f};
    // Any filter other than 2, including 0 or out-of-range values, means .xlsx. For example,
    // "report" with filter 2 gives ("report.rpxe", 2).
    const int kind = filter == 2 ? 2 : 1;
    return {path + kExtensions[kind - 1], kind};
}

// The toolbar from 1 at the left, separators counted: each button's tooltip,
// the desktop theme's icon for it where the theme has a standard one, and its
// command. The pictures "IMG1" to "IMG19" go to the buttons in order.
struct Button {
    const char *tip; // nullptr: a separator
    // With nullptr, only the window's own picture is used.
    const char *themeIcon;
    // This is nullptr for separators, so `Toolbar1_ButtonClick` does nothing at their positions.
    void (PrintWindow::*command)();
};
// There are 25 positions, 6 of them separators, which leaves 19 buttons for pictures 1 to 19.
// `buildToolbar` and `Toolbar1_ButtonClick` both index this same array, so the order here sets
// both the pictures and the commands.
const Button kButtons[25] = {
    {"新建", "document-new", &PrintWindow::New_Click},
    {"打开", "document-open", &PrintWindow::Open_Click},
    {"保存", "document-save", &PrintWindow::Save_Click},
    {nullptr, nullptr, nullptr},
    {"打印设置", "document-page-setup", &PrintWindow::PageSetup_Click},
    {"打印预览", "document-print-preview", &PrintWindow::Preview_Click},
    {"打印", "document-print", &PrintWindow::Print_Click},
    {nullptr, nullptr, nullptr},
    {"剪切", "edit-cut", &PrintWindow::Cut_Click},
    {"复制", "edit-copy", &PrintWindow::Copy_Click},
    {"粘贴", "edit-paste", &PrintWindow::Paste_Click},
    {nullptr, nullptr, nullptr},
    {"合并", nullptr, &PrintWindow::Merge_Click},
    {"分割", nullptr, &PrintWindow::Split_Click},
    {nullptr, nullptr, nullptr},
    {"插入列", nullptr, &PrintWindow::InsertCol_Click},
    {"插入行", nullptr, &PrintWindow::InsertRow_Click},
    {"删除列", nullptr, &PrintWindow::DeleteCol_Click},
    {"删除行", nullptr, &PrintWindow::DeleteRow_Click},
    {"追加列", nullptr, &PrintWindow::AppendCol_Click},
    {"追加行", nullptr, &PrintWindow::AppendRow_Click},
    {nullptr, nullptr, nullptr},
    {"编辑脚本", nullptr, &PrintWindow::SetScript_Click},
    {nullptr, nullptr, nullptr},
    {"冻结行列", nullptr, &PrintWindow::Frozen_Click},
};

} // namespace

// `printer_` is created in the initialiser list before the body runs, because `applyPageSettings`
// below uses it.
PrintWindow::PrintWindow(QWidget *parent) : QMainWindow(parent), printer_(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("qvt_dayin"));
    setWindowTitle(QStringLiteral("打印沥青级配"));
    // Closing the window deletes it, so callers must not keep its pointer after a close.
    setAttribute(Qt::WA_DeleteOnClose);
    // The size is 760 by 522 pixels, at the same 15-to-1 rate as `twips`.
    resize(11400 / 15, 7830 / 15);
    setWindowIcon(toolbarPicture(6)); // the printer
    // `sheet_` is declared before `model_`, so it is already constructed here. The model is
    // parented to the window, which deletes it.
    model_ = new ReportModel(sheet_, this);
    auto *central = new QWidget(this);
    setCentralWidget(central);
    // The grid gets no layout. Its size comes only from `Form_Resize` on each resize.
    ReportX1 = new ReportView(model_, central);
    ReportX1->setObjectName(QStringLiteral("ReportX1"));
    buildMenus();
    buildToolbar();
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(StatusBar1);
    // The default sheet's page settings reach the printer before the first refresh, so page setup
    // and printing start from them.
    applyPageSettings(*printer_, sheet_);
    sheetChanged();
}

PrintWindow::~PrintWindow() = default;

// Being static, the runner applies to every window, existing or later, until it is replaced.
void PrintWindow::setDialogRunner(std::function<int(QDialog &)> runner) { dialogRunner() = std::move(runner); }

void PrintWindow::buildMenus()
{
    struct Item {
        const char *menu, *name, *caption;
        // A nullptr handler marks a separator.
        void (PrintWindow::*handler)();
    };
    static const Item items[] = {
        {"文件", "New", "新建", &PrintWindow::New_Click},
        {"文件", "Open", "打开", &PrintWindow::Open_Click},
        {"文件", "Save", "保存", &PrintWindow::Save_Click},
        {"文件", "S1", "-", nullptr},
        {"文件", "PageSetup", "页面设置", &PrintWindow::PageSetup_Click},
        {"文件", "Preview", "打印预览", &PrintWindow::Preview_Click},
        {"文件", "Print", "打印", &PrintWindow::Print_Click},
        {"编辑", "Cut", "剪切", &PrintWindow::Cut_Click},
        {"编辑", "Copy", "复制", &PrintWindow::Copy_Click},
        {"编辑", "Paste", "粘贴", &PrintWindow::Paste_Click},
        {"编辑", "S3", "-", nullptr},
        {"编辑", "Merge", "合并", &PrintWindow::Merge_Click},
        {"编辑", "Split", "分割", &PrintWindow::Split_Click},
        {"格式", "InsertCol", "插入列", &PrintWindow::InsertCol_Click},
        {"格式", "InsertRow", "插入行", &PrintWindow::InsertRow_Click},
        {"格式", "DeleteCol", "删除列", &PrintWindow::DeleteCol_Click},
        {"格式", "DeleteRow", "删除行", &PrintWindow::DeleteRow_Click},
        {"格式", "AppendCol", "追加列", &PrintWindow::AppendCol_Click},
        {"格式", "AppendRow", "追加行", &PrintWindow::AppendRow_Click},
        {"脚本", "SetScript", "设置脚本", &PrintWindow::SetScript_Click},
        {"窗口", "Frozen", "冻结行列", &PrintWindow::Frozen_Click},
        {"窗口", "NoFrozen", "取消冻结", &PrintWindow::NoFrozen_Click},
    };
    // The order here is the menu bar's order. Items find their menu by caption, so each item's
    // `menu` must be one of these captions.
    static const std::pair<const char *, const char *> menus[] = {
        {"File", "文件"}, {"Edit", "编辑"}, {"Format", "格式"}, {"Script", "脚本"}, {"Window", "窗口"}};
    QHash<QString, QMenu *> byCaption;
    for (const auto &[name, caption] : menus) {
        QMenu *m = menuBar()->addMenu(QString::fromUtf8(caption));
        m->setObjectName(QString::fromUtf8(name));
        byCaption.insert(QString::fromUtf8(caption), m);
    }
    for (const Item &it : items) {
        QMenu *m = byCaption.value(QString::fromUtf8(it.menu));
        // Separators also get an object name ("S1", "S3") and go into `items_`, so
        // `menuItem("S1")` returns the separator action.
        QAction *a = it.handler ? m->addAction(QString::fromUtf8(it.caption)) : m->addSeparator();
        a->setObjectName(QString::fromUtf8(it.name));
        if (it.handler)
            connect(a, &QAction::triggered, this, [this, h = it.handler] { guarded([&] { (this->*h)(); }); });
        items_.insert(a->objectName(), a);
    }
}

void PrintWindow::buildToolbar()
{
    Toolbar1 = addToolBar(QStringLiteral("Toolbar1"));
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    Toolbar1->setIconSize(QSize(16, 16));
    // `picture` counts only buttons, so it falls behind the position after each separator:
    // position 5 (page setup) gets picture 4.
    int picture = 0;
    for (int i = 1; i <= 25; ++i) {
        const Button &b = kButtons[i - 1];
        if (!b.tip) {
            Toolbar1->addSeparator();
            continue;
        }
        ++picture;
        const QString tip = QString::fromUtf8(b.tip);
        const QIcon own = toolbarPicture(picture);
        // The theme icon is used where the theme has one, with the window's own picture as the
        // fallback.
        const QIcon icon = b.themeIcon ? QIcon::fromTheme(QString::fromLatin1(b.themeIcon), own) : own;
        QAction *a = Toolbar1->addAction(icon, tip);
        a->setToolTip(tip);
        a->setData(QStringLiteral("IMG%1").arg(picture));
        // `i` is the 1-based position with separators counted, the same index
        // `Toolbar1_ButtonClick` expects.
        connect(a, &QAction::triggered, this, [this, i] { guarded([&] { Toolbar1_ButtonClick(i); }); });
    }
}

void PrintWindow::Toolbar1_ButtonClick(int index)
{
    // Indexes outside 1 to 25 are ignored. Separator positions (4, 8, 12, 15, 22, 24) reach a null
    // command and also do nothing.
    if (index < 1 || index > 25)
        return;
    if (const auto command = kButtons[index - 1].command)
        (this->*command)();
}

void PrintWindow::sheetChanged()
{
    model_->sheetChanged();
}

void PrintWindow::layOutRecipe(const RecipeTexts &recipe)
{
    // The layout sets its own margins and fit flags, so they go to the printer before the refresh.
    layOutRecipeReport(sheet_, recipe);
    applyPageSettings(*printer_, sheet_);
    sheetChanged();
}

ShownText PrintWindow::shownText() const
{
    // The lambda captures `this` and is valid only while the window lives.
    return [this](int col, int row) { return model_->shown(col, row); };
}

void PrintWindow::New_Click()
{
    // These are the same 30 by 100 dimensions as the initial `sheet_`.
    sheet_.reset(30, 100);
    sheetChanged();
}

void PrintWindow::Open_Click()
{
    const auto name = dialogs().openFileName(QStringLiteral("打开"), kFilters.join(QStringLiteral(";;")));
    // Cancelling or choosing an empty name leaves the sheet untouched.
    if (!name || name->isEmpty())
        return;
    FileError error = FileError::None;
    auto opened = openReport(name->toStdString(), &error);
    // On failure `sheet_` is kept as it was, and the message comes from the error code
    // `openReport` filled in.
    if (!opened) {
        dialogs().message(QString::fromStdString(fileErrorText(error, name->toStdString())));
        return;
    }
    sheet_ = std::move(*opened);
    applyPageSettings(*printer_, sheet_);
    sheetChanged();
}

void PrintWindow::Save_Click()
{
    // The stamp is taken once, so the proposed file name and the workbook's title carry the same
    // time.
    const std::string stamp = timeStampText();
    const QString proposed = QString::fromStdString("沥青级配" + stamp + ".xlsx");
    const auto choice = dialogs().saveFileAs(QStringLiteral("保存"), kFilters, proposed);
    if (!choice || choice->path.isEmpty())
        return;
    const auto [name, kind] = saveTarget(choice->path, choice->filter);
    const std::string path = name.toStdString();
    // Kind 2 writes the report format. Kind 1 writes a workbook of what each cell shows, titled
    // with the same stamp.
    const FileError error =
        kind == 2 ? saveReport(sheet_, path) : saveWorkbook(sheet_, path, "沥青级配" + stamp, shownText());
    if (error != FileError::None)
        dialogs().message(QString::fromStdString(fileErrorText(error, path)));
}

void PrintWindow::PageSetup_Click()
{
    QPageSetupDialog d(printer_.get(), this);
    // Beside paper and margins: whether the sheet is scaled to the page width
    // or its columns run on to further pages across.
    auto *fit = new QCheckBox(QStringLiteral("缩放到页宽"), &d);
    fit->setObjectName(QStringLiteral("fitToWidth"));
    fit->setChecked(sheet_.page.fitToWidth);
    // The checkbox goes just before the layout's last item, and max keeps the index at 0 for an
    // empty layout. If the layout is not a box layout, the checkbox is added to no layout.
    if (auto *box = qobject_cast<QBoxLayout *>(d.layout()))
        box->insertWidget(std::max(0, box->count() - 1), fit);
    // On cancel neither the fit flag nor the margins of the sheet change.
    if (runDialog(d) != QDialog::Accepted)
        return;
    sheet_.page.fitToWidth = fit->isChecked();
    // The margins chosen go with the report when it is saved.
    const QMarginsF m = printer_->pageLayout().margins(QPageLayout::Millimeter);
    // Millimetres become tenths, rounded and clamped to 0..kMaxMargin: 12.34 mm gives 123.
    auto tenths = [](double mm) { return std::clamp(int(std::lround(mm * 10)), 0, kMaxMargin); };
    sheet_.page.marginLeft = tenths(m.left());
    sheet_.page.marginTop = tenths(m.top());
    sheet_.page.marginRight = tenths(m.right());
    sheet_.page.marginBottom = tenths(m.bottom());
}

void PrintWindow::Preview_Click()
{
    QPrintPreviewDialog d(printer_.get(), this);
    // Each paint request draws the current sheet onto the preview's printer. `printSheet`'s result
    // is not checked here.
    connect(&d, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter *p) { printSheet(*p, sheet_, shownText()); });
    runDialog(d);
}

void PrintWindow::Print_Click()
{
    QPrintDialog d(printer_.get(), this);
    if (runDialog(d) != QDialog::Accepted)
        return;
    // `printSheet` reports failure by returning false, and only then is the user told.
    if (!printSheet(*printer_, sheet_, shownText()))
        dialogs().message(QStringLiteral("打印失败。"));
}

void PrintWindow::copySelection(bool cut)
{
    const Range r = sheet_.selection();
    const ReportSheet part = sheet_.copyRange(r);
    // The clipboard takes ownership of this object once it is set.
    auto *mime = new QMimeData;
    // Two formats are put on the clipboard: tab-separated text for other programs and the copied
    // range as a JSON report for this window.
    mime->setText(QString::fromStdString(sheet_.tabText(r)));
    mime->setData(kClipboardFormat, QByteArray::fromStdString(reportToJson(part)));
    QGuiApplication::clipboard()->setMimeData(mime);
    // The range is cleared only after the clipboard holds its copy.
    if (cut) {
        sheet_.clearRange(r);
        sheetChanged();
    }
}

void PrintWindow::Cut_Click() { copySelection(true); }
void PrintWindow::Copy_Click() { copySelection(false); }

void PrintWindow::Paste_Click()
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (!mime)
        return;
    std::optional<ReportSheet> part;
    // The window's own format is tried first. If it does not parse, plain text is tried next, if
    // the clipboard has any.
    if (mime->hasFormat(kClipboardFormat))
        part = reportFromJson(mime->data(kClipboardFormat).toStdString());
    if (!part && mime->hasText())
        part = ReportSheet::fromTabText(mime->text().toStdString());
    if (!part)
        return;
    // The pasted part goes in at the current cell, not at the selection's corner.
    sheet_.paste(sheet_.currentColumn(), sheet_.currentRow(), *part);
    sheetChanged();
}

void PrintWindow::Merge_Click()
{
    sheet_.merge(sheet_.selection());
    sheetChanged();
}

void PrintWindow::Split_Click()
{
    sheet_.split(sheet_.selection());
    sheetChanged();
}

void PrintWindow::InsertCol_Click()
{
    sheet_.insertColumns(sheet_.currentColumn(), 1);
    sheetChanged();
}

void PrintWindow::InsertRow_Click()
{
    sheet_.insertRows(sheet_.currentRow(), 1);
    sheetChanged();
}

void PrintWindow::DeleteCol_Click()
{
    const Range r = sheet_.selection();
    // The count spans the whole selection: columns 3 to 5 give deleteColumns(3, 3).
    sheet_.deleteColumns(r.col1, r.col2 - r.col1 + 1);
    sheetChanged();
}

void PrintWindow::DeleteRow_Click()
{
    const Range r = sheet_.selection();
    sheet_.deleteRows(r.row1, r.row2 - r.row1 + 1);
    sheetChanged();
}

void PrintWindow::AppendCol_Click()
{
    sheet_.appendColumns(1);
    sheetChanged();
}

void PrintWindow::AppendRow_Click()
{
    sheet_.appendRows(1);
    sheetChanged();
}

void PrintWindow::SetScript_Click()
{
    const int c = sheet_.currentColumn(), r = sheet_.currentRow();
    const auto script = dialogs().input(
        QStringLiteral("单元格 %1 的脚本 (JavaScript; cell(列, 行) 取其他单元格的内容; 空白则取消脚本):")
            .arg(QString::fromStdString(cellRef(c, r))),
        QString::fromStdString(sheet_.cell(c, r).script));
    // Cancelling keeps the script. A whitespace-only answer is passed on as an empty string.
    if (!script)
        return;
    sheet_.setScript(c, r, script->trimmed().toStdString());
    sheetChanged();
}

void PrintWindow::Frozen_Click()
{
    // Everything before the current cell is frozen: at cell (3, 2) that is 2 columns and 1 row,
    // and at column 1 it is 0 columns.
    sheet_.freezeColumns(sheet_.currentColumn() - 1);
    sheet_.freezeRows(sheet_.currentRow() - 1);
    sheetChanged();
}

void PrintWindow::NoFrozen_Click()
{
    sheet_.freezeColumns(0);
    sheet_.freezeRows(0);
    sheetChanged();
}

void PrintWindow::Form_Resize()
{
    // The grid fills the window less a border of 8 and 90 pixels for the
    // menus, the toolbar and the status bar; too small a window leaves it.
    const int w = width() - twips(120), h = height() - twips(1350);
    if (w > 0 && h > 0)
        ReportX1->setGeometry(0, 0, w, h);
}

void PrintWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The base handler runs first, so `width()` and `height()` already hold the new size.
    Form_Resize();
}

void printTemplate(TemplateKind kind, const RecipeTexts &recipe)
{
    const QString temp = QString::fromStdString(joinPath(programFolder(), "Temp"));
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(temp)) {
        dialogs().message(QStringLiteral("无法建立文件夹:\n") + temp);
        return;
    }
    const std::string name = templateName(kind);
    const std::string tpl = joinPath(joinPath(programFolder(), "级配模板"), name + ".xlsx");
    // The copy is named <stamp>_<template name>.xlsx, and the path is made absolute so the desktop
    // and any message get the full path.
    const std::string copy =
        QFileInfo(QString::fromStdString(joinPath(temp.toStdString(), timeStampText() + "_" + name + ".xlsx")))
            .absoluteFilePath()
            .toStdString();
    const FillError error = fillTemplateCopy(tpl, copy, templateCells(recipe, kind), templateResults(recipe));
    if (error != FillError::None) {
        // Errors about the template name the template file, and all other fill errors name the
        // copy.
        const bool templateFault = error == FillError::TemplateMissing || error == FillError::NotWorkbook ||
                                   error == FillError::NoSheet;
        dialogs().message(QString::fromStdString(fillErrorText(error, templateFault ? tpl : copy)));
        return;
    }
    // If the desktop cannot open the copy, the copy stays on disk and the message gives its path.
    if (!desktop().openDocument(copy))
        dialogs().message(QString::fromStdString("无法打开工作簿,副本已保存在:\n" + copy));
}

} // namespace kx::print
