// The Today host's notices about the watched entry, its following of the
// default route, and the default device folder's home.
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/common/device_home.h"
#include "host/common/route_follow.h"
#include "host/common/watch_checks.h"

namespace {

using today::WatchFacts;

TEST(WatchChecks, AMissingEntryIsNamedWithTheOnesThereAre) {
  struct Case {
    const char* what;
    WatchFacts facts;
    std::string notice;
  };
  const Case cases[] = {
      {"there", {u"wlan0", {u"eth0", u"wlan0"}, false, ""}, ""},
      {"nothing watched", {u"", {u"eth0"}, false, ""}, ""},
      {"missing",
       {u"wlan9", {u"eth0", u"wlan0"}, false, ""},
       "the watched interface \"wlan9\" does not exist; this machine has eth0, wlan0 (choose one in Settings, \"Target\")"},
      {"no entries at all",
       {u"wwan0", {}, false, ""},
       "the watched interface \"wwan0\" does not exist; this machine has none (choose one in Settings, \"Target\")"},
      // The loopback exists but is never an entry: it is named as what it is.
      {"loopback",
       {u"lo", {u"eth0"}, false, "", true},
       "the watched interface \"lo\" is the loopback interface, which is not metered (its traffic never leaves "
       "this machine); this machine has eth0 (choose one in Settings, \"Target\")"},
      // Entry names hold 20 characters: a longer profile name matches cut.
      {"a long name matches within 20", {u"Mobile broadband profile 1", {u"Mobile broadband pro"}, false, ""}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(today::MissingEntryNotice(c.facts), c.notice) << c.what;
}

TEST(WatchChecks, TheLoopbackIsToldByItsFlags) {
  std::string root = testing::TempDir() + "watch_checks_net";
  const struct {
    const char* name;
    const char* flags;  // null: no such interface
    bool loopback;
  } cases[] = {{"lo0", "0x9\n", true}, {"eth0", "0x1003\n", false}, {"wlan9", nullptr, false},
               {"bad", "zz\n", false}};
  for (const auto& c : cases) {
    std::filesystem::create_directories(root + "/" + c.name);
    if (c.flags) std::ofstream(root + "/" + c.name + "/flags") << c.flags;
    EXPECT_EQ(today::IsLoopbackInterface(root, c.name), c.loopback) << c.name;
  }
  EXPECT_FALSE(today::IsLoopbackInterface(root, "../watch_checks_net/lo0"));
  // Every network namespace has its loopback "lo".
  if (std::filesystem::exists("/sys/class/net/lo/flags")) {
    EXPECT_TRUE(today::IsLoopbackInterface("/sys/class/net", "lo"));
  }
  std::filesystem::remove_all(root);
}

TEST(WatchChecks, DisconnectOnExceedOnTheDefaultRouteIsWarnedOf) {
  struct Case {
    const char* what;
    WatchFacts facts;
    bool warned;
  };
  const Case cases[] = {
      {"on, default route", {u"eth0", {u"eth0"}, true, "eth0"}, true},
      {"off", {u"eth0", {u"eth0"}, false, "eth0"}, false},
      {"another interface", {u"wwan0", {u"eth0", u"wwan0"}, true, "eth0"}, false},
      {"no default route", {u"eth0", {u"eth0"}, true, ""}, false},
      {"nothing watched", {u"", {u"eth0"}, true, "eth0"}, false},
  };
  for (const Case& c : cases) {
    std::string notice = today::CutOffNotice(c.facts);
    // A warning needs the setting on and a watched name equal to the default route's interface;
    // each row without a warning breaks one of these conditions.
    EXPECT_EQ(!notice.empty(), c.warned) << c.what;
    if (c.warned) {
      EXPECT_NE(notice.find("eth0 carries the default route"), std::string::npos) << notice;
    }
  }
}

using today::MarkerAction;

TEST(RouteFollow, TheRouteIsWatchedAndFollowedOnlyWhileNoEntryIsChosen) {
  struct Case {
    const char* what;
    std::u16string connect;
    std::string chosen;
    std::string route;
    std::u16string watch;
    MarkerAction marker;
    std::string noticeHas;
  };
  const Case cases[] = {
      {"nothing chosen: the route's interface", u"", "", "eth0", u"eth0", MarkerAction::Write,
       "no interface is chosen to watch: watching eth0, the interface of the default route"},
      {"nothing chosen, no route: nothing to watch", u"", "", "", u"", MarkerAction::Keep, ""},
      {"the route moved: followed, and told", u"eth0", "eth0", "wlan0", u"wlan0", MarkerAction::Write,
       "the default route moved from eth0 to wlan0: watching wlan0"},
      {"the route stays: nothing", u"eth0", "eth0", "eth0", u"", MarkerAction::Keep, ""},
      {"the route went: the last one stays watched", u"eth0", "eth0", "", u"", MarkerAction::Keep, ""},
      {"the user chose the route's interface: not taken for the meter's choice", u"eth0", "", "eth0", u"", MarkerAction::Keep, ""},
      {"the user's entry: never changed", u"wwan0", "", "eth0", u"", MarkerAction::Keep, ""},
      {"the user chose another: the record goes", u"wwan0", "eth0", "wlan0", u"", MarkerAction::Remove, ""},
  };
  for (const Case& c : cases) {
    today::RouteStep step = today::NextRouteStep(c.connect, c.chosen, c.route);
    EXPECT_EQ(step.watch, c.watch) << c.what;
    EXPECT_EQ(step.marker, c.marker) << c.what;
    if (c.noticeHas.empty()) {
      EXPECT_EQ(step.notice, "") << c.what;
    } else {
      EXPECT_NE(step.notice.find(c.noticeHas), std::string::npos) << c.what << ": " << step.notice;
    }
  }
}

class HomeEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only variables that are set are saved, and as string copies, since the pointers from getenv
    // may not outlive a later setenv.
    for (const char* name : {"HOME", "XDG_DATA_HOME"})
      if (const char* v = std::getenv(name)) saved_.emplace_back(name, v);
  }
  void TearDown() override {
    // Both are cleared first, so a variable that was unset before the test ends up unset again.
    unsetenv("HOME");
    unsetenv("XDG_DATA_HOME");
    for (auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
  }
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(HomeEnv, TheDeviceFolderFollowsXdgThenHomeThenThePasswordDatabase) {
  std::string root, error;
  setenv("XDG_DATA_HOME", "/x/data", 1);
  setenv("HOME", "/h/me", 1);
  ASSERT_TRUE(today::DefaultDeviceFolder(&root, &error));
  // XDG_DATA_HOME is used as it stands and wins over HOME, which is also set here.
  EXPECT_EQ(root, "/x/data/norvane/device");
  unsetenv("XDG_DATA_HOME");
  ASSERT_TRUE(today::DefaultDeviceFolder(&root, &error));
  // HOME is not a data folder itself, so .local/share is put between it and the program's own
  // path.
  EXPECT_EQ(root, "/h/me/.local/share/norvane/device");
  setenv("HOME", "", 1);  // empty counts as unset
  passwd* me = getpwuid(getuid());
  // A user id may have no entry or an empty home, and then there is no path to compare with. The
  // skip leaves the test body, but TearDown still runs.
  if (!me || !me->pw_dir || !*me->pw_dir) GTEST_SKIP() << "this user has no home in the password database";
  ASSERT_TRUE(today::DefaultDeviceFolder(&root, &error)) << error;
  EXPECT_EQ(root, std::string(me->pw_dir) + "/.local/share/norvane/device");
}

TEST(WritableProbe, NamesTheFolderThatRefusesAndItsReason) {
  EXPECT_EQ(today::WhyNotWritable(testing::TempDir()), "");
  // A folder that does not exist is judged by the nearest one above it.
  EXPECT_EQ(today::WhyNotWritable(testing::TempDir() + "/no/such/folder"), "");
  // No file can be made in /proc/self, whoever runs this; the reason is the
  // system's own.
  std::string why = today::WhyNotWritable("/proc/self/no-such");
  // Searching backwards from position 0 can match only at the start, so this is a prefix check.
  // The folder named is /proc/self, the nearest that exists, not the one asked for.
  EXPECT_EQ(why.rfind(", /proc/self: ", 0), 0u) << why;
  EXPECT_GT(why.size(), std::string(", /proc/self: ").size()) << why;
}

}  // namespace
