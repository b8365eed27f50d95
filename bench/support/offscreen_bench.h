#pragma once
// The benchmarks of the windows run inside one offscreen application
// (headless unless the environment names a platform); a window's program
// folder is a temporary one of the run, removed at its end.
#include "platform/files.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace kxbench {

// An empty program folder of this run, set as the program's and removed when it goes.
class TempProgramFolder {
public:
    explicit TempProgramFolder(const std::string &name)
        : path_(std::filesystem::temp_directory_path() / ("kx_bench_" + name + "_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(path_);
        kx::setProgramFolder(path_.string());
    }
    ~TempProgramFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempProgramFolder(const TempProgramFolder &) = delete;
    TempProgramFolder &operator=(const TempProgramFolder &) = delete;
    const std::filesystem::path &path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Runs the benchmarks the command line selects inside the application: `run`
// makes what they share and calls benchmark::RunSpecifiedBenchmarks.
inline int runOffscreen(int argc, char **argv,
                        const std::function<void()> &run = [] { benchmark::RunSpecifiedBenchmarks(); })
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    run();
    benchmark::Shutdown();
    return 0;
}

} // namespace kxbench
