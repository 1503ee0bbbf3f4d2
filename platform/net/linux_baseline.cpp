// The saved counting baseline: format, parse, file replacement, and the
// backend's save and restore of it.
#include "net/linux_baseline.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cinttypes>
#include <cstring>

#include "ce/save_file.h"
#include "net/linux_services.h"
#include "net/linux_sysfs.h"

namespace ce::linuxnet {

namespace {

constexpr std::string_view kHeader = "norvane-baseline 1\n";
constexpr size_t kMostFileBytes = 1 << 16;
constexpr size_t kBaselineRoom = 256;  // a whole replacement rounds up to this

// The next line of `text` from *pos (without its newline); false at the end.
bool NextLine(std::string_view text, size_t* pos, std::string_view* line) {
  if (*pos >= text.size()) return false;
  size_t end = text.find('\n', *pos);
  if (end == std::string_view::npos) return false;  // every line ends with a newline
  *line = text.substr(*pos, end - *pos);
  *pos = end + 1;
  return true;
}

// Splits "word word ..." at single spaces into at most `most` words.
size_t Words(std::string_view line, std::string_view* words, size_t most) {
  size_t n = 0;
  while (n < most) {
    size_t space = line.find(' ');
    words[n++] = line.substr(0, space);
    if (space == std::string_view::npos) return n;
    line.remove_prefix(space + 1);
  }
  return most + 1;  // too many
}

bool ParseLink(std::string_view line, SavedLink* link) {
  std::string_view w[8];
  size_t words = Words(line, w, 8);
  if (words < 7 || words > 8 || w[0] != "link" || !IsValidInterfaceName(w[1])) return false;
  link->heldMs = 0;
  if (words == 8 && !ParseSysfsUnsigned(w[7], &link->heldMs)) return false;
  uint64_t ifindex = 0;
  if (!ParseSysfsUnsigned(w[2], &ifindex) || ifindex == 0 || ifindex > UINT32_MAX) return false;
  link->name = std::string(w[1]);
  link->ifindex = static_cast<uint32_t>(ifindex);
  return ParseSysfsUnsigned(w[3], &link->rx) && ParseSysfsUnsigned(w[4], &link->tx) &&
         ParseSysfsUnsigned(w[5], &link->rxCarry) && ParseSysfsUnsigned(w[6], &link->txCarry);
}

}  // namespace

bool AppendText(char* buffer, size_t room, size_t* used, std::string_view text) {
  if (text.size() > room - *used) return false;
  std::memcpy(buffer + *used, text.data(), text.size());
  *used += text.size();
  return true;
}

// "link NAME IFINDEX RX TX RXCARRY TXCARRY HELDMS\n", the numbers in decimal,
// built with to_chars (the C library's formatter cost most of a save).
bool AppendLink(char* buffer, size_t room, size_t* used, const char* name, uint32_t ifindex, uint64_t rx,
                uint64_t tx, uint64_t rxCarry, uint64_t txCarry, uint64_t heldMs) {
  char* at = buffer + *used;
  char* const end = buffer + room;
  auto text = [&](std::string_view t) {
    if (at == nullptr || t.size() > size_t(end - at)) return void(at = nullptr);
    std::memcpy(at, t.data(), t.size());
    at += t.size();
  };
  auto number = [&](uint64_t v) {
    text(" ");
    if (at == nullptr) return;
    std::to_chars_result r = std::to_chars(at, end, v);
    at = r.ec == std::errc() ? r.ptr : nullptr;
  };
  text("link ");
  text(name);
  number(ifindex), number(rx), number(tx), number(rxCarry), number(txCarry), number(heldMs);
  text("\n");
  // Room for a terminating NUL is kept, as the formatter needed it.
  if (at == nullptr || at == end) return false;
  *used = size_t(at - buffer);
  return true;
}

bool FindGeneration(std::string_view file, std::string_view bootId, std::string_view tag,
                    std::vector<SavedLink>* links, std::string* generation) {
  links->clear();
  if (file.substr(0, kHeader.size()) != kHeader || bootId.empty()) return false;
  size_t pos = kHeader.size();
  std::string_view line;
  if (!NextLine(file, &pos, &line) || line.substr(0, 5) != "boot " || line.substr(5) != bootId) return false;
  bool found = false, inFound = false, ended = false;
  size_t generationStart = 0, generationEnd = 0;
  while (NextLine(file, &pos, &line)) {
    if (line == "end") {
      // A file written in place may be padded with empty lines to its length.
      ended = file.find_first_not_of('\n', pos) == std::string_view::npos;
      break;
    }
    size_t lineStart = pos - line.size() - 1;
    if (line.substr(0, 5) == "save ") {
      if (inFound) generationEnd = lineStart;
      inFound = !found && line.substr(5) == tag && !tag.empty();
      if (inFound) found = true, generationStart = lineStart;
      continue;
    }
    SavedLink link;
    if (!ParseLink(line, &link)) return false;
    if (inFound) links->push_back(std::move(link));
  }
  if (!ended || !found) {
    links->clear();
    return false;
  }
  if (inFound) generationEnd = pos - 4;  // before "end\n"
  generation->assign(file.substr(generationStart, generationEnd - generationStart));
  return true;
}

std::string ReadBootId(const std::string& path) {
  std::string text;
  if (!ReadSmallFile(path, 256, &text)) return {};
  size_t end = text.find('\n');
  if (end != std::string::npos) text.resize(end);
  for (char c : text)
    if (c == ' ' || static_cast<unsigned char>(c) < 0x20) return {};
  return text;
}

bool ReadSmallFile(const std::string& path, size_t limit, std::string* bytes) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  bytes->clear();
  char buffer[4096];
  bool ok = true;
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    bytes->append(buffer, static_cast<size_t>(n));
    if (bytes->size() > limit) {
      ok = false;
      break;
    }
  }
  close(fd);
  return ok;
}

bool LinuxServices::SaveBaseline(std::string_view saveTag) {
  std::lock_guard<std::mutex> lock(mutex_);
  return WriteGenerations(saveTag, false);
}

void LinuxServices::RewriteCurrentGeneration() {
  // The file in place holds nothing of a count that just started: its own
  // generation says where that count starts, so a restart before the next
  // save still counts it whole.
  if (!currentTag_.empty()) WriteGenerations(currentTag_, true);
}

bool LinuxServices::WriteGenerations(std::string_view saveTag, bool rewrite) {
  if (options_.baselineFile.empty() || bootId_.empty()) return false;
  // Built in fixed buffers: a save costs no allocation.
  size_t used = 0;
  bool ok = AppendText(fileBuffer_.data(), fileBuffer_.size(), &used, kHeader) &&
            AppendText(fileBuffer_.data(), fileBuffer_.size(), &used, "boot ") &&
            AppendText(fileBuffer_.data(), fileBuffer_.size(), &used, bootId_) &&
            AppendText(fileBuffer_.data(), fileBuffer_.size(), &used, "\nsave ") &&
            AppendText(fileBuffer_.data(), fileBuffer_.size(), &used, saveTag) &&
            AppendText(fileBuffer_.data(), fileBuffer_.size(), &used, "\n");
  size_t generationStart = used - (saveTag.size() + 6);
  const uint64_t unit = options_.savedUnitBytes == 0 ? 1 : options_.savedUnitBytes;
  const uint64_t timeUnit = options_.savedUnitMs == 0 ? 1 : options_.savedUnitMs;
  size_t links = 0;
  auto append = [&](const std::string& name, const CounterReading& reading, uint64_t rx, uint64_t tx,
                    uint64_t heldMs) {
    ++links;
    ok = ok && AppendLink(fileBuffer_.data(), fileBuffer_.size(), &used, name.c_str(), reading.ifindex, reading.rx,
                          reading.tx, rx % unit, tx % unit, heldMs);
  };
  // What the caller holds of each count: of the watched link's oldest
  // period not yet taken in, else of its count now.
  for (const auto& [name, queue] : ended_) {
    const Ended& e = queue.front();
    append(name, e.heldReading, e.heldRx, e.heldTx, 0);  // a period that ended carries no time on
  }
  for (const auto& [name, t] : tracked_) {
    if (!t.answered || ended_.count(name) != 0) continue;
    if (t.answers == 0 && !IsWatched(EntryOf(name))) continue;
    // The time held, cut to the save's whole units (a clock that went back
    // holds none).
    const uint64_t held = t.heldMs > t.firstUpMs ? t.heldMs - t.firstUpMs : 0;
    append(name, t.answeredReading, t.answeredRx, t.answeredTx, t.firstUpMs + held / timeUnit * timeUnit);
  }
  // A baseline restored at start and not taken up yet stays in every
  // generation until it is: a save before the first look loses nothing.
  for (const auto& [name, r] : restored_) {
    if (tracked_.count(name) != 0 || ended_.count(name) != 0) continue;
    ++links;
    ok = ok && AppendLink(fileBuffer_.data(), fileBuffer_.size(), &used, name.c_str(), r.ifindex, r.reading.rx,
                          r.reading.tx, r.rxCarry, r.txCarry, r.heldMs);
  }
  size_t generationEnd = used;
  // Nothing counted now nor at the save before: a start finds nothing to
  // take up either way, so the file is left as it is (no writes offline).
  const bool keptHasLinks = rewrite ? previousHasLinks_ : olderHasLinks_;
  if (ok && links == 0 && !keptHasLinks && (!rewrite || !olderHasLinks_)) return true;
  // Beside it the generation of the save before (a rewrite of the newest
  // keeps the one before that, for a save that has not landed yet).
  const std::array<char, 4096>& kept = rewrite ? previous_ : older_;
  ok = ok && AppendText(fileBuffer_.data(), fileBuffer_.size(), &used, {kept.data(), rewrite ? previousSize_ : olderSize_}) &&
       AppendText(fileBuffer_.data(), fileBuffer_.size(), &used, "end\n");
  if (!ok || generationEnd - generationStart > older_.size()) return false;
  if (!WriteBaselineFile(used)) return false;
  if (!rewrite) {
    previous_ = older_;
    previousSize_ = olderSize_;
    previousHasLinks_ = olderHasLinks_;
    currentTag_.assign(saveTag);
  }
  // This generation is the one the save after next still needs.
  olderSize_ = generationEnd - generationStart;
  std::memcpy(older_.data(), fileBuffer_.data() + generationStart, olderSize_);
  olderHasLinks_ = links != 0;
  return true;
}

// The file is written in place through a descriptor kept open: one write
// call of the new text padded with empty lines to the file's length, so the
// next start reads the old text or the new one whole (a single write over
// bytes the file already has is not split by the writer's death; a power
// loss begins another boot, whose start takes up nothing of this file). A
// longer text, a missing file and one that is not a plain file of one name
// are replaced whole (not durably: a file torn by a power loss reads as
// malformed and only costs the restored baseline); the next save writes in
// place. The file is never opened through a symlink or a second name.
bool LinuxServices::WriteBaselineFile(size_t size) {
  if (baselineFd_ < 0) baselineFd_ = ce::save::OpenOwn(AT_FDCWD, options_.baselineFile.c_str(), O_RDWR);
  // Checked at every save: a second name may have been given to it since.
  off_t length = 0;
  bool own = baselineFd_ >= 0 && ce::save::CheckOwn(baselineFd_, &length) == 0;
  if (!own || size > size_t(length) || size_t(length) > fileBuffer_.size()) {
    if (baselineFd_ >= 0) close(baselineFd_);
    baselineFd_ = -1;
    // Made with room to grow (empty lines up to a whole 256 bytes): counts
    // that gain a digit are still written in place.
    const size_t room = std::min(fileBuffer_.size(), (size / kBaselineRoom + 1) * kBaselineRoom);
    std::memset(fileBuffer_.data() + size, '\n', room - size);
    return ce::save::ReplaceWholeAt(options_.baselineFile.c_str(), {fileBuffer_.data(), room}, false) == 0;
  }
  std::memset(fileBuffer_.data() + size, '\n', size_t(length) - size);
  if (ce::save::RewriteInPlace(baselineFd_, {fileBuffer_.data(), size_t(length)}, false) == 0) return true;
  // A write that failed may have landed in part, and half of one save over
  // half of the other could read as a save: the file is emptied, so that a
  // start takes up nothing rather than a mix of two.
  [[maybe_unused]] int cut = ftruncate(baselineFd_, 0);
  return false;
}

bool LinuxServices::RestoreBaseline(std::string_view currentTag) {
  std::lock_guard<std::mutex> lock(mutex_);
  restored_.clear();
  currentTag_.assign(currentTag);
  previousSize_ = 0;
  previousHasLinks_ = false;
  if (options_.baselineFile.empty() || bootId_.empty()) return false;
  std::string file, generation;
  std::vector<SavedLink> links;
  if (!ReadSmallFile(options_.baselineFile, kMostFileBytes, &file) ||
      !FindGeneration(file, bootId_, currentTag, &links, &generation) || generation.size() > older_.size())
    return false;
  olderSize_ = generation.size();
  std::memcpy(older_.data(), generation.data(), olderSize_);
  olderHasLinks_ = !links.empty();
  for (const SavedLink& l : links) {
    restored_[l.name] = Restored{l.ifindex, {l.ifindex, l.rx, l.tx, 0}, l.rxCarry, l.txCarry, l.heldMs};
  }
  return true;
}

}  // namespace ce::linuxnet
