// The counting baseline kept across restarts: its file format, strictly
// parsed, and the atomic replacement of the file. A file holds this boot's
// identity and up to two generations, newest first, each tagged with the
// save it goes with:
//   norvane-baseline 1
//   boot <boot id>
//   save <tag>
//   link <name> <ifindex> <rx counter> <tx counter> <rx carry> <tx carry> [<held ms>]
//   ...
//   end
// Empty lines may follow "end": a file written in place keeps its length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ce::linuxnet {

struct SavedLink {
  std::string name;
  uint32_t ifindex = 0;
  uint64_t rx = 0;  // the kernel's counters the totals were counted to
  uint64_t tx = 0;
  uint64_t rxCarry = 0;  // what of the totals the save did not hold
  uint64_t txCarry = 0;
  // The moment (monotonic ms, this boot) up to which the save holds the
  // count's time; 0: not given (a file of an older build).
  uint64_t heldMs = 0;
};

bool AppendLink(char* buffer, size_t room, size_t* used, const char* name, uint32_t ifindex, uint64_t rx,
                uint64_t tx, uint64_t rxCarry, uint64_t txCarry, uint64_t heldMs);
bool AppendText(char* buffer, size_t room, size_t* used, std::string_view text);

// Finds the generation tagged `tag` in a file of boot `bootId`. False for a
// file of another boot, a malformed file or no such generation. *generation
// is that generation's text as written (for the next save to keep).
bool FindGeneration(std::string_view file, std::string_view bootId, std::string_view tag,
                    std::vector<SavedLink>* links, std::string* generation);

// The boot's identity: the first line of `path`, "" when unreadable.
std::string ReadBootId(const std::string& path);
// Reads a file of at most `limit` bytes whole.
bool ReadSmallFile(const std::string& path, size_t limit, std::string* bytes);

}  // namespace ce::linuxnet
