// regsvr32 [/s] [/u] path
// Loads an in-process server by its absolute path and calls its
// DllRegisterServer (or, with /u, DllUnregisterServer). Options may stand
// before or after the path, with "/" or "-", in either case. Messages go to
// standard output (success) or standard error (failure) unless /s is given.
// Exit status: 0 success, 1 bad command line, 3 library not loaded, 4 entry
// point not found, 5 the entry point returned a failure.
#include "platform/com/com.h"

#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

bool isOption(std::string_view arg, char letter)
{
    return arg.size() == 2 && (arg[0] == '/' || arg[0] == '-') && (arg[1] == letter || arg[1] == letter - 'a' + 'A');
}

void usage()
{
    std::fprintf(stderr, "Usage: regsvr32 [/s] [/u] path\n"
                         "  /u  unregister the server\n"
                         "  /s  silent: show no message\n");
}

} // namespace

int main(int argc, char **argv)
{
    bool silent = false;
    bool unregister = false;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (isOption(arg, 's')) {
            silent = true;
        } else if (isOption(arg, 'u')) {
            unregister = true;
        } else if (!arg.empty() && (arg[0] == '/' && arg.size() == 2)) {
            if (!silent)
                usage();
            return 1;
        } else if (path.empty()) {
            path = std::string(arg);
        } else {
            if (!silent)
                usage();
            return 1;
        }
    }
    if (path.empty()) {
        if (!silent)
            usage();
        return 1;
    }

    // Loaded by absolute path only: a bare name would be searched along the library path.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec).lexically_normal();
    if (ec) {
        if (!silent)
            std::fprintf(stderr, "regsvr32: the path \"%s\" cannot be resolved.\n", path.c_str());
        return 3;
    }
    const std::string full = absolute.string();

    void *handle = ::dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (!silent) {
            const char *err = ::dlerror();
            std::fprintf(stderr, "regsvr32: the module \"%s\" failed to load.\n%s\n", full.c_str(), err ? err : "");
        }
        return 3;
    }

    const char *entryName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto entry = reinterpret_cast<kx::com::HRESULT (*)()>(::dlsym(handle, entryName));
    if (!entry) {
        if (!silent)
            std::fprintf(stderr, "regsvr32: the module \"%s\" was loaded but the entry point %s was not found.\n",
                         full.c_str(), entryName);
        ::dlclose(handle);
        return 4;
    }

    const kx::com::HRESULT result = entry();
    ::dlclose(handle);
    if (kx::com::FAILED(result)) {
        if (!silent)
            std::fprintf(stderr, "regsvr32: %s in \"%s\" failed.\nReturn code was: 0x%08X\n", entryName,
                         full.c_str(), static_cast<unsigned>(result));
        return 5;
    }
    if (!silent)
        std::printf("%s in \"%s\" succeeded.\n", entryName, full.c_str());
    return 0;
}
