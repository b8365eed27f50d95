#pragma once
// The server module: the class table with its cached class factories, the
// module lock count, registration through the registry script and the type
// library, and the application object that sets the module up when the
// library is loaded and tears it down when it is unloaded.
#include "platform/com/com.h"

#include <atomic>
#include <mutex>
#include <string>

namespace splinora {

using namespace kx::com;

// Registration script of resource 103, as ANSI text.
extern const char *const kRegistryScript103;
inline constexpr int IDR_SPLINORAMATH = 103;

struct ObjMapEntry {
    const CLSID *pclsid;
    HRESULT (*pfnUpdateRegistry)(bool bRegister);
    HRESULT (*pfnCreateInstance)(IUnknown *pUnkOuter, REFIID riid, void **ppv);
    IClassFactory *pCF; // cached, created on the first request
};

class CSplinoraModule {
public:
    void Init(ObjMapEntry *objMap, const std::string &modulePath, const GUID *plibid);
    void Term();

    long Lock() { return ++m_nLockCnt; }
    long Unlock() { return --m_nLockCnt; }
    long GetLockCount() const { return m_nLockCnt.load(); }

    HRESULT GetClassObject(REFCLSID rclsid, REFIID riid, void **ppv);
    HRESULT RegisterServer(bool bRegTypeLib);
    HRESULT UnregisterServer(bool bUnRegTypeLib);
    // Runs registry script `id` with %MODULE% set to the module's full path.
    HRESULT UpdateRegistryFromResource(int id, bool bRegister);
    // Whether the type library is registered (found by identifier, major version 1);
    // remembered once found.
    HRESULT EnsureTypeLibRegistered();

    const std::string &modulePath() const { return m_modulePath; }

private:
    ObjMapEntry *m_pObjMap = nullptr;
    std::string m_modulePath;
    const GUID *m_plibid = nullptr;
    std::mutex m_csObjMap;
    std::atomic<long> m_nLockCnt{0};
    std::atomic<bool> m_typeLibFound{false};
};

class CSplinoraApp {
public:
    bool InitInstance();
    int ExitInstance();
};

CSplinoraModule &splinoraModule();

} // namespace splinora
