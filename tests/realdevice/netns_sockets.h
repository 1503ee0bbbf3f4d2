// UDP sockets of the namespace probes: an IPv4 address with its port, and a
// datagram socket bound to one in this or another network namespace.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>

// address:port as a socket address; false when address is not dotted IPv4.
inline bool Ipv4(const char* address, uint16_t port, sockaddr_in* sa) {
  *sa = sockaddr_in{};
  sa->sin_family = AF_INET;
  sa->sin_port = htons(port);
  return inet_pton(AF_INET, address, &sa->sin_addr) == 1;
}

// A UDP socket bound to address:port (port 0: any) in the network namespace
// `nsPath` (empty: this one), or -1; the caller's namespace is restored
// before returning, and the program ends when it cannot be.
inline int BoundSocket(const std::string& nsPath, const char* address, uint16_t port) {
  int self = -1, other = -1;
  if (!nsPath.empty()) {
    self = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    other = open(nsPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (self < 0 || other < 0 || setns(other, CLONE_NEWNET) != 0) return -1;
  }
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa;
  if (fd >= 0 && (!Ipv4(address, port, &sa) || bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0)) {
    close(fd);
    fd = -1;
  }
  if (!nsPath.empty()) {
    if (setns(self, CLONE_NEWNET) != 0) {
      std::fprintf(stderr, "netns probe: cannot return to own namespace\n");
      _exit(1);
    }
    close(self);
    close(other);
  }
  return fd;
}
