// The broker's user and password, from the file that --mqtt-auth names:
// one line "user:password" (split at the first colon, so the password may
// hold colons; a CR LF or LF at its end is not part of it). The file must
// be a regular file that neither its group nor others can read or write,
// as a password file should be; the password is never put into a message.
#pragma once

#include <string>

namespace mqtt {

struct Credentials {
  bool given = false;  // false: connect without a user
  std::string user;
  std::string password;
};

// Reads `path`. False with a reason (a missing or unreadable file, one that
// others can read, no "user:password" line) that never quotes the password.
bool ReadAuthFile(const std::string& path, Credentials* credentials, std::string* error);

// The same checks on a file's text alone (what follows the open).
bool ParseAuthText(const std::string& text, Credentials* credentials, std::string* error);

}  // namespace mqtt
