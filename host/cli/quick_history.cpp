// The quick answers: a strict reading of the few words they allow.
#include "host/cli/quick_history.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "host/cli/commands.h"
#include "host/cli/history_file.h"

namespace cli {
namespace {

struct Words {
  bool log = false;
  int granularities = 0, forms = 0, roots = 0;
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

// False at the first word the quick answer does not take.
bool Read(int argc, char** argv, Words* out) {
  for (int i = 1; i < argc; ++i) {
    const char* w = argv[i];
    if (std::strcmp(w, "log") == 0 && !out->log) {
      out->log = true;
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
  return out->log && out->granularities == 1 && out->forms <= 1 && out->roots <= 1;
}

}  // namespace

bool AnswerQuickly(int argc, char** argv, int* status) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("norvane " NORVANE_VERSION);
    *status = 0;
    return true;
  }
  Words words;
  if (!Read(argc, argv, &words)) return false;
  Globals globals;
  globals.root = words.root;
  if (int rc = ChooseFolder(&globals)) return *status = rc, true;
  HistoryQuery q;
  q.granularity = words.granularity;
  HistoryTable table;
  std::string error;
  bool missing = false;
  if (!ReadHistoryRows(globals.root, q, &table, &error, &missing) || !table.labelled) return false;
  PrintHistoryTable(table, words.form);
  *status = 0;
  return true;
}

}  // namespace cli
