// A read-only reader of a device folder, for the programs beside the meter:
// the registry hives and any file beneath the folder, read without booting a
// device, without writing and without copying. Every file is opened
// beneath the folder (a ".." or a symlink that leads out is refused), must
// be a regular file (a FIFO or a device is refused before it could block),
// and is read up to a bound the caller gives. This is the host side of the
// platform; the item never includes it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "ce/types.h"

namespace ce::reader {

// How reading one file ended. Refused: not a regular file, a path that
// leaves the folder, larger than the bound; Failed: the system's error.
enum class FileRead { Read, Absent, Refused, Failed };

class FolderReader {
 public:
  FolderReader();
  ~FolderReader();
  FolderReader(const FolderReader&) = delete;
  FolderReader& operator=(const FolderReader&) = delete;

  // Opens the folder `root` for reading (resolved once: later reads see the
  // same folder whatever is renamed). False with a reason when it is no
  // folder.
  bool Open(const std::string& root, std::string* error);
  // The folder as opened, resolved; "" before Open.
  const std::string& Root() const;
  // Whether a phone path can name a file beneath a folder at all (no "..",
  // no host path, no drive).
  static bool NamesFile(std::u16string_view phonePath);

  // Reads the file at a phone path ("\windows\nv.need") whole into *bytes.
  // A file of more than `maxBytes` is Refused, unless `prefix` is set: then
  // its first `maxBytes` bytes are read. Every outcome but Read and Absent
  // sets *error to a sentence naming the host path.
  // A file replaced, written or cut while it was read is read again (a few
  // times), so the bytes are one whole version that had the name.
  FileRead ReadFile(std::u16string_view phonePath, size_t maxBytes, std::string* bytes, std::string* error,
                    bool prefix = false) const;

  // Parses the hive of `root` (HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE,
  // HKEY_CLASSES_ROOT) from the folder's registry file; a missing file is
  // an empty hive. False with "file: line N: why" for a damaged hive, or
  // the reason it could not be read.
  bool LoadHive(HKEY root, std::string* error);
  // Whether a loaded hive holds the key (names matched without regard to
  // case).
  bool HasKey(HKEY root, std::u16string_view key) const;
  // A value of a loaded hive, as RegQueryValueExW answers: ERROR_SUCCESS
  // with the bytes (*size set to the value's), ERROR_MORE_DATA with the
  // size needed, ERROR_FILE_NOT_FOUND for no such key or value. `data`
  // may be null to ask the size alone.
  LONG QueryValue(HKEY root, std::u16string_view key, std::u16string_view name, BYTE* data, DWORD* size,
                  DWORD* type = nullptr) const;

 private:
  // One read; *settled is false when the file changed under it.
  FileRead ReadOnce(std::u16string_view phonePath, size_t maxBytes, std::string* bytes, std::string* error,
                    bool prefix, bool* settled) const;
  struct Hives;
  int fd_ = -1;
  std::string root_;
  std::unique_ptr<Hives> hives_;
};

}  // namespace ce::reader
