// Our solver library LINGD11.so: the six functions of the callable interface.
// A script's TAKE reads the model file, LOOK ALL shows it in the log, GO reads
// the handed entries, solves the model exactly (score_qp.h), checks the
// answer and writes the proportions back; the log says what happened.
//
// An environment is used by one thread at a time: a call on an environment
// while another call on it is running is refused with 1 and changes nothing.
// Environments share nothing, so different ones may run at once.
#include "optimise/lingd11/model.h"
#include "optimise/lingo_api.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iconv.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The largest model file that TAKE reads.
constexpr size_t kMaxModelBytes = 1 << 20;

struct Env {
    std::atomic<bool> busy{false};
    std::FILE *log = nullptr;
    std::vector<double *> entries;
    bool echo = false;
    std::string modelText;
    std::optional<kx::solver::Model> model;
};

std::optional<std::string> fromCodePage(const char *bytes)
{
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string in(bytes), out(in.size() * 2 + 4, '\0');
    char *src = in.data(), *dst = out.data();
    size_t left = in.size(), room = out.size();
    const size_t r = iconv(cd, &src, &left, &dst, &room);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1))
        return std::nullopt;
    out.resize(out.size() - room);
    return out;
}

void logLine(Env &env, const std::string &line)
{
    if (env.log)
        std::fprintf(env.log, "%s\n", line.c_str());
}

int fail(Env &env, const std::string &why)
{
    logLine(env, "Error: " + why);
    return 1;
}

// The log is in the system code page, as the script it echoes: messages name
// the model file by its path as the script gave it.
int take(Env &env, const std::string &pathBytes)
{
    const auto path = fromCodePage(pathBytes.c_str());
    if (!path)
        return fail(env, "the model path is not valid text: " + kx::solver::printable(pathBytes));
    std::ifstream in(*path, std::ios::binary);
    if (!in)
        return fail(env, "cannot read the model file " + pathBytes);
    std::string text;
    char chunk[4096];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, static_cast<size_t>(in.gcount()));
        if (text.size() > kMaxModelBytes)
            return fail(env, "the model file " + pathBytes + " is larger than 1 MiB");
    }
    if (in.bad())
        return fail(env, "cannot read the model file " + pathBytes);
    env.model.reset();
    env.modelText = std::move(text);
    std::string why;
    env.model = kx::solver::parseModel(env.modelText, &why);
    if (!env.model)
        return fail(env, "the model file " + pathBytes + " cannot be parsed: " + why);
    return 0;
}

int go(Env &env)
{
    if (!env.model)
        return fail(env, "GO without a model");
    const kx::solver::Model &m = *env.model;
    if (static_cast<int>(env.entries.size()) < m.lastEntry())
        return fail(env, "the model needs " + std::to_string(m.lastEntry()) + " entries, " +
                             std::to_string(env.entries.size()) + " were handed over");
    auto entry = [&](int k) { return *env.entries[k - 1]; };
    std::string why;
    const auto sol = kx::solver::solve(m, entry, &why);
    if (!sol)
        return fail(env, why);
    for (int i = 0; i < m.bins; ++i)
        *env.entries[m.result + i - 1] = sol->proportions[i];

    char buf[128];
    logLine(env, "Solution:");
    for (int i = 0; i < m.bins; ++i) {
        std::snprintf(buf, sizeof buf, "  p(%d) = %.10g", i + 1, sol->proportions[i]);
        logLine(env, buf);
    }
    std::snprintf(buf, sizeof buf, "Objective value: %.10g (score %.10g)", sol->objective, sol->score);
    logLine(env, buf);
    std::snprintf(buf, sizeof buf, "Optimal: %d steps, at most %.3g above the minimum", sol->steps, sol->gap);
    logLine(env, buf);
    return 0;
}

// Holds an environment for one call; a second concurrent call is refused.
class Hold {
public:
    explicit Hold(Env *env) : env_(env && !env->busy.exchange(true, std::memory_order_acquire) ? env : nullptr) {}
    ~Hold()
    {
        if (env_)
            env_->busy.store(false, std::memory_order_release);
    }
    Hold(const Hold &) = delete;
    Hold &operator=(const Hold &) = delete;
    Env *get() const { return env_; }
    Env *release()
    {
        Env *env = env_;
        env_ = nullptr;
        return env;
    }

private:
    Env *env_;
};

} // namespace

extern "C" {

pLSenvLINGO LScreateEnvLng(void)
{
    return new Env;
}

int LSopenLogFileLng(pLSenvLINGO handle, const char *logFile)
{
    Hold hold(static_cast<Env *>(handle));
    Env *env = hold.get();
    if (!env || !logFile || env->log)
        return 1;
    const auto path = fromCodePage(logFile);
    if (!path)
        return 1;
    env->log = std::fopen(path->c_str(), "w");
    return env->log ? 0 : 1;
}

int LSsetPointerLng(pLSenvLINGO handle, double *value, int *pointerCount)
{
    Hold hold(static_cast<Env *>(handle));
    Env *env = hold.get();
    if (!env || !value || !pointerCount)
        return 1;
    env->entries.push_back(value);
    *pointerCount = static_cast<int>(env->entries.size());
    return 0;
}

int LSexecuteScriptLng(pLSenvLINGO handle, const char *script)
{
    Hold hold(static_cast<Env *>(handle));
    Env *env = hold.get();
    if (!env || !script)
        return 1;
    std::istringstream lines{std::string(script)};
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (env->echo)
            logLine(*env, ": " + line);
        int result = 0;
        if (line == "SET ECHOIN 1") {
            env->echo = true;
            logLine(*env, ": " + line);
        } else if (line.rfind("TAKE ", 0) == 0) {
            result = take(*env, line.substr(5));
        } else if (line == "LOOK ALL") {
            if (!env->model)
                result = fail(*env, "LOOK ALL without a model");
            else
                logLine(*env, env->modelText);
        } else if (line == "GO") {
            result = go(*env);
        } else if (line == "QUIT") {
            break;
        } else if (!line.empty()) {
            result = fail(*env, "unknown command: " + kx::solver::printable(line));
        }
        if (result != 0)
            return result;
    }
    return 0;
}

int LScloseLogFileLng(pLSenvLINGO handle)
{
    Hold hold(static_cast<Env *>(handle));
    Env *env = hold.get();
    if (!env || !env->log)
        return 1;
    const int r = std::fclose(env->log);
    env->log = nullptr;
    return r == 0 ? 0 : 1;
}

int LSdeleteEnvLng(pLSenvLINGO handle)
{
    Hold hold(static_cast<Env *>(handle));
    Env *env = hold.release();
    if (!env)
        return 1;
    if (env->log)
        std::fclose(env->log);
    delete env;
    return 0;
}
}
