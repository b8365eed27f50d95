// The curve server end to end, as a client uses it: regsvr32 registers the
// built Splinora.so into a private registry, the object is created by class
// identifier and by ProgID, called through its vtable and through IDispatch,
// released, the server unloaded and unregistered.
#include "curve/splinora_ids.h"
#include "platform/com/com.h"
#include "platform/com/registry.h"
#include "support/com_test_support.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <vector>

using namespace kx::com;
using namespace splinora;

namespace {

// The paths come from build-time definitions. kNoEntry names a module that the regsvr32 test uses
// to get the statuses for a missing DllRegisterServer and a failing DllUnregisterServer.
const std::string kServer = SPLINORA_PATH;
const std::string kRegsvr32 = REGSVR32_PATH;
const std::string kNoEntry = NO_ENTRY_MODULE_PATH;

// Three control points. The tests below pass them through the vtable, through IDispatch and
// through an aggregated object, and check every result against kCurve.
const std::vector<Point> kControl = {{0, 0}, {40, 30}, {80, 0}};
// The expected 22 sampled points. The first 11 run from (0,0) to (40,30) and the last 11 run from
// (40,30) to (80,0), so the middle control point appears twice, at indices 10 and 11.
const std::vector<Point> kCurve = {
    {0, 0},   {4, 4},   {8, 8},   {12, 13}, {16, 17}, {20, 20}, {23, 23}, {27, 26},
    {31, 28}, {35, 29}, {40, 30}, {40, 30}, {44, 29}, {48, 28}, {52, 26}, {56, 23},
    {60, 20}, {63, 17}, {67, 13}, {71, 8},  {75, 4},  {80, 0},
};

// Compares only the first b.size() entries of a, so a must hold at least that many points. An
// empty b matches anything, which the {0, 0} and {-5, 0} GetCurve cases rely on.
bool samePoints(const Point *a, const std::vector<Point> &b)
{
    for (std::size_t i = 0; i < b.size(); ++i)
        if (a[i].pixX != b[i].pixX || a[i].pixY != b[i].pixY)
            return false;
    return true;
}

// An empty name selects the key's default value. An absent value comes back as an empty optional,
// so an EXPECT_EQ against a std::string fails instead of matching an empty string.
std::optional<std::string> regValue(const std::string &key, const std::string &name = "")
{
    return regQueryValue(key, name);
}

// Reads the registry file afresh on each call, so it sees whatever regsvr32 wrote from its
// separate process.
bool regExists(const std::string &key)
{
    bool e = false;
    // The callback's S_OK is its result for the read. The answer is passed out through the
    // captured flag.
    RegistryFile().read([&](const RegKey &root) {
        e = root.find(key) != nullptr;
        return S_OK;
    });
    return e;
}

// Serializes the whole registry, so two snapshots can be compared as plain text. The
// double-registration test uses this to prove that nothing is left over.
std::string registryText()
{
    std::string s;
    RegistryFile().read([&](const RegKey &root) {
        s = serializeRegistry(root);
        return S_OK;
    });
    return s;
}

// RTLD_NOLOAD returns a handle only if the server is already mapped, so asking never loads it. An
// unloaded server counts as S_OK.
HRESULT canUnloadNow()
{
    void *h = ::dlopen(kServer.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!h)
        return S_OK; // not loaded at all
    auto fn = reinterpret_cast<PFN_DllCanUnloadNow>(::dlsym(h, "DllCanUnloadNow"));
    const HRESULT r = fn();
    ::dlclose(h);
    return r;
}

// A minimal COM object for sinks, sites and outer objects.
class TestUnknown : public IDispatch {
public:
    // m_extra lets one instance also answer a chosen interface, such as the event interface a sink
    // must expose. IID_NULL means no extra interface.
    explicit TestUnknown(IID extra = IID_NULL) : m_extra(extra) {}
    HRESULT QueryInterface(REFIID riid, void **ppv) override
    {
        // Every interface it answers for itself shares one pointer, the IDispatch base. This keeps
        // the IUnknown identity stable, which the aggregation test compares.
        if (riid == IID_IUnknown || riid == IID_IDispatch || (m_extra != IID_NULL && riid == m_extra)) {
            *ppv = static_cast<IDispatch *>(this);
            AddRef();
            return S_OK;
        }
        // IUnknown is never forwarded, so when this object is the outer one, the identity it hands
        // out stays its own.
        if (inner && riid != IID_IUnknown)
            return inner->QueryInterface(riid, ppv); // aggregation: hand out the inner object's interfaces
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The count only goes up and down and never destroys the object, because instances live on the
    // stack. Tests read refs to check that the server's AddRef and Release calls balance.
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(UINT *) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, OLECHAR **, UINT, LCID, DISPID *) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *, UINT *) override
    {
        return E_NOTIMPL;
    }
    // Starts at 1 for the test that owns the object, so a count back at 1 means the server holds
    // no references.
    ULONG refs = 1;
    // Set after creating an aggregated inner object. While it is null, unknown interfaces get
    // E_NOINTERFACE.
    IUnknown *inner = nullptr;

private:
    IID m_extra;
};

class SplinoraTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own registry file before registering, so registration state never
        // leaks between tests.
        registry = kxtest::useTemporaryRegistry();
        // ASSERT in SetUp stops the test body from running if registration fails.
        ASSERT_EQ(kxtest::runProgram(kRegsvr32, {"/s", kServer}), 0);
    }
    void TearDown() override
    {
        // Releases the object a test left in math; tests that release it themselves leave nothing
        // here. The following CoFreeUnusedLibraries can then unload the server, so later tests
        // start with it unloaded.
        safeRelease(math);
        CoFreeUnusedLibraries();
    }
    ISplinoraMath *create()
    {
        ISplinoraMath *p = nullptr;
        // Uses EXPECT rather than ASSERT because ASSERT cannot return a value here. A failed
        // creation returns nullptr, which each caller then checks with ASSERT_NE.
        EXPECT_EQ(CoCreateInstance(CLSID_SplinoraMath, nullptr, CLSCTX_INPROC_SERVER, IID_ISplinoraMath,
                                   reinterpret_cast<void **>(&p)),
                  S_OK);
        return p;
    }
    std::string registry;
    ISplinoraMath *math = nullptr;
};

// ---- Registration

TEST_F(SplinoraTest, RegistrationWritesTheClassProgIdsAndTypeLibrary)
{
    const std::string cls = "CLSID\\" + guidToString(CLSID_SplinoraMath);
    const std::string libid = guidToString(LIBID_SPLINORALib);
    // Registration is expected to store this exact normalized absolute path, both as the
    // InprocServer32 default value and as the type-library path.
    const std::string absolute = std::filesystem::absolute(kServer).lexically_normal().string();
    struct Entry {
        std::string key, name, value;
    } entries[] = {
        {"Splinora.SplinoraMath.1", "", "SplinoraMath Class"},
        {"Splinora.SplinoraMath.1\\CLSID", "", guidToString(CLSID_SplinoraMath)},
        {"Splinora.SplinoraMath", "", "SplinoraMath Class"},
        {"Splinora.SplinoraMath\\CLSID", "", guidToString(CLSID_SplinoraMath)},
        {"Splinora.SplinoraMath\\CurVer", "", "Splinora.SplinoraMath.1"},
        {cls, "", "SplinoraMath Class"},
        {cls + "\\ProgID", "", "Splinora.SplinoraMath.1"},
        {cls + "\\VersionIndependentProgID", "", "Splinora.SplinoraMath"},
        {cls + "\\InprocServer32", "", absolute},
        {cls + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {cls + "\\TypeLib", "", libid},
        {"TypeLib\\" + libid + "\\1.2", "", "Splinora 1.2 Type Library"},
        {"TypeLib\\" + libid + "\\1.2\\409\\win32", "", absolute},
        {"TypeLib\\" + libid + "\\1.2\\FLAGS", "", "0"},
        {"TypeLib\\" + libid + "\\1.2\\HELPDIR", "", std::filesystem::path(absolute).parent_path().string()},
        {"Interface\\" + guidToString(IID_ISplinoraMath), "", "ISplinoraMath"},
        {"Interface\\" + guidToString(IID_ISplinoraMath) + "\\TypeLib", "", libid},
        {"Interface\\" + guidToString(DIID__ISplinoraMathEvents), "", "_ISplinoraMathEvents"},
    };
    // The key and value name are streamed on failure, so a mismatch shows which of the entries
    // went wrong.
    for (const Entry &e : entries)
        EXPECT_EQ(regValue(e.key, e.name), e.value) << e.key << " [" << e.name << "]";
    // Only the existence of the Programmable key is checked; no value is expected under it.
    EXPECT_TRUE(regExists(cls + "\\Programmable"));
    // Confirms the expected path is absolute, so the InprocServer32 comparisons really test for an
    // absolute path.
    EXPECT_EQ(absolute[0], '/');
}

TEST_F(SplinoraTest, RegisteringTwiceLeavesOneSetOfEntries)
{
    const std::string cls = "CLSID\\" + guidToString(CLSID_SplinoraMath);
    // Snapshot taken right after SetUp's registration. It is the state that re-registering must
    // reproduce exactly.
    const std::string once = registryText();
    // Plants stray subkeys under the class key and under Programmable. Re-registration must remove
    // them, not just overwrite the values it owns.
    RegistryFile().update([&](RegKey &root) {
        root.create(cls + "\\Leftover");
        root.create(cls + "\\Programmable\\Leftover");
        return S_OK;
    });
    // Options may follow the path, as in the start-up command.
    ASSERT_EQ(kxtest::runProgram(kRegsvr32, {kServer, "/s"}), 0);
    // An exact text match proves both that the stray keys are gone and that no entry was
    // duplicated.
    EXPECT_EQ(registryText(), once);
}

TEST_F(SplinoraTest, UnregisteringRemovesEverythingButTheClsidKey)
{
    // An unrelated class key planted first shows that unregistering removes only this server's own
    // subtree, leaving the shared CLSID key and its other children.
    RegistryFile().update([](RegKey &root) {
        root.create("CLSID\\{00000000-1111-2222-3333-444444444444}");
        return S_OK;
    });
    ASSERT_EQ(kxtest::runProgram(kRegsvr32, {"/u", "/s", kServer}), 0);
    EXPECT_TRUE(regExists("CLSID"));
    EXPECT_TRUE(regExists("CLSID\\{00000000-1111-2222-3333-444444444444}"));
    for (const std::string &key : {"CLSID\\" + guidToString(CLSID_SplinoraMath), std::string("Splinora.SplinoraMath"),
                                  std::string("Splinora.SplinoraMath.1"), "TypeLib\\" + guidToString(LIBID_SPLINORALib),
                                  "Interface\\" + guidToString(IID_ISplinoraMath),
                                  "Interface\\" + guidToString(DIID__ISplinoraMathEvents)})
        EXPECT_FALSE(regExists(key)) << key;

    void *p = nullptr;
    // Once unregistered, the class identifier and the ProgID both fail with the same errors as a
    // class that was never registered.
    EXPECT_EQ(CoCreateInstance(CLSID_SplinoraMath, nullptr, CLSCTX_INPROC_SERVER, IID_ISplinoraMath, &p),
              REGDB_E_CLASSNOTREG);
    CLSID c;
    EXPECT_EQ(CLSIDFromProgID(kProgId, &c), CO_E_CLASSSTRING);
}

TEST_F(SplinoraTest, Regsvr32ReportsFailuresByItsExitStatus)
{
    // Each kind of failure has its own status: 3 for a file that cannot be loaded, 4 for a missing
    // entry point, 5 for a failing unregister, and 1 for a wrong number of paths.
    EXPECT_EQ(kxtest::runProgram(kRegsvr32, {"/s", "/nonexistent/Splinora.so"}), 3);
    EXPECT_EQ(kxtest::runProgram(kRegsvr32, {"/s", kNoEntry}), 4);    // no DllRegisterServer
    EXPECT_EQ(kxtest::runProgram(kRegsvr32, {"/s", "/u", kNoEntry}), 5); // DllUnregisterServer fails
    EXPECT_EQ(kxtest::runProgram(kRegsvr32, {"/s"}), 1);
    EXPECT_EQ(kxtest::runProgram(kRegsvr32, {"/s", kServer, kServer}), 1);
    // Options are accepted in upper case and with a dash. The following check shows that "-u"
    // really unregistered the server.
    EXPECT_EQ(kxtest::runProgram(kRegsvr32, {"/S", "-u", kServer}), 0);
    EXPECT_FALSE(regExists("Splinora.SplinoraMath"));

    // A registry that cannot be written: the failure reaches the exit status.
    const std::string writable = registry;
    ::setenv("KX_COM_REGISTRY", "/proc/self/no-such-folder/classes.reg", 1);
    // A registry path under /proc cannot be created, so registration fails with 5. The saved path
    // is restored so later steps and TearDown use this test's own registry.
    EXPECT_EQ(kxtest::runProgram(kRegsvr32, {"/s", kServer}), 5);
    ::setenv("KX_COM_REGISTRY", writable.c_str(), 1);
}

// ---- Creation

TEST_F(SplinoraTest, CreatesByClassIdentifierAndByBothProgIds)
{
    math = create();
    ASSERT_NE(math, nullptr);
    // Both ProgIDs must resolve to the same class identifier and yield a working object.
    for (const char *progId : {kProgId, kVersionIndependentProgId}) {
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromProgID(progId, &clsid), S_OK) << progId;
        EXPECT_EQ(clsid, CLSID_SplinoraMath);
        IUnknown *unk = nullptr;
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void **>(&unk)),
                  S_OK);
        unk->Release();
    }
    CLSID c;
    EXPECT_EQ(CLSIDFromProgID("Splinora.Nothing", &c), CO_E_CLASSSTRING);
    // A key path such as "CLSID\\.." is refused as a ProgID rather than resolved inside the
    // registry.
    EXPECT_EQ(CLSIDFromProgID("CLSID\\..", &c), CO_E_CLASSSTRING);
    // The object from create and the two later creations all share one loaded module.
    EXPECT_EQ(loadedServerCount(), 1u);
}

TEST_F(SplinoraTest, LoadsTheServerOnlyFromAnAbsolutePath)
{
    // A class identifier registered by hand, whose InprocServer32 value is rewritten with each
    // relative name in turn.
    const CLSID fake = *guidFromString("{0F0F0F0F-1111-2222-3333-444444444444}");
    const std::string appDir = std::filesystem::path(kServer).parent_path().string();
    for (const std::string &rel : {std::string("Splinora.so"), std::string("./Splinora.so"),
                                  std::string("../app/Splinora.so")}) {
        RegistryFile().update([&](RegKey &root) {
            RegKey &k = root.create("CLSID\\" + guidToString(fake) + "\\InprocServer32");
            k.setValue("", rel);
            return S_OK;
        });
        // Even from the folder where the relative name would resolve.
        const auto cwd = std::filesystem::current_path();
        // Switching to the server's own folder makes each relative name resolvable, so a
        // CO_E_DLLNOTFOUND result shows that relative paths are refused outright.
        std::filesystem::current_path(appDir);
        void *p = nullptr;
        EXPECT_EQ(CoCreateInstance(fake, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p), CO_E_DLLNOTFOUND) << rel;
        // The working folder is restored each round, even after a failed EXPECT, because EXPECT
        // does not leave the loop.
        std::filesystem::current_path(cwd);
    }
    void *p = nullptr;
    const CLSID unknown = *guidFromString("{0F0F0F0F-0000-0000-0000-000000000000}");
    // A class with no registry entry at all gives REGDB_E_CLASSNOTREG and clears the out pointer.
    EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(p, nullptr);
}

// ---- Calls through the vtable

TEST_F(SplinoraTest, TheWorkedExampleThroughTheInterface)
{
    math = create();
    ASSERT_NE(math, nullptr);
    std::vector<Point> control = kControl;
    ASSERT_EQ(math->InputCtlPoints(3, control.data()), S_OK);
    // The array is changed after input but before Generate. An unchanged kCurve then shows that
    // InputCtlPoints copied the points.
    control[1] = {999, 999}; // the object keeps its own copy
    ASSERT_EQ(math->Generate(), S_OK);
    std::int32_t n = 0;
    ASSERT_EQ(math->GetCurveCount(&n), S_OK);
    ASSERT_EQ(n, 22);
    std::vector<Point> a(22), b(22);
    ASSERT_EQ(math->GetCurve(n, a.data()), S_OK);
    EXPECT_TRUE(samePoints(a.data(), kCurve));
    // A second read returns the same 22 points, so GetCurve does not consume the curve.
    ASSERT_EQ(math->GetCurve(n, b.data()), S_OK); // sampled afresh: the same points
    EXPECT_TRUE(samePoints(b.data(), kCurve));
}

TEST_F(SplinoraTest, GetCurveWritesAtMostTheRoomTheCallerReports)
{
    math = create();
    ASSERT_NE(math, nullptr);
    math->InputCtlPoints(3, const_cast<Point *>(kControl.data()));
    math->Generate();
    struct Case {
        std::int32_t nMax, written;
    } cases[] = {{0, 0}, {-5, 0}, {5, 5}, {21, 21}, {22, 22}, {40, 22}};
    for (const Case &c : cases) {
        // Each case gets a fresh buffer filled with -7 markers, so an extra write shows up at
        // index `written`.
        std::vector<Point> buffer(40, Point{-7, -7});
        ASSERT_EQ(math->GetCurve(c.nMax, buffer.data()), S_OK);
        EXPECT_TRUE(samePoints(buffer.data(), std::vector<Point>(kCurve.begin(), kCurve.begin() + c.written)))
            << c.nMax;
        EXPECT_EQ(buffer[static_cast<std::size_t>(c.written)].pixX, -7) << c.nMax;
    }
}

TEST_F(SplinoraTest, EmptyAndLoadedObjectsGiveNoCurve)
{
    math = create();
    ASSERT_NE(math, nullptr);
    std::vector<Point> buffer(4, Point{-7, -7});
    std::int32_t n = -1;
    // Fresh object.
    EXPECT_EQ(math->GetCurveCount(&n), S_OK);
    EXPECT_EQ(n, 0);
    // Generate on an object with no points succeeds but produces no curve. The untouched -7 marker
    // confirms this.
    EXPECT_EQ(math->Generate(), S_OK);
    EXPECT_EQ(math->GetCurve(4, buffer.data()), S_OK);
    EXPECT_EQ(buffer[0].pixX, -7);
    // Points given, Generate not yet run: nothing is counted or written.
    math->InputCtlPoints(3, const_cast<Point *>(kControl.data()));
    n = -1;
    EXPECT_EQ(math->GetCurveCount(&n), S_OK);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(math->GetCurve(4, buffer.data()), S_OK);
    EXPECT_EQ(buffer[0].pixX, -7);
    // New points return the object to the loaded state.
    math->Generate();
    // New input after Generate drops the old curve at once: the count reads 0 before any new
    // Generate.
    math->InputCtlPoints(2, const_cast<Point *>(kControl.data()));
    math->GetCurveCount(&n);
    EXPECT_EQ(n, 0);
    // No points or one point: an empty curve.
    for (std::int32_t count : {0, -3, 1}) {
        math->InputCtlPoints(count, const_cast<Point *>(kControl.data()));
        math->Generate();
        n = -1;
        math->GetCurveCount(&n);
        EXPECT_EQ(n, 0) << count;
    }
    // Null pointers are refused with E_POINTER rather than ignored.
    EXPECT_EQ(math->InputCtlPoints(3, nullptr), E_POINTER);
    EXPECT_EQ(math->GetCurveCount(nullptr), E_POINTER);
}

TEST_F(SplinoraTest, EachInputReplacesTheCurve)
{
    math = create();
    ASSERT_NE(math, nullptr);
    std::vector<Point> many;
    // Fifteen points whose y wraps modulo 200; for example, i = 6 gives 222 % 200 = 22.
    for (int i = 0; i < 15; ++i)
        many.push_back({i * 40, (i * 37) % 200});
    for (int round = 0; round < 4; ++round) {
        math->InputCtlPoints(15, many.data());
        math->Generate();
    }
    // After four 15-point rounds, a 3-point input still gives exactly 22 points, so earlier input
    // does not build up in the curve.
    math->InputCtlPoints(3, const_cast<Point *>(kControl.data()));
    math->Generate();
    std::int32_t n = 0;
    math->GetCurveCount(&n);
    EXPECT_EQ(n, 22);
}

TEST_F(SplinoraTest, AboutUsIsThreeLines)
{
    math = create();
    ASSERT_NE(math, nullptr);
    BSTR text = nullptr;
    ASSERT_EQ(math->get_AboutUs(&text), S_OK);
    const std::string s = utf8FromBstr(text);
    // The caller owns the BSTR returned by get_AboutUs and frees it once it has been converted.
    SysFreeString(text);
    const auto first = s.find('\n'), second = s.find('\n', first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(s.substr(0, first), "SplinoraMatch Ver 1.21");
    EXPECT_EQ(s.substr(first + 1, 7), "Author:");
    EXPECT_EQ(s.substr(second + 1, 6), "Email:");
    // A fourth newline would mean a fourth line, so exactly three are allowed.
    EXPECT_EQ(s.find('\n', second + 1), std::string::npos);
}

TEST_F(SplinoraTest, MethodsSitInSlotsSevenToEleven)
{
    // As a C client sees the object: a table of functions taking the object first.
    math = create();
    ASSERT_NE(math, nullptr);
    // The first word of a COM object points to its function table. Slots 0 to 2 are IUnknown and
    // slots 3 to 6 are IDispatch's four methods, so the interface's own methods begin at 7.
    void **vtbl = *reinterpret_cast<void ***>(math);
    using InputFn = HRESULT (*)(void *, std::int32_t, Point *);
    using GenerateFn = HRESULT (*)(void *);
    using GetCurveFn = HRESULT (*)(void *, std::int32_t, Point *);
    using CountFn = HRESULT (*)(void *, std::int32_t *);
    using AboutFn = HRESULT (*)(void *, BSTR *);
    using AddRefFn = ULONG (*)(void *);
    ASSERT_EQ(reinterpret_cast<InputFn>(vtbl[7])(math, 3, const_cast<Point *>(kControl.data())), S_OK);
    ASSERT_EQ(reinterpret_cast<GenerateFn>(vtbl[8])(math), S_OK);
    std::int32_t n = 0;
    // GetCurveCount sits in slot 10 and GetCurve in slot 9, so the count is read before the points
    // even though the slots run the other way.
    ASSERT_EQ(reinterpret_cast<CountFn>(vtbl[10])(math, &n), S_OK);
    EXPECT_EQ(n, 22);
    std::vector<Point> buffer(22);
    ASSERT_EQ(reinterpret_cast<GetCurveFn>(vtbl[9])(math, n, buffer.data()), S_OK);
    EXPECT_TRUE(samePoints(buffer.data(), kCurve));
    BSTR text = nullptr;
    ASSERT_EQ(reinterpret_cast<AboutFn>(vtbl[11])(math, &text), S_OK);
    EXPECT_EQ(utf8FromBstr(text).substr(0, 22), "SplinoraMatch Ver 1.21");
    SysFreeString(text);
    // math already holds one reference, so the AddRef in slot 1 returns 2. The Release that
    // follows returns the count to the single reference that TearDown releases.
    EXPECT_EQ(reinterpret_cast<AddRefFn>(vtbl[1])(math), 2u);
    math->Release();
}

TEST_F(SplinoraTest, QueryInterfaceAnswersTheFourInterfacesAndKeepsIdentity)
{
    math = create();
    ASSERT_NE(math, nullptr);
    IUnknown *unk1 = nullptr, *unk2 = nullptr;
    IDispatch *disp = nullptr;
    IConnectionPointContainer *cpc = nullptr;
    IObjectWithSite *site = nullptr;
    ASSERT_EQ(math->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&unk1)), S_OK);
    ASSERT_EQ(math->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&disp)), S_OK);
    // A dual interface: the IDispatch pointer is the very pointer of the custom interface.
    EXPECT_EQ(static_cast<void *>(disp), static_cast<void *>(math)); // the dual interface
    ASSERT_EQ(math->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&cpc)), S_OK);
    ASSERT_EQ(math->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void **>(&site)), S_OK);
    ASSERT_EQ(site->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&unk2)), S_OK);
    // The IUnknown from IObjectWithSite equals the one from the main interface, which COM's
    // identity rule requires.
    EXPECT_EQ(unk1, unk2);
    // Starting from a non-null value shows that a failed QueryInterface really clears the out
    // pointer.
    void *none = reinterpret_cast<void *>(1);
    EXPECT_EQ(math->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    for (IUnknown *p : std::initializer_list<IUnknown *>{unk1, unk2, disp, cpc, site})
        p->Release();
    // After the five interfaces are released, AddRef returning 2 proves every successful
    // QueryInterface added exactly one reference.
    EXPECT_EQ(math->AddRef(), 2u);
    EXPECT_EQ(math->Release(), 1u);
}

// ---- Calls through IDispatch

class SplinoraDispatchTest : public SplinoraTest {
protected:
    // Arguments go into rgvarg in the order given. IDispatch reads rgvarg from the last parameter
    // backwards, so {points, i4(3)} means InputCtlPoints(3, points). The interface is queried and
    // released on every call.
    HRESULT invoke(DISPID id, WORD flags, std::vector<VARIANT> args, VARIANT *result, UINT *argErr = nullptr)
    {
        IDispatch *disp = nullptr;
        EXPECT_EQ(math->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&disp)), S_OK);
        // An empty argument list is passed as a null array with count 0, and there are never named
        // arguments.
        DISPPARAMS params{args.empty() ? nullptr : args.data(), nullptr, static_cast<UINT>(args.size()), 0};
        const HRESULT h = disp->Invoke(id, IID_NULL, 0x0409, flags, &params, result, nullptr, argErr);
        disp->Release();
        return h;
    }
    static VARIANT i4(std::int32_t v)
    {
        VARIANT x;
        VariantInit(&x);
        x.vt = VT_I4;
        x.lVal = v;
        return x;
    }
    // Only the type and the record pointer are set. The object is expected to read the caller's
    // Point array through pvRecord.
    static VARIANT points(Point *p)
    {
        VARIANT x;
        VariantInit(&x);
        x.vt = VT_RECORD | VT_BYREF;
        x.rec.pvRecord = p;
        return x;
    }
    // Looks up a single name. On failure it reports through EXPECT and returns 0, which no member
    // has.
    DISPID idOf(const char16_t *name)
    {
        OLECHAR *names[] = {const_cast<OLECHAR *>(name)};
        DISPID id = 0;
        EXPECT_EQ(math->GetIDsOfNames(IID_NULL, names, 1, 0x0409, &id), S_OK);
        return id;
    }
};

TEST_F(SplinoraDispatchTest, NamesGiveDispidsOneToFive)
{
    math = create();
    ASSERT_NE(math, nullptr);
    EXPECT_EQ(idOf(u"InputCtlPoints"), 1);
    EXPECT_EQ(idOf(u"generate"), 2); // names are matched without regard to case
    EXPECT_EQ(idOf(u"GetCurve"), 3);
    EXPECT_EQ(idOf(u"GETCURVECOUNT"), 4);
    EXPECT_EQ(idOf(u"AboutUs"), 5);

    // After the method name, the parameter names map to their positions in GetCurve(nMax,
    // pPoints): nMax is 0 and pPoints is 1.
    OLECHAR *withParams[] = {const_cast<OLECHAR *>(u"GetCurve"), const_cast<OLECHAR *>(u"pPoints"),
                             const_cast<OLECHAR *>(u"nMax")};
    DISPID ids[3];
    EXPECT_EQ(math->GetIDsOfNames(IID_NULL, withParams, 3, 0, ids), S_OK);
    EXPECT_EQ(ids[0], 3);
    EXPECT_EQ(ids[1], 1);
    EXPECT_EQ(ids[2], 0);

    OLECHAR *unknown[] = {const_cast<OLECHAR *>(u"Smooth")};
    DISPID id = 0;
    EXPECT_EQ(math->GetIDsOfNames(IID_NULL, unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);
    // An unknown name fills its slot with DISPID_UNKNOWN as well as failing the call.
    EXPECT_EQ(id, DISPID_UNKNOWN);
    // Any riid other than IID_NULL is refused before names are looked up.
    EXPECT_EQ(math->GetIDsOfNames(IID_IUnknown, unknown, 1, 0, &id), DISP_E_UNKNOWNINTERFACE);
    UINT count = 9;
    EXPECT_EQ(math->GetTypeInfoCount(&count), S_OK);
}

TEST_F(SplinoraDispatchTest, TheWorkedExampleLateBound)
{
    math = create();
    ASSERT_NE(math, nullptr);
    std::vector<Point> control = kControl;
    VARIANT result;
    ASSERT_EQ(invoke(DISPID_InputCtlPoints, DISPATCH_METHOD, {points(control.data()), i4(3)}, &result), S_OK);
    ASSERT_EQ(invoke(DISPID_Generate, DISPATCH_METHOD, {}, nullptr), S_OK);
    // GetCurveCount accepts a combined method and property-get call and returns its count as
    // VT_I4.
    ASSERT_EQ(invoke(DISPID_GetCurveCount, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, &result), S_OK);
    ASSERT_EQ(result.vt, VT_I4);
    ASSERT_EQ(result.lVal, 22);
    std::vector<Point> buffer(22);
    std::int32_t room = 22;
    VARIANT byRef;
    VariantInit(&byRef);
    // A by-reference integer is accepted for the room argument, so GetCurve takes its room through
    // plVal.
    byRef.vt = VT_I4 | VT_BYREF; // a caller's variable passed by reference
    byRef.plVal = &room;
    ASSERT_EQ(invoke(DISPID_GetCurve, DISPATCH_METHOD, {points(buffer.data()), byRef}, nullptr), S_OK);
    EXPECT_TRUE(samePoints(buffer.data(), kCurve));
    ASSERT_EQ(invoke(DISPID_AboutUs, DISPATCH_PROPERTYGET, {}, &result), S_OK);
    ASSERT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(utf8FromBstr(result.bstrVal).substr(0, 22), "SplinoraMatch Ver 1.21");
    // Frees the BSTR held in the result.
    VariantClear(&result);
}

TEST_F(SplinoraDispatchTest, BadCallsAreRefusedWithTheirDispatchErrors)
{
    math = create();
    ASSERT_NE(math, nullptr);
    Point p[3] = {};
    VARIANT r;
    UINT argErr = 99;
    // Dispatch ids 0 and 6 fall outside the members' range of 1 to 5.
    EXPECT_EQ(invoke(0, DISPATCH_METHOD, {}, &r), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(invoke(6, DISPATCH_METHOD, {}, &r), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(invoke(DISPID_AboutUs, DISPATCH_METHOD, {}, &r), DISP_E_MEMBERNOTFOUND); // a property, not a method
    EXPECT_EQ(invoke(DISPID_Generate, DISPATCH_METHOD, {i4(1)}, &r), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(invoke(DISPID_InputCtlPoints, DISPATCH_METHOD, {i4(3)}, &r), DISP_E_BADPARAMCOUNT);
    // With {i4(3), i4(3)}, rgvarg[0] is the pPoints position, so argErr 0 reports that argument.
    // With two point arguments, the count in rgvarg[1] is wrong, giving argErr 1.
    EXPECT_EQ(invoke(DISPID_InputCtlPoints, DISPATCH_METHOD, {i4(3), i4(3)}, &r, &argErr), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 0u);
    EXPECT_EQ(invoke(DISPID_InputCtlPoints, DISPATCH_METHOD, {points(p), points(p)}, &r, &argErr),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 1u);

    IDispatch *disp = nullptr;
    math->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&disp));
    DISPID named = 0;
    VARIANT arg = i4(1);
    // One argument named with dispid 0. Named arguments are refused outright rather than matched
    // to parameters.
    DISPPARAMS withNamed{&arg, &named, 1, 1};
    EXPECT_EQ(disp->Invoke(DISPID_Generate, IID_NULL, 0, DISPATCH_METHOD, &withNamed, nullptr, nullptr, nullptr),
              DISP_E_NONAMEDARGS);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // As with GetIDsOfNames, any riid other than IID_NULL gives DISP_E_UNKNOWNINTERFACE.
    EXPECT_EQ(disp->Invoke(DISPID_Generate, IID_IDispatch, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);
    disp->Release();
}

TEST_F(SplinoraDispatchTest, LateBindingNeedsTheRegisteredTypeLibrary)
{
    math = create(); // a freshly loaded server: the type library has not been looked up yet
    ASSERT_NE(math, nullptr);
    // The type library is removed after creation, so the first dispatch call is what looks it up
    // and fails.
    ASSERT_EQ(kxtest::runProgram(kRegsvr32, {"/s", "/u", kServer}), 0);
    VARIANT r;
    EXPECT_EQ(invoke(DISPID_Generate, DISPATCH_METHOD, {}, &r), TYPE_E_LIBNOTREGISTERED);
    OLECHAR *names[] = {const_cast<OLECHAR *>(u"Generate")};
    DISPID id = 0;
    EXPECT_EQ(math->GetIDsOfNames(IID_NULL, names, 1, 0, &id), TYPE_E_LIBNOTREGISTERED);
    EXPECT_EQ(math->Generate(), S_OK); // the vtable does not need it
    ASSERT_EQ(kxtest::runProgram(kRegsvr32, {"/s", kServer}), 0);
    // After re-registering, the same object succeeds, so a failed lookup is not remembered and is
    // tried again on the next call.
    EXPECT_EQ(invoke(DISPID_Generate, DISPATCH_METHOD, {}, &r), S_OK);
}

// ---- Connection point, site and aggregation

TEST_F(SplinoraTest, OneConnectionPointForTheEventInterface)
{
    math = create();
    ASSERT_NE(math, nullptr);
    IConnectionPointContainer *cpc = nullptr;
    ASSERT_EQ(math->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&cpc)), S_OK);

    IEnumConnectionPoints *points = nullptr;
    ASSERT_EQ(cpc->EnumConnectionPoints(&points), S_OK);
    IConnectionPoint *cps[2] = {};
    ULONG fetched = 0;
    // Asking for two while receiving one with S_FALSE shows that there is exactly one connection
    // point.
    EXPECT_EQ(points->Next(2, cps, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 1u);
    IID iid{};
    EXPECT_EQ(cps[0]->GetConnectionInterface(&iid), S_OK);
    EXPECT_EQ(iid, DIID__ISplinoraMathEvents);
    cps[0]->Release();
    points->Release();

    IConnectionPoint *cp = nullptr;
    EXPECT_EQ(cpc->FindConnectionPoint(IID_IDispatch, &cp), CONNECT_E_NOCONNECTION);
    ASSERT_EQ(cpc->FindConnectionPoint(DIID__ISplinoraMathEvents, &cp), S_OK);
    IConnectionPointContainer *back = nullptr;
    ASSERT_EQ(cp->GetConnectionPointContainer(&back), S_OK);
    // The connection point hands back the same container pointer the object gave for
    // IConnectionPointContainer.
    EXPECT_EQ(back, cpc);
    back->Release();

    TestUnknown sink(DIID__ISplinoraMathEvents), stranger;
    DWORD cookie = 0;
    // A sink without the event interface is refused, and its count staying at 1 shows that no
    // reference was kept.
    EXPECT_EQ(cp->Advise(&stranger, &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(stranger.refs, 1u);
    ASSERT_EQ(cp->Advise(&sink, &cookie), S_OK);
    EXPECT_NE(cookie, 0u);
    IEnumConnections *conns = nullptr;
    ASSERT_EQ(cp->EnumConnections(&conns), S_OK);
    CONNECTDATA cd{};
    // The CONNECTDATA carries a referenced pUnk, which the caller releases.
    ASSERT_EQ(conns->Next(1, &cd, nullptr), S_OK);
    EXPECT_EQ(cd.dwCookie, cookie);
    cd.pUnk->Release();
    conns->Release();
    EXPECT_EQ(cp->Unadvise(cookie), S_OK);
    // A cookie can be unadvised only once. The second attempt finds no connection.
    EXPECT_EQ(cp->Unadvise(cookie), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(sink.refs, 1u);

    // A sink still advised when the object goes is released by it.
    ASSERT_EQ(cp->Advise(&sink, &cookie), S_OK);
    cp->Release();
    cpc->Release();
    safeRelease(math);
    // After all client references are gone, the sink's count returns to 1. This shows the
    // destroyed object released its still-advised sink.
    EXPECT_EQ(sink.refs, 1u);
}

TEST_F(SplinoraTest, KeepsAndReleasesItsSite)
{
    math = create();
    ASSERT_NE(math, nullptr);
    IObjectWithSite *ows = nullptr;
    ASSERT_EQ(math->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void **>(&ows)), S_OK);
    void *got = nullptr;
    // With no site set, GetSite fails with E_FAIL.
    EXPECT_EQ(ows->GetSite(IID_IUnknown, &got), E_FAIL);
    TestUnknown site;
    ASSERT_EQ(ows->SetSite(&site), S_OK);
    // SetSite keeps a reference. GetSite then queries the site for the requested interface, adding
    // one more reference, which is released before SetSite(nullptr) drops the stored one.
    EXPECT_EQ(site.refs, 2u);
    ASSERT_EQ(ows->GetSite(IID_IDispatch, &got), S_OK);
    EXPECT_EQ(got, static_cast<IDispatch *>(&site));
    static_cast<IUnknown *>(got)->Release();
    ASSERT_EQ(ows->SetSite(nullptr), S_OK);
    EXPECT_EQ(site.refs, 1u);
    ows->Release();
}

TEST_F(SplinoraTest, AggregatedObjectDelegatesToItsOuterObject)
{
    TestUnknown outer;
    void *p = nullptr;
    // When aggregated, only IUnknown may be requested, so asking for the custom interface fails
    // with CLASS_E_NOAGGREGATION.
    EXPECT_EQ(CoCreateInstance(CLSID_SplinoraMath, &outer, CLSCTX_INPROC_SERVER, IID_ISplinoraMath, &p),
              CLASS_E_NOAGGREGATION);
    IUnknown *inner = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_SplinoraMath, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void **>(&inner)),
              S_OK);
    // From here the outer object forwards unknown interfaces to the inner one, as the inner
    // object's delegating interfaces forward to the outer one.
    outer.inner = inner;
    ISplinoraMath *itf = nullptr;
    ASSERT_EQ(inner->QueryInterface(IID_ISplinoraMath, reinterpret_cast<void **>(&itf)), S_OK);
    EXPECT_EQ(outer.refs, 2u); // the reference counts on the outer object
    // QueryInterface through the inner object's interface reaches the outer object.
    IUnknown *identity = nullptr;
    // QueryInterface on the inner object's interface goes to the outer object, which answers
    // IUnknown with its own pointer.
    ASSERT_EQ(itf->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&identity)), S_OK);
    EXPECT_EQ(identity, static_cast<IUnknown *>(static_cast<IDispatch *>(&outer)));
    identity->Release();
    EXPECT_EQ(itf->InputCtlPoints(3, const_cast<Point *>(kControl.data())), S_OK);
    itf->Release();
    EXPECT_EQ(outer.refs, 1u);
    // The live inner object keeps the module from unloading until the outer object's reference to
    // it is released.
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    inner->Release(); // the outer object's own reference destroys the inner one
    EXPECT_EQ(canUnloadNow(), S_OK);
}

// ---- Module

TEST_F(SplinoraTest, ClassFactoryIsCachedAndOtherClassesAreUnavailable)
{
    math = create(); // loads the server
    ASSERT_NE(math, nullptr);
    // The module was loaded by create above, so the non-loading dlopen returns a handle.
    void *h = ::dlopen(kServer.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(h, nullptr);
    auto get = reinterpret_cast<PFN_DllGetClassObject>(::dlsym(h, "DllGetClassObject"));
    IClassFactory *a = nullptr, *b = nullptr;
    ASSERT_EQ(get(CLSID_SplinoraMath, IID_IClassFactory, reinterpret_cast<void **>(&a)), S_OK);
    ASSERT_EQ(get(CLSID_SplinoraMath, IID_IUnknown, reinterpret_cast<void **>(&b)), S_OK);
    // Both requests return the same factory object, so the factory is shared rather than made per
    // call.
    EXPECT_EQ(static_cast<IUnknown *>(a), b);
    a->Release();
    b->Release();
    void *p = reinterpret_cast<void *>(1);
    // Any class identifier other than CLSID_SplinoraMath gives CLASS_E_CLASSNOTAVAILABLE and
    // clears the out pointer.
    EXPECT_EQ(get(IID_IDispatch, IID_IClassFactory, &p), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(get(CLSID_SplinoraMath, IID_IClassFactory, nullptr), E_POINTER);
    // A class factory answers no IDispatch.
    EXPECT_EQ(get(CLSID_SplinoraMath, IID_IDispatch, &p), E_NOINTERFACE);
    ::dlclose(h);
}

TEST_F(SplinoraTest, CanUnloadOnlyWhenNoObjectAndNoLockRemain)
{
    math = create();
    ASSERT_NE(math, nullptr);
    EXPECT_EQ(canUnloadNow(), S_FALSE); // the program holds its curve object
    // Freeing unused libraries while the object lives keeps the module loaded.
    CoFreeUnusedLibraries();
    EXPECT_EQ(loadedServerCount(), 1u);
    safeRelease(math);
    EXPECT_EQ(canUnloadNow(), S_OK);

    IClassFactory *cf = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_SplinoraMath, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void **>(&cf)),
              S_OK);
    // A factory reference alone keeps the module loaded.
    EXPECT_EQ(canUnloadNow(), S_FALSE); // a client holds the factory
    // The lock outlives the factory reference released just after it, and is undone by
    // LockServer(0) on a second factory reference.
    ASSERT_EQ(cf->LockServer(1), S_OK);
    cf->Release();
    EXPECT_EQ(canUnloadNow(), S_FALSE); // locked
    ASSERT_EQ(CoGetClassObject(CLSID_SplinoraMath, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void **>(&cf)),
              S_OK);
    ASSERT_EQ(cf->LockServer(0), S_OK);
    IConnectionPointContainer *cpc = nullptr;
    ASSERT_EQ(cf->CreateInstance(nullptr, IID_IConnectionPointContainer, reinterpret_cast<void **>(&cpc)), S_OK);
    cf->Release();
    IEnumConnectionPoints *e = nullptr;
    ASSERT_EQ(cpc->EnumConnectionPoints(&e), S_OK);
    cpc->Release();
    // An enumerator from the container holds the object alive after every interface on the object
    // itself has been released.
    EXPECT_EQ(canUnloadNow(), S_FALSE); // the enumerator keeps the object alive
    e->Release();
    EXPECT_EQ(canUnloadNow(), S_OK);

    CoFreeUnusedLibraries();
    // With no objects, factories or locks left, the module is unloaded, and the non-loading dlopen
    // confirms this.
    EXPECT_EQ(loadedServerCount(), 0u);
    EXPECT_EQ(::dlopen(kServer.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    // Creation after unloading loads the server again. TearDown releases this object.
    math = create(); // loaded again on demand
    EXPECT_NE(math, nullptr);
}

} // namespace
