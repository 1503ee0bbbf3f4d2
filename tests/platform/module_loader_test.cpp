// The module loader on a tiny test library: DllMain with both reasons,
// exports by name and by ordinal, reference counts, per-module resources
// and the failures (missing file, refused attach, unknown handles).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ce/module.h"
#include "ce/resource.h"

namespace {

// One DllMain call as the test module reports it, including whether it found its own resource at
// that moment.
struct Call {
  HINSTANCE instance;
  DWORD reason;
  BOOL ownResourceFound;
};
// Global because the module calls Record as a plain function, with no way to pass the fixture
// along.
std::vector<Call> g_calls;

void Record(HINSTANCE instance, DWORD reason, BOOL found) { g_calls.push_back({instance, reason, found}); }

// Widens byte by byte, which is right only for ASCII paths.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class ModuleLoader : public testing::Test {
 protected:
  void SetUp() override {
    char sink[32];
    // The module gets the address of Record as hexadecimal text in the environment. That works
    // because it is loaded into this same process, and it has to be set before the load, since
    // attaching already reports.
    std::snprintf(sink, sizeof sink, "%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&Record)));
    setenv("NORVANE_TEST_MODULE_SINK", sink, 1);
    // The refused-attach test sets this variable and leaves it set, so every test begins by
    // clearing it.
    unsetenv("NORVANE_TEST_MODULE_FAIL");
    g_calls.clear();
  }
  std::u16string path_ = Wide(NORVANE_TEST_MODULE);
};

TEST_F(ModuleLoader, LoadFindByOrdinalAndFreeCallDllMainWithBothReasons) {
  HMODULE m = LoadLibraryW(path_.c_str());
  ASSERT_NE(m, 0u);
  ASSERT_EQ(g_calls.size(), 1u);
  // The instance given to DllMain is the same value that LoadLibraryW returns as the handle.
  EXPECT_EQ(g_calls[0].instance, m);
  EXPECT_EQ(g_calls[0].reason, static_cast<DWORD>(DLL_PROCESS_ATTACH));
  EXPECT_TRUE(g_calls[0].ownResourceFound);  // resources are there while it attaches

  auto byOrdinal = reinterpret_cast<int (*)(int)>(GetProcAddress(m, MAKEINTRESOURCE(240)));
  ASSERT_NE(byOrdinal, nullptr);
  // The function exported as 240 answers 480 for 2. Ordinal 3 below gives a different function, so
  // the number really selects the export.
  EXPECT_EQ(byOrdinal(2), 480);
  auto other = reinterpret_cast<int (*)(int)>(GetProcAddress(m, MAKEINTRESOURCE(3)));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other(1), 8);
  auto add = reinterpret_cast<int (*)(int, int)>(GetProcAddress(m, u"TestModuleAdd"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);

  EXPECT_TRUE(FreeLibrary(m));
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[1].instance, m);
  EXPECT_EQ(g_calls[1].reason, static_cast<DWORD>(DLL_PROCESS_DETACH));
  EXPECT_FALSE(FreeLibrary(m));  // gone
  EXPECT_EQ(GetProcAddress(m, MAKEINTRESOURCE(240)), nullptr);
}

TEST_F(ModuleLoader, MissingExportsAnswerNull) {
  HMODULE m = LoadLibraryW(path_.c_str());
  ASSERT_NE(m, 0u);
  // Cleared first, so that the error read below must come from the failed lookup.
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(m, MAKEINTRESOURCE(241)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_EQ(GetProcAddress(m, u"NoSuchFunction"), nullptr);
  // The ordinal function has no name; the platform's own symbols are not
  // this module's exports.
  EXPECT_EQ(GetProcAddress(m, u"TestModuleByOrdinal"), nullptr);
  EXPECT_EQ(GetProcAddress(m, u"FindResourceW"), nullptr);
  EXPECT_EQ(GetProcAddress(m, nullptr), nullptr);
  // A handle that was never given out is a different error from a missing export in a loaded
  // module.
  EXPECT_EQ(GetProcAddress(0x5555u, u"TestModuleAdd"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  FreeLibrary(m);
}

TEST_F(ModuleLoader, SecondLoadCountsAReferenceWithoutDllMain) {
  HMODULE a = LoadLibraryW(path_.c_str());
  HMODULE b = LoadLibraryW(path_.c_str());
  ASSERT_NE(a, 0u);
  EXPECT_EQ(a, b);
  EXPECT_EQ(g_calls.size(), 1u);
  // The first free only lowers the count: there is no detach and exports still resolve. The second
  // free detaches.
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_EQ(g_calls.size(), 1u);  // still loaded
  EXPECT_NE(GetProcAddress(a, MAKEINTRESOURCE(240)), nullptr);
  EXPECT_TRUE(FreeLibrary(b));
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[1].reason, static_cast<DWORD>(DLL_PROCESS_DETACH));
}

TEST_F(ModuleLoader, ModuleHandleByNameAndMainProgram) {
  HMODULE main = GetModuleHandleW(nullptr);
  EXPECT_NE(main, 0u);
  // The main program has a handle like a module but cannot be freed through it.
  EXPECT_FALSE(FreeLibrary(main));
  std::string file = NORVANE_TEST_MODULE;
  std::u16string name = Wide(file.substr(file.find_last_of('/') + 1));
  // Asking for a handle does not load anything, so the name is unknown until LoadLibraryW has run.
  // After that the bare file name and the full path both find the module.
  EXPECT_EQ(GetModuleHandleW(name.c_str()), 0u);
  HMODULE m = LoadLibraryW(path_.c_str());
  EXPECT_EQ(GetModuleHandleW(name.c_str()), m);
  EXPECT_EQ(GetModuleHandleW(path_.c_str()), m);
  FreeLibrary(m);
  EXPECT_EQ(GetModuleHandleW(name.c_str()), 0u);
}

TEST_F(ModuleLoader, EachModuleFindsItsOwnResources) {
  HMODULE m = LoadLibraryW(path_.c_str());
  ASSERT_NE(m, 0u);
  HRSRC own = FindResourceW(m, MAKEINTRESOURCE(130), RT_RCDATA);
  ASSERT_NE(own, 0u);
  EXPECT_EQ(SizeofResource(m, own), 2u);
  EXPECT_EQ(*static_cast<const BYTE*>(LockResource(LoadResource(m, own))), 7);
  // The same number under another type is not found in this module, and the search does not fall
  // back to the main program. The next line checks the other direction.
  EXPECT_EQ(FindResourceW(m, MAKEINTRESOURCE(130), RT_DIALOG), 0u);  // the main program's, not its
  EXPECT_EQ(FindResourceW(0, u"TESTDATA", RT_RCDATA), 0u);
  // Taken before the module is freed, so that the checks below use handles that were once valid.
  HGLOBAL data = LoadResource(m, own);
  FreeLibrary(m);
  // Handles into an unloaded module answer nothing.
  EXPECT_EQ(LockResource(data), nullptr);
  EXPECT_EQ(SizeofResource(m, own), 0u);
  EXPECT_EQ(FindResourceW(m, MAKEINTRESOURCE(130), RT_RCDATA), 0u);
}

TEST_F(ModuleLoader, RefusedAttachUnloadsAndFails) {
  setenv("NORVANE_TEST_MODULE_FAIL", "1", 1);
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(path_.c_str()), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
  // A refused attach is followed by a detach call, so the module can undo what it had begun. After
  // that it is no longer registered under its name.
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0].reason, static_cast<DWORD>(DLL_PROCESS_ATTACH));
  EXPECT_EQ(g_calls[1].reason, static_cast<DWORD>(DLL_PROCESS_DETACH));
  std::string file = NORVANE_TEST_MODULE;
  std::u16string name = Wide(file.substr(file.find_last_of('/') + 1));
  EXPECT_EQ(GetModuleHandleW(name.c_str()), 0u);
}

TEST_F(ModuleLoader, MissingOrInvalidFileAnswersNull) {
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(u"/nonexistent/libnothing.so"), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(LoadLibraryW(u""), 0u);
  EXPECT_EQ(LoadLibraryW(nullptr), 0u);
  // A readable file that is no library, as opposed to a missing one. The test needs
  // NORVANE_SOURCE_DIR in its environment.
  std::u16string source = Wide(std::string(std::getenv("NORVANE_SOURCE_DIR")) + "/CMakeLists.txt");
  EXPECT_EQ(LoadLibraryW(source.c_str()), 0u);  // not a shared object
  // None of the failed loads got as far as calling DllMain.
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(ModuleLoader, TheItemLibraryLoadsWithItsResources) {
  std::u16string item = Wide(NORVANE_ITEM_LIBRARY);
  HMODULE m = LoadLibraryW(item.c_str());
  ASSERT_NE(m, 0u);
  // Here both the name and the type of the resource are strings, while the icon group below is
  // found by number.
  EXPECT_NE(FindResourceW(m, u"HI_RES_AWARE", u"CEUX"), 0u);
  EXPECT_NE(FindResourceW(m, MAKEINTRESOURCE(128), RT_GROUP_ICON), 0u);
  EXPECT_TRUE(FreeLibrary(m));
}

}  // namespace
