#pragma once
// Small recipe databases for tests, in a fresh temporary folder (see temp_dir.h).
#include "platform/files.h"
#include "support/temp_dir.h"
#include "store/recipe_store.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace kx::test {

using RowSpec = std::map<std::string, std::string>;

// Creates a database at `path` holding `rows` (unnamed columns empty).
inline void makeDb(const std::string &path, const std::vector<RowSpec> &rows)
{
    auto db = RecipeDatabase::create(path);
    db->transaction([&] {
        for (const auto &r : rows)
            db->insertRow({r.begin(), r.end()});
    });
}

// A fresh program folder that the program reads its files from.
struct ProgramFolder {
    std::filesystem::path dir;
    explicit ProgramFolder(const std::string &tag) : dir(freshDir(tag)) { setProgramFolder(dir.string()); }
    // The recipe database's path (its folder is made).
    std::string db() const
    {
        std::filesystem::create_directories(dir / "数据库");
        return (dir / "数据库" / "沥青配方表").string();
    }
    // A database of one recipe, so that showing the window opens it quietly.
    void oneRecipe() const { makeDb(db(), {{{"配方编号", "1"}}}); }
    // A preset design-range file in 型号.
    void preset(const std::string &file, const std::string &bytes) const
    {
        std::filesystem::create_directories(dir / "型号");
        std::ofstream(dir / "型号" / file, std::ios::binary) << bytes;
    }
};

} // namespace kx::test
