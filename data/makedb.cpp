// Builds the starter recipe database of the program folder: the empty recipe
// tables with the view 配方 of every column, then the recipes of a script,
// which inserts them through that view.
#include "store/recipe_database.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: kx_makedb <database file> <recipes.sql>\n");
        return 2;
    }
    const std::string out = argv[1];
    const std::string tmp = out + ".new";
    try {
        std::ifstream in(argv[2], std::ios::binary);
        if (!in)
            throw kx::Failure(kx::kErrFileNotFound, std::string("cannot read ") + argv[2]);
        std::ostringstream script;
        script << in.rdbuf();
        std::filesystem::remove(tmp);
        {
            auto db = kx::RecipeDatabase::create(tmp);
            db->transaction([&] { db->exec(script.str()); });
        }
        std::filesystem::rename(tmp, out);
    } catch (const std::exception &e) {
        std::filesystem::remove(tmp);
        std::fprintf(stderr, "kx_makedb: %s\n", e.what());
        return 1;
    }
    return 0;
}
