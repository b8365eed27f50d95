/*
 * Binds the solver library lazily and drives one solve. LingoLibrary loads the shared object at
 * its first call and caches each function in its own slot, and lingoLibraryAt keeps one object per
 * path string. lingoInputs lays the sheet out in entry order. lingo_qiujie creates an environment,
 * opens the log, registers every entry address, runs the script and tears down. The registered
 * addresses point into LingoTables, so those tables must stay in place until executeScript
 * returns.
 */
#include "optimise/lingo.h"

#include "base/failure.h"
#include "calc/numtext.h"
#include "platform/files.h"

#include <dlfcn.h>

#include <cmath>
#include <map>
#include <memory>

namespace kx {

LingoLibrary::~LingoLibrary()
{
    if (handle_)
        dlclose(handle_);
}

void *LingoLibrary::bind(const char *name, void *&slot)
{
    // One lock covers both the load and the slot write, so threads binding at once load the
    // library once and fill each slot once.
    const std::lock_guard lock(binding_);
    if (slot)
        return slot;
    if (!handle_) {
        // RTLD_NOW resolves the library's undefined symbols here rather than at a later call. On
        // failure handle_ stays null and the next call tries again.
        handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_)
            throw Failure(kErrFileNotFound, "cannot load " + path_);
    }
    // A missing name leaves the slot null, so every later call looks it up again and throws again.
    slot = dlsym(handle_, name);
    if (!slot)
        throw Failure(kErrEntryPointNotFound, std::string("no function ") + name + " in " + path_);
    return slot;
}

pLSenvLINGO LingoLibrary::createEnv()
{
    return reinterpret_cast<decltype(&LScreateEnvLng)>(bind("LScreateEnvLng", create_))();
}

int LingoLibrary::openLogFile(pLSenvLINGO env, const char *logFile)
{
    return reinterpret_cast<decltype(&LSopenLogFileLng)>(bind("LSopenLogFileLng", open_))(env, logFile);
}

int LingoLibrary::setPointer(pLSenvLINGO env, double *value, int *pointerCount)
{
    return reinterpret_cast<decltype(&LSsetPointerLng)>(bind("LSsetPointerLng", set_))(env, value, pointerCount);
}

int LingoLibrary::executeScript(pLSenvLINGO env, const char *script)
{
    return reinterpret_cast<decltype(&LSexecuteScriptLng)>(bind("LSexecuteScriptLng", execute_))(env, script);
}

int LingoLibrary::closeLogFile(pLSenvLINGO env)
{
    return reinterpret_cast<decltype(&LScloseLogFileLng)>(bind("LScloseLogFileLng", close_))(env);
}

int LingoLibrary::deleteEnv(pLSenvLINGO env)
{
    return reinterpret_cast<decltype(&LSdeleteEnvLng)>(bind("LSdeleteEnvLng", delete_))(env);
}

LingoLibrary &lingoLibraryAt(const std::string &path)
{
    // Keyed by the exact string, so two spellings of one path give two objects; entries are never
    // erased, so the returned reference stays valid.
    static std::map<std::string, std::unique_ptr<LingoLibrary>> libraries;
    auto &lib = libraries[path];
    if (!lib)
        lib = std::make_unique<LingoLibrary>(path);
    return *lib;
}

std::array<double, kLingoInputs> lingoInputs(const SheetTexts &sheet, const std::array<bool, kBinColumns> &ticked)
{
    std::array<double, kLingoInputs> e{};
    for (int r = 0; r < kSieveRows; ++r) {
        for (int i = 0; i < kBinColumns; ++i)
            e[7 * r + i] = val(sheet.passing[r][i]);
        e[105 + 3 * r] = val(sheet.lower[r]);
        e[105 + 3 * r + 1] = val(sheet.upper[r]);
        e[105 + 3 * r + 2] = val(sheet.target[r]);
    }
    for (int i = 0; i < kBinColumns; ++i)
        e[150 + i] = ticked[i] ? -1.0 : val(sheet.proportion[i]);
    e[157] = std::floor(val(sheet.factor));
    return e;
}

std::string lingoScript(const std::string &programFolder)
{
    const std::string text =
        "SET ECHOIN 1\nTAKE " + joinPath(programFolder, "lng_jipei.lng") + "\nLOOK ALL\nGO\nQUIT\n";
    const auto bytes = utf8ToGb18030(text);
    if (!bytes)
        throw Failure(kErrInvalidCall, "the model path cannot be written in the system code page");
    return *bytes;
}

bool lingo_qiujie(LingoLibrary &lib, const std::string &programFolder, LingoTables &tables,
                  const std::function<void()> &pump)
{
    const pLSenvLINGO env = lib.createEnv();
    if (!env)
        return false;
    const auto logPath = utf8ToGb18030(joinPath(programFolder, "lingo.log"));
    if (!logPath)
        throw Failure(kErrInvalidCall, "the log path cannot be written in the system code page");
    if (lib.openLogFile(env, logPath->c_str()) != 0) {
        lib.deleteEnv(env);
        return false;
    }
    int pointerCount = 0;
    for (int k = 1; k <= kLingoEntries; ++k) {
        // Entry k maps to lingo_shuru[k-1] up to 187, then to lingo_jieguo[k-188]: entry 188 is
        // lingo_jieguo[0] and 194 is lingo_jieguo[6].
        double *slot = k <= kLingoInputs ? &tables.lingo_shuru[k - 1] : &tables.lingo_jieguo[k - kLingoInputs - 1];
        if (lib.setPointer(env, slot, &pointerCount) != 0) {
            lib.deleteEnv(env);
            return false;
        }
    }
    const std::string script = lingoScript(programFolder);
    if (pump)
        pump();
    const int result = lib.executeScript(env, script.c_str());
    if (pump)
        pump();
    // Closed before the environment is deleted, on the failing path as well as the succeeding one.
    lib.closeLogFile(env);
    if (result != 0) {
        lib.deleteEnv(env);
        return false;
    }
    lib.deleteEnv(env);
    return true;
}

std::string lingoResultText(double value)
{
    return plainText(roundHalfEven(value));
}

} // namespace kx
