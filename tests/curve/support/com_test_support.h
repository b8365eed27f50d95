#pragma once
// Test support for clients of in-process servers: a private registry file per
// test process, and running a program by absolute path with an argument list.
#include "../../support/run_program.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace kxtest {

// Temporary folders made by this process, removed when it ends.
struct TemporaryFolders {
    std::vector<std::string> paths;
    ~TemporaryFolders()
    {
        std::error_code ec;
        for (const std::string &p : paths)
            std::filesystem::remove_all(p, ec);
    }
};
inline TemporaryFolders &temporaryFolders()
{
    static TemporaryFolders folders;
    return folders;
}

// Points KX_COM_REGISTRY at a file in a fresh temporary folder and returns its path.
inline std::string useTemporaryRegistry()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kxreg-XXXXXX").string();
    const char *dir = ::mkdtemp(pattern.data());
    if (!dir)
        std::abort();
    temporaryFolders().paths.push_back(dir);
    const std::string file = std::string(dir) + "/classes.reg";
    ::setenv("KX_COM_REGISTRY", file.c_str(), 1);
    return file;
}

} // namespace kxtest
