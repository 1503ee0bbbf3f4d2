// The kernel's notifications of link changes (rtnetlink, the link group):
// a socket that never blocks, drained at each look of the service, so a
// link that comes up between two looks is known with the counters it had
// at that moment, without polling every interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "linux_sysfs.h"  // beside this file: tests include it by its path

namespace ce::linuxnet {

// One notification about one link.
struct LinkEvent {
  bool removed = false;      // the link is gone (its ifindex with it)
  uint32_t ifindex = 0;
  char name[16] = {};        // terminated; empty when the message had none
  uint32_t flags = 0;
  OperState operstate = OperState::Unknown;
  bool carrierKnown = false;
  bool carrier = false;
  bool countersValid = false;  // the 64-bit counters were in the message
  uint64_t rxBytes = 0;
  uint64_t txBytes = 0;
};

// The link as the event describes it, for ClassifyLink (no speed).
LinkSample SampleOf(const LinkEvent& event);

// Parses one datagram of rtnetlink messages; calls onEvent for each new or
// deleted link in it. False when the datagram is malformed (the caller then
// rescans). Bytes are untrusted: every length is checked.
template <typename OnEvent>
bool ParseLinkMessages(const unsigned char* data, size_t size, OnEvent&& onEvent);
bool ParseOneLinkMessage(const unsigned char* message, size_t size, LinkEvent* event, bool* isLink);

class LinkWatch {
 public:
  enum class Drain {
    Quiet,     // nothing happened since the last drain
    Changed,   // events were delivered
    Lost,      // the kernel dropped notifications: rescan
  };

  LinkWatch();
  ~LinkWatch();
  LinkWatch(const LinkWatch&) = delete;
  LinkWatch& operator=(const LinkWatch&) = delete;

  // False when no socket could be opened (no rtnetlink here).
  bool Available() const { return fd_ >= 0; }
  // The socket, readable when notifications are pending (for poll).
  int Fd() const { return fd_; }

  // Reads every pending notification without blocking, in order.
  template <typename OnEvent>
  Drain DrainEvents(OnEvent&& onEvent);

 private:
  // One datagram into buffer_: its size, 0 when none is pending, -1 when
  // notifications were lost.
  long Receive();

  int fd_ = -1;
  alignas(8) unsigned char buffer_[32768];
};

template <typename OnEvent>
bool ParseLinkMessages(const unsigned char* data, size_t size, OnEvent&& onEvent) {
  constexpr size_t kHeader = 16;  // struct nlmsghdr
  while (size >= kHeader) {
    uint32_t length = 0;
    __builtin_memcpy(&length, data, sizeof length);
    if (length < kHeader || length > size) return false;
    LinkEvent event;
    bool isLink = false;
    if (!ParseOneLinkMessage(data, length, &event, &isLink)) return false;
    if (isLink) onEvent(event);
    size_t step = (static_cast<size_t>(length) + 3) & ~size_t{3};
    if (step >= size) break;
    data += step;
    size -= step;
  }
  return true;
}

template <typename OnEvent>
LinkWatch::Drain LinkWatch::DrainEvents(OnEvent&& onEvent) {
  Drain result = Drain::Quiet;
  for (;;) {
    long n = Receive();
    if (n == 0) return result;
    if (n < 0) return Drain::Lost;
    if (!ParseLinkMessages(buffer_, static_cast<size_t>(n), onEvent)) return Drain::Lost;
    result = Drain::Changed;
  }
}

}  // namespace ce::linuxnet
