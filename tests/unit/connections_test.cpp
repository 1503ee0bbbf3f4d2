// Connections: their names, where their folders are, which folders are
// connections, and the overview's table with its total.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "host/cli/status_all.h"
#include "host/common/connections.h"

namespace {
namespace fs = std::filesystem;

TEST(ConnectionName, OnlyNamesThatAreSafeAsFileUnitAndLabel) {
  struct Case {
    const char* name;
    bool valid;
  };
  const Case cases[] = {
      {"default", true}, {"lte", true},        {"wan-2_b", true},  {"4G", true},
      {"", false},       {"..", false},        {".", false},       {"a/b", false},
      {"../x", false},   {".hidden", false},   {"-x", false},      {"_x", false},
      {"a b", false},    {"wwan0\n", false},   {"é", false},       {"a$b", false},
      {"device", false},  // the default connection's folder
      {"abcdefghijklmnopqrstuvwxyz012345", true}, {"abcdefghijklmnopqrstuvwxyz0123456", false},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(today::ValidConnectionName(c.name, &why), c.valid) << '"' << c.name << '"';
    EXPECT_EQ(why.empty(), c.valid) << c.name;
  }
}

TEST(ConnectionFolder, TheDefaultIsTheSingleFolderOfOld) {
  EXPECT_EQ(today::ConnectionFolder("/d/norvane", "default"), "/d/norvane/device");
  EXPECT_EQ(today::ConnectionFolder("/d/norvane", "lte"), "/d/norvane/lte");
  EXPECT_EQ(today::ConnectionNameOf("/d/norvane/device"), "default");
  EXPECT_EQ(today::ConnectionNameOf("/d/norvane/device/"), "default");
  EXPECT_EQ(today::ConnectionNameOf("/d/norvane/lte"), "lte");
}

TEST(ConnectionFolder, TheDataFolderFollowsAnAbsoluteXdgElseHome) {
  const char* xdg = getenv("XDG_DATA_HOME");
  const char* home = getenv("HOME");
  std::string savedXdg = xdg ? xdg : "", savedHome = home ? home : "";
  std::string data, error;
  setenv("XDG_DATA_HOME", "/x/data", 1);
  ASSERT_TRUE(today::DataFolder(&data, &error));
  EXPECT_EQ(data, "/x/data/norvane");
  setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored
  setenv("HOME", "/h/me", 1);
  ASSERT_TRUE(today::DataFolder(&data, &error));
  EXPECT_EQ(data, "/h/me/.local/share/norvane");
  xdg ? setenv("XDG_DATA_HOME", savedXdg.c_str(), 1) : unsetenv("XDG_DATA_HOME");
  home ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
}

TEST(ListConnections, DeviceFoldersWithGoodNamesTheDefaultFirst) {
  fs::path data = fs::path(testing::TempDir()) / "norvane-connections-list";
  fs::remove_all(data);
  for (const char* folder : {"zeta/registry", "device/windows", "alpha/registry", ".add-x-123/registry",
                             "default/registry", "bad name/registry", "empty", "history-only/history"})
    fs::create_directories(data / folder);
  std::ofstream(data / "file") << "not a folder";
  fs::create_directory_symlink(data / "alpha", data / "linked");
  EXPECT_EQ(today::ListConnections(data.string()), (std::vector<std::string>{"default", "alpha", "zeta"}));
  EXPECT_TRUE(today::ListConnections((data / "missing").string()).empty());
  fs::remove_all(data);
}

figures::Figures Connection(const char* currency, int64_t dayKB, int64_t totalCents, bool running) {
  figures::Figures f;
  f.interface = "wwan0";
  f.currency = currency;
  f.running = running;
  f.periods[figures::kDay].inKB = dayKB;
  f.periods[figures::kDay].outKB = dayKB;
  f.periods[figures::kTotal].cents = totalCents;
  return f;
}

// The last row of the table, split into its cells.
std::vector<std::string> TotalRow(const std::string& table) {
  size_t at = table.find("\ntotal ");
  std::vector<std::string> cells;
  std::string line = table.substr(at + 1, table.find('\n', at + 1) - at - 1), cell;
  for (char c : line + " ") {
    if (c != ' ') cell += c;
    else if (!cell.empty()) cells.push_back(cell), cell.clear();
  }
  return cells;
}

TEST(StatusTable, MoneyIsTotalledOnlyWhereTheCurrenciesAgree) {
  struct Case {
    const char* currencyA;
    const char* currencyB;
    std::vector<std::string> total;  // the total row's cells
    bool note;
  };
  const Case cases[] = {
      {"EUR", "EUR", {"total", "1.50", "0.00", "0.00", "0.00", "EUR", "0.00", "EUR", "3.50", "EUR"}, false},
      {"EUR", "USD", {"total", "1.50", "0.00", "0.00", "-", "-", "-"}, true},
      {"", "", {"total", "1.50", "0.00", "0.00", "0.00", "0.00", "3.50"}, false},
  };
  for (const Case& c : cases) {
    std::vector<figures::Figures> all = {Connection(c.currencyA, 512, 100, false),
                                         Connection(c.currencyB, 256, 250, true)};
    std::string table = cli::StatusTable({"default", "lte"}, all);
    EXPECT_EQ(TotalRow(table), c.total) << table;
    EXPECT_EQ(table.find("currencies differ") != std::string::npos, c.note) << table;
    EXPECT_NE(table.find("\nlte "), std::string::npos) << table;
    EXPECT_NE(table.find("running"), std::string::npos) << table;
  }
}

}  // namespace
