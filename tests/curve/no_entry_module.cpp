// A loadable library without DllRegisterServer whose DllUnregisterServer fails:
// what regsvr32 must report as failures.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) std::int32_t DllUnregisterServer()
{
    return static_cast<std::int32_t>(0x80004005u); // E_FAIL
}
