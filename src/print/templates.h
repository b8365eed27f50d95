#pragma once
// The two template workbooks (目标级配, 生产级配) and the filling of a copy:
// the recipe goes into fixed cells of the sheet "级配"; everything else of the
// copy stays as the template has it.
#include "print/recipe_report.h"

#include <string>
#include <variant>
#include <vector>

namespace kx::print {

enum class TemplateKind { Target, Production }; // dayin1 index 2, 3

// "目标级配" or "生产级配": the template's name and the copy's suffix.
std::string templateName(TemplateKind kind);

// Writes the template workbook (built with the program).
bool writeTemplate(TemplateKind kind, const std::string &path);

// One written cell: (row, column) as the templates count them, a text or a number.
struct TemplateCell {
    int row, col;
    std::variant<std::string, double> value;
    bool operator==(const TemplateCell &) const = default;
};

// The cells to write, in their order; only the production template gets the
// targets. Last come the hidden cells that the blend formulas read: each
// passing text again, with the number the main window reads from it.
std::vector<TemplateCell> templateCells(const RecipeTexts &recipe, TemplateKind kind);

// A value the template works out itself (the blend of a row, the proportion
// total): its formula and the number the main window shows for the recipe,
// kept with the formula for programs that show a workbook's kept values.
struct TemplateResult {
    int row, col;
    std::string formula; // as the sheet holds it, without "="
    double value;
};

// The blend of rows 4 to 18 and the total in J19, as the main window works
// them out from the recipe's texts; none when that calculation fails.
std::vector<TemplateResult> templateResults(const RecipeTexts &recipe);

enum class FillError { None, TemplateMissing, NotWorkbook, NoSheet, CannotCopy, CannotWrite };
std::string fillErrorText(FillError error, const std::string &path);

// Copies the template to `copyPath` (replacing a file there) and writes the
// cells into its sheet "级配". Every formula loses the value kept from the
// empty template; a cell that still holds a result's formula keeps the
// result's value instead. The template is checked before anything is copied.
FillError fillTemplateCopy(const std::string &templatePath, const std::string &copyPath,
                           const std::vector<TemplateCell> &cells, const std::vector<TemplateResult> &results = {});

} // namespace kx::print
