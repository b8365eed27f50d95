#pragma once
// Temporary folders for tests and benchmarks: every one lies in one folder
// of the process, removed with all it holds when the process ends.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace kx::test {

class TempRoot {
public:
    TempRoot()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kx_test_XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        path_ = pattern;
    }
    ~TempRoot()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempRoot(const TempRoot &) = delete;
    TempRoot &operator=(const TempRoot &) = delete;
    const std::filesystem::path &path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A new empty folder named after `tag`, inside the process's temporary folder.
inline std::filesystem::path freshDir(const std::string &tag)
{
    static TempRoot root;
    static int n = 0;
    auto p = root.path() / (tag + "_" + std::to_string(++n));
    std::filesystem::create_directories(p);
    return p;
}

} // namespace kx::test
