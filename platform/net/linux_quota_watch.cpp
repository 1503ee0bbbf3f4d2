// The netfilter log group the kernel quota's drop chain reports to.
#include "net/linux_quota_watch.h"

#include <arpa/inet.h>
#include <linux/netfilter/nfnetlink.h>
#include <linux/netfilter/nfnetlink_log.h>
#include <linux/netlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ce::linuxnet {
namespace {

// One configuration request for `group` with one attribute; true when the
// kernel acknowledged it.
bool Configure(int fd, uint16_t group, uint16_t type, const void* value, uint16_t size) {
  alignas(NLMSG_ALIGNTO) unsigned char buffer[128] = {};
  auto* header = reinterpret_cast<nlmsghdr*>(buffer);
  auto* family = reinterpret_cast<nfgenmsg*>(buffer + NLMSG_HDRLEN);
  auto* attribute = reinterpret_cast<nlattr*>(buffer + NLMSG_HDRLEN + NLMSG_ALIGN(sizeof(nfgenmsg)));
  attribute->nla_type = type;
  attribute->nla_len = static_cast<uint16_t>(NLA_HDRLEN + size);
  std::memcpy(reinterpret_cast<unsigned char*>(attribute) + NLA_HDRLEN, value, size);
  header->nlmsg_len = static_cast<uint32_t>(NLMSG_HDRLEN + NLMSG_ALIGN(sizeof(nfgenmsg)) + NLA_ALIGN(attribute->nla_len));
  header->nlmsg_type = (NFNL_SUBSYS_ULOG << 8) | NFULNL_MSG_CONFIG;
  header->nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK;
  header->nlmsg_seq = 1;
  family->nfgen_family = AF_UNSPEC;
  family->version = NFNETLINK_V0;
  family->res_id = htons(group);
  if (send(fd, buffer, header->nlmsg_len, 0) != ssize_t(header->nlmsg_len)) return false;
  alignas(NLMSG_ALIGNTO) unsigned char answer[512];
  for (;;) {
    ssize_t n = recv(fd, answer, sizeof answer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < ssize_t(NLMSG_HDRLEN + sizeof(nlmsgerr))) return false;
    auto* reply = reinterpret_cast<const nlmsghdr*>(answer);
    if (reply->nlmsg_type != NLMSG_ERROR) continue;  // a log message before the answer
    int error = 0;
    std::memcpy(&error, answer + NLMSG_HDRLEN, sizeof error);
    return error == 0;
  }
}

}  // namespace

uint16_t QuotaLogGroupFor(const char* table) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (const char* c = table; *c; ++c) hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
  return static_cast<uint16_t>(kQuotaLogGroupFirst + hash % kQuotaLogGroupCount);
}

QuotaSpentWatch::~QuotaSpentWatch() {
  if (thread_.joinable()) {
    uint64_t one = 1;
    ssize_t n = write(stopFd_, &one, sizeof one);
    (void)n;  // an eventfd write of 1 cannot fail short of overflow
    thread_.join();
  }
  if (fd_ >= 0) close(fd_);
  if (stopFd_ >= 0) close(stopFd_);
}

bool QuotaSpentWatch::Start(uint16_t first, std::function<void()> onSpent) {
  if (fd_ >= 0) return true;
  int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_NETFILTER);
  if (fd < 0) return false;
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    close(fd);
    return false;
  }
  const nfulnl_msg_config_cmd bindCommand{NFULNL_CFG_CMD_BIND};
  nfulnl_msg_config_mode mode{};
  mode.copy_range = 0;
  mode.copy_mode = NFULNL_COPY_META;  // no payload: only that a packet was dropped
  for (uint16_t i = 0; i < kQuotaLogGroupCount; ++i) {
    uint16_t group = static_cast<uint16_t>(kQuotaLogGroupFirst + (first - kQuotaLogGroupFirst + i) % kQuotaLogGroupCount);
    if (!Configure(fd, group, NFULA_CFG_CMD, &bindCommand, sizeof bindCommand)) continue;  // taken, or no log here
    if (!Configure(fd, group, NFULA_CFG_MODE, &mode, sizeof mode)) break;
    stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFd_ < 0) break;
    fd_ = fd;
    group_ = group;
    onSpent_ = std::move(onSpent);
    thread_ = std::thread([this] { Loop(); });
    return true;
  }
  close(fd);
  return false;
}

void QuotaSpentWatch::Loop() {
  alignas(NLMSG_ALIGNTO) unsigned char buffer[4096];
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    int n = poll(fds, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (fds[1].revents & POLLIN) != 0) return;
    if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 && (fds[0].revents & POLLIN) == 0) return;
    ssize_t got = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == ENOBUFS)) {
      if (errno == ENOBUFS) onSpent_();  // messages lost: one was there
      continue;
    }
    if (got <= 0) return;
    const auto* header = reinterpret_cast<const nlmsghdr*>(buffer);
    if (size_t(got) >= NLMSG_HDRLEN && (header->nlmsg_type & 0xff) == NFULNL_MSG_PACKET &&
        (header->nlmsg_type >> 8) == NFNL_SUBSYS_ULOG)
      onSpent_();
  }
}

}  // namespace ce::linuxnet
