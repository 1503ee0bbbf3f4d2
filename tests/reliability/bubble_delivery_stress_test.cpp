// The real device's bubble delivery under threads (label "tsan"): several
// threads show bubbles while the delivery thread sends them, across many
// boots and shutdowns; every bubble arrives once, each thread's in order,
// and no delivery thread outlives its queue's state.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ce/device.h"
#include "ce/notify.h"
#include "ce/notify_host.h"

namespace {

constexpr int kThreads = 4;
constexpr int kPerThread = 16;  // 64 in all: no bubble is ever beyond the queue's limit

struct Delivered {
  std::mutex mutex;
  std::vector<std::string> texts;
};

TEST(BubbleDeliveryStress, EveryBubbleOnceInOrderAcrossBoots) {
  char pattern[] = "/tmp/norvane-bubble-stress-XXXXXX";
  ASSERT_TRUE(mkdtemp(pattern));
  std::string root = pattern;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ce::device::Options options;
    options.kind = ce::device::Kind::Real;
    options.root = root;
    std::string error;
    ASSERT_TRUE(ce::device::Boot(options, &error)) << error;
    auto delivered = std::make_shared<Delivered>();
    ce::device::SetNoticeSender([delivered](const ce::device::DesktopNotice& n) {
      std::lock_guard<std::mutex> lock(delivered->mutex);
      delivered->texts.push_back(n.text);
      return true;
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([t] {
        for (int i = 0; i < kPerThread; ++i) {
          std::u16string text = u"t" + std::u16string(1, char16_t(u'0' + t)) + u"-" +
                                std::u16string(1, char16_t(u'a' + i));
          SHBUBBLEINFO b{sizeof(SHBUBBLEINFO), 0, 0, u"Norvane", text.c_str()};
          SHShowBubble(&b);
        }
      });
    }
    for (auto& t : threads) t.join();
    ce::device::Shutdown();
    std::lock_guard<std::mutex> lock(delivered->mutex);
    ASSERT_EQ(delivered->texts.size(), size_t(kThreads * kPerThread));
    int next[kThreads] = {};
    for (const auto& text : delivered->texts) EXPECT_EQ(text[3] - 'a', next[text[1] - '0']++) << text;
  }
  ce::device::SetNoticeSender(nullptr);
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}

}  // namespace
