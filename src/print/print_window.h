#pragma once
// The print window `qvt_dayin` "打印沥青级配": the report grid `ReportX1` with
// the menus, the toolbar `Toolbar1` and the status bar `StatusBar1`. A small
// report editor of its own; it reads and writes nothing of the main window.
#include "print/recipe_report.h"
#include "print/report_file.h"
#include "print/report_sheet.h"
#include "print/templates.h"

#include <QHash>
#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QDialog;
class QPrinter;
class QStatusBar;
class QToolBar;

namespace kx::print {

class ReportModel;
class ReportView;

class PrintWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit PrintWindow(QWidget *parent = nullptr);
    ~PrintWindow() override;

    ReportSheet &sheet() { return sheet_; }
    ReportModel *model() const { return model_; }
    ReportView *ReportX1 = nullptr;
    QToolBar *Toolbar1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    // A menu item by name ("Save", "NoFrozen").
    QAction *menuItem(const QString &name) const { return items_.value(name); }
    // The printer with the page setup made in this window.
    QPrinter &printer() { return *printer_; }

    // Lays the recipe out as the report (the plain print command).
    void layOutRecipe(const RecipeTexts &recipe);
    // After any change of the sheet made outside the grid.
    void sheetChanged();

    // ---- handlers ----
    void New_Click();
    void Open_Click();
    void Save_Click();
    void PageSetup_Click();
    void Preview_Click();
    void Print_Click();
    void Cut_Click();
    void Copy_Click();
    void Paste_Click();
    void Merge_Click();
    void Split_Click();
    void InsertCol_Click();
    void InsertRow_Click();
    void DeleteCol_Click();
    void DeleteRow_Click();
    void AppendCol_Click();
    void AppendRow_Click();
    void SetScript_Click();
    void Frozen_Click();
    void NoFrozen_Click();
    void Toolbar1_ButtonClick(int index);
    void Form_Resize();

    // Page setup, preview and print dialogs run through this; tests replace
    // it (it gets the dialog and gives its result code).
    static void setDialogRunner(std::function<int(QDialog &)> runner);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildMenus();
    void buildToolbar();
    // What each cell shows, for the printer and the workbook writer.
    ShownText shownText() const;
    void copySelection(bool cut);

    ReportSheet sheet_{30, 100};
    ReportModel *model_ = nullptr;
    std::unique_ptr<QPrinter> printer_;
    QHash<QString, QAction *> items_;
};

// The template print commands: fills the recipe into a stamped copy of the
// template in the program folder's Temp and opens the copy with the desktop's
// program for workbooks. Failures are told to the user.
void printTemplate(TemplateKind kind, const RecipeTexts &recipe);

} // namespace kx::print
