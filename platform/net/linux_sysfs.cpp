// Strict readers of the kernel's interface attributes under a sysfs root.
#include "net/linux_sysfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ce::linuxnet {

namespace {

// A sysfs value of ours is a short line; anything longer is not one.
constexpr size_t kMaxAttributeBytes = 64;

// Removes a single newline, so "up\n" becomes "up" while a second newline stays and makes the
// parsers refuse the text.
std::string_view StripOneNewline(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  return text;
}

// Takes plain decimal digits only: no sign, no spaces, not empty. The target is written on success
// alone, so a caller's earlier value survives a failure.
bool ParseDigits(std::string_view digits, uint64_t* value) {
  if (digits.empty()) return false;
  uint64_t v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    uint64_t d = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, so v never wraps. With v at 1844674407370955161, a further 5 gives
    // exactly UINT64_MAX and passes; a further 6 lowers the bound to 1844674407370955160 and is
    // refused.
    if (v > (UINT64_MAX - d) / 10) return false;
    v = v * 10 + d;
  }
  *value = v;
  return true;
}

}  // namespace

// Names become parts of sysfs paths, so slashes and the two dot names must not pass. Linux keeps
// an interface name in 16 bytes with its terminator, hence at most 15. Bytes of 0x80 and above are
// allowed here; whether such a name can be shown is decided in LinuxServices::Shown.
bool IsValidInterfaceName(std::string_view name) {
  if (name.empty() || name.size() > 15) return false;
  if (name == "." || name == "..") return false;
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || c == '/' || c == ':' || c == ' ') return false;
  }
  return true;
}

bool ParseSysfsUnsigned(std::string_view text, uint64_t* value) {
  return ParseDigits(StripOneNewline(text), value);
}

bool ParseSysfsSigned(std::string_view text, int64_t* value) {
  text = StripOneNewline(text);
  // A lone "-" leaves no digits and is refused by ParseDigits.
  bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  uint64_t magnitude = 0;
  if (!ParseDigits(text, &magnitude)) return false;
  if (negative) {
    // The negative side reaches one further than the positive: a magnitude of exactly 2^63 is
    // INT64_MIN, while the same number without a sign is refused below.
    if (magnitude > uint64_t{1} << 63) return false;
    // Two's complement negation in unsigned arithmetic, then narrow.
    *value = static_cast<int64_t>(~magnitude + 1);
  } else {
    if (magnitude > static_cast<uint64_t>(INT64_MAX)) return false;
    *value = static_cast<int64_t>(magnitude);
  }
  return true;
}

bool ParseSysfsHex32(std::string_view text, uint32_t* value) {
  text = StripOneNewline(text);
  // The bounds mean "0x" and one to eight digits, so the shifts below cannot push a digit out of
  // the 32 bits.
  if (text.size() < 3 || text.size() > 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
    return false;
  uint32_t v = 0;
  for (char c : text.substr(2)) {
    uint32_t d;
    if (c >= '0' && c <= '9') d = static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') d = static_cast<uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') d = static_cast<uint32_t>(c - 'A' + 10);
    else return false;
    // Each digit moves the earlier ones up by four bits: "0x1003" goes through 1, 16, 256 and ends
    // at 4099.
    v = (v << 4) | d;
  }
  *value = v;
  return true;
}

// The whole word must match, in lower case. An unknown word returns false and leaves the state
// alone, so ReadLink keeps the sample's initial one.
bool ParseOperState(std::string_view text, OperState* state) {
  static constexpr struct { std::string_view word; OperState state; } kWords[] = {
      {"unknown", OperState::Unknown}, {"notpresent", OperState::NotPresent},
      {"down", OperState::Down},       {"lowerlayerdown", OperState::LowerLayerDown},
      {"testing", OperState::Testing}, {"dormant", OperState::Dormant},
      {"up", OperState::Up},
  };
  text = StripOneNewline(text);
  for (const auto& w : kWords) {
    if (text == w.word) {
      *state = w.state;
      return true;
    }
  }
  return false;
}

LinkPhase ClassifyLink(const LinkSample& s) {
  // The administrative flag comes first: an interface switched off is Down whatever its operstate
  // says.
  if ((s.flags & kIffUp) == 0) return LinkPhase::Down;
  switch (s.operstate) {
    case OperState::Up:
      return LinkPhase::Connected;
    case OperState::Dormant:
      return LinkPhase::Dormant;
    case OperState::NotPresent:
      return LinkPhase::Down;
    case OperState::Down:
    // Down here is the kernel's word for a missing carrier on an interface that is switched on, so
    // the link counts as waiting, not as Down.
    case OperState::LowerLayerDown:
      return LinkPhase::WaitCarrier;
    case OperState::Unknown:
    case OperState::Testing:
      break;
  }
  // Many virtual links (tun, ppp, loopback) never report "up"; for them the
  // running flag together with a carrier is the sign of a live link.
  if ((s.flags & kIffRunning) != 0 && s.carrier.value_or(false)) return LinkPhase::Connected;
  return LinkPhase::WaitCarrier;
}

// The source is set to -1, so each descriptor keeps one owner and is not closed twice.
CounterFiles::CounterFiles(CounterFiles&& other) noexcept : rx_(other.rx_), tx_(other.tx_) {
  other.rx_ = other.tx_ = -1;
}

CounterFiles& CounterFiles::operator=(CounterFiles&& other) noexcept {
  if (this != &other) {
    // The target's own files are closed before their numbers are overwritten, or they would leak;
    // the self-check above keeps a self-move from closing what it should keep.
    Close();
    rx_ = other.rx_;
    tx_ = other.tx_;
    other.rx_ = other.tx_ = -1;
  }
  return *this;
}

// May be called repeatedly, since both descriptors are left at -1.
void CounterFiles::Close() {
  if (rx_ >= 0) close(rx_);
  if (tx_ >= 0) close(tx_);
  rx_ = tx_ = -1;
}

namespace {

bool PreadCounter(int fd, uint64_t* value) {
  char buffer[kMaxAttributeBytes + 1];
  ssize_t n;
  do {
    // Reading at offset 0 gives the counter afresh from the same open file at each call, without
    // moving a file position.
    n = pread(fd, buffer, sizeof buffer, 0);
  } while (n < 0 && errno == EINTR);
  // The buffer has one byte more than an attribute may have, so a read of 65 bytes shows that the
  // value is too long. Zero bytes is a failure too.
  if (n <= 0 || static_cast<size_t>(n) > kMaxAttributeBytes) return false;
  return ParseSysfsUnsigned(std::string_view(buffer, static_cast<size_t>(n)), value);
}

}  // namespace

// Both counters must be read for a true result. When the second fails, rx may already hold a new
// value, so neither may be used after false.
bool CounterFiles::Read(uint64_t* rx, uint64_t* tx) const {
  return IsOpen() && PreadCounter(rx_, rx) && PreadCounter(tx_, tx);
}

bool SysfsReader::OpenCounters(std::string_view name, CounterFiles* files) const {
  // Closed before anything can fail, so after a false return the caller holds no files of an
  // earlier interface.
  files->Close();
  if (!IsValidInterfaceName(name)) return false;
  std::string base = netDir_ + "/" + std::string(name) + "/statistics/";
  files->rx_ = open((base + "rx_bytes").c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  files->tx_ = open((base + "tx_bytes").c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (files->IsOpen()) return true;
  // One file may have opened without the other; both are given up, so the pair is open together or
  // not at all.
  files->Close();
  return false;
}

SysfsReader::SysfsReader(std::string root) : netDir_(std::move(root) + "/class/net") {}

std::vector<std::string> SysfsReader::ListInterfaces() const {
  std::vector<std::string> names;
  ListInterfaces(&names);
  return names;
}

void SysfsReader::ListInterfaces(std::vector<std::string>* names) const {
  // getdents64 into a fixed buffer (opendir would allocate 32 KB a call);
  // the names are short, so the reused strings keep their storage.
  names->clear();
  int dir = open(netDir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A tree that cannot be opened gives an empty list, not an error.
  if (dir < 0) return;
  alignas(8) char buffer[8192];
  for (;;) {
    // Each call fills the buffer with whole records; 0 means the end of the directory.
    long n = syscall(SYS_getdents64, dir, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (long at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      // A record length of 0 would keep the inner loop on the same spot for ever.
      if (entry->d_reclen == 0) break;
      std::string_view name(entry->d_name);
      // This also drops the directory's "." and ".." entries.
      if (IsValidInterfaceName(name)) names->emplace_back(name);
      at += entry->d_reclen;
    }
  }
  close(dir);
  // The kernel promises no order of entries; sorting makes the list the same for the same set of
  // names.
  std::sort(names->begin(), names->end());
}

// Builds the path on the stack and reads the file to its end. On success text points into value,
// so it holds only until the caller reuses that buffer.
bool SysfsReader::ReadAttribute(std::string_view name, const char* attribute, char (&value)[80],
                                std::string_view* text) const {
  char path[PATH_MAX];
  const size_t attributeSize = std::strlen(attribute);
  // The 3 stands for two slashes and the terminator.
  if (netDir_.size() + name.size() + attributeSize + 3 > sizeof path) return false;
  char* end = path;
  auto put = [&](const char* text, size_t size) { end = static_cast<char*>(std::memcpy(end, text, size)) + size; };
  put(netDir_.data(), netDir_.size());
  put("/", 1);
  put(name.data(), name.size());
  put("/", 1);
  put(attribute, attributeSize + 1);  // with its terminator
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  size_t used = 0;
  bool ok = true;
  for (;;) {
    // The loop goes on only with at most 64 bytes used, so at least 16 of the 80 are free and a
    // result of 0 means end of file, not a full buffer.
    ssize_t n = read(fd, value + used, sizeof value - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;  // e.g. "speed" of a link that is down answers EINVAL
      break;
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
    if (used > kMaxAttributeBytes) {
      ok = false;
      break;
    }
  }
  close(fd);
  if (ok) *text = std::string_view(value, used);
  return ok;
}

// ifindex and flags are required: without them there is no sample. The other attributes are
// optional, and one that is missing or malformed leaves its field unknown. The files are read one
// after another, so the sample is not a single moment's picture.
std::optional<LinkSample> SysfsReader::ReadLink(std::string_view name) const {
  if (!IsValidInterfaceName(name)) return std::nullopt;
  LinkSample s;
  s.name = std::string(name);
  char value[80];
  std::string_view text;
  uint64_t number = 0;
  // 0 is not a valid ifindex in Linux, and a value above UINT32_MAX would be cut by the cast
  // below.
  if (!ReadAttribute(name, "ifindex", value, &text) || !ParseSysfsUnsigned(text, &number) || number == 0 ||
      number > UINT32_MAX)
    return std::nullopt;
  s.ifindex = static_cast<uint32_t>(number);
  if (!ReadAttribute(name, "flags", value, &text) || !ParseSysfsHex32(text, &s.flags)) return std::nullopt;
  OperState state;
  if (ReadAttribute(name, "operstate", value, &text) && ParseOperState(text, &state)) s.operstate = state;
  if (ReadAttribute(name, "carrier", value, &text) && ParseSysfsUnsigned(text, &number) && number <= 1)
    s.carrier = number == 1;
  int64_t speed = 0;
  // Some drivers give -1 for an unknown speed; zero and negative values leave speedMbps as it was.
  if (ReadAttribute(name, "speed", value, &text) && ParseSysfsSigned(text, &speed) && speed > 0)
    s.speedMbps = static_cast<uint64_t>(speed);
  // The two reads share one buffer, so rx_bytes must be parsed before tx_bytes is read over it.
  s.countersValid = ReadAttribute(name, "statistics/rx_bytes", value, &text) && ParseSysfsUnsigned(text, &s.rxBytes) &&
                    ReadAttribute(name, "statistics/tx_bytes", value, &text) && ParseSysfsUnsigned(text, &s.txBytes);
  // If only the first counter was read, its number is cleared too, so an invalid sample holds no
  // half pair.
  if (!s.countersValid) s.rxBytes = s.txBytes = 0;
  return s;
}

}  // namespace ce::linuxnet
