/*
 * Builds, once and on first use, the ordered list of bound columns and two lookups over it: by
 * column name, which also covers the two query columns at positions 216 and 217, and by control
 * element. Each entry pairs a database column with a control name and its element, -1 for a single
 * control.
 */
#include "columns.h"

#include <unordered_map>

namespace kx {

namespace {

std::vector<BoundColumn> buildBoundColumns()
{
    // Counts: 105 passing percentages, 15 lower and 15 upper limits, 15 targets, 7 Text20 values,
    // 47 per-bin columns and 12 single fields, 216 in all.
    std::vector<BoundColumn> cols;
    // Passing percentages: cold bins are numbered the other way round in the
    // column names (element 1 of Text1 is "6号1"), the filler is element 7.
    for (int r = 1; r <= 15; ++r) {
        const std::string control = "Text" + std::to_string(r);
        for (int i = 1; i <= 6; ++i)
            cols.push_back({std::to_string(7 - i) + "号" + std::to_string(r), control, i});
        cols.push_back({"矿粉" + std::to_string(r), control, 7});
    }
    for (int r = 1; r <= 15; ++r)
        cols.push_back({"下限" + std::to_string(r), "Text" + std::to_string(r), 11});
    for (int r = 1; r <= 15; ++r)
        cols.push_back({"上限" + std::to_string(r), "Text" + std::to_string(r), 12});
    for (int r = 1; r <= 15; ++r)
        cols.push_back({"目标" + std::to_string(r), "mubiao", r});
    for (int i = 1; i <= 6; ++i)
        cols.push_back({std::to_string(7 - i) + "号20", "Text20", i});
    cols.push_back({"矿粉20", "Text20", 7});
    struct PerBin {
        const char *prefix;
        const char *control;
        int count;
    };
    // Per-bin columns are numbered like the control elements, not reversed: 仓名称3 is cang element
    // 3.
    const PerBin perBin[] = {
        {"仓名称", "cang", 6},           {"筛孔名称", "shaikongfanwei", 6}, {"产地", "chandi", 7},
        {"化验单号", "huayandanhao", 7}, {"价格", "jiage", 7},             {"仓位停用", "Check2", 7},
        {"筛孔停用", "Check3", 7},
    };
    for (const auto &p : perBin)
        for (int i = 1; i <= p.count; ++i)
            cols.push_back({p.prefix + std::to_string(i), p.control, i});
    const std::pair<const char *, const char *> single[] = {
        {"超限系数", "Combo1"},     {"沥青型号", "fuhefeimingcheng"}, {"配方编号", "peifangbianhao"},
        {"年", "nian"},             {"月", "yue"},                    {"日", "ri"},
        {"制表", "zhibiao"},        {"说明", "shuoming"},             {"油石比", "youshibi"},
        {"沥青价格", "liqingjiage"}, {"沥青损耗", "liqingsunhao"},     {"矿料损耗", "kuangliaosunhao"},
    };
    // Single controls take element -1, the element that boundIndexOf uses by default.
    for (const auto &[column, control] : single)
        cols.push_back({column, control, -1});
    return cols;
}

struct Tables {
    std::vector<BoundColumn> bound = buildBoundColumns();
    std::vector<std::string> all;
    std::unordered_map<std::string, int> byName;
    std::unordered_map<std::string, int> byControl;

    Tables()
    {
        for (const auto &b : bound)
            all.push_back(b.column);
        all.push_back(kQueryValueColumn);
        all.push_back(kQueryTypeColumn);
        for (size_t i = 0; i < all.size(); ++i)
            byName.emplace(all[i], static_cast<int>(i));
        for (size_t i = 0; i < bound.size(); ++i)
            byControl.emplace(bound[i].control + "#" + std::to_string(bound[i].index), static_cast<int>(i));
    }
};

const Tables &tables()
{
    // As a function-local static it is built on the first call, and C++ makes that construction
    // happen once even with several threads.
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

const char *tableName(RecipeTable table)
{
    return table == RecipeTable::Query ? kRecipeQueryTable : kRecipeDataTable;
}

RecipeTable tableOf(std::string_view column)
{
    // string_view's == against a const char * compares the texts, not the pointers.
    return column == kQueryValueColumn || column == kQueryTypeColumn ? RecipeTable::Query : RecipeTable::Data;
}

std::string quoteIdentifier(std::string_view name)
{
    std::string out = "\"";
    for (char c : name) {
        // An embedded double quote is doubled, the SQL escape: a"b becomes "a""b".
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

} // namespace kx
