// The history's common queries answered without the rest of the program:
// `norvane log --hourly | --daily | --monthly | --yearly [--json | --csv]
// [--since DATE] [--until DATE]` with `--root DIR` before or after the
// subcommand, and `norvane [--root DIR] --version`. The whole program (its command tree, the platform and item
// libraries it loads) is then not loaded at all; it answers everything else.
#pragma once

namespace cli {

// True when the words after the program's name are such a query and it was
// answered just as the whole program answers it, with *status. False when
// the whole program must answer: any other word, a word given twice, a
// folder without a history, a history without its currency label, an error
// (which the whole program then tells).
bool AnswerQuickly(int argc, char** argv, int* status);

}  // namespace cli
