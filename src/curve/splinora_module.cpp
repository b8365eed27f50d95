/*
 * Hosts one creatable class as an in-process object server. A class table maps each class
 * identifier to its registry updater and its instance creator, and the module caches one class
 * factory per entry on first request. A static guard object calls InitInstance on load, which
 * hands the table, the library's own path and the type library identifier to the module. On unload
 * it calls ExitInstance, which releases the cached factories. The exported entry points forward to
 * the module, whose lock count is raised by client-held factory references and by LockServer.
 */
#include "curve/splinora_module.h"

#include "curve/splinora_ids.h"
#include "curve/splinora_math.h"
#include "curve/splinora_typelib.h"
#include "platform/com/registrar.h"
#include "platform/com/unknown.h"
#include "platform/com/typelib.h"

#include <dlfcn.h>
#include <filesystem>
#include <new>

// C linkage keeps the entry points' names unmangled and default visibility keeps them exported, so
// a loader can find them by name.
#define SPLINORA_EXPORT extern "C" __attribute__((visibility("default")))

namespace splinora {

namespace {

// The cached class factory: the module keeps one reference of its own, and every
// further reference, held by a client, keeps the module locked.
class CClassFactory final : public kx::com::Unknown<CClassFactory, IClassFactory, IID_IClassFactory> {
public:
    explicit CClassFactory(HRESULT (*creator)(IUnknown *, REFIID, void **)) : m_creator(creator) {}

    // The module's own reference is the first; the second locks the module,
    // and the module is unlocked when only its own is left.
    void counted(ULONG now, bool up)
    {
        if (up && now == 2)
            splinoraModule().Lock();
        else if (!up && now == 1)
            splinoraModule().Unlock();
    }
    HRESULT CreateInstance(IUnknown *pUnkOuter, REFIID riid, void **ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        return m_creator(pUnkOuter, riid, ppv);
    }
    HRESULT LockServer(BOOL fLock) override
    {
        // This shares the lock count with client-held factory references, so DllCanUnloadNow
        // reports S_OK only once each TRUE call has been matched by a FALSE one.
        if (fLock)
            splinoraModule().Lock();
        else
            splinoraModule().Unlock();
        return S_OK;
    }

private:
    HRESULT (*m_creator)(IUnknown *, REFIID, void **);
};

// Finds the path of the shared library holding this code by asking dladdr about one of its own
// functions; the empty result on failure is rejected later by UpdateRegistryFromResource.
std::string ownPath()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void *>(&ownPath), &info) == 0 || !info.dli_fname)
        return {};
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(info.dli_fname, ec);
    return ec ? std::string(info.dli_fname) : p.lexically_normal().string();
}

// The table ends at the first entry with a null class identifier, where every loop over it stops;
// pCF stays null until GetClassObject fills it.
ObjMapEntry g_objMap[] = {
    {&CLSID_SplinoraMath, &CSplinoraMath::UpdateRegistry, &CSplinoraMath::CreateInstance, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

} // namespace

// The two global objects, constructed in this order when the library is loaded
// and destroyed in reverse order when it is unloaded.
CSplinoraModule theModule;
CSplinoraApp theApp;

namespace {
// Defined after theModule and theApp, so it is constructed after both and destroyed before both,
// and ExitInstance still finds them alive.
struct AppLifetime {
    AppLifetime() { theApp.InitInstance(); }
    ~AppLifetime() { theApp.ExitInstance(); }
} g_appLifetime;
} // namespace

CSplinoraModule &splinoraModule() { return theModule; }

bool CSplinoraApp::InitInstance()
{
    theModule.Init(g_objMap, ownPath(), &LIBID_SPLINORALib);
    return true;
}

int CSplinoraApp::ExitInstance()
{
    theModule.Term();
    return 0;
}

void CSplinoraModule::Init(ObjMapEntry *objMap, const std::string &modulePath, const GUID *plibid)
{
    m_pObjMap = objMap;
    m_modulePath = modulePath;
    m_plibid = plibid;
}

void CSplinoraModule::Term()
{
    // Takes the same mutex GetClassObject holds while storing a new factory, so no entry is being
    // filled while the entries are released.
    std::lock_guard<std::mutex> lock(m_csObjMap);
    for (ObjMapEntry *e = m_pObjMap; e && e->pclsid; ++e)
        safeRelease(e->pCF);
}

HRESULT CSplinoraModule::GetClassObject(REFCLSID rclsid, REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    for (ObjMapEntry *e = m_pObjMap; e && e->pclsid; ++e) {
        if (*e->pclsid != rclsid)
            continue;
        {
            std::lock_guard<std::mutex> lock(m_csObjMap);
            // Checked under the mutex, so two threads asking at once create only one factory for
            // the entry.
            if (!e->pCF) {
                auto *cf = new (std::nothrow) CClassFactory(e->pfnCreateInstance);
                if (!cf)
                    return E_OUTOFMEMORY;
                // This is the module's own reference, released in Term; the client's reference
                // comes from the QueryInterface below.
                cf->AddRef();
                e->pCF = cf;
            }
        }
        return e->pCF->QueryInterface(riid, ppv);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CSplinoraModule::UpdateRegistryFromResource(int id, bool bRegister)
{
    if (id != IDR_SPLINORAMATH)
        return E_INVALIDARG;
    // Only an absolute path is written into the registry; the empty path of a failed ownPath also
    // ends here.
    if (m_modulePath.empty() || m_modulePath[0] != '/')
        return E_UNEXPECTED;
    return runRegistryScript(kRegistryScript103, {{"MODULE", m_modulePath}}, bRegister);
}

HRESULT CSplinoraModule::RegisterServer(bool bRegTypeLib)
{
    // Stops at the first entry whose registry update fails and returns that result, leaving
    // earlier entries registered.
    for (ObjMapEntry *e = m_pObjMap; e && e->pclsid; ++e)
        if (const HRESULT h = e->pfnUpdateRegistry(true); FAILED(h))
            return h;
    if (!bRegTypeLib)
        return S_OK;
    const std::string helpDir = std::filesystem::path(m_modulePath).parent_path().string();
    return registerTypeLib(splinoraTypeLib(), m_modulePath, helpDir);
}

HRESULT CSplinoraModule::UnregisterServer(bool bUnRegTypeLib)
{
    for (ObjMapEntry *e = m_pObjMap; e && e->pclsid; ++e)
        if (const HRESULT h = e->pfnUpdateRegistry(false); FAILED(h))
            return h;
    if (!bUnRegTypeLib)
        return S_OK;
    return unregisterTypeLib(splinoraTypeLib());
}

HRESULT CSplinoraModule::EnsureTypeLibRegistered()
{
    // Only success is remembered; a failed lookup is repeated on the next call.
    if (m_typeLibFound.load())
        return S_OK;
    const HRESULT h = findRegisteredTypeLib(*m_plibid, 1);
    if (SUCCEEDED(h))
        m_typeLibFound.store(true);
    return h;
}

} // namespace splinora

// ---- The four exported entry points

SPLINORA_EXPORT kx::com::HRESULT DllCanUnloadNow()
{
    return splinora::theModule.GetLockCount() == 0 ? kx::com::S_OK : kx::com::S_FALSE;
}

SPLINORA_EXPORT kx::com::HRESULT DllGetClassObject(kx::com::REFCLSID rclsid, kx::com::REFIID riid, void **ppv)
{
    return splinora::theModule.GetClassObject(rclsid, riid, ppv);
}

SPLINORA_EXPORT kx::com::HRESULT DllRegisterServer()
{
    return splinora::theModule.RegisterServer(true);
}

SPLINORA_EXPORT kx::com::HRESULT DllUnregisterServer()
{
    return splinora::theModule.UnregisterServer(true);
}
