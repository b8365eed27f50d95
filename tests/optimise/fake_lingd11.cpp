// A stand-in for the solver library: records every call, fails where the test
// asks, and on success writes 10 * i + 0.5 into result i. Built twice: whole,
// and without LSexecuteScriptLng (KX_FAKE_WITHOUT_EXECUTE).
#include "optimise/lingo_api.h"

#include <string>
#include <vector>

namespace {
std::string calls;
std::string failAt;   // name of the function that fails
int failAtSet = 0;    // with LSsetPointerLng: the call number that fails
int sets = 0;
std::vector<double *> entries;
std::string script;
int env = 1;
} // namespace

extern "C" {

// For the tests.
void fake_lingo_configure(const char *function, int setCall)
{
    failAt = function;
    failAtSet = setCall;
    calls.clear();
    sets = 0;
    entries.clear();
    script.clear();
}
const char *fake_lingo_calls() { return calls.c_str(); }
const char *fake_lingo_script() { return script.c_str(); }
double fake_lingo_entry(int k) { return k >= 1 && k <= static_cast<int>(entries.size()) ? *entries[k - 1] : -999; }

pLSenvLINGO LScreateEnvLng(void)
{
    calls += "create ";
    return failAt == "create" ? nullptr : &env;
}

int LSopenLogFileLng(pLSenvLINGO, const char *)
{
    calls += "open ";
    return failAt == "open" ? 1 : 0;
}

int LSsetPointerLng(pLSenvLINGO, double *value, int *count)
{
    ++sets;
    if (sets == 1 || failAt != "set" || sets >= failAtSet)
        calls += "set" + std::to_string(sets) + " ";
    if (*count != static_cast<int>(entries.size()))
        calls += "(count not passed on) ";
    entries.push_back(value);
    *count = static_cast<int>(entries.size());
    return failAt == "set" && sets == failAtSet ? 1 : 0;
}

#ifndef KX_FAKE_WITHOUT_EXECUTE
int LSexecuteScriptLng(pLSenvLINGO, const char *text)
{
    calls += "execute ";
    script = text;
    if (failAt == "execute")
        return 1;
    for (int i = 0; i < 7 && 187 + i < static_cast<int>(entries.size()); ++i)
        *entries[187 + i] = 10 * (i + 1) + 0.5;
    return 0;
}
#endif

int LScloseLogFileLng(pLSenvLINGO)
{
    calls += "close ";
    return 0;
}

int LSdeleteEnvLng(pLSenvLINGO)
{
    calls += "delete";
    return 0;
}
}
