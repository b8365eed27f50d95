#pragma once
// Test support for clients of in-process servers: a private registry file per
// test process and running a program by absolute path with an argument list.
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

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

// Runs the program (an absolute path) and waits; its exit status, or -1.
inline int runProgram(const std::string &program, const std::vector<std::string> &args)
{
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace kxtest
