#include "columns.h"

#include <unordered_map>

namespace kx {

namespace {

std::vector<BoundColumn> buildBoundColumns()
{
    std::vector<BoundColumn> cols;
    for (const FieldElement &e : fieldElements())
        if (e.from->bound)
            cols.push_back({columnName(e), controlName(e.field, e.row), e.element, e.field, e.row});
    return cols;
}

struct Tables {
    std::vector<BoundColumn> bound = buildBoundColumns();
    std::vector<std::string> all;
    std::unordered_map<std::string, int> byName;
    std::unordered_map<std::string, int> byControl;
    std::vector<int> byField = std::vector<int>(fieldElements().size(), -1);

    Tables()
    {
        for (const auto &b : bound)
            all.push_back(b.column);
        all.push_back(kQueryValueColumn);
        all.push_back(kQueryTypeColumn);
        for (size_t i = 0; i < all.size(); ++i)
            byName.emplace(all[i], static_cast<int>(i));
        for (size_t i = 0; i < bound.size(); ++i) {
            byControl.emplace(bound[i].control + "#" + std::to_string(bound[i].index), static_cast<int>(i));
            byField[static_cast<size_t>(fieldIndex(bound[i].field, bound[i].row, bound[i].index))] = static_cast<int>(i);
        }
    }
};

const Tables &tables()
{
    static const Tables t;
    return t;
}

} // namespace

const std::vector<BoundColumn> &boundColumns() { return tables().bound; }
const std::vector<std::string> &recipeColumns() { return tables().all; }

int recipeColumnIndex(std::string_view name)
{
    const auto &m = tables().byName;
    auto it = m.find(std::string(name));
    return it == m.end() ? -1 : it->second;
}

int boundIndexOf(std::string_view control, int index)
{
    const auto &m = tables().byControl;
    auto it = m.find(std::string(control) + "#" + std::to_string(index));
    return it == m.end() ? -1 : it->second;
}

int boundIndexOf(SheetField field, int row, int element)
{
    const int at = fieldIndex(field, row, element);
    return at < 0 ? -1 : tables().byField[static_cast<size_t>(at)];
}

const char *tableName(RecipeTable table)
{
    return table == RecipeTable::Query ? kRecipeQueryTable : kRecipeDataTable;
}

RecipeTable tableOf(std::string_view column)
{
    return column == kQueryValueColumn || column == kQueryTypeColumn ? RecipeTable::Query : RecipeTable::Data;
}

std::string quoteIdentifier(std::string_view name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

} // namespace kx
