// A small file of the meter's own outputs (the metrics file, the session
// file) replaced whole, so a reader sees the previous version or the new
// one, never a part.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

namespace figures {

// Writes `text` to `temp` (a name of the same folder, made anew: never
// through a link), then renames it to `path`. On failure the temporary is
// removed, `path` keeps its previous version and *error names `path` with
// the system's reason. Makes no heap allocation unless it fails.
bool ReplaceWhole(const std::string& temp, const std::string& path, std::string_view text, std::string* error);

// A file replaced again and again, at a cost that does not grow with the
// writes: after the first, its text goes into a spare file kept under the
// temporary's name, which then trades names with it in one atomic exchange.
// No file is made or deleted per write, which is most of a replacement's
// cost; the spare holds the version before. Where the folder cannot
// exchange names (or the spare is gone, has been given a second name or is
// not the file under its name) the write is a ReplaceWhole, and the spare is
// made anew. Same guarantees and errors as ReplaceWhole.
class ReplacedFile {
 public:
  ReplacedFile() = default;
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;
  ~ReplacedFile();

  bool Write(const std::string& temp, const std::string& path, std::string_view text, std::string* error);
  // Removes the spare and lets go of both files; the file itself stays.
  void Close();

 private:
  void Forget();
  bool Exchange(std::string_view text);

  std::string temp_, path_;
  // A file this writer holds open and which file it is (0: not known yet).
  struct Held {
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
  };
  Held current_;  // the file at path_, as this writer last wrote it
  Held spare_;    // the file at temp_
  int dir_ = -1;  // the folder of both
  bool noExchange_ = false;
};

}  // namespace figures

namespace figures {

// A small file rewritten in place, again and again, at one system call a
// write: made whole the first time (ReplaceWhole, so it appears whole), then
// overwritten from its start, padded with blanks before its last newline to
// the longest text it has held, so no old byte outlives a shorter text. A
// reader may meet a write half done, and reads until two reads agree
// (ReadSettled). With `check`, the file is first made sure to still be the
// one at `path` (one more call); if it is gone or replaced, it is made anew.
// Makes no heap allocation once it has held a text as long, unless it fails.
class RewrittenFile {
 public:
  RewrittenFile() = default;
  RewrittenFile(const RewrittenFile&) = delete;
  RewrittenFile& operator=(const RewrittenFile&) = delete;
  ~RewrittenFile();

  bool Write(const std::string& temp, const std::string& path, std::string_view text, bool check,
             std::string* error);
  // What the file holds after the last write that succeeded (padded).
  const std::string& Held() const { return held_; }
  // Lets go of the file; the file itself stays.
  void Close();

 private:
  std::string path_, held_;
  int fd_ = -1;
  ino_t ino_ = 0;  // the file fd_ is, as made
  dev_t dev_ = 0;
  size_t length_ = 0;  // the file's length: the longest text it has held
};

// The text of a file that a RewrittenFile may be writing: read until two
// reads in a row agree. False when it cannot be read (or never settles).
bool ReadSettled(const std::string& path, std::string* text);
// The same with the reads of `read` (one whole read of the file each call).
bool ReadSettled(const std::function<bool(std::string*)>& read, std::string* text);

}  // namespace figures
