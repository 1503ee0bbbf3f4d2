// The quick answers: a strict reading of the few words they allow.
#include "host/cli/quick_history.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "host/cli/commands.h"
#include "host/cli/history_file.h"
#include "host/cli/log_reader.h"

namespace cli {
namespace {

struct Words {
  bool log = false;
  int granularities = 0, forms = 0, roots = 0, versions = 0, sinces = 0, untils = 0;
  int since = 0, until = 0;  // YYYYMMDD; 0: open
  history::Granularity granularity = history::Granularity::Day;
  OutputForm form = OutputForm::Text;
  std::string root;
};

bool Granularity(const char* w, history::Granularity* g) {
  static const struct {
    const char* flag;
    history::Granularity g;
  } kFlags[] = {{"--hourly", history::Granularity::Hour},
                {"--daily", history::Granularity::Day},
                {"--monthly", history::Granularity::Month},
                {"--yearly", history::Granularity::Year}};
  for (const auto& f : kFlags)
    if (std::strcmp(w, f.flag) == 0) return *g = f.g, true;
  return false;
}

// An option's value, as the next word or after '=': false when the word is
// not the option or the value is missing or not a real day.
bool DayOption(const char* option, int argc, char** argv, int* i, int* day, int* seen) {
  const size_t n = std::strlen(option);
  const char* w = argv[*i];
  if (std::strncmp(w, option, n) != 0) return false;
  const char* value = nullptr;
  if (w[n] == '=') value = w + n + 1;
  else if (w[n] == '\0' && *i + 1 < argc) value = argv[++*i];
  ++*seen;
  return value && ParseDay(value, day);
}

// False at the first word the quick answer does not take.
bool Read(int argc, char** argv, Words* out) {
  for (int i = 1; i < argc; ++i) {
    const char* w = argv[i];
    if (out->log && (std::strncmp(w, "--since", 7) == 0 || std::strncmp(w, "--until", 7) == 0)) {
      const bool since = w[2] == 's';
      if (!DayOption(since ? "--since" : "--until", argc, argv, &i, since ? &out->since : &out->until,
                     since ? &out->sinces : &out->untils))
        return false;
    } else if (std::strcmp(w, "log") == 0 && !out->log) {
      out->log = true;
    } else if (std::strcmp(w, "--version") == 0 && !out->log) {
      ++out->versions;
    } else if (out->log && Granularity(w, &out->granularity)) {
      ++out->granularities;
    } else if (out->log && (std::strcmp(w, "--json") == 0 || std::strcmp(w, "--csv") == 0)) {
      out->form = w[2] == 'j' ? OutputForm::Json : OutputForm::Csv;
      ++out->forms;
    } else if (std::strcmp(w, "--root") == 0 && i + 1 < argc && argv[i + 1][0] && argv[i + 1][0] != '-') {
      out->root = argv[++i];
      ++out->roots;
    } else if (std::strncmp(w, "--root=", 7) == 0 && w[7] && w[7] != '-') {
      out->root = w + 7;
      ++out->roots;
    } else {
      return false;
    }
  }
  if (out->roots > 1) return false;
  if (out->versions) return out->versions == 1 && !out->log;
  return out->log && out->granularities == 1 && out->forms <= 1 && out->sinces <= 1 && out->untils <= 1;
}

}  // namespace

bool AnswerQuickly(int argc, char** argv, int* status) {
  Words words;
  if (!Read(argc, argv, &words)) return false;
  if (words.versions) {  // before the folder is looked at, as the whole program does
    std::puts("norvane " NORVANE_VERSION);
    *status = 0;
    return true;
  }
  Globals globals;
  globals.root = words.root;
  if (int rc = ChooseFolder(&globals)) return *status = rc, true;
  HistoryQuery q;
  q.granularity = words.granularity;
  q.firstDay = words.since, q.lastDay = words.until;
  HistoryTable table;
  std::string error;
  bool missing = false;
  if (!ReadHistoryRows(globals.root, q, &table, &error, &missing) || !table.labelled) return false;
  PrintHistoryTable(table, words.form);
  *status = 0;
  return true;
}

}  // namespace cli
