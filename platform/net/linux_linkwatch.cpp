// The rtnetlink link-group socket and the parsing of its messages.
#include "net/linux_linkwatch.h"

#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ce::linuxnet {

namespace {

// Copies instead of casting, since a payload is raw bytes with no typed object behind it. A longer
// payload is accepted and its tail ignored; a shorter one leaves *out untouched.
template <typename T>
bool ReadPayload(const unsigned char* payload, size_t size, T* out) {
  if (size < sizeof(T)) return false;
  std::memcpy(out, payload, sizeof(T));
  return true;
}

// Folds one attribute of a link message into the event.
void TakeAttribute(uint16_t type, const unsigned char* payload, size_t size, LinkEvent* e) {
  switch (type) {
    case IFLA_IFNAME: {
      // The length is bounded by the payload because a terminator may be missing. With a 16-byte
      // field, 15 characters still fit; an empty or longer name leaves e->name as it was.
      size_t n = strnlen(reinterpret_cast<const char*>(payload), size);
      if (n > 0 && n < sizeof e->name) std::memcpy(e->name, payload, n), e->name[n] = 0;
      break;
    }
    case IFLA_OPERSTATE: {
      uint8_t state = 0;
      // The kernel's operstate numbers follow the order of its words.
      if (ReadPayload(payload, size, &state) && state <= 6) e->operstate = static_cast<OperState>(state);
      break;
    }
    case IFLA_CARRIER: {
      uint8_t carrier = 0;
      if (ReadPayload(payload, size, &carrier)) e->carrierKnown = true, e->carrier = carrier != 0;
      break;
    }
    case IFLA_STATS64: {
      rtnl_link_stats64 stats{};
      // Older kernels send a shorter record; the byte counters come first.
      if (size >= offsetof(rtnl_link_stats64, tx_bytes) + sizeof stats.tx_bytes) {
        // A shorter record leaves the later fields zero, a longer one is cut to the struct known
        // here.
        std::memcpy(&stats, payload, std::min(size, sizeof stats));
        e->rxBytes = stats.rx_bytes;
        e->txBytes = stats.tx_bytes;
        e->countersValid = true;
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace

LinkSample SampleOf(const LinkEvent& e) {
  LinkSample s;
  s.name = e.name;
  s.ifindex = e.ifindex;
  s.flags = e.flags;
  s.operstate = e.operstate;
  // Without a carrier attribute the sample keeps its own default, so "not reported" is not turned
  // into "no carrier".
  if (e.carrierKnown) s.carrier = e.carrier;
  s.countersValid = e.countersValid;
  s.rxBytes = e.rxBytes;
  s.txBytes = e.txBytes;
  return s;
}

// The caller must pass at least a whole nlmsghdr, as ParseLinkMessages does: the header is copied
// before size is looked at. On false, *e may be half filled, but *isLink is still false.
bool ParseOneLinkMessage(const unsigned char* message, size_t size, LinkEvent* e, bool* isLink) {
  nlmsghdr header{};
  std::memcpy(&header, message, sizeof header);
  *isLink = false;
  if (header.nlmsg_type != RTM_NEWLINK && header.nlmsg_type != RTM_DELLINK) return true;
  size_t offset = NLMSG_LENGTH(0);
  ifinfomsg info{};
  if (size < offset + sizeof info) return false;
  std::memcpy(&info, message + offset, sizeof info);
  // The kernel's index is signed; this check keeps the cast below from turning a negative one into
  // a huge ifindex.
  if (info.ifi_index <= 0) return false;
  e->removed = header.nlmsg_type == RTM_DELLINK;
  e->ifindex = static_cast<uint32_t>(info.ifi_index);
  e->flags = info.ifi_flags;
  offset += NLMSG_ALIGN(sizeof info);
  while (offset + sizeof(rtattr) <= size) {
    rtattr attribute{};
    std::memcpy(&attribute, message + offset, sizeof attribute);
    // A length under 4 would make the payload size below wrap around, and a length of 0 would keep
    // the loop at the same offset for ever.
    if (attribute.rta_len < sizeof attribute || attribute.rta_len > size - offset) return false;
    TakeAttribute(attribute.rta_type & NLA_TYPE_MASK, message + offset + RTA_LENGTH(0),
                  attribute.rta_len - RTA_LENGTH(0), e);
    // Attributes are padded to 4 bytes: rta_len 9 means 5 payload bytes and a step of 12. An
    // unpadded last one may carry offset past size, which ends the loop.
    offset += RTA_ALIGN(attribute.rta_len);
  }
  *isLink = true;
  return true;
}

LinkWatch::LinkWatch() {
  int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
  if (fd < 0) return;
  // Room for about 600 notifications between two looks at the idle
  // interval (a host starting containers); beyond that the look rescans.
  int room = 1 << 20;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
  sockaddr_nl address{};
  address.nl_family = AF_NETLINK;
  address.nl_groups = RTMGRP_LINK;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return;
  }
  // Set only once bound, so Available() is false after any earlier return.
  fd_ = fd;
}

LinkWatch::~LinkWatch() {
  if (fd_ >= 0) close(fd_);
}

long LinkWatch::Receive() {
  for (;;) {
    ssize_t n = recv(fd_, buffer_, sizeof buffer_, MSG_DONTWAIT);
    // An empty datagram is passed on as a loss, because 0 already tells DrainEvents that nothing
    // is pending.
    if (n >= 0) return n == 0 ? -1 : static_cast<long>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;  // ENOBUFS: the kernel dropped notifications
  }
}

}  // namespace ce::linuxnet
