// The COM stand-in: identifiers, BSTR, the registry file and the registrar.
#include "platform/com/com.h"
#include "platform/com/registrar.h"
#include "platform/com/registry.h"
#include "support/com_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/wait.h>
#include <thread>

using namespace kx::com;

namespace {

TEST(Guid, FormatsAndParsesTheBracedForm)
{
    EXPECT_EQ(guidToString(IID_IConnectionPointContainer), "{B196B284-BAB4-101A-B69C-00AA00341D07}");
    EXPECT_EQ(guidToString(IID_IUnknown), "{00000000-0000-0000-C000-000000000046}");
    auto g = guidFromString("{fc4801a3-2ba9-11cf-A229-00aa003d7352}");
    ASSERT_TRUE(g);
    EXPECT_EQ(*g, IID_IObjectWithSite);
    for (const char *bad : {"", "FC4801A3-2BA9-11CF-A229-00AA003D7352", "{FC4801A3-2BA9-11CF-A229-00AA003D735}",
                            "{FC4801A3-2BA9-11CF-A229-00AA003D73521}", "{FC4801A3+2BA9-11CF-A229-00AA003D7352}",
                            "{FC4801A3-2BA9-11CF-A229-00AA003D73G2}"})
        EXPECT_FALSE(guidFromString(bad)) << bad;
}

TEST(Bstr, KeepsLengthTextAndTerminator)
{
    // The length counts wide units, 4 here, against the 8 bytes of UTF-8 input. The element at
    // index 4 is the terminator just past that length, and converting back gives the same bytes.
    BSTR b = bstrFromUtf8("A\xE6\x96\xB9\xE6\xB3\x95\n");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringLen(b), 4u);
    EXPECT_EQ(b[4], 0);
    EXPECT_EQ(utf8FromBstr(b), "A\xE6\x96\xB9\xE6\xB3\x95\n");
    SysFreeString(b);
    // A null BSTR reads as length 0, and freeing it is accepted.
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
    // Allocating with no source text and length 0 still gives a BSTR of length 0, which is then
    // freed like any other.
    BSTR e = SysAllocStringLen(nullptr, 0);
    EXPECT_EQ(SysStringLen(e), 0u);
    SysFreeString(e);

    // VariantClear releases the BSTR the variant holds and resets vt to VT_EMPTY, so the variant
    // can be reused or dropped.
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = bstrFromUtf8("x");
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);
}

// Before each test, SetUp takes a path from kxtest::useTemporaryRegistry, and every RegistryFile
// in the tests below opens that path.
class RegistryTest : public testing::Test {
protected:
    void SetUp() override { path = kxtest::useTemporaryRegistry(); }
    std::string path;
};

TEST_F(RegistryTest, KeysIgnoreCaseAndKeepTheirSpelling)
{
    RegistryFile file(path);
    // The second create names the same path in other letter case and reaches the key the first one
    // made. The empty value name sets that key's unnamed value.
    ASSERT_EQ(file.update([](RegKey &root) {
        root.create("CLSID\\{ABC}\\InprocServer32").setValue("ThreadingModel", "Apartment");
        root.create("clsid\\{abc}").setValue("", "Name");
        return S_OK;
    }),
              S_OK);
    RegistryFile(path).read([](const RegKey &root) {
        const RegKey *k = root.find("Clsid\\{Abc}");
        EXPECT_NE(k, nullptr);
        if (k) {
            // The key keeps the spelling it was first created with, {ABC}, whichever case later
            // lookups use.
            EXPECT_EQ(k->name(), "{ABC}");
            EXPECT_EQ(k->value(""), "Name");
            EXPECT_EQ(k->find("inprocserver32")->value("threadingmodel"), "Apartment");
        }
        // The two creates made only one top-level key, because case does not make a second one.
        EXPECT_EQ(root.subkeys().size(), 1u);
        return S_OK;
    });
}

TEST_F(RegistryTest, ValuesWithQuotesBackslashesAndLineBreaksSurviveTheFile)
{
    const std::string awkward = "a \"quoted\" C:\\path\nline two\r\\";
    ASSERT_EQ(RegistryFile(path).update([&](RegKey &root) {
        // The key name holds a space and a bracket, and the value name holds a quote. The value
        // mixes quotes, backslashes, a line feed, a carriage return and a trailing backslash, and
        // all of them must survive serialization and parsing.
        root.create("K y]").setValue("n\"ame", awkward);
        // A key with neither values nor subkeys must still be written and read back.
        root.create("Empty");
        return S_OK;
    }),
              S_OK);
    std::optional<std::string> back;
    bool emptyKept = false;
    RegistryFile(path).read([&](const RegKey &root) {
        back = root.find("K y]")->value("n\"ame");
        emptyKept = root.find("Empty") != nullptr;
        return S_OK;
    });
    EXPECT_EQ(back, awkward);
    EXPECT_TRUE(emptyKept);
}

TEST_F(RegistryTest, AFailedChangeWritesNothingAndADamagedFileIsLeftAlone)
{
    RegistryFile file(path);
    ASSERT_EQ(file.update([](RegKey &root) { root.create("A"); return S_OK; }), S_OK);
    // update writes only when the callback returns S_OK. Here it returns E_FAIL, the same code
    // comes back, and the key B never reaches the file.
    EXPECT_EQ(file.update([](RegKey &root) {
        root.create("B");
        return E_FAIL;
    }),
              E_FAIL);
    RegistryFile(path).read([](const RegKey &root) {
        EXPECT_EQ(root.find("B"), nullptr);
        return S_OK;
    });

    { std::ofstream(path, std::ios::trunc) << "KXREG 1\nkey \"A\"\n"; } // no "end"
    // Once the file fails to parse, update returns REGDB_E_READREGDB without calling the callback
    // or rewriting the file, and read fails the same way.
    EXPECT_EQ(file.update([](RegKey &root) { root.create("C"); return S_OK; }), REGDB_E_READREGDB);
    std::ifstream in(path);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "KXREG 1\nkey \"A\"\n");
    EXPECT_EQ(file.read([](const RegKey &) { return S_OK; }), REGDB_E_READREGDB);
}

// A file of keys nested `depth` deep, each named "k".
std::string nestedFile(int depth)
{
    // There is a header line, then depth key lines, then depth end lines, with no indentation. For
    // depth 2 the text is the header, two key lines and two end lines.
    std::string text = "KXREG 1\n";
    for (int i = 0; i < depth; ++i)
        text += "key \"k\"\n";
    for (int i = 0; i < depth; ++i)
        text += "end\n";
    return text;
}

std::string contentOf(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(RegistryTest, NestingBeyondTheLimitIsRefusedAndTheFileLeftAlone)
{
    RegistryFile file(path);
    // keyPath(3) gives "k\\k\\k", a chain of keys as deep as the argument.
    const auto keyPath = [](int depth) {
        std::string p = "k";
        for (int i = 1; i < depth; ++i)
            p += "\\k";
        return p;
    };
    // At the limit the tree goes to the file and comes back.
    ASSERT_EQ(file.update([&](RegKey &root) { root.create(keyPath(kMaxRegistryDepth)); return S_OK; }), S_OK);
    // A written file indents each key and end line by one character per level. For a depth of 3,
    // the levels 0, 1 and 2 on both the key and the end lines add 6 characters, which is 3 * 2.
    EXPECT_EQ(contentOf(path).size(), nestedFile(kMaxRegistryDepth).size() +
                                          std::size_t(kMaxRegistryDepth) * (kMaxRegistryDepth - 1)); // the indent
    bool found = false;
    file.read([&](const RegKey &root) {
        found = root.find(keyPath(kMaxRegistryDepth)) != nullptr;
        return S_OK;
    });
    EXPECT_TRUE(found);
    // A change one level deeper, or far deeper, writes nothing.
    const std::string before = contentOf(path);
    // Both a tree one level past the limit and a tree of 200000 levels make update return
    // REGDB_E_WRITEREGDB, and the file stays byte for byte as before.
    for (int depth : {kMaxRegistryDepth + 1, 200000}) {
        EXPECT_EQ(file.update([&](RegKey &root) { root.create(keyPath(depth)); return S_OK; }), REGDB_E_WRITEREGDB);
        EXPECT_EQ(contentOf(path), before);
    }
    // A file nested too deep is refused whole, without running out of stack.
    for (int depth : {kMaxRegistryDepth + 1, 200000}) {
        // A file nested past the limit is rejected by read, by update and by parseRegistry, and
        // update does not overwrite it.
        const std::string deep = nestedFile(depth);
        { std::ofstream(path, std::ios::trunc | std::ios::binary) << deep; }
        EXPECT_EQ(file.read([](const RegKey &) { return S_OK; }), REGDB_E_READREGDB);
        EXPECT_EQ(file.update([](RegKey &root) { root.create("C"); return S_OK; }), REGDB_E_READREGDB);
        EXPECT_EQ(contentOf(path), deep);
        EXPECT_THROW(parseRegistry(deep), std::runtime_error);
    }
}

TEST_F(RegistryTest, ConcurrentWritersFromSeveralProcessesLoseNothing)
{
    // Registration may run while the program starts: changes from separate
    // processes must all land.
    constexpr int kProcesses = 4, kKeysEach = 25;
    // Each child runs 25 separate updates, each adding P<p>\K<k>. The child ends with _exit, so it
    // skips atexit handlers and static destructors it shares with the test process.
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = ::fork();
        // If fork fails, the assertion ends the test before any child is waited on.
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int k = 0; k < kKeysEach; ++k)
                RegistryFile(path).update([&](RegKey &root) {
                    root.create("P" + std::to_string(p) + "\\K" + std::to_string(k));
                    return S_OK;
                });
            ::_exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t c : children) {
        int status = 0;
        ::waitpid(c, &status, 0);
        // The children always call _exit(0), so a nonzero status or a signal here means a child
        // crashed inside update.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // The top-level keys are P0 to P3. Counting their subkeys totals every K key, and any update
    // lost to an interleaved read and write leaves the sum below 100.
    std::size_t total = 0;
    RegistryFile(path).read([&](const RegKey &root) {
        for (const auto &[name, key] : root.subkeys())
            total += key->subkeys().size();
        return S_OK;
    });
    EXPECT_EQ(total, std::size_t(kProcesses * kKeysEach));
}

// KX_COM_REGISTRY is used as the path unchanged. Without it, the file sits in the program's folder
// under XDG_CONFIG_HOME, and without that, under HOME/.config. Each variable is unset before the
// next case, and HOME is left set afterwards.
TEST(RegistryLocation, EnvironmentOverridesTheConfigurationFolder)
{
    ::setenv("KX_COM_REGISTRY", "/tmp/some/where.reg", 1);
    EXPECT_EQ(RegistryFile::defaultPath(), "/tmp/some/where.reg");
    ::unsetenv("KX_COM_REGISTRY");
    ::setenv("XDG_CONFIG_HOME", "/home/u/cfg", 1);
    EXPECT_EQ(RegistryFile::defaultPath(), "/home/u/cfg/Kormix/classes.reg");
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(RegistryFile::defaultPath(), "/home/u/.config/Kormix/classes.reg");
}

// ---- Registrar

constexpr const char *kScript = R"(
HKCR
{
	Demo.Thing.1 = s 'Thing Class'
	{
		CLSID = s '{11111111-2222-3333-4444-555555555555}'
	}
	NoRemove CLSID
	{
		ForceRemove {11111111-2222-3333-4444-555555555555} = s 'Thing Class'
		{
			ForceRemove 'Programmable'
			InprocServer32 = s '%MODULE%'
			{
				val ThreadingModel = s 'Apartment'
			}
		}
	}
}
)";

class RegistrarTest : public RegistryTest {
protected:
    // Each helper opens a fresh RegistryFile and reads the current file. dump serializes the whole
    // tree so that two states can be compared as text.
    std::string dump()
    {
        std::string s;
        RegistryFile(path).read([&](const RegKey &root) {
            s = serializeRegistry(root);
            return S_OK;
        });
        return s;
    }
    // Returns nullopt when the key is missing. Otherwise it returns whatever the key's value for
    // that name gives.
    std::optional<std::string> value(const std::string &key, const std::string &name = "")
    {
        std::optional<std::string> v;
        RegistryFile(path).read([&](const RegKey &root) {
            if (const RegKey *k = root.find(key))
                v = k->value(name);
            return S_OK;
        });
        return v;
    }
    bool exists(const std::string &key)
    {
        bool e = false;
        RegistryFile(path).read([&](const RegKey &root) {
            e = root.find(key) != nullptr;
            return S_OK;
        });
        return e;
    }
    // The replacement path holds an apostrophe and a space. The registered value must equal it
    // exactly, even though the script quotes strings with apostrophes.
    Replacements module{{"MODULE", "/opt/it's here/demo.so"}};
};

// A single registration creates the ProgID and CLSID keys with their unnamed values, the named
// ThreadingModel value, and the Programmable key, which has no value.
TEST_F(RegistrarTest, RegistersKeysValuesAndReplacements)
{
    ASSERT_EQ(runRegistryScript(kScript, module, true, RegistryFile(path)), S_OK);
    EXPECT_EQ(value("Demo.Thing.1"), "Thing Class");
    EXPECT_EQ(value("Demo.Thing.1\\CLSID"), "{11111111-2222-3333-4444-555555555555}");
    const std::string cls = "CLSID\\{11111111-2222-3333-4444-555555555555}";
    EXPECT_EQ(value(cls + "\\InprocServer32"), "/opt/it's here/demo.so");
    EXPECT_EQ(value(cls + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_TRUE(exists(cls + "\\Programmable"));
}

// After Stale and Programmable\Old are added, registering again yields the same dump as the first
// run. The ForceRemove keys are therefore cleared of entries the script does not name.
TEST_F(RegistrarTest, RegisteringTwiceLeavesOneSetAndForceRemoveClearsStaleEntries)
{
    ASSERT_EQ(runRegistryScript(kScript, module, true, RegistryFile(path)), S_OK);
    const std::string once = dump();
    const std::string cls = "CLSID\\{11111111-2222-3333-4444-555555555555}";
    RegistryFile(path).update([&](RegKey &root) {
        root.create(cls + "\\Stale");
        root.create(cls + "\\Programmable\\Old");
        return S_OK;
    });
    ASSERT_EQ(runRegistryScript(kScript, module, true, RegistryFile(path)), S_OK);
    EXPECT_EQ(dump(), once);
}

// Unregistering deletes the class key but keeps the NoRemove CLSID key along with its other
// subkey. It removes Demo.Thing.1\CLSID but keeps Demo.Thing.1, which still holds a subkey the
// script never names.
TEST_F(RegistrarTest, RemovingKeepsNoRemoveKeysAndKeysWithForeignSubkeys)
{
    RegistryFile(path).update([](RegKey &root) {
        root.create("CLSID\\{OTHER}");
        root.create("Demo.Thing.1\\Foreign");
        return S_OK;
    });
    ASSERT_EQ(runRegistryScript(kScript, module, true, RegistryFile(path)), S_OK);
    ASSERT_EQ(runRegistryScript(kScript, module, false, RegistryFile(path)), S_OK);
    EXPECT_TRUE(exists("CLSID\\{OTHER}"));
    EXPECT_FALSE(exists("CLSID\\{11111111-2222-3333-4444-555555555555}"));
    EXPECT_TRUE(exists("Demo.Thing.1\\Foreign")); // not ours: the key stays for it
    EXPECT_FALSE(exists("Demo.Thing.1\\CLSID"));
    // Removing again finds nothing to remove and is no error.
    EXPECT_EQ(runRegistryScript(kScript, module, false, RegistryFile(path)), S_OK);
}

TEST_F(RegistrarTest, AScriptNestedTooDeepChangesNothing)
{
    // nested(2) is "HKCR { A { A = s 'x' } }": depth - 1 opening A blocks, then an innermost A
    // with a value, so the deepest key lies depth levels down.
    const auto nested = [](int depth) {
        std::string s = "HKCR {";
        for (int i = 1; i < depth; ++i)
            s += " A {";
        s += " A = s 'x'";
        for (int i = 0; i < depth; ++i)
            s += " }";
        return s;
    };
    EXPECT_EQ(runRegistryScript(nested(kMaxRegistryDepth), module, true, RegistryFile(path)), S_OK);
    EXPECT_TRUE(exists("A"));
    EXPECT_EQ(runRegistryScript(nested(kMaxRegistryDepth), module, false, RegistryFile(path)), S_OK);
    EXPECT_FALSE(exists("A"));
    // Scripts past the limit, up to 100000 levels, fail with DISP_E_EXCEPTION, and no A key is
    // written.
    for (int depth : {kMaxRegistryDepth + 1, 100000}) {
        EXPECT_EQ(runRegistryScript(nested(depth), module, true, RegistryFile(path)), DISP_E_EXCEPTION) << depth;
        EXPECT_FALSE(exists("A")) << depth;
    }
}

TEST_F(RegistrarTest, ABrokenScriptChangesNothing)
{
    const char *broken[] = {
        "HKCR { A = s 'x' ",                 // unbalanced
        "HKLM { A = s 'x' }",                // other root
        "HKCR { A = d '1' }",                // not a string
        "HKCR { A = s 'x' } %UNKNOWN%",      // unknown replacement
        "HKCR { A = s 'unterminated }",
        "HKCR { val }",
    };
    for (const char *s : broken) {
        // Every damaged script fails as a whole, with no A key left behind, even where the damage
        // comes after A's line.
        EXPECT_EQ(runRegistryScript(s, module, true, RegistryFile(path)), DISP_E_EXCEPTION) << s;
        EXPECT_FALSE(exists("A")) << s;
    }
}

} // namespace
