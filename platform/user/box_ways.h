// The ways a message box is presented and answered (user/msgbox.cpp), for
// the device configurations to present MessageBoxW's boxes with.
#pragma once

#include <functional>

#include "runtime/device_config.h"

namespace ce::user {

// A modal box window over `box.owner`, answered by a tap or a key (and, with
// `answerFromQueue`, by a queued answer once its loop is idle).
int ShowBoxWindow(const ce::config::BoxCall& box, bool answerFromQueue);
// No window: the next queued answer (after the action queued to run while a
// box is open), else the box's default answer.
int AnswerFromQueue(const ce::config::BoxCall& box);
// No window: the box printed to standard error, the default answer.
int PrintBox(const ce::config::BoxCall& box);
// Records the call for tests, answers it with `answerBox` and records the
// answer (unless the records were cleared meanwhile).
int AnswerRecorded(const ce::config::BoxCall& box, const std::function<int()>& answerBox);

}  // namespace ce::user
