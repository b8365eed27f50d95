#pragma once
// A desktop that records what it is asked to start, open or show instead of
// doing it; installed while it lives.
#include "platform/desktop.h"

#include <string>
#include <vector>

namespace kx::test {

struct RecordingDesktop : Desktop {
    struct Start {
        std::string program;
        std::vector<std::string> args;
    };
    std::vector<Start> starts;
    std::vector<std::string> documents;
    std::vector<std::string> urls;
    // What every request answers; false is as if nothing were installed.
    bool succeeds = false;

    RecordingDesktop() { setDesktop(this); }
    ~RecordingDesktop() override { setDesktop(nullptr); }
    bool start(const std::string &program, const std::vector<std::string> &args) override
    {
        starts.push_back({program, args});
        return succeeds;
    }
    bool openDocument(const std::string &path) override
    {
        documents.push_back(path);
        return succeeds;
    }
    bool openUrl(const std::string &address) override
    {
        urls.push_back(address);
        return succeeds;
    }
};

} // namespace kx::test
