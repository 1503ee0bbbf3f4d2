// The kernel's link notifications as bytes: well-formed messages give their
// link, every malformed length is refused (the service then rescans).
#include <gtest/gtest.h>

#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/net/linux_linkwatch.h"

using namespace ce::linuxnet;

namespace {

// One rtnetlink link message, built attribute by attribute.
struct Message {
  // The message as it would arrive: netlink header, interface record, then attributes.
  std::vector<unsigned char> bytes;
  // NLMSG_LENGTH(0) is the offset just behind the aligned header, where the interface record
  // belongs. The header goes in last, since it takes its length from the buffer.
  explicit Message(uint16_t type, int ifindex, uint32_t flags) {
    bytes.resize(NLMSG_LENGTH(sizeof(ifinfomsg)));
    ifinfomsg info{};
    info.ifi_index = ifindex;
    info.ifi_flags = flags;
    std::memcpy(bytes.data() + NLMSG_LENGTH(0), &info, sizeof info);
    Header(type);
  }
  // Writes the length from the current size of the buffer, so it must run again after each change
  // of size. Fields other than length and type become zero.
  void Header(uint16_t type) {
    nlmsghdr h{};
    h.nlmsg_len = static_cast<uint32_t>(bytes.size());
    h.nlmsg_type = type;
    std::memcpy(bytes.data(), &h, sizeof h);
  }
  // The attribute's own length leaves out the padding that RTA_SPACE adds: one byte of data gives
  // a length of 5 in 8 bytes of space. The parser has to step by the padded size to find the next
  // attribute.
  Message& Attribute(uint16_t type, const void* data, size_t size) {
    bytes.resize(NLMSG_ALIGN(bytes.size()));
    rtattr a{};
    a.rta_len = static_cast<unsigned short>(RTA_LENGTH(size));
    a.rta_type = type;
    size_t at = bytes.size();
    bytes.resize(at + RTA_SPACE(size));
    std::memcpy(bytes.data() + at, &a, sizeof a);
    std::memcpy(bytes.data() + at + RTA_LENGTH(0), data, size);
    // The type is read back from the old header, so that only the length changes.
    nlmsghdr h{};
    std::memcpy(&h, bytes.data(), sizeof h);
    Header(h.nlmsg_type);
    return *this;
  }
};

// Hands back the events reported by the callback, and through ok whether the whole datagram was
// accepted.
std::vector<LinkEvent> Parse(const std::vector<unsigned char>& bytes, bool* ok) {
  std::vector<LinkEvent> events;
  *ok = ParseLinkMessages(bytes.data(), bytes.size(), [&](const LinkEvent& e) { events.push_back(e); });
  return events;
}

Message UpLink(int ifindex, const char* name, uint64_t rx, uint64_t tx) {
  Message m(RTM_NEWLINK, ifindex, IFF_UP | IFF_RUNNING);
  uint8_t oper = 6, carrier = 1;
  rtnl_link_stats64 stats{};
  stats.rx_bytes = rx;
  stats.tx_bytes = tx;
  // The name is sent with its terminating zero, without which the parser takes it as no name.
  m.Attribute(IFLA_IFNAME, name, std::strlen(name) + 1)
      .Attribute(IFLA_OPERSTATE, &oper, 1)
      .Attribute(IFLA_CARRIER, &carrier, 1)
      .Attribute(IFLA_STATS64, &stats, sizeof stats);
  return m;
}

}  // namespace

TEST(LinuxNetLinkWatch, NewAndDeletedLinksGiveTheirStateAndCounters) {
  std::vector<unsigned char> datagram = UpLink(4, "nv0", 5'000'000'000ull, 7).bytes;
  Message gone(RTM_DELLINK, 9, 0);
  gone.Attribute(IFLA_IFNAME, "veth9", 6);
  Message route(RTM_NEWROUTE, 1, 0);  // not a link: skipped
  datagram.insert(datagram.end(), route.bytes.begin(), route.bytes.end());
  datagram.insert(datagram.end(), gone.bytes.begin(), gone.bytes.end());
  bool ok = false;
  std::vector<LinkEvent> events = Parse(datagram, &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_STREQ(events[0].name, "nv0");
  EXPECT_EQ(events[0].ifindex, 4u);
  EXPECT_FALSE(events[0].removed);
  EXPECT_TRUE(events[0].countersValid);
  EXPECT_EQ(events[0].rxBytes, 5'000'000'000ull);
  EXPECT_EQ(events[0].txBytes, 7u);
  EXPECT_EQ(events[0].flags & (IFF_UP | IFF_RUNNING), unsigned(IFF_UP | IFF_RUNNING));
  EXPECT_EQ(events[0].operstate, OperState::Up);
  EXPECT_TRUE(events[0].carrierKnown && events[0].carrier);
  EXPECT_TRUE(events[1].removed);
  EXPECT_STREQ(events[1].name, "veth9");
}

TEST(LinuxNetLinkWatch, MalformedMessagesAreRefusedWithoutReadingPastThem) {
  std::vector<unsigned char> good = UpLink(4, "nv0", 1, 2).bytes;
  // The damage writes single bytes as a little-endian host stores them: 0xff, 0x0f gives a length
  // of 4095. The cases that cut the buffer also correct the length in the header, so that the
  // fault lies in the contents and not in a length that runs past the datagram.
  struct { const char* what; std::function<void(std::vector<unsigned char>&)> damage; } cases[] = {
      {"length beyond the datagram", [](auto& b) { b[0] = 0xff; b[1] = 0x0f; }},
      {"length below a header", [](auto& b) { b[0] = 8; b[1] = b[2] = b[3] = 0; }},
      {"cut inside the attributes", [](auto& b) { b.resize(b.size() - 3); uint32_t n = uint32_t(b.size()); std::memcpy(b.data(), &n, 4); }},
      {"attribute longer than the message", [](auto& b) { b[NLMSG_LENGTH(sizeof(ifinfomsg))] = 0xf0; }},
      {"attribute shorter than its header", [](auto& b) { b[NLMSG_LENGTH(sizeof(ifinfomsg))] = 2; }},
      {"no interface record", [](auto& b) { b.resize(NLMSG_LENGTH(4)); uint32_t n = uint32_t(b.size()); std::memcpy(b.data(), &n, 4); }},
      {"ifindex 0", [](auto& b) { std::memset(b.data() + NLMSG_LENGTH(0) + 4, 0, 4); }},
  };
  for (const auto& c : cases) {
    std::vector<unsigned char> bytes = good;
    c.damage(bytes);
    // Starts as true, so a refusal has to be reported and cannot be a leftover value.
    bool ok = true;
    Parse(bytes, &ok);
    EXPECT_FALSE(ok) << c.what;
  }
  // A name without its terminator, or too long for an interface, is no name.
  Message noName(RTM_NEWLINK, 5, IFF_UP);
  // The size of 17 leaves out the literal's terminating zero, and 17 characters are also more than
  // an interface name may have. The link is still reported, only with an empty name.
  noName.Attribute(IFLA_IFNAME, "abcdefghijklmnopq", 17);
  bool ok = false;
  std::vector<LinkEvent> events = Parse(noName.bytes, &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_STREQ(events[0].name, "");
}
