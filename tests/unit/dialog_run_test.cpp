// The five dialogs run for real on the simulated device: opened from their
// templates, filled as a user fills them (typing, picking entries, ticking
// boxes, soft keys and the done button), polled by their 300 ms timer and
// confirmed or cancelled; then the record, the registry values written
// (names, types, sizes, order) and the message boxes are checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ce/controls.h"
#include "ce/device.h"
#include "ce/dialog.h"
#include "ce/module.h"
#include "ce/msgbox.h"
#include "ce/net_script.h"
#include "ce/registry.h"
#include "ce/resource.h"
#include "ce/ui_host.h"
#include "ce/user.h"
#include "core/meter_state.h"
#include "core/settings.h"
#include "core/text.h"
#include "dialogs/custom_view_dialog.h"
#include "dialogs/dialogs.h"
#include "dialogs/frame.h"
#include "dialogs/limits_dialog.h"
#include "dialogs/settings_dialog.h"
#include "dialogs/tariff_dialog.h"
#include "support/device_fixture.h"
#include "support/hive_values.h"
#include "support/meter_state_reset.h"
#include "support/png_compare.h"

namespace {

using ce::sim::Advance;

// Drives each dialog through the simulated window system and checks what reaches MeterState, the
// registry and the message boxes. Run opens the dialog and plays a script against it; the script
// moves simulated time with Advance so that the poll runs, and ends by closing the dialog. Small
// helpers read controls on the UI thread. Stored values are checked in two ways: by content
// through the registry calls, and by name, type, size and order from the hive files. MeterState
// outlives a dialog, so tests that open several in a row carry its values over.
StoredValue Dword(const char* name) { return {name, "dword", 4}; }
// Binary values are listed as "hex", and their size is the full byte count stored, not the length
// of the text inside.
StoredValue Binary(const char* name, size_t bytes) { return {name, "hex", bytes}; }

// Runs one dialog from its template in the item's resources, as the main
// menu does, with no owner window.
void RunDialogTemplate(int id) {
  HRSRC found = FindResourceW(rec.Instance, MAKEINTRESOURCEW(id), RT_DIALOG);
  ASSERT_NE(found, 0u) << "template " << id;
  const void* data = LockResource(LoadResource(rec.Instance, found));
  ASSERT_NE(data, nullptr);
  DialogBoxIndirectParamW(rec.Instance, static_cast<const DLGTEMPLATE*>(data), 0, DialogProcedureFor(id), LPARAM(&rec));
}

class DialogRun : public SimDeviceTest {
 protected:
  void SetUp() override {
    ResetMeterState();
    ce::sim::ClearMessageBoxes();
    rec.Instance = GetModuleHandleW(nullptr);
    rec.Scale = 1;
    rec.blocksize = 1048576;
  }
  void TearDown() override {
    ce::sim::FailRegistryOpen(0);
    ce::sim::FailRegistryCreate(0);
    ce::sim::ResetWindowSystem();
    ResetMeterState();
  }

  // Opens dialog `id` and runs `script` against it; the dialog must be
  // closed when the script ends.
  void Run(int id, const std::function<void()>& script) {
    // The first function opens the dialog and stays inside its modal loop; the second plays the
    // user meanwhile.
    ce::sim::RunScript([id] { RunDialogTemplate(id); },
                       [&] {
                         // A box shown while the dialog opens (the phonebook error) comes first.
                         while (ce::sim::MessageBoxOpen()) ce::sim::AnswerMessageBox(IDOK);
                         // An assertion failing here leaves the lambda before the script runs, so
                         // the script can count on an open dialog.
                         ASSERT_NE(ce::sim::ActiveDialog(), 0u);
                         script();
                         while (ce::sim::MessageBoxOpen()) ce::sim::AnswerMessageBox(IDOK);
                         // A script that forgets to press a soft key or the done button is
                         // reported here.
                         EXPECT_EQ(ce::sim::ActiveDialog(), 0u) << "dialog still open";
                       });
  }

  // Text and selection of a control of the open dialog, read on the UI thread.
  std::u16string Text(int id) {
    // The lambda fills a local by reference and the value is returned right after OnUi, so the
    // read has to be finished by then. The 128-character buffer is longer than the 99 characters a
    // template can hold.
    std::u16string text;
    ce::sim::OnUi([&] {
      WCHAR buffer[128] = {};
      GetDlgItemTextW(ce::sim::ActiveDialog(), id, buffer, 128);
      text = buffer;
    });
    return text;
  }
  // Gives -1 when nothing is selected, the value CB_GETCURSEL returns in that case.
  int Selected(int id) {
    int index = 0;
    ce::sim::OnUi([&] { index = int(SendDlgItemMessageW(ce::sim::ActiveDialog(), id, CB_GETCURSEL, 0, 0)); });
    return index;
  }
  // CB_GETLBTEXT takes no buffer length, so an entry read this way must fit in 64 characters with
  // its terminator.
  std::u16string Entry(int id, int index) {
    std::u16string text;
    ce::sim::OnUi([&] {
      WCHAR buffer[64] = {};
      SendDlgItemMessageW(ce::sim::ActiveDialog(), id, CB_GETLBTEXT, WPARAM(index), LPARAM(buffer));
      text = buffer;
    });
    return text;
  }
  int Count(int id) {
    int n = 0;
    ce::sim::OnUi([&] { n = int(SendDlgItemMessageW(ce::sim::ActiveDialog(), id, CB_GETCOUNT, 0, 0)); });
    return n;
  }
  // Selects entry `index` of a box as a pick from its list does: the
  // selection, then CBN_SELCHANGE to the dialog. Used for the boxes with an
  // edit field of their own, whose scripted pick does not keep its selection
  // on this platform yet.
  void Pick(int id, int index) {
    // CB_SETCURSEL sends no notification by itself, so without the second message the dialog would
    // not react to the new selection. SendMessageW returns after the dialog has handled it, so a
    // test can check the effect at once.
    ce::sim::OnUi([&] {
      HWND dialog = ce::sim::ActiveDialog();
      SendDlgItemMessageW(dialog, id, CB_SETCURSEL, WPARAM(index), 0);
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), LPARAM(GetDlgItem(dialog, id)));
    });
  }
  // Only the plain checked state counts; an indeterminate box reads as not checked.
  bool Checked(int id) {
    bool on = false;
    ce::sim::OnUi([&] { on = IsDlgButtonChecked(ce::sim::ActiveDialog(), id) == BST_CHECKED; });
    return on;
  }

  // Reads the hive file on the host rather than calling the registry functions, because the order
  // and stored type of the values are part of what is checked.
  std::vector<StoredValue> UserValues() { return ValuesInFile(device.Host(kUserHive), kUserSection); }
  std::vector<StoredValue> TodayValues() {
    return ValuesInFile(device.Host(kMachineHive), kTodaySection);
  }
  // Returns false when the key is missing, the value cannot be read or its size is not 4. The
  // output is left alone if the key does not open, but is written in the other cases, so it means
  // something only when the result is true.
  bool QueryDword(HKEY root, LPCWSTR path, LPCWSTR name, uint32_t* value) {
    HKEY key = 0;
    if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD size = 4, type = 0;
    BYTE bytes[4] = {};
    LONG result = RegQueryValueExW(key, name, nullptr, &type, bytes, &size);
    RegCloseKey(key);
    *value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return result == ERROR_SUCCESS && size == 4;
  }
  uint32_t Stored(LPCWSTR name) {
    // This start value comes back when the key cannot be opened. If just the value is missing the
    // result is 0, and the expectation reports the failure in both cases.
    uint32_t value = 0xDEADBEEF;
    EXPECT_TRUE(QueryDword(HKEY_CURRENT_USER, kSettingsKey, name, &value)) << "no value";
    return value;
  }
  // A missing key and a missing value both give an empty string. The size passed is in bytes, 256
  // here, enough for the 200 bytes of a template, and the zeroed buffer keeps the text terminated.
  std::u16string StoredText(LPCWSTR name) {
    HKEY key = 0;
    std::u16string text;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return text;
    WCHAR buffer[128] = {};
    DWORD size = sizeof(buffer);
    RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    return buffer;
  }
  // Matches the exact text, so other boxes, such as the phonebook error, are not counted.
  size_t SaveFailures() {
    size_t n = 0;
    for (const auto& box : ce::sim::MessageBoxes())
      if (box.text == u"Can't save new settings.") ++n;
    return n;
  }

  // The scripted network supplies the phonebook entries. As a member initialiser it is installed
  // before SetUp and the test body, so entries can be added before a dialog opens.
  ce::net::ScriptedNetwork net = ce::net::InstallScripted();
};

// ---- Frame ---------------------------------------------------------------

TEST_F(DialogRun, EveryDialogOpensFullScreenWithItsMenuBarAndActivationRecord) {
  for (int id : {IDD_LIMITS, IDD_TARIFF, IDD_SETTINGS, IDD_CUSTOMVIEW, IDD_ABOUT}) {
    rec.ActivateInfo.cbSize = 99;
    HWND bar = 0;
    Run(id, [&] {
      bar = rec.MenuBar;
      EXPECT_NE(rec.MenuBar, 0u) << id;
      EXPECT_EQ(rec.ActivateInfo.cbSize, 12u) << id;
      RECT frame = {};
      ce::sim::OnUi([&] { GetWindowRect(ce::sim::ActiveDialog(), &frame); });
      EXPECT_EQ(frame.right - frame.left, ce::sim::ScreenWidth()) << id;
      EXPECT_TRUE(ce::sim::PressSoftKey(u"Cancel")) << id;
    });
    EXPECT_EQ(rec.MenuBar, 0u) << id;
    bool barLives = true;
    ce::sim::RunScript([&] { barLives = IsWindow(bar) != 0; }, [] {});
    EXPECT_FALSE(barLives) << id;
  }
  EXPECT_TRUE(UserValues().empty());  // Cancel writes nothing
}

TEST_F(DialogRun, DoneButtonConfirmsLikeTheOkSoftKey) {
  rec.DayLimit = 150;
  Run(IDD_LIMITS, [&] {
    Advance(300);
    EXPECT_TRUE(ce::sim::PressDoneButton());
  });
  EXPECT_EQ(Stored(u"DayLimit"), 100u);
}

// ---- Tariff --------------------------------------------------------------

TEST_F(DialogRun, TariffOpensEachByteAmountInItsUnit) {
  rec.minsize = 9999;
  rec.hourround = 9998;
  rec.blocksize = 9999999;
  Run(IDD_TARIFF, [&] {
    EXPECT_EQ(Text(IDC_MINSIZE), u"9");
    EXPECT_EQ(Text(IDC_MINUNIT), u"kB");
    EXPECT_EQ(Text(IDC_HOURROUND), u"9998");
    EXPECT_EQ(Text(IDC_HOURUNIT), u"B");
    EXPECT_EQ(Text(IDC_BLOCKSIZE), u"9");
    EXPECT_EQ(Text(IDC_BLOCKUNIT), u"mB");
    EXPECT_EQ(Count(IDC_NIGHTSTART), 13);
    EXPECT_EQ(Entry(IDC_NIGHTSTART, 12), u"24");
    EXPECT_EQ(Count(IDC_NIGHTEND), 12);
    EXPECT_EQ(Entry(IDC_NIGHTEND, 0), u"0");
    ce::sim::PressSoftKey(u"Cancel");
  });
}

TEST_F(DialogRun, TariffOpenAndOkRoundsEachAmountDownToItsUnit) {
  rec.blocksize = 1000000;
  rec.minsize = 9999999;
  rec.pricein = 25;
  rec.priceout = 10;
  Run(IDD_TARIFF, [&] {
    Advance(300);
    EXPECT_EQ(rec.blocksize, 999424);
    EXPECT_EQ(rec.minsize, 9437184);
    ce::sim::PressSoftKey(u"OK");
  });
  EXPECT_EQ(Stored(u"blocksize"), 999424u);
  EXPECT_EQ(Stored(u"minsize"), 9437184u);
  EXPECT_EQ(Stored(u"pricein"), 25u);
  EXPECT_EQ(Stored(u"priceout"), 10u);
  EXPECT_EQ(Stored(u"night"), 0u);
  // With the night tariff off: six values and no night value.
  EXPECT_EQ(UserValues(), (std::vector<StoredValue>{Dword("pricein"), Dword("priceout"), Dword("minsize"),
                                                     Dword("hourround"), Dword("blocksize"), Dword("night")}));
}

TEST_F(DialogRun, TariffNightWindowWithoutHourIsStoredAs24To0) {
  rec.night = 1;
  rec.nightstart = 0;
  rec.nightend = 0;
  rec.nightpricein = 3;
  rec.nightpriceout = 4;
  Run(IDD_TARIFF, [&] {
    EXPECT_EQ(Selected(IDC_NIGHTSTART), -1);
    EXPECT_EQ(Selected(IDC_NIGHTEND), 0);
    Advance(300);
    EXPECT_EQ(rec.nightstart, 0);
    ce::sim::PressSoftKey(u"OK");
  });
  EXPECT_EQ(rec.nightstart, 24);
  EXPECT_EQ(rec.nightend, 0);
  EXPECT_EQ(Stored(u"nightstart"), 24u);
  EXPECT_EQ(Stored(u"nightend"), 0u);
  EXPECT_EQ(Stored(u"nightpricein"), 3u);
  EXPECT_EQ(Stored(u"nightpriceout"), 4u);
  EXPECT_EQ(UserValues(), (std::vector<StoredValue>{Dword("pricein"), Dword("priceout"), Dword("minsize"),
                                                     Dword("hourround"), Dword("blocksize"), Dword("night"),
                                                     Dword("nightpriceout"), Dword("nightpricein"),
                                                     Dword("nightstart"), Dword("nightend")}));
}

TEST_F(DialogRun, TariffUserEditsTakeEffectAtTheNextPoll) {
  Run(IDD_TARIFF, [&] {
    EXPECT_TRUE(ce::sim::SetControlText(IDC_BLOCKSIZE, u""));
    EXPECT_TRUE(ce::sim::SetControlText(IDC_PRICEIN, u"12abc"));
    EXPECT_TRUE(ce::sim::SetControlText(IDC_PRICEOUT, u"abc"));
    EXPECT_TRUE(ce::sim::ClickControl(IDC_NIGHT));  // night on
    EXPECT_TRUE(ce::sim::ChooseComboEntry(IDC_NIGHTSTART, u"22"));
    EXPECT_TRUE(ce::sim::ChooseComboEntry(IDC_NIGHTEND, u"6"));
    EXPECT_TRUE(ce::sim::SetControlText(IDC_NIGHTPRICEIN, u"5"));
    Advance(300);
    EXPECT_EQ(rec.blocksize, 1048576);  // empty edit, edit stays empty
    EXPECT_EQ(Text(IDC_BLOCKSIZE), u"");
    EXPECT_EQ(rec.pricein, 12);
    EXPECT_EQ(rec.priceout, 0);
    EXPECT_EQ(rec.night, 1);
    EXPECT_EQ(rec.nightstart, 22);
    EXPECT_EQ(rec.nightend, 6);
    EXPECT_EQ(rec.nightpricein, 5);
    EXPECT_TRUE(ce::sim::SetControlText(IDC_BLOCKSIZE, u"5000"));
    EXPECT_TRUE(ce::sim::ChooseComboEntry(IDC_BLOCKUNIT, u"mB"));
    Advance(300);
    EXPECT_EQ(rec.blocksize, 947912704);
    EXPECT_TRUE(ce::sim::SetControlText(IDC_PRICEIN, u"99"));  // less than 300 ms before OK
    ce::sim::PressSoftKey(u"OK");
  });
  EXPECT_EQ(Stored(u"pricein"), 12u);
  EXPECT_EQ(Stored(u"blocksize"), 947912704u);
  EXPECT_EQ(Stored(u"nightstart"), 22u);
}

TEST_F(DialogRun, TariffNightControlsFollowTheCheckBox) {
  Run(IDD_TARIFF, [&] {
    bool startEnabled = true;
    ce::sim::OnUi([&] { startEnabled = IsWindowEnabled(GetDlgItem(ce::sim::ActiveDialog(), IDC_NIGHTSTART)) != 0; });
    EXPECT_FALSE(startEnabled);
    EXPECT_TRUE(ce::sim::ClickControl(IDC_NIGHT));
    EXPECT_EQ(rec.night, 1);  // at once, before any poll
    ce::sim::OnUi([&] { startEnabled = IsWindowEnabled(GetDlgItem(ce::sim::ActiveDialog(), IDC_NIGHTSTART)) != 0; });
    EXPECT_TRUE(startEnabled);
    ce::sim::PressSoftKey(u"Cancel");
  });
}

TEST_F(DialogRun, TariffCancelWritesNothingButKeepsThePolledValuesUntilTheNextLoad) {
  rec.pricein = 7;
  SaveTariffSettings(rec);
  Run(IDD_TARIFF, [&] {
    EXPECT_TRUE(ce::sim::SetControlText(IDC_PRICEIN, u"40"));
    Advance(300);
    ce::sim::PressSoftKey(u"Cancel");
  });
  EXPECT_EQ(rec.pricein, 40);
  EXPECT_EQ(Stored(u"pricein"), 7u);
  LoadSettings(rec);
  EXPECT_EQ(rec.pricein, 7);
}

TEST_F(DialogRun, RegistryFailureShowsTheMessageAndStillCloses) {
  ce::sim::FailRegistryOpen(-1);
  ce::sim::FailRegistryCreate(-1);
  // One message per key that fails: the Settings dialog writes two keys.
  const struct {
    int dialog;
    size_t messages;
  } cases[] = {{IDD_TARIFF, 1}, {IDD_LIMITS, 1}, {IDD_SETTINGS, 2}, {IDD_CUSTOMVIEW, 1}};
  net.AddEntry(u"GPRS");
  for (const auto& c : cases) {
    ce::sim::ClearMessageBoxes();
    rec.pricein = 7;
    Run(c.dialog, [&] {
      if (c.dialog == IDD_TARIFF) {
        EXPECT_TRUE(ce::sim::SetControlText(IDC_PRICEIN, u"40"));
        Advance(300);
      }
      ce::sim::PressSoftKey(u"OK");
      while (ce::sim::MessageBoxOpen()) ce::sim::AnswerMessageBox(IDOK);
    });
    EXPECT_EQ(SaveFailures(), c.messages) << c.dialog;
    for (const auto& box : ce::sim::MessageBoxes()) {
      EXPECT_EQ(box.owner, 0u);
      EXPECT_TRUE(box.caption.empty());
    }
    if (c.dialog == IDD_TARIFF) {
      EXPECT_EQ(rec.pricein, 40);  // the polled value stays
    }
  }
  ce::sim::FailRegistryOpen(0);
  ce::sim::FailRegistryCreate(0);
  EXPECT_TRUE(UserValues().empty());
}

// ---- Limits --------------------------------------------------------------

TEST_F(DialogRun, LimitsOpenInTheirUnitAndStoreWhatThePollTook) {
  rec.DayLimit = 150;
  rec.MonthLimit = 1572864;
  rec.TotalLimit = 1048575;
  rec.DayColor = -1;
  rec.MonthColor = 2;
  rec.TotalColor = 9;
  rec.DrawLines = 1;
  CopyText(rec.currency, kCurrencyChars, u"EUR");
  Run(IDD_LIMITS, [&] {
    EXPECT_EQ(Text(IDC_DAYLIMIT), u"1");
    EXPECT_EQ(Text(IDC_DAYUNIT), u"EUR");
    EXPECT_EQ(Entry(IDC_DAYUNIT, 0), u"mB");
    EXPECT_EQ(Entry(IDC_DAYUNIT, 1), u"EUR");
    EXPECT_EQ(Text(IDC_MONTHLIMIT), u"1");
    EXPECT_EQ(Text(IDC_MONTHUNIT), u"mB");
    EXPECT_EQ(Text(IDC_TOTALLIMIT), u"10485");
    EXPECT_EQ(Text(IDC_DAYCOLOR), u"System");
    EXPECT_EQ(Text(IDC_MONTHCOLOR), u"Red");
    EXPECT_EQ(Text(IDC_TOTALCOLOR), u"System");
    EXPECT_TRUE(Checked(IDC_DRAWLINES));
    EXPECT_FALSE(Checked(IDC_DISCONNECT));
    Advance(300);
    EXPECT_EQ(rec.DayLimit, 100u);
    EXPECT_EQ(rec.MonthLimit, 1048576u);
    EXPECT_TRUE(ce::sim::SetControlText(IDC_TOTALLIMIT, u"4096"));
    Pick(IDC_TOTALUNIT, 0);  // "mB"
    EXPECT_TRUE(ce::sim::ClickControl(IDC_DISCONNECT));
    EXPECT_TRUE(ce::sim::ClickControl(IDC_DRAWLINES));
    EXPECT_EQ(rec.DrawLines, 0);  // at once
    Advance(300);
    EXPECT_EQ(rec.TotalLimit, 0u);
    ce::sim::PressSoftKey(u"OK");
  });
  EXPECT_EQ(Stored(u"DayLimit"), 100u);
  EXPECT_EQ(Stored(u"MonthLimit"), 1048576u);
  EXPECT_EQ(Stored(u"TotalLimit"), 0u);
  EXPECT_EQ(Stored(u"DayColor"), 0u);
  EXPECT_EQ(Stored(u"MonthColor"), 2u);
  EXPECT_EQ(Stored(u"DrawLines"), 0u);
  EXPECT_EQ(Stored(u"Disconnect"), 1u);
  EXPECT_EQ(UserValues(), (std::vector<StoredValue>{Dword("DayLimit"), Dword("DayColor"), Dword("MonthLimit"),
                                                     Dword("MonthColor"), Dword("TotalLimit"), Dword("TotalColor"),
                                                     Dword("DrawLines"), Dword("Disconnect")}));
}

// ---- Settings ------------------------------------------------------------

TEST_F(DialogRun, SettingsPreselectsTheLastEntryThatBeginsWithTheWatchedName) {
  net.AddEntry(u"GPRS");
  net.AddEntry(u"GPRS 2");
  net.AddEntry(u"Wi-Fi");
  CopyText(rec.connect, kConnectChars, u"GPRS");
  Run(IDD_SETTINGS, [&] {
    EXPECT_EQ(Count(IDC_TARGET), 3);
    EXPECT_EQ(Text(IDC_TARGET), u"GPRS 2");
    Advance(300);
    EXPECT_EQ(std::u16string(rec.connect), u"GPRS");  // preselecting changes nothing
    EXPECT_EQ(rec.toch, 15);                           // from the text of the selected entry
    EXPECT_EQ(rec.fstop, 14);
    EXPECT_EQ(rec.color, 0);
    EXPECT_EQ(rec.action, 0);
    EXPECT_EQ(rec.prior, 0);
    EXPECT_TRUE(ce::sim::ChooseComboEntry(IDC_TARGET, u"Wi-Fi"));
    EXPECT_EQ(std::u16string(rec.connect), u"Wi-Fi");  // at once
    ce::sim::PressSoftKey(u"Cancel");
  });
  EXPECT_EQ(std::u16string(rec.connect), u"Wi-Fi");  // Cancel undoes nothing
}

TEST_F(DialogRun, SettingsWithEmptyConnectShowsTheLastEntry) {
  net.AddEntry(u"GPRS");
  net.AddEntry(u"Wi-Fi");
  Run(IDD_SETTINGS, [&] {
    EXPECT_EQ(Text(IDC_TARGET), u"Wi-Fi");
    ce::sim::PressSoftKey(u"Cancel");
  });
  EXPECT_EQ(rec.connect[0], 0);
}

TEST_F(DialogRun, SettingsPhonebookFailureShowsTheErrorBox) {
  // The size query counts as failed both when it answers 0, meaning success, and when it answers
  // 5, an error. Either way the list stays empty although an entry exists.
  const DWORD answers[] = {0, 5};
  for (DWORD answer : answers) {
    ce::sim::ClearMessageBoxes();
    net.AddEntry(u"GPRS");
    net.SetEntriesFailure(ce::net::EntriesCall::SizeQuery, answer);
    // Run has already answered the error box by the time this script starts.
    Run(IDD_SETTINGS, [&] {
      EXPECT_EQ(Count(IDC_TARGET), 0);
      ce::sim::PressSoftKey(u"Cancel");
    });
    // Lifts the failure again, so that it does not outlast the round it was set for.
    net.SetEntriesFailure(ce::net::EntriesCall::SizeQuery, std::nullopt);
    // Must stop the test when the list is empty, because front() needs at least one box.
    ASSERT_FALSE(ce::sim::MessageBoxes().empty());
    const auto& box = ce::sim::MessageBoxes().front();
    // The spaces inside the message are part of the comparison.
    EXPECT_EQ(box.text, u"Could not get the size of the RAS   phonebook");
    EXPECT_EQ(box.caption, u"RAS phonebook Error");
    EXPECT_EQ(box.owner, 0u);
    // The mask keeps the icon bits of the type and drops the button bits, which are not the
    // subject here.
    EXPECT_EQ(box.type & 0xF0u, unsigned(MB_ICONERROR));
  }
}

TEST_F(DialogRun, SettingsFontSizeIsClampedWhileTheEditKeepsTheText) {
  const struct {
    const char16_t* typed;
    int32_t fstop;
  } cases[] = {{u"5", 10}, {u"45", 30}, {u"ab", 10}, {u"22", 22}};
  for (const auto& c : cases) {
    Run(IDD_SETTINGS, [&] {
      EXPECT_TRUE(ce::sim::SetControlText(IDC_FONTSIZE, c.typed));
      Advance(300);
      EXPECT_EQ(rec.fstop, c.fstop);
      EXPECT_EQ(Text(IDC_FONTSIZE), c.typed);
      ce::sim::PressSoftKey(u"Cancel");
    });
    EXPECT_EQ(rec.fstop, c.fstop);  // stays until the next load
  }
}

TEST_F(DialogRun, SettingsSignalLevelOffForcesNoSignalOnline) {
  rec.sigline = 1;
  rec.noslon = 0;
  Run(IDD_SETTINGS, [&] {
    EXPECT_TRUE(Checked(IDC_SIGLINE));
    EXPECT_TRUE(ce::sim::ClickControl(IDC_SIGLINE));
    Advance(300);
    EXPECT_TRUE(Checked(IDC_NOSLON));
    EXPECT_EQ(rec.noslon, 1);
    EXPECT_EQ(rec.sigline, 0);
    EXPECT_TRUE(ce::sim::ClickControl(IDC_NOSLON));  // unchecking does not hold
    Advance(300);
    EXPECT_TRUE(Checked(IDC_NOSLON));
    EXPECT_TRUE(ce::sim::ClickControl(IDC_SIGLINE));
    EXPECT_TRUE(ce::sim::ClickControl(IDC_NOSLON));
    Advance(300);
    EXPECT_FALSE(Checked(IDC_NOSLON));
    EXPECT_EQ(rec.noslon, 0);
    ce::sim::PressSoftKey(u"Cancel");
  });
}

TEST_F(DialogRun, SettingsOkStoresTheGroupThenSelectability) {
  const struct {
    int action;  // 0 "Not selectable", 2 "Show menu"
    uint32_t selectability;
  } cases[] = {{0, 0}, {2, 2}};
  for (const auto& c : cases) {
    rec.toch = 40;  // outside 1..31: no checking frequency selected
    Run(IDD_SETTINGS, [&] {
      EXPECT_EQ(Selected(IDC_TOCH), -1);
      EXPECT_EQ(Count(IDC_TOCH), 31);
      EXPECT_EQ(Count(IDC_COLOR), 8);
      Pick(IDC_ACTION, c.action);
      EXPECT_TRUE(ce::sim::SetControlText(IDC_CURRENCY, u""));
      EXPECT_TRUE(ce::sim::SetControlText(IDC_LOGPATH, std::u16string(70, u'p')));  // takes 59
      Advance(300);
      EXPECT_EQ(rec.toch, 0);
      ce::sim::PressSoftKey(u"OK");
    });
    uint32_t selectability = 99;
    EXPECT_TRUE(QueryDword(HKEY_LOCAL_MACHINE, kTodayItemKey, u"Selectability", &selectability));
    EXPECT_EQ(selectability, c.selectability);
    EXPECT_EQ(std::u16string(rec.currency), u"USD");
    EXPECT_EQ(StoredText(u"currency"), u"USD");
    EXPECT_EQ(StoredText(u"logpath"), std::u16string(59, u'p'));
    EXPECT_EQ(Stored(u"toch"), 0u);
  }
  EXPECT_EQ(UserValues(),
            (std::vector<StoredValue>{Dword("ital"), Dword("under"), Dword("toch"), Dword("action"), Dword("prior"),
                                      Dword("fstop"), Dword("color"), Dword("noslon"), Dword("sigline"),
                                      Binary("logpath", 120), Binary("connect", 60), Binary("currency", 12)}));
  EXPECT_EQ(TodayValues(), (std::vector<StoredValue>{Dword("Selectability")}));
}

// ---- Custom view ---------------------------------------------------------

TEST_F(DialogRun, CustomViewPasteMenuBuildsFieldCodes) {
  rec.custom = 1;
  Run(IDD_CUSTOMVIEW, [&] {
    EXPECT_TRUE(ce::sim::ClickControl(IDC_PASTE));
    EXPECT_TRUE(ce::sim::PopupMenuOpen());
    EXPECT_TRUE(ce::sim::ChooseMenuItem(u"Day"));
    EXPECT_TRUE(ce::sim::ClickControl(IDC_PASTE));
    EXPECT_TRUE(ce::sim::ChooseMenuItem(u"Cost"));
    EXPECT_EQ(Text(IDC_TEMPLATE_TEXT), u"%DC");
    EXPECT_TRUE(ce::sim::SetControlText(IDC_TEMPLATE_TEXT, u""));
    EXPECT_TRUE(ce::sim::ClickControl(IDC_PASTE));
    EXPECT_TRUE(ce::sim::ChooseMenuItem(u"Curr. session"));
    EXPECT_TRUE(ce::sim::ClickControl(IDC_PASTE));
    EXPECT_TRUE(ce::sim::ChooseMenuItem(u"Incoming"));
    EXPECT_EQ(Text(IDC_TEMPLATE_TEXT), u"%CI");
    ce::sim::PressSoftKey(u"Cancel");
  });
}

TEST_F(DialogRun, CustomViewTemplatesKeepAtMost99Characters) {
  rec.custom = 1;
  const std::u16string full(99, u'x');
  Run(IDD_CUSTOMVIEW, [&] {
    EXPECT_TRUE(ce::sim::SetControlText(IDC_TEMPLATE_TEXT, full + u"y"));  // the hundredth is refused
    EXPECT_EQ(Text(IDC_TEMPLATE_TEXT), full);
    ce::sim::ClickControl(IDC_PASTE);
    ce::sim::ChooseMenuItem(u"Month");
    EXPECT_EQ(Text(IDC_TEMPLATE_TEXT), std::u16string(97, u'x') + u"%M");
    ce::sim::SetControlText(IDC_TEMPLATE_TEXT, full);
    ce::sim::ClickControl(IDC_PASTE);
    ce::sim::ChooseMenuItem(u"Speed");
    EXPECT_EQ(Text(IDC_TEMPLATE_TEXT), std::u16string(98, u'x') + u"S");
    ce::sim::PressSoftKey(u"Cancel");
  });
}

TEST_F(DialogRun, CustomViewOkStoresTheShownTemplateWithoutSave) {
  rec.custom = 1;
  CopyText(rec.Online1, kTemplateChars, u"%CI");
  Run(IDD_CUSTOMVIEW, [&] {
    Pick(IDC_TEMPLATE_CHOICE, 0);  // "Online 1 "
    EXPECT_EQ(Text(IDC_TEMPLATE_TEXT), u"%CI");
    Pick(IDC_TEMPLATE_CHOICE, 1);  // "Online 2 "
    EXPECT_EQ(Text(IDC_TEMPLATE_CHOICE), u"Online 2 ");
    EXPECT_TRUE(ce::sim::SetControlText(IDC_TEMPLATE_TEXT, u"%DC"));
    ce::sim::PressSoftKey(u"OK");
  });
  EXPECT_EQ(std::u16string(rec.Online2), u"%DC");
  EXPECT_EQ(StoredText(u"online2"), u"%DC");
  EXPECT_EQ(StoredText(u"online1"), u"%CI");
  EXPECT_EQ(Stored(u"custom"), 1u);
  EXPECT_EQ(UserValues(), (std::vector<StoredValue>{Binary("online1", 200), Binary("online2", 200),
                                                     Binary("offline1", 200), Binary("offline2", 200),
                                                     Dword("custom")}));
}

TEST_F(DialogRun, CustomViewSaveBackAndTheSwitch) {
  Run(IDD_CUSTOMVIEW, [&] {
    // With "Customize view" off the box and the buttons do nothing.
    Pick(IDC_TEMPLATE_CHOICE, 2);  // "Offline 1 "
    EXPECT_EQ(Text(IDC_TEMPLATE_TEXT), u"");  // with the switch off the edit is not reloaded
    EXPECT_TRUE(ce::sim::ClickControl(IDC_PASTE));
    EXPECT_FALSE(ce::sim::PopupMenuOpen());
    EXPECT_TRUE(ce::sim::ClickControl(IDC_CUSTOM));
    EXPECT_EQ(rec.custom, 1);  // at once
    EXPECT_TRUE(ce::sim::SetControlText(IDC_TEMPLATE_TEXT, u"off %AC"));
    EXPECT_TRUE(ce::sim::ClickControl(IDC_SAVE));
    EXPECT_EQ(std::u16string(rec.Offline1), u"off %AC");
    EXPECT_TRUE(ce::sim::SetControlText(IDC_TEMPLATE_TEXT, u"unsaved"));
    EXPECT_TRUE(ce::sim::ClickControl(IDC_BACK));
    EXPECT_EQ(Text(IDC_TEMPLATE_TEXT), u"off %AC");
    ce::sim::PressSoftKey(u"Cancel");
  });
  EXPECT_EQ(rec.custom, 1);
  EXPECT_EQ(std::u16string(rec.Offline1), u"off %AC");
  EXPECT_TRUE(UserValues().empty());
}

TEST_F(DialogRun, CustomViewHelpShowsTheHelpText) {
  Run(IDD_CUSTOMVIEW, [&] {
    // Help works with the custom view off, unlike Paste.
    EXPECT_TRUE(ce::sim::ClickControl(IDC_HELP));
    if (ce::sim::MessageBoxOpen()) ce::sim::AnswerMessageBox(IDOK);
    ce::sim::PressSoftKey(u"Cancel");
  });
  // Answered boxes stay in the list, so the box can still be examined after the dialog has closed.
  // The assertion also protects the index below.
  ASSERT_EQ(ce::sim::MessageBoxes().size(), 1u);
  const auto& box = ce::sim::MessageBoxes()[0];
  EXPECT_EQ(box.caption, u"Help Norvane");
  // The first 55 characters are the opening line of 53 with its line break.
  EXPECT_EQ(box.text.substr(0, 55), u"Custom data must start at % and contains 2 big letter\r\n");
  // This box belongs to a window, while the save and phonebook messages are shown without an
  // owner.
  EXPECT_NE(box.owner, 0u);
  EXPECT_EQ(box.type & 0xFu, unsigned(MB_OK));
}

// ---- About ---------------------------------------------------------------

TEST_F(DialogRun, AboutShowsItsTextAndWritesNothing) {
  Run(IDD_ABOUT, [&] {
    // Nine characters are the seven of the name and the line break; the rest of the text is not
    // checked.
    EXPECT_EQ(Text(1002).substr(0, 9), u"Norvane\r\n");
    ce::sim::PressSoftKey(u"OK");
  });
  // OK closes About like the other dialogs but saves nothing.
  EXPECT_TRUE(UserValues().empty());
}

// ---- Snapshots -----------------------------------------------------------

// Every dialog at 240 and 480 pixels wide, written as PNG and compared pixel
// for pixel with docs/dialog-<id>-<width>.png. With the environment variable
// NORVANE_DIALOG_SNAPSHOTS naming a folder the pictures are kept there (the
// references are made that way).
TEST_F(DialogRun, Snapshots) {
  const char* keep = std::getenv("NORVANE_DIALOG_SNAPSHOTS");
  std::string folder = keep && *keep ? keep : device.Host("snapshots");
  std::filesystem::create_directories(folder);
  net.AddEntry(u"GPRS");
  net.AddEntry(u"GPRS 2");
  CopyText(rec.connect, kConnectChars, u"GPRS");
  CopyText(rec.currency, kCurrencyChars, u"EUR");
  CopyText(rec.logpath, kLogPathChars, u"\\My Documents\\gprs.log");
  rec.night = 1;
  rec.nightstart = 22;
  rec.nightend = 6;
  rec.DayLimit = 500;
  rec.MonthLimit = 52428800;
  rec.custom = 1;
  for (int width : {240, 480}) {
    ce::sim::ResetWindowSystem();
    ce::sim::SetScreenSize(width, width * 4 / 3);
    rec.Scale = width > 320 ? 2 : 1;
    for (int id : {IDD_LIMITS, IDD_TARIFF, IDD_SETTINGS, IDD_CUSTOMVIEW, IDD_ABOUT}) {
      Run(id, [&] {
        Advance(300);
        const std::string name = "dialog-" + std::to_string(id) + "-" + std::to_string(width) + ".png";
        const std::string path = folder + "/" + name;
        std::string error;
        ASSERT_TRUE(ce::sim::Snapshot(path, &error)) << error;
        EXPECT_EQ(png_test::DiffersFromReference(path, name), "");
        ce::sim::PressSoftKey(u"Cancel");
      });
    }
  }
}

}  // namespace
