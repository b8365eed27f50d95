#pragma once
// The solver path of an optimisation run: the module that binds the solver
// library LINGD11.so of the program folder, the 194 entries it is handed,
// its command script and the write-back of its results.
#include "calc/gradation.h"
#include "optimise/lingo_api.h"

#include <array>
#include <functional>
#include <mutex>
#include <string>

namespace kx {

inline constexpr int kLingoInputs = 187;  // entries 1..187
inline constexpr int kLingoEntries = 194; // and the results 188..194

// The library, loaded by its absolute path at the first call of any of its
// functions and each function bound by name at its own first call. A library
// that cannot be loaded throws Failure(kErrFileNotFound), a missing function
// Failure(kErrEntryPointNotFound); nothing is called then. Loading and binding
// happen once, also when several threads share the object.
class LingoLibrary {
public:
    explicit LingoLibrary(std::string path) : path_(std::move(path)) {}
    ~LingoLibrary();
    LingoLibrary(const LingoLibrary &) = delete;
    LingoLibrary &operator=(const LingoLibrary &) = delete;

    pLSenvLINGO createEnv();
    int openLogFile(pLSenvLINGO env, const char *logFile);
    int setPointer(pLSenvLINGO env, double *value, int *pointerCount);
    int executeScript(pLSenvLINGO env, const char *script);
    int closeLogFile(pLSenvLINGO env);
    int deleteEnv(pLSenvLINGO env);

private:
    void *bind(const char *name, void *&slot);
    std::string path_;
    std::mutex binding_; // guards handle_ and the function slots
    void *handle_ = nullptr;
    void *create_ = nullptr, *open_ = nullptr, *set_ = nullptr, *execute_ = nullptr, *close_ = nullptr,
         *delete_ = nullptr;
};

// The library at `path` (absolute), kept for the life of the program.
LingoLibrary &lingoLibraryAt(const std::string &path);

// Entries 1..187 from the sheet (index k - 1 is entry k): passing percentages,
// limits and targets, -1 or the fixed proportion per bin (ticked[i] = Check1(i
// + 1) holds 1), the over-limit factor rounded down; 159..187 are 0. Every
// value is the leading-number parse of its cell in full double precision.
std::array<double, kLingoInputs> lingoInputs(const SheetTexts &sheet, const std::array<bool, kBinColumns> &ticked);

// The command script with the model file of `programFolder`, as handed to the
// library: five lines ended by LF, in GB18030, without the closing NUL.
std::string lingoScript(const std::string &programFolder);

// The tables whose addresses the library keeps while the script runs.
struct LingoTables {
    std::array<double, kLingoInputs> lingo_shuru{};
    std::array<double, kBinColumns> lingo_jieguo{};
};

// Steps 1 to 5 of the solver path: environment, log file in the program
// folder, the 194 addresses in entry order, the script between two pumps,
// closing and deleting in the order the library's failures require. True
// when the library reported success (the results are in tables.lingo_jieguo).
// Throws Failure when the library or a function cannot be bound.
bool lingo_qiujie(LingoLibrary &lib, const std::string &programFolder, LingoTables &tables,
                  const std::function<void()> &pump);

// A result as the solver path writes it: rounded half to even, a plain whole number.
std::string lingoResultText(double value);

} // namespace kx
