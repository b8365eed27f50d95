#pragma once
// Small recipe databases for tests, in a fresh temporary folder.
#include "shell/store/recipe_store.h"

#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace kx::test {

using RowSpec = std::map<std::string, std::string>;

inline std::filesystem::path freshDir(const std::string &tag)
{
    static int n = 0;
    auto p = std::filesystem::temp_directory_path() /
             ("kx_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(++n));
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p;
}

// Creates a database at `path` holding `rows` (unnamed columns empty).
inline void makeDb(const std::string &path, const std::vector<RowSpec> &rows)
{
    auto db = RecipeDatabase::create(path);
    db->transaction([&] {
        for (const auto &r : rows)
            db->insertRow({r.begin(), r.end()});
    });
}

} // namespace kx::test
