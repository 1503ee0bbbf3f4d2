// Scenario expectations about the shell's bubbles (the limit notices): the
// next bubble not yet matched, or none beyond those matched.
#include "ce/notify.h"
#include "ce/notify_host.h"
#include "ce/ui_host.h"
#include "host/sim/command_table.h"
#include "host/sim/script_values.h"

namespace scenario {
namespace {

// Only the warning flag is spelled out; a bubble without it gets no suffix.
std::string Describe(const ce::sim::BubbleCall& b) {
  return Quote(Utf8(b.text)) + " title " + Quote(Utf8(b.title)) +
         ((b.flags & SHBF_ICONWARNING) ? " warning" : "");
}

bool CompileNotification(Args& args, Action* action) {
  std::u16string text;
  std::optional<std::u16string> title;
  // Has three states: empty accepts either kind, true asks for the warning icon, and false asks
  // for a bubble without it.
  std::optional<bool> warning;
  if (!args.Text16(&text, "notification text")) return false;
  while (!args.Done()) {
    std::u16string t;
    if (args.Take("title")) { if (!args.Text16(&t, "title")) return false; title = t; }
    else if (args.Take("warning")) warning = true;
    else if (args.Take("information")) warning = false;
    else return args.Fail("notification attribute must be title, warning or information");
  }
  *action = [text, title, warning](Runner& r, std::string* failure) {
    std::vector<ce::sim::BubbleCall> bubbles;
    ce::sim::OnUi([&] { bubbles = ce::sim::Bubbles(); });
    // notificationsSeen is this check's own position in the Runner, separate from the one for
    // message boxes.
    if (r.notificationsSeen >= bubbles.size()) {
      *failure = "expected a notification " + Quote(Utf8(text)) + ", found none (since the last one matched)";
      return false;
    }
    // The bubble is used up before it is compared, so after a mismatch the next expectation looks
    // at the following bubble.
    const auto& b = bubbles[r.notificationsSeen++];
    if (b.text == text && (!title || *title == b.title) &&
        (!warning || *warning == ((b.flags & SHBF_ICONWARNING) != 0)))
      return true;
    *failure = "expected a notification " + Quote(Utf8(text)) + (title ? " title " + Quote(Utf8(*title)) : "") +
               (warning ? (*warning ? " warning" : " information") : "") + ", found " + Describe(b);
    return false;
  };
  return true;
}

bool CompileNoNotification(Args& args, Action* action) {
  // Rejects extra words, so a text written after `expect no notification` is an error instead of
  // being ignored.
  if (!args.End()) return false;
  *action = [](Runner& r, std::string* failure) {
    std::vector<ce::sim::BubbleCall> bubbles;
    ce::sim::OnUi([&] { bubbles = ce::sim::Bubbles(); });
    // Bubbles matched earlier do not count, and the position stays where it is.
    if (r.notificationsSeen >= bubbles.size()) return true;
    *failure = "expected no further notification, found " + Describe(bubbles[r.notificationsSeen]);
    return false;
  };
  return true;
}

}  // namespace

// Both forms work on the same position in the bubble list, so their order in a script matters: the
// negative one covers what the positive ones before it have not taken.
std::vector<CommandForm> NotifyExpectCommands() {
  return {
      {"expect notification", CompileNotification},
      {"expect no notification", CompileNoNotification},
  };
}

}  // namespace scenario
