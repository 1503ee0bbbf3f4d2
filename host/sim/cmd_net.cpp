// Scenario commands that script the network services: phonebook entries,
// connections and their states and statistics, every failure of the seam,
// the connection manager's outcomes over time and the telephony lines. Each
// maps to one control of the scripted substitute.
#include <algorithm>

#include "ce/connmgr.h"
#include "ce/ras.h"
#include "host/sim/command_table.h"
#include "host/sim/script_values.h"

namespace scenario {
namespace {

using ce::net::ScriptedNetwork;

// RESULT | off, as an optional 32-bit answer.
bool ReadFailure(Args& args, std::optional<DWORD>* result) {
  // `off` leaves the optional empty, while a number fills it, 0 included. A scripted result of 0
  // is therefore not the same as `off`.
  if (args.Take("off")) {
    result->reset();
    return true;
  }
  uint32_t v = 0;
  if (!args.U32(&v, "result (a number, or off)")) return false;
  *result = v;
  return true;
}

// An action on the substitute alone.
Action OnNet(std::function<void(ScriptedNetwork&)> fn) {
  // The action reports success whatever `fn` does, so this suits controls that have nothing to
  // report. A control that can refuse needs OnConnection or an action of its own. The network is
  // taken from the runner when the step runs.
  return [fn](Runner& r, std::string*) {
    fn(*r.net);
    return true;
  };
}

// The connection of an entry: the one the script made last while it lives,
// else the last one the service lists under that name (one made by a
// connect request, for example; asking shows in the call log).
HRASCONN FindConnection(Runner& r, const std::string& name) {
  auto it = r.connections.find(name);
  std::vector<HRASCONN> live = r.net->Connections();
  // A remembered handle is used only while the network still lists it. Dropping a connection
  // leaves its entry in the map, and this test is what keeps the stale handle from being used.
  if (it != r.connections.end() && std::find(live.begin(), live.end(), it->second) != live.end()) return it->second;
  std::u16string wide;
  if (!Utf8ToUtf16(name, &wide)) return 0;
  std::vector<RASCONN> conns(16);
  // RAS wants the structure size in the first element before the call; it tells the service which
  // layout the caller uses.
  conns[0].dwSize = sizeof(RASCONN);
  // `bytes` goes in as the size of the whole buffer, room for 16 connections.
  DWORD bytes = DWORD(conns.size() * sizeof(RASCONN)), count = 0;
  // Any nonzero result is treated as no connection found.
  if (RasEnumConnections(conns.data(), &bytes, &count) != 0) return 0;
  HRASCONN found = 0;
  // The loop goes on after a match, so the last of several connections with the same name wins.
  // The second bound keeps the index inside the buffer whatever count comes back.
  for (DWORD i = 0; i < count && i < conns.size(); ++i)
    if (wide == conns[i].szEntryName) found = conns[i].hrasconn;
  // Remembering the handle lets the next command on this name take the short way above, without
  // another enumeration in the call log.
  if (found) r.connections[name] = found;
  return found;
}

// An action on a connection, found by entry name.
Action OnConnection(std::string name, std::function<bool(ScriptedNetwork&, HRASCONN)> fn) {
  // The lookup happens when the step runs, so the connection may be made by an earlier step of the
  // same scenario. A name that finds nothing and a control that answers false give two different
  // failure messages.
  return [name, fn](Runner& r, std::string* failure) {
    HRASCONN handle = FindConnection(r, name);
    if (!handle) {
      *failure = "there is no connection \"" + name + "\"";
      return false;
    }
    if (!fn(*r.net, handle)) {
      *failure = "the connection \"" + name + "\" is gone";
      return false;
    }
    return true;
  };
}

bool CompileEntry(Args& args, Action* action) {
  std::u16string name;
  // The name is held by value in the action, since the local is gone by the time the step runs.
  if (!args.Text16(&name, "entry name")) return false;
  *action = OnNet([name](ScriptedNetwork& n) { n.AddEntry(name); });
  return true;
}

bool CompileEntriesClear(Args&, Action* action) {
  *action = OnNet([](ScriptedNetwork& n) { n.ClearEntries(); });
  return true;
}

bool CompileEntriesFail(Args& args, Action* action) {
  ce::net::EntriesCall call;
  // Enumerating entries commonly takes two calls, one to learn the size and one to fill the
  // buffer. Each can be made to fail by itself, so `net entries fail fill 5` leaves the size
  // query's setting alone.
  if (args.Take("size")) call = ce::net::EntriesCall::SizeQuery;
  else if (args.Take("fill")) call = ce::net::EntriesCall::Fill;
  else return args.Fail("entries fail: size or fill");
  std::optional<DWORD> result;
  if (!ReadFailure(args, &result)) return false;
  *action = OnNet([call, result](ScriptedNetwork& n) { n.SetEntriesFailure(call, result); });
  return true;
}

bool CompileConnect(Args& args, Action* action) {
  std::string name;
  uint32_t state = RASCS_Connected;
  if (!args.Text(&name, "entry name")) return false;
  if (args.Take("state") && !args.U32(&state, "state")) return false;
  // The name is kept in two forms: the bytes are the key in the runner's map, the UTF-16 text goes
  // to the network. Converting here turns bad UTF-8 into a compile error.
  std::u16string wide;
  if (!Utf8ToUtf16(name, &wide)) return args.Fail("entry name is not valid UTF-8");
  *action = [name, wide, state](Runner& r, std::string*) {
    // A second connect under the same name replaces the remembered handle, so later commands reach
    // the newer connection for as long as it lives.
    r.connections[name] = r.net->AddConnection(wide, state);
    return true;
  };
  return true;
}

bool CompileDrop(Args& args, Action* action) {
  std::string name;
  // The map entry stays behind after the drop; FindConnection checks it against the live
  // connections before using it.
  if (!args.Text(&name, "entry name")) return false;
  *action = OnConnection(name, [](ScriptedNetwork& n, HRASCONN h) { return n.RemoveConnection(h); });
  return true;
}

bool CompileState(Args& args, Action* action) {
  std::string name;
  uint32_t state = 0, error = 0;
  if (!args.Text(&name, "entry name") || !args.U32(&state, "state")) return false;
  // The error code is optional and goes out as 0 when it is left out, not as the value set before.
  if (args.Take("error") && !args.U32(&error, "error")) return false;
  *action = OnConnection(name, [state, error](ScriptedNetwork& n, HRASCONN h) {
    return n.SetConnectStatus(h, state, error);
  });
  return true;
}

bool CompileStatusFail(Args& args, Action* action) {
  std::string name;
  std::optional<DWORD> result;
  // The order of the two reads is the order of the words: first the name, then the number or
  // `off`.
  if (!args.Text(&name, "entry name") || !ReadFailure(args, &result)) return false;
  *action = OnConnection(name, [result](ScriptedNetwork& n, HRASCONN h) { return n.SetConnectStatusFailure(h, result); });
  return true;
}

bool CompileStats(Args& args, Action* action) {
  std::string name;
  ce::net::LinkStats stats;
  if (!args.Text(&name, "entry name")) return false;
  // The pairs may come in any order, and a repeated one overwrites the earlier. A new LinkStats is
  // passed whole each time, so a counter left out goes out with its default and not with the value
  // of an earlier `net stats`.
  while (!args.Done()) {
    uint64_t ms = 0;
    if (args.Take("in")) {
      if (!args.U32(&stats.bytesReceived, "bytes received")) return false;
    } else if (args.Take("out")) {
      if (!args.U32(&stats.bytesSent, "bytes sent")) return false;
    } else if (args.Take("bps")) {
      if (!args.U32(&stats.bps, "bits per second")) return false;
    } else if (args.Take("dur")) {
      if (!args.Duration(&ms, "duration")) return false;
      // Durations are read as 64 bits but the statistic holds 32, at most 4294967295 ms or about
      // 49.7 days. 50 days are 4320000000 ms and are refused here instead of wrapping round in the
      // cast.
      if (ms > UINT32_MAX) return args.Fail("duration beyond 32 bits of milliseconds");
      stats.durationMs = DWORD(ms);
    } else {
      return args.Fail("stats: in N, out N, bps N or dur DURATION");
    }
  }
  *action = OnConnection(name, [stats](ScriptedNetwork& n, HRASCONN h) { return n.SetLinkStats(h, stats); });
  return true;
}

bool CompileStatsFail(Args& args, Action* action) {
  std::string name;
  std::optional<DWORD> result;
  if (!args.Text(&name, "entry name") || !ReadFailure(args, &result)) return false;
  *action = OnConnection(name, [result](ScriptedNetwork& n, HRASCONN h) { return n.SetLinkStatsFailure(h, result); });
  return true;
}

bool CompileEnumFail(Args& args, Action* action) {
  std::optional<DWORD> result;
  // No entry name is read, since this failure belongs to the enumeration and not to one
  // connection.
  if (!ReadFailure(args, &result)) return false;
  *action = OnNet([result](ScriptedNetwork& n) { n.SetEnumFailure(result); });
  return true;
}

bool CompileHangUp(Args& args, Action* action) {
  std::string name;
  bool one = false;
  // The name is optional, and Peek looks without consuming. Only the bare word `result` means that
  // no name is given, so an entry that is really called result has to be quoted.
  if (!args.Peek("result")) {
    if (!args.Text(&name, "entry name")) return false;
    one = true;
  }
  ce::net::HangUpBehaviour b;
  if (!args.Take("result")) return args.Fail("hangup: result N [keep]");
  if (!args.U32(&b.result, "result")) return false;
  // `keep` turns removal off; without it the hang-up is set to remove the connection, whatever
  // result it returns.
  b.removes = !args.Take("keep");
  // With a name the behaviour is set on that one connection, which must exist when the step runs.
  // Without one it goes to the overload that takes no handle and cannot fail for a missing
  // connection.
  if (one)
    *action = OnConnection(name, [b](ScriptedNetwork& n, HRASCONN h) { return n.SetHangUpBehaviour(h, b); });
  else
    *action = OnNet([b](ScriptedNetwork& n) { n.SetHangUpBehaviour(b); });
  return true;
}

bool CompileMapUrl(Args& args, Action* action) {
  uint32_t result = 0;
  // The number is read unsigned and then cast, which keeps its bits: 2147500037, or 0x80004005,
  // becomes the negative HRESULT E_FAIL.
  if (!args.U32(&result, "result")) return false;
  *action = OnNet([result](ScriptedNetwork& n) { n.SetMapUrlResult(HRESULT(result)); });
  return true;
}

bool CompileEstablish(Args& args, Action* action) {
  uint32_t result = 0;
  // Unlike the failure commands this takes no `off`; a scenario goes back to success by setting 0.
  if (!args.U32(&result, "result")) return false;
  *action = OnNet([result](ScriptedNetwork& n) { n.SetEstablishResult(HRESULT(result)); });
  return true;
}

// STATUS[*POLLS] or fail:HRESULT[*POLLS]; STATUS a number or a name.
bool ParseStep(const std::string& text, ce::net::ConnMgrStep* step) {
  // Works on a copy that is cut down as parts are recognised. `waiting*3` has its star at position
  // 7: the 3 goes to `polls`, and `waiting` is left to be looked up as a status.
  std::string body = text;
  size_t star = body.find('*');
  if (star != std::string::npos) {
    uint32_t polls = 0;
    // A step of zero polls is refused, as is a star with no valid number after it. Without a star
    // the step keeps its default number of polls.
    if (!ParseU32(body.substr(star + 1), &polls) || polls == 0) return false;
    step->polls = polls;
    body.resize(star);
  }
  // Searching backwards from position 0 can match only at the start, so this is a plain prefix
  // test. The 5 below is the length of `fail:`.
  if (body.rfind("fail:", 0) == 0) {
    uint32_t r = 0;
    // A failing HRESULT has its top bit set and so is negative as a signed number. `fail:0` or
    // `fail:1` would be a success code and is refused.
    if (!ParseU32(body.substr(5), &r) || int32_t(r) >= 0) return false;
    step->result = HRESULT(r);
    return true;
  }
  struct Name { const char* name; DWORD status; };
  static const Name kNames[] = {
      {"connected", CONNMGR_STATUS_CONNECTED},       {"disconnected", CONNMGR_STATUS_DISCONNECTED},
      {"failed", CONNMGR_STATUS_CONNECTIONFAILED},   {"canceled", CONNMGR_STATUS_CONNECTIONCANCELED},
      {"disabled", CONNMGR_STATUS_CONNECTIONDISABLED}, {"nopath", CONNMGR_STATUS_NOPATHTODESTINATION},
      {"waiting", CONNMGR_STATUS_WAITINGCONNECTION}, {"waitingresource", CONNMGR_STATUS_WAITINGFORRESOURCE},
      {"waitingnetwork", CONNMGR_STATUS_WAITINGFORNETWORK},
      {"waitingdisconnection", CONNMGR_STATUS_WAITINGDISCONNECTION}, {"unknown", CONNMGR_STATUS_UNKNOWN}};
  // Names are tried before numbers, so only a text that matches no name has to parse as a number.
  for (const Name& n : kNames) {
    if (body == n.name) {
      step->status = n.status;
      return true;
    }
  }
  uint32_t status = 0;
  if (!ParseU32(body, &status)) return false;
  step->status = status;
  return true;
}

bool CompileConnMgr(Args& args, Action* action) {
  std::vector<ce::net::ConnMgrStep> steps;
  // Reads steps until nothing is left, keeping their order. With no steps at all the script is set
  // to an empty list, which is not an error.
  while (!args.Done()) {
    std::string word;
    if (!args.Word(&word, "step")) return false;
    // A new step each time round, so the polls or result of one word do not carry over to the
    // next.
    ce::net::ConnMgrStep step;
    if (!ParseStep(word, &step))
      return args.Fail("connmgr step must be STATUS[*POLLS] or fail:HRESULT[*POLLS], not \"" + word + "\"");
    steps.push_back(step);
  }
  *action = OnNet([steps](ScriptedNetwork& n) { n.SetConnMgrScript(steps); });
  return true;
}

bool CompileOnConnected(Args& args, Action* action) {
  std::u16string name;
  // `none` skips the reader and leaves the name empty, and that empty name is what the network
  // receives. `drop-on-release` is accepted after either form.
  if (!args.Take("none") && !args.Text16(&name, "entry name")) return false;
  bool drop = args.Take("drop-on-release");
  *action = OnNet([name, drop](ScriptedNetwork& n) { n.OnConnected(name, drop); });
  return true;
}

bool CompileReleaseFail(Args& args, Action* action) {
  std::optional<DWORD> result;
  if (!ReadFailure(args, &result)) return false;
  // The control takes an HRESULT, so the number is converted only when there is one; `off` stays
  // an empty optional.
  std::optional<HRESULT> hr;
  if (result) hr = HRESULT(*result);
  *action = OnNet([hr](ScriptedNetwork& n) { n.SetReleaseFailure(hr); });
  return true;
}

bool CompileTelLine(Args& args, Action* action) {
  std::u16string name;
  uint32_t level = 0;
  // A line has both interactive voice and data modem unless `media` is given. The number after
  // `media` replaces both bits and is not added to them.
  uint32_t media = LINEMEDIAMODE_INTERACTIVEVOICE | LINEMEDIAMODE_DATAMODEM;
  if (!args.Text16(&name, "line name") || !args.U32(&level, "raw level")) return false;
  if (args.Take("media") && !args.U32(&media, "media modes")) return false;
  *action = OnNet([name, level, media](ScriptedNetwork& n) { n.AddLine(name, level, media); });
  return true;
}

bool CompileLineLevel(Args& args, Action* action) {
  uint32_t device = 0, level = 0;
  if (!args.U32(&device, "line device") || !args.U32(&level, "raw level")) return false;
  *action = [device, level](Runner& r, std::string* failure) {
    // Written without OnNet because the control can refuse: an unknown device number has to fail
    // the step, and OnNet would report success.
    if (r.net->SetLineLevel(device, level)) return true;
    *failure = "there is no line device " + std::to_string(device);
    return false;
  };
  return true;
}

bool CompileLineFail(Args& args, Action* action) {
  struct Step { const char* name; ce::net::LineStep step; };
  static const Step kSteps[] = {{"initialize", ce::net::LineStep::Initialize},
                                {"negotiate-api", ce::net::LineStep::NegotiateApi},
                                {"negotiate-ext", ce::net::LineStep::NegotiateExt},
                                {"devcaps", ce::net::LineStep::DevCaps},
                                {"open", ce::net::LineStep::Open},
                                {"status", ce::net::LineStep::Status},
                                {"close", ce::net::LineStep::Close},
                                {"shutdown", ce::net::LineStep::Shutdown}};
  std::string word;
  if (!args.Word(&word, "line step")) return false;
  // A pointer is used so that "not found" differs from the first step of the table.
  const Step* found = nullptr;
  for (const Step& s : kSteps)
    if (word == s.name) found = &s;
  if (!found) return args.Fail("line step must be initialize, negotiate-api, negotiate-ext, devcaps, open, status, close or shutdown");
  std::optional<DWORD> result;
  if (!ReadFailure(args, &result)) return false;
  // The failure applies to every device unless one is named. `device` is read after the result, as
  // in `net line fail open 5 device 1`.
  uint32_t device = ce::net::kEveryDevice;
  if (args.Take("device") && !args.U32(&device, "line device")) return false;
  std::optional<LONG> r;
  // Telephony errors are negative LONG values, so the unsigned number is cast with its bits kept.
  // `off` leaves the optional empty here too.
  if (result) r = LONG(*result);
  ce::net::LineStep step = found->step;
  *action = OnNet([step, r, device](ScriptedNetwork& n) { n.SetLineFailure(step, r, device); });
  return true;
}

bool CompileExpectNet(Args& args, Action* action) {
  std::string what;
  std::string op;
  int64_t want = 0;
  if (!args.Word(&what, "what to count")) return false;
  // Only `calls` takes a second word, the operation to count. For the other words `op` stays
  // empty, and the failure message then leaves it out.
  if (what == "calls" && !args.Word(&op, "operation")) return false;
  // An unknown word is refused here, while compiling. The action relies on that: its last branch
  // stands for `line-apps` with no test of its own, so a word added to this list needs a branch of
  // its own there as well.
  if (what != "calls" && what != "live-requests" && what != "double-releases" && what != "connections" &&
      what != "releases" && what != "open-lines" && what != "line-apps")
    return args.Fail("calls OP, live-requests, double-releases, releases, connections, open-lines or line-apps");
  if (!args.Int(&want, "count")) return false;
  *action = [what, op, want](Runner& r, std::string* failure) {
    // The counts are taken when the step runs, so they cover what has happened up to this point of
    // the scenario.
    ScriptedNetwork& n = *r.net;
    int64_t found = 0;
    if (what == "calls") found = int64_t(n.Calls(op).size());
    else if (what == "live-requests") found = int64_t(n.LiveConnMgrHandles().size());
    else if (what == "double-releases") found = int64_t(n.DoubleReleases());
    else if (what == "releases") found = int64_t(n.Releases().size());
    else if (what == "connections") found = int64_t(n.Connections().size());
    else if (what == "open-lines") found = int64_t(n.OpenLines());
    else found = int64_t(n.LiveLineApps());
    // The match must be exact; a higher count fails just as a lower one does.
    if (found == want) return true;
    *failure = "expected " + std::to_string(want) + " " + what + (op.empty() ? "" : " " + op) + ", found " +
               std::to_string(found);
    return false;
  };
  return true;
}

}  // namespace

std::vector<CommandForm> NetCommands() {
  // Some forms begin with the whole of another, such as `net line` and `net line level`, or `net
  // stats` and `net stats fail`. The longer one has to win in a lookup: taken as `net line`, the
  // word `level` would be read as the name of a line.
  return {
      {"net entry", CompileEntry},
      {"net entries clear", CompileEntriesClear},
      {"net entries fail", CompileEntriesFail},
      {"net connect", CompileConnect},
      {"net drop", CompileDrop},
      {"net state", CompileState},
      {"net status fail", CompileStatusFail},
      {"net stats", CompileStats},
      {"net stats fail", CompileStatsFail},
      {"net enum fail", CompileEnumFail},
      {"net hangup", CompileHangUp},
      {"net map-url", CompileMapUrl},
      {"net establish", CompileEstablish},
      {"net connmgr", CompileConnMgr},
      {"net on-connected", CompileOnConnected},
      {"net release fail", CompileReleaseFail},
      {"net line", CompileTelLine},
      {"net line level", CompileLineLevel},
      {"net line fail", CompileLineFail},
      {"expect net", CompileExpectNet},
  };
}

}  // namespace scenario
