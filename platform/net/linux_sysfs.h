// Reading the kernel's view of the network interfaces from a sysfs tree
// (<root>/class/net/<name>/...). The root is a parameter so that tests point
// it at fixture folders. Every value read is untrusted: it is parsed
// strictly, and a malformed value is an error, never a silent 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ce::linuxnet {

// Interface flags as the kernel reports them in "flags".
constexpr uint32_t kIffUp = 0x1;
constexpr uint32_t kIffLoopback = 0x8;
constexpr uint32_t kIffRunning = 0x40;

// True for a name that may be used to build a path: 1 to 15 bytes, not "."
// or "..", no "/", no control character, no blank and no ":" (the kernel
// allows none of these in an interface name).
bool IsValidInterfaceName(std::string_view name);

// Strict decimal parse of a sysfs value: digits only, an optional single
// trailing newline, no sign, no blanks, no overflow of 64 bits.
bool ParseSysfsUnsigned(std::string_view text, uint64_t* value);
// As above with an optional leading "-" (the kernel answers "-1" for an
// unknown speed); the value must fit in 64 signed bits.
bool ParseSysfsSigned(std::string_view text, int64_t* value);
// "0x" followed by 1 to 8 hexadecimal digits, optional trailing newline.
bool ParseSysfsHex32(std::string_view text, uint32_t* value);

enum class OperState { Unknown, NotPresent, Down, LowerLayerDown, Testing, Dormant, Up };
// One of the kernel's operstate words (optional trailing newline).
bool ParseOperState(std::string_view text, OperState* state);

// What one look at an interface found. Fields that could not be read are
// marked so; a link whose identity (ifindex, flags) is unreadable is not
// returned at all.
struct LinkSample {
  std::string name;
  uint32_t ifindex = 0;
  uint32_t flags = 0;
  OperState operstate = OperState::Unknown;
  std::optional<bool> carrier;   // unreadable on an administratively down link
  uint64_t speedMbps = 0;        // 0 when the kernel does not know it
  bool countersValid = false;    // rx/tx parsed cleanly
  uint64_t rxBytes = 0;
  uint64_t txBytes = 0;
};

// How far a link has come, as the remote access service reports it.
enum class LinkPhase {
  Down,         // administratively down: not an active connection
  WaitCarrier,  // up, but no carrier / lower layer down
  Dormant,      // up, waiting for an outside event (typically authentication)
  Connected,    // up and running
};
LinkPhase ClassifyLink(const LinkSample& sample);

// The two byte counters of one link, opened once and read again with pread
// at offset 0 (sysfs answers the current value at every read from the
// start) into fixed buffers: two system calls a reading, no allocation.
class CounterFiles {
 public:
  CounterFiles() = default;
  ~CounterFiles() { Close(); }
  CounterFiles(CounterFiles&& other) noexcept;
  CounterFiles& operator=(CounterFiles&& other) noexcept;
  CounterFiles(const CounterFiles&) = delete;
  CounterFiles& operator=(const CounterFiles&) = delete;

  bool IsOpen() const { return rx_ >= 0 && tx_ >= 0; }
  void Close();
  // Both counters, parsed strictly; false when either cannot be read.
  bool Read(uint64_t* rx, uint64_t* tx) const;

 private:
  friend class SysfsReader;
  int rx_ = -1;
  int tx_ = -1;
};

class SysfsReader {
 public:
  explicit SysfsReader(std::string root);

  // Names of the entries under class/net that pass IsValidInterfaceName,
  // sorted by name so that the order is stable between calls.
  std::vector<std::string> ListInterfaces() const;
  // The same into *names, whose strings' storage is reused (no allocation
  // once the list has been seen).
  void ListInterfaces(std::vector<std::string>* names) const;
  // Reads one interface. Empty when the name is invalid, the interface does
  // not exist (any more) or its ifindex or flags are malformed.
  std::optional<LinkSample> ReadLink(std::string_view name) const;
  // Opens the counter files of an interface (closing what `files` held);
  // false when they cannot be opened.
  bool OpenCounters(std::string_view name, CounterFiles* files) const;

 private:
  // Reads a small attribute file whole into `value` (path and value in
  // fixed buffers: no allocation); false when missing, unreadable or larger
  // than a sysfs value can be. *text points into `value`.
  bool ReadAttribute(std::string_view name, const char* attribute, char (&value)[80], std::string_view* text) const;

  std::string netDir_;  // <root>/class/net
};

}  // namespace ce::linuxnet
