// Scenario expectations about the item: its text line, its draw log, pixels,
// message boxes, debug output, the next timer, state fields, paints, the
// item window and the host's answers. Registry, file and network
// expectations live beside their set-up commands.
#include <cstdio>

#include "ce/device.h"
#include "ce/gdi.h"
#include "ce/ui_host.h"
#include "ce/user.h"
#include "host/common/today_screen.h"
#include "host/sim/command_table.h"
#include "host/sim/script_values.h"
#include "host/sim/state_fields.h"

namespace scenario {
namespace {

// Writes lowercase digits without padding, so 16 gives 0x10. The longest result is ten characters
// and a terminator, which fits the buffer.
std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", v);
  return text;
}

// A COLORREF keeps red in its low byte, so the value 0x0000FF prints as #FF0000. CLR_INVALID would
// print as #FFFFFF, just like white, which is why the pixel check tests for it before calling
// this.
std::string ColorText(COLORREF c) {
  char text[16];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

// Writes left, top, right, bottom. CompileItemRect also uses this text to compare two rectangles,
// so it must keep all four numbers and the commas between them.
std::string RectText(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// Compares the whole text of the item's last paint. hasText separates a paint without text from
// one that painted an empty string, so expecting "" still needs text to have been painted.
bool CompileText(Args& args, Action* action) {
  std::u16string want;
  if (!args.Text16(&want, "text")) return false;
  *action = [want](Runner&, std::string* failure) {
    today::ItemPaint paint;
    // The paint is copied on the UI side and examined afterwards. Capturing by reference relies on
    // OnUi returning only once the lambda has run; the other actions here depend on the same
    // thing.
    ce::sim::OnUi([&] { paint = today::LastItemPaint(); });
    if (paint.hasText && paint.text == want) return true;
    *failure = "expected the text " + Quote(Utf8(want)) + ", found " +
               (paint.hasText ? Quote(Utf8(paint.text)) : std::string("no text painted"));
    return false;
  };
  return true;
}

// A pattern over the draw log's records: the call and any of its attributes.
struct DrawPattern {
  // The call name is the one required part. Each optional left empty means that the attribute may
  // have any value.
  std::string call;
  std::optional<std::u16string> text;
  std::optional<RECT> rect;
  std::optional<POINT> pos, end;
  std::optional<COLORREF> color, bkColor;
  std::optional<uint32_t> flags, iconId;
  std::optional<int64_t> font, weight;
  std::optional<bool> italic, underline;

  // Each term passes when its optional is empty and otherwise asks for exact equality. A pattern
  // with only call and color set accepts a record of that call in that colour, whatever its
  // rectangle, text or font.
  bool Matches(const ce::gdi::DrawRecord& r) const {
    // RECT has no equality operator, so the four sides are compared one by one.
    auto same = [](const RECT& a, const RECT& b) {
      return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    // Italic and underline are reduced to zero or non-zero before the comparison, so a record
    // holding 1 and one holding 255 both count as italic.
    return r.call == call && (!text || *text == r.text) && (!rect || same(*rect, r.rect)) &&
           (!pos || (pos->x == r.pos.x && pos->y == r.pos.y)) && (!end || (end->x == r.end.x && end->y == r.end.y)) &&
           (!color || *color == r.color) && (!bkColor || *bkColor == r.bkColor) && (!flags || *flags == r.flags) &&
           (!iconId || *iconId == r.iconId) && (!font || *font == r.fontHeight) &&
           (!weight || *weight == r.fontWeight) && (!italic || *italic == (r.fontItalic != 0)) &&
           (!underline || *underline == (r.fontUnderline != 0));
  }
};

// Builds the record's line for failure messages. Text and icon appear only when set, flags and
// font only for the two text calls. The end point, background colour, weight, italic and underline
// are not part of the line.
std::string Describe(const ce::gdi::DrawRecord& r) {
  std::string out = r.call + " rect " + RectText(r.rect) + " pos " + std::to_string(r.pos.x) + "," +
                    std::to_string(r.pos.y) + " color " + ColorText(r.color);
  if (!r.text.empty()) out += " text " + Quote(Utf8(r.text));
  if (r.call == "DrawTextW" || r.call == "ExtTextOutW") out += " flags " + Hex(r.flags) + " font " + std::to_string(r.fontHeight);
  if (r.iconId) out += " icon " + std::to_string(r.iconId);
  return out;
}

// Takes the call name first, then attributes in any order until the line ends. A repeated
// attribute replaces the earlier one, and `bold` is short for weight 700, so `weight 400 bold`
// asks for 700. `italic` and `underline` can only ask for true; leaving them out accepts either
// state.
bool ReadPattern(Args& args, DrawPattern* p) {
  if (!args.Word(&p->call, "drawing call")) return false;
  while (!args.Done()) {
    int64_t n = 0;
    uint32_t u = 0;
    RECT rc{};
    POINT pt{};
    COLORREF c = 0;
    std::u16string text;
    // Values are parsed into locals and then assigned, because an empty optional holds no object
    // to parse into. The optional therefore becomes set only after a successful read.
    if (args.Take("text")) { if (!args.Text16(&text, "text")) return false; p->text = text; }
    else if (args.Take("rect")) { if (!args.Rect(&rc, "rect")) return false; p->rect = rc; }
    else if (args.Take("pos") || args.Take("at")) { if (!args.Point(&pt, "pos")) return false; p->pos = pt; }
    else if (args.Take("end")) { if (!args.Point(&pt, "end")) return false; p->end = pt; }
    else if (args.Take("color")) { if (!args.Color(&c, "color")) return false; p->color = c; }
    else if (args.Take("bkcolor")) { if (!args.Color(&c, "bkcolor")) return false; p->bkColor = c; }
    else if (args.Take("flags")) { if (!args.U32(&u, "flags")) return false; p->flags = u; }
    else if (args.Take("icon")) { if (!args.U32(&u, "icon id")) return false; p->iconId = u; }
    else if (args.Take("font")) { if (!args.Int(&n, "font height")) return false; p->font = n; }
    else if (args.Take("weight")) { if (!args.Int(&n, "font weight")) return false; p->weight = n; }
    else if (args.Take("bold")) p->weight = 700;
    else if (args.Take("italic")) p->italic = true;
    else if (args.Take("underline")) p->underline = true;
    else return args.Fail("draw attribute must be text, rect, pos (or at), end, color, bkcolor, flags, icon, font, weight, bold, italic or underline");
  }
  return true;
}

// Serves both `expect draw` and `expect no draw`; wanted says whether a match is the success or
// the failure.
bool CompileDraw(Args& args, Action* action, bool wanted) {
  DrawPattern p;
  if (!ReadPattern(args, &p)) return false;
  *action = [p, wanted](Runner&, std::string* failure) {
    today::ItemPaint paint;
    ce::sim::OnUi([&] { paint = today::LastItemPaint(); });
    // Points into the local copy of the log, so it stays valid until the action returns. Only the
    // first match is kept.
    const ce::gdi::DrawRecord* hit = nullptr;
    for (const auto& r : paint.log)
      if (!hit && p.Matches(r)) hit = &r;
    // Passes when a match was found and wanted, or when none was found and none was wanted.
    if ((hit != nullptr) == wanted) return true;
    // Here the outcome differs from wanted, so with wanted false there must have been a match and
    // hit is not null.
    if (!wanted) {
      *failure = "expected no such " + p.call + " in the last paint, found " + Describe(*hit);
      return false;
    }
    *failure = "expected a matching " + p.call + " in the last paint, found:";
    // Counts the records of the same call, of which the first 12 are listed. The increment sits
    // behind the name test, so shown stays 0 exactly when the paint made no such call.
    int shown = 0;
    for (const auto& r : paint.log)
      if (r.call == p.call && shown++ < 12) *failure += "\n    " + Describe(r);
    if (shown == 0) {
      *failure += " no " + p.call + " at all; the paint drew:";
      // shown is still 0 here, so it serves again to limit the listing of the whole log to 12
      // records.
      for (const auto& r : paint.log)
        if (shown++ < 12) *failure += "\n    " + Describe(r);
    }
    return false;
  };
  return true;
}

// These two give CompileDraw the two-parameter shape that the command table takes.
bool CompileDrawYes(Args& args, Action* action) { return CompileDraw(args, action, true); }
bool CompileDrawNo(Args& args, Action* action) { return CompileDraw(args, action, false); }

bool CompilePixel(Args& args, Action* action) {
  // With `item` the point is relative to the item window; without it, to the Today window.
  bool item = args.Take("item");
  POINT p{};
  COLORREF want = 0;
  if (!args.Point(&p, "point") || !args.Color(&want, "colour")) return false;
  *action = [item, p, want](Runner&, std::string* failure) {
    // This value survives when there is no window to read, and GetPixel returns it for a point
    // outside the clipping region, so both cases end in the same message.
    COLORREF found = CLR_INVALID;
    ce::sim::OnUi([&] {
      HWND hwnd = item ? today::ItemWindow() : today::TodayWindow();
      POINT q = p;
      if (!item && today::ItemWindow()) {
        RECT rc = today::ItemRect();  // the item's pixels are read through its own DC
        // The right and bottom edges are exclusive. With the item at 0,50,240,90, the point 10,60
        // is read as 10,10 of the item window, while 240,60 stays with the Today window.
        if (p.x >= rc.left && p.x < rc.right && p.y >= rc.top && p.y < rc.bottom) {
          hwnd = today::ItemWindow();
          q = POINT{p.x - rc.left, p.y - rc.top};
        }
      }
      // Leaves only the lambda; found keeps CLR_INVALID and the check after OnUi decides the
      // result.
      if (!hwnd) return;
      HDC dc = GetDC(hwnd);
      found = GetPixel(dc, q.x, q.y);
      ReleaseDC(hwnd, dc);
    });
    if (found == want) return true;
    *failure = "expected the pixel " + std::to_string(p.x) + "," + std::to_string(p.y) + " to be " + ColorText(want) +
               ", found " + (found == CLR_INVALID ? std::string("none (outside the window)") : ColorText(found));
    return false;
  };
  return true;
}

// The text is required, while caption and flags are compared only if the script gives them. Boxes
// are matched in the order they appeared, one for each expectation.
bool CompileMsgBox(Args& args, Action* action) {
  std::u16string text;
  std::optional<std::u16string> caption;
  std::optional<uint32_t> flags;
  if (!args.Text16(&text, "message text")) return false;
  while (!args.Done()) {
    std::u16string c;
    uint32_t f = 0;
    if (args.Take("caption")) { if (!args.Text16(&c, "caption")) return false; caption = c; }
    else if (args.Take("flags")) { if (!args.U32(&f, "flags")) return false; flags = f; }
    else return args.Fail("msgbox attribute must be caption or flags");
  }
  *action = [text, caption, flags](Runner& r, std::string* failure) {
    std::vector<ce::sim::MessageBoxCall> boxes;
    ce::sim::OnUi([&] { boxes = ce::sim::MessageBoxes(); });
    // messageBoxesSeen is kept in the Runner, so it carries over from one expectation to the next
    // and marks the first box not yet looked at.
    if (r.messageBoxesSeen >= boxes.size()) {
      *failure = "expected a message box " + Quote(Utf8(text)) + ", found none (since the last one matched)";
      return false;
    }
    // The position moves on before the comparison, so a box that does not match is used up as
    // well. An expectation never skips ahead to a later box.
    const auto& box = boxes[r.messageBoxesSeen++];
    if (box.text == text && (!caption || *caption == box.caption) && (!flags || *flags == box.type)) return true;
    *failure = "expected a message box " + Quote(Utf8(text)) + (caption ? " caption " + Quote(Utf8(*caption)) : "") +
               (flags ? " flags " + Hex(*flags) : "") + ", found " + Quote(Utf8(box.text)) + " caption " +
               Quote(Utf8(box.caption)) + " flags " + Hex(box.type);
    return false;
  };
  return true;
}

// Looks only at boxes beyond those already taken by `expect msgbox`, and leaves the position
// alone, so repeating it gives the same answer while no new box appears.
bool CompileNoMsgBox(Args&, Action* action) {
  *action = [](Runner& r, std::string* failure) {
    std::vector<ce::sim::MessageBoxCall> boxes;
    ce::sim::OnUi([&] { boxes = ce::sim::MessageBoxes(); });
    if (r.messageBoxesSeen >= boxes.size()) return true;
    *failure = "expected no further message box, found " + Quote(Utf8(boxes[r.messageBoxesSeen].text));
    return false;
  };
  return true;
}

bool CompileDebug(Args& args, Action* action) {
  std::u16string text;
  if (!args.Text16(&text, "debug text")) return false;
  *action = [text](Runner& r, std::string* failure) {
    std::vector<std::u16string> out;
    ce::sim::OnUi([&] { out = ce::sim::DebugOutput(); });
    // Only the next unseen line is compared, and debugSeen moves on only when it matches. After a
    // mismatch the same line is still next, unlike with message boxes, where the box is used up.
    if (r.debugSeen < out.size() && out[r.debugSeen] == text) {
      ++r.debugSeen;
      return true;
    }
    *failure = "expected the debug output " + Quote(Utf8(text)) + ", found " +
               (r.debugSeen < out.size() ? Quote(Utf8(out[r.debugSeen])) : std::string("nothing further"));
    return false;
  };
  return true;
}

// Lines already matched by `expect debug` do not count. The position is not changed, so an
// unexpected line stays available to a later `expect debug`.
bool CompileNoDebug(Args&, Action* action) {
  *action = [](Runner& r, std::string* failure) {
    std::vector<std::u16string> out;
    ce::sim::OnUi([&] { out = ce::sim::DebugOutput(); });
    if (r.debugSeen >= out.size()) return true;
    *failure = "expected no further debug output, found " + Quote(Utf8(out[r.debugSeen]));
    return false;
  };
  return true;
}

// Advances to the next armed timer and checks how far away it was.
bool CompileNextTimer(Args& args, Action* action) {
  uint64_t want = 0;
  if (!args.Duration(&want, "interval")) return false;
  *action = [want](Runner&, std::string* failure) {
    // The time has to be read first, because AdvanceToNextTimer moves the clock. If the clock goes
    // from 5000 to 65000, the timer was 60000 ms away.
    uint64_t before = ce::sim::NowMs();
    if (!ce::sim::AdvanceToNextTimer()) {
      *failure = "expected a timer due in " + std::to_string(want) + " ms, found no armed timer";
      return false;
    }
    uint64_t found = ce::sim::NowMs() - before;
    if (found == want) return true;
    *failure = "expected the next timer in " + std::to_string(want) + " ms, found it in " + std::to_string(found) + " ms";
    return false;
  };
  return true;
}

// No timer is armed (when one is, the clock has moved to it: the run fails).
bool CompileNoTimer(Args&, Action* action) {
  *action = [](Runner&, std::string* failure) {
    // Kept only for the failure message, which reports how far the clock moved.
    uint64_t before = ce::sim::NowMs();
    if (!ce::sim::AdvanceToNextTimer()) return true;
    *failure = "expected no armed timer, found one due in " + std::to_string(ce::sim::NowMs() - before) + " ms";
    return false;
  };
  return true;
}

bool CompileState(Args& args, Action* action) {
  std::string name, want;
  if (!args.Word(&name, "field")) return false;
  if (!IsStateField(name)) return args.Fail("there is no state field \"" + name + "\"");
  if (!args.Text(&want, "value")) return false;
  *action = [name, want](Runner&, std::string* failure) {
    std::string found;
    bool ok = OnUiBool([&] {
      const ItemApi* api = today::LoadedLibrary().api;
      return api != nullptr && ReadStateField(api->ItemRecord(), name, &found);
    });
    if (!ok) {
      *failure = "the loaded library has no item API to read its state record";
      return false;
    }
    if (found == want) return true;
    *failure = "expected " + name + " = " + Quote(want) + ", found " + Quote(found);
    return false;
  };
  return true;
}

bool CompilePaints(Args& args, Action* action) {
  int64_t want = 0;
  if (!args.Int(&want, "count")) return false;
  *action = [want](Runner& r, std::string* failure) {
    uint64_t total = 0;
    ce::sim::OnUi([&] { total = today::ItemPaintCount(); });
    // The counter is a running total, and paintsMark is its value at the previous check. With a
    // total of 12 and a mark of 9, three paints are counted.
    int64_t found = int64_t(total - r.paintsMark);
    // The mark moves before the test, so the next `expect paints` starts from here whether or not
    // this one passes.
    r.paintsMark = total;
    if (found == want) return true;
    *failure = "expected " + std::to_string(want) + " paints of the item since the last count, found " + std::to_string(found);
    return false;
  };
  return true;
}

bool CompileItem(Args& args, Action* action) {
  bool shown = false;
  if (args.Take("shown")) shown = true;
  else if (!args.Take("none")) return args.Fail("expect item shown or expect item none");
  *action = [shown](Runner&, std::string* failure) {
    // A window that exists but is hidden counts as no item, so it satisfies `none` and fails
    // `shown`.
    bool found = OnUiBool([] { return today::ItemWindow() != 0 && IsWindowVisible(today::ItemWindow()); });
    if (found == shown) return true;
    *failure = shown ? "expected an item window, found none" : "expected no item window, found one";
    return false;
  };
  return true;
}

// Common body of the numeric expectations: what names the number in parse errors and in the
// failure text, and read fetches the actual value each time the action runs, on the UI side.
bool CompileNumber(Args& args, Action* action, const char* what, std::function<int64_t(Runner&)> read) {
  int64_t want = 0;
  if (!args.Int(&want, what)) return false;
  // The action holds its own string, so it does not depend on how long the caller's pointer stays
  // valid.
  std::string name = what;
  *action = [want, name, read](Runner& r, std::string* failure) {
    int64_t found = 0;
    ce::sim::OnUi([&] { found = read(r); });
    if (found == want) return true;
    *failure = "expected " + name + " " + std::to_string(want) + ", found " + std::to_string(found);
    return false;
  };
  return true;
}

bool CompileHeight(Args& args, Action* action) {
  return CompileNumber(args, action, "height", [](Runner&) { return int64_t(today::ItemRecord().cyp); });
}
// The value comes from the Runner's lastResult, so the expectation belongs right after the step
// whose result it checks.
bool CompileResult(Args& args, Action* action) {
  return CompileNumber(args, action, "result", [](Runner& r) { return int64_t(r.lastResult); });
}
bool CompileSelectable(Args& args, Action* action) {
  return CompileNumber(args, action, "selectable", [](Runner&) { return int64_t(today::ItemSelectable()); });
}

bool CompileItemRect(Args& args, Action* action) {
  RECT want{};
  if (!args.Rect(&want, "rectangle")) return false;
  *action = [want](Runner&, std::string* failure) {
    RECT found{};
    ce::sim::OnUi([&] { found = today::ItemRect(); });
    // Comparing the texts is the same as comparing the four sides, since the decimal numbers are
    // separated by commas.
    if (RectText(found) == RectText(want)) return true;
    *failure = "expected the item at " + RectText(want) + ", found it at " + RectText(found);
    return false;
  };
  return true;
}

}  // namespace

// The positive and the negative form of an expectation are separate rows. The height, result and
// selectable rows lead to the shared CompileNumber, and the two draw rows to CompileDraw.
std::vector<CommandForm> ExpectCommands() {
  return {
      {"expect text", CompileText},           {"expect draw", CompileDrawYes},
      {"expect no draw", CompileDrawNo},      {"expect pixel", CompilePixel},
      {"expect msgbox", CompileMsgBox},       {"expect no msgbox", CompileNoMsgBox},
      {"expect debug", CompileDebug},         {"expect no debug", CompileNoDebug},
      {"expect next-timer", CompileNextTimer}, {"expect no timer", CompileNoTimer},
      {"expect state", CompileState},
      {"expect paints", CompilePaints},       {"expect item", CompileItem},
      {"expect height", CompileHeight},       {"expect result", CompileResult},
      {"expect selectable", CompileSelectable}, {"expect item-rect", CompileItemRect},
  };
}

}  // namespace scenario
