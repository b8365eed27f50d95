/*
 * Tests the solver adapter. It checks the input entries built from a sheet, the exact script text,
 * and how solver results become whole-number text. Through a fake solver library opened with
 * dlopen, it checks the exact call order on success and on each failure point. It also checks the
 * errors thrown when the library or its script function is missing.
 */
#include "optimise/lingo.h"

#include "base/failure.h"
#include "calc/numtext.h"
#include "sheets.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace kx;

namespace {

// Places recognisable values at the sheet's corners: a number with trailing letters, an empty
// limit, a non-numeric target, a long target, and mixed proportion texts including the stopped
// marker.
SheetTexts landmarkSheet(const std::string &factor)
{
    SheetTexts s = kx::testing::sevenBinSheet(factor);
    s.passing[0][0] = "99.5";
    s.passing[1][0] = "88.25abc";
    s.passing[14][6] = "84.7";
    s.lower[0] = "95";
    s.upper[0] = "";
    s.target[0] = "x";
    s.lower[14] = "3";
    s.upper[14] = "7.5";
    s.target[14] = "5.123456789012";
    s.proportion = {"12.5", "停用", "", "30", "1e1", "", "0.3"};
    return s;
}

} // namespace

TEST(LingoEntries, Landmarks)
{
    const std::array<bool, 7> ticked{false, false, true, false, false, true, false};
    struct Case {
        const char *factor;
        double entry158;
    } factors[] = {{"2.9", 2}, {"-0.5", -1}, {"", 0}, {"3", 3}};
    for (const Case &c : factors) {
        const auto e = lingoInputs(landmarkSheet(c.factor), ticked);
        EXPECT_EQ(99.5, e[0]);      // 1: bin 1# at 53 mm
        EXPECT_EQ(88.25, e[7]);     // 8: bin 1# at 37.5 mm
        EXPECT_EQ(84.7, e[104]);    // 105: the filler at 0.075 mm
        EXPECT_EQ(95, e[105]);      // 106..108: lower, upper, target at 53 mm
        // The empty upper limit and the non-numeric target x both become 0.
        EXPECT_EQ(0, e[106]);
        EXPECT_EQ(0, e[107]);
        EXPECT_EQ(3, e[147]);       // 148..150 at 0.075 mm
        EXPECT_EQ(7.5, e[148]);
        EXPECT_EQ(5.123456789012, e[149]) << "full double precision";
        EXPECT_EQ(12.5, e[150]);    // 151: bin 1# fixed
        EXPECT_EQ(0, e[151]);       // a stopped bin
        EXPECT_EQ(-1, e[152]);      // ticked
        // Bin 5's text 1e1 is read with its exponent, as 10.
        EXPECT_EQ(10, e[154]);
        EXPECT_EQ(-1, e[155]);
        EXPECT_EQ(0.3, e[156]);     // 157: the filler
        EXPECT_EQ(c.entry158, e[157]) << c.factor;
        // Entries 159 to 187 are all zero.
        for (int k = 159; k <= 187; ++k)
            EXPECT_EQ(0, e[k - 1]);
    }
}

TEST(LingoEntries, ScriptBytes)
{
    // Folder and file name are joined by one slash, even for the root folder.
    EXPECT_EQ("SET ECHOIN 1\nTAKE /opt/kx/lng_jipei.lng\nLOOK ALL\nGO\nQUIT\n", lingoScript("/opt/kx"));
    EXPECT_EQ("SET ECHOIN 1\nTAKE /lng_jipei.lng\nLOOK ALL\nGO\nQUIT\n", lingoScript("/"));
    // The system code page: 配方 in GB18030.
    EXPECT_EQ("SET ECHOIN 1\nTAKE /\xC5\xE4\xB7\xBD/lng_jipei.lng\nLOOK ALL\nGO\nQUIT\n", lingoScript("/配方"));
}

TEST(LingoEntries, ResultTexts)
{
    struct Case {
        double value;
        const char *text;
    } cases[] = {{12.5, "12"}, {13.5, "14"}, {33.5, "34"}, {0, "0"}, {99.999999, "100"}, {-0.4, "0"}, {27.2, "27"}};
    for (const Case &c : cases)
        EXPECT_EQ(c.text, lingoResultText(c.value));
}

namespace {

struct Fake {
    // Opens the fake library and looks up its test hooks. LingoLibrary gets the same path, and
    // dlopen of an already loaded path returns the same object, so the hooks see the adapter's
    // calls.
    explicit Fake(const std::string &path) : handle(dlopen(path.c_str(), RTLD_NOW)), lib(path)
    {
        configure = reinterpret_cast<void (*)(const char *, int)>(dlsym(handle, "fake_lingo_configure"));
        calls = reinterpret_cast<const char *(*)()>(dlsym(handle, "fake_lingo_calls"));
        script = reinterpret_cast<const char *(*)()>(dlsym(handle, "fake_lingo_script"));
        entry = reinterpret_cast<double (*)(int)>(dlsym(handle, "fake_lingo_entry"));
    }
    ~Fake() { dlclose(handle); }
    void *handle;
    LingoLibrary lib;
    void (*configure)(const char *, int);
    const char *(*calls)();
    const char *(*script)();
    double (*entry)(int);
};

} // namespace

TEST(LingoAdapter, CallOrdersOfSuccessAndEveryFailure)
{
    Fake fake(KX_FAKE_LINGO);
    ASSERT_TRUE(fake.handle) << dlerror();
    std::string sets;
    // A full run sets 194 pointers, logged as set1 to set194.
    for (int k = 1; k <= 194; ++k)
        sets += "set" + std::to_string(k) + " ";
    // A create failure stops at once. Open or set failures skip close but still delete, and only
    // set1 plus the failing set are logged. An execute failure still closes and deletes.
    struct Case {
        const char *failAt;
        int setCall;
        bool ok;
        std::string calls;
    } cases[] = {
        {"", 0, true, "create open " + sets + "execute close delete"},
        {"create", 0, false, "create "},
        {"open", 0, false, "create open delete"},
        {"set", 1, false, "create open set1 delete"},
        {"set", 100, false, "create open set1 set100 delete"},
        {"set", 194, false, "create open set1 set194 delete"},
        {"execute", 0, false, "create open " + sets + "execute close delete"},
    };
    const SheetTexts sheet = landmarkSheet("3");
    for (const Case &c : cases) {
        fake.configure(c.failAt, c.setCall);
        LingoTables tables;
        // The three-element initialiser ticks bins 1 and 3, leaving the rest false.
        tables.lingo_shuru = lingoInputs(sheet, {true, false, true});
        int pumps = 0;
        EXPECT_EQ(c.ok, lingo_qiujie(fake.lib, "/opt/kx", tables, [&] { ++pumps; })) << c.failAt;
        EXPECT_EQ(c.calls, fake.calls()) << c.failAt << c.setCall;
        if (c.ok) {
            EXPECT_EQ(2, pumps) << "once before and once after the script";
            EXPECT_EQ(lingoScript("/opt/kx"), fake.script());
            // Entries are read back through the pointers the adapter handed over, so inputs were
            // passed by address. Entry 151 is -1 because bin 1 is ticked.
            EXPECT_EQ(99.5, fake.entry(1));
            EXPECT_EQ(-1, fake.entry(151));
            EXPECT_EQ(3, fake.entry(158));
            // The fake writes 10*i + 0.5 into pointers 188 to 194, which must land in
            // lingo_jieguo.
            for (int i = 0; i < 7; ++i)
                EXPECT_EQ(10 * (i + 1) + 0.5, tables.lingo_jieguo[i]);
        }
    }
}

// A missing library file maps to file-not-found and a missing script function to
// entry-point-not-found. Both are thrown as Failure rather than returned.
TEST(LingoAdapter, MissingLibraryOrFunctionIsAnErrorOfTheRun)
{
    struct Case {
        std::string path;
        int number;
    } cases[] = {
        {std::string(KX_FAKE_LINGO_DIR) + "/nowhere/LINGD11.so", kErrFileNotFound},
        {KX_FAKE_LINGO_NO_EXECUTE, kErrEntryPointNotFound},
    };
    for (const Case &c : cases) {
        LingoLibrary lib(c.path);
        LingoTables tables;
        try {
            lingo_qiujie(lib, "/opt/kx", tables, {});
            // Reached only if nothing was thrown.
            ADD_FAILURE() << c.path;
        } catch (const Failure &f) {
            EXPECT_EQ(c.number, f.number());
        }
    }
}
