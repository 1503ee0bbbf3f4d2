// The access token of a server that listens beyond this machine: read from
// a file, compared in constant time, taken from a request's header or
// cookie, or from a one-time ?token= address that sets the cookie.
#pragma once

#include <string>

namespace serve {

inline constexpr const char* kTokenCookie = "norvane_token";
inline constexpr size_t kTokenMinChars = 16;
inline constexpr size_t kTokenMaxChars = 512;

// The token in `path`: the file's text without a trailing line break, of
// kTokenMinChars to kTokenMaxChars letters, digits and - . _ ~ + / =
// (characters a cookie and a header carry as they stand). False with a
// reason otherwise; the reason never holds the token.
bool ReadTokenFile(const std::string& path, std::string* token, std::string* error);
// True when `given` equals `token`; the time taken depends only on their
// lengths, never on where they first differ.
bool SameToken(const std::string& given, const std::string& token);
// The value of cookie `name` in a Cookie header ("a=1; b=2"); empty when
// it is not there.
std::string CookieValue(const std::string& header, const std::string& name);
// The value of `key` in the query of a request target ("/?token=a%3Db"),
// taken whole after the first '=' and percent-decoded ('+' stays itself,
// as a token may hold it); false when the query does not name `key`.
bool QueryValue(const std::string& target, const std::string& key, std::string* value);
// The token of an "Authorization: Bearer TOKEN" header; empty otherwise.
std::string BearerToken(const std::string& header);

}  // namespace serve
