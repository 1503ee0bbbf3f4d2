// The web page's parts on their own: escaping, the token, the address,
// the charts, and the routes behind the bounded front with a source of
// figures made up here (answers, methods, paths, limits, the token).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "host/serve/http_front.h"
#include "host/serve/listen_address.h"
#include "host/serve/routes.h"
#include "host/serve/svg_chart.h"
#include "host/serve/token.h"
#include "host/serve/web_text.h"

namespace {

const std::string kNasty = "<script>alert('x')</script> \"&amp;";

TEST(ServeText, HtmlEscapeLeavesNoMarkup) {
  struct Case { std::string in, out; };
  const Case cases[] = {
      {"plain", "plain"},
      {"<script>", "&lt;script&gt;"},
      {"a & b", "a &amp; b"},
      {"\"quoted\" 'single'", "&quot;quoted&quot; &#39;single&#39;"},
      {"&amp;", "&amp;amp;"},
      {"é ü", "é ü"},
  };
  for (const Case& c : cases) EXPECT_EQ(serve::HtmlEscape(c.in), c.out) << c.in;
}

TEST(ServeText, SafeJsonKeepsTheValuesAndNoTagCharacters) {
  nlohmann::json doc = {{"name", kNasty}, {"n", 5}, {"list", {"</script>", "a&b"}}};
  std::string text = serve::SafeJson(doc);
  for (char c : {'<', '>', '&'}) EXPECT_EQ(text.find(c), std::string::npos) << text;
  EXPECT_EQ(nlohmann::json::parse(text), doc);
  // Bytes that are not UTF-8 are replaced, never thrown on.
  EXPECT_NO_THROW(serve::SafeJson({{"bad", std::string("\xff\xfe")}}));
}

TEST(ServeToken, ComparedWholly) {
  struct Case { std::string given, token; bool same; };
  const Case cases[] = {
      {"0123456789abcdef", "0123456789abcdef", true},
      {"0123456789abcdeF", "0123456789abcdef", false},
      {"0123456789abcde", "0123456789abcdef", false},
      {"0123456789abcdef0", "0123456789abcdef", false},
      {"", "0123456789abcdef", false},
      {"", "", false},  // no token never admits
  };
  for (const Case& c : cases) EXPECT_EQ(serve::SameToken(c.given, c.token), c.same) << c.given;
}

TEST(ServeToken, FromHeaderAndCookie) {
  EXPECT_EQ(serve::BearerToken("Bearer abc.def"), "abc.def");
  EXPECT_EQ(serve::BearerToken("Basic abc"), "");
  EXPECT_EQ(serve::BearerToken("Bearer "), "");
  EXPECT_EQ(serve::CookieValue("a=1; norvane_token=xyz; b=2", "norvane_token"), "xyz");
  EXPECT_EQ(serve::CookieValue("xnorvane_token=xyz", "norvane_token"), "");
  EXPECT_EQ(serve::CookieValue("", "norvane_token"), "");
  struct Case { std::string target; bool found; std::string value; };
  const Case cases[] = {
      {"/?token=abc==", true, "abc=="},
      {"/?a=1&token=a%2Bb%3D%3d&b=2", true, "a+b=="},
      {"/?token=a+b", true, "a+b"},
      {"/?token=%zz%4", true, "%zz%4"},
      {"/?token", true, ""},
      {"/?tokens=x", false, ""},
      {"/token=x", false, ""},
  };
  for (const Case& c : cases) {
    std::string value;
    EXPECT_EQ(serve::QueryValue(c.target, "token", &value), c.found) << c.target;
    EXPECT_EQ(value, c.value) << c.target;
  }
}

TEST(ServeToken, FileRules) {
  struct Case { std::string text; bool ok; };
  const Case cases[] = {
      {"0123456789abcdef\n", true},
      {"0123456789abcdef\r\n", true},
      {"YWJjZGVmZ2hpamtsbW5vcHFy+/=", true},
      {"short\n", false},
      {"0123456789 abcdef\n", false},   // a blank
      {"0123456789abcdef;x\n", false},  // ends a cookie
      {"0123456789abcdef\n\n", false},  // a second line
      {std::string(600, 'a'), false},
  };
  std::string path = testing::TempDir() + "norvane-token";
  for (const Case& c : cases) {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(c.text.data(), 1, c.text.size(), f);
    std::fclose(f);
    std::string token, error;
    EXPECT_EQ(serve::ReadTokenFile(path, &token, &error), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_EQ(error.find(c.text.substr(0, 10)), std::string::npos) << "the reason shows the token";
    }
  }
  std::string token, error;
  EXPECT_FALSE(serve::ReadTokenFile(path + ".missing", &token, &error));
}

TEST(ServeAddress, ListenForms) {
  struct Case { std::string text; bool ok; std::string address; int port; bool loopback; };
  const Case cases[] = {
      {"127.0.0.1", true, "127.0.0.1", 8642, true},
      {"127.0.0.2:9000", true, "127.0.0.2", 9000, true},
      {"0.0.0.0:80", true, "0.0.0.0", 80, false},
      {"192.168.1.5", true, "192.168.1.5", 8642, false},
      {"::", true, "::", 8642, false},
      {"::1", true, "::1", 8642, true},
      {"[::1]:8080", true, "::1", 8080, true},
      {"[::ffff:127.0.0.1]:1", true, "::ffff:127.0.0.1", 1, true},
      {"[fe80::1]", true, "fe80::1", 8642, false},
      {"localhost", false, "", 0, false},
      {"127.0.0.1:", false, "", 0, false},
      {"127.0.0.1:65536", false, "", 0, false},
      {"127.0.0.1:80a", false, "", 0, false},
      {"[::1]8080", false, "", 0, false},
      {"[::1", false, "", 0, false},
      {"", false, "", 0, false},
  };
  for (const Case& c : cases) {
    std::string address;
    int port = 8642;
    ASSERT_EQ(serve::SplitListen(c.text, &address, &port), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(address, c.address) << c.text;
    EXPECT_EQ(port, c.port) << c.text;
    EXPECT_EQ(serve::Loopback(address), c.loopback) << c.text;
  }
}

TEST(ServeChart, ScaleAndText) {
  struct Case { uint64_t most, top; };
  const Case cases[] = {{0, 1024}, {1, 1024}, {1024, 1024}, {1025, 2048}, {3000, 5120}, {6000, 10240},
                        {1u << 20, 1u << 20}, {(1u << 20) + 1, 2u << 20}};
  for (const Case& c : cases) EXPECT_EQ(serve::ScaleTop(c.most), c.top) << c.most;
  EXPECT_EQ(serve::ScaleText(512), "512 B");
  EXPECT_EQ(serve::ScaleText(1536), "1.5 KiB");
  EXPECT_EQ(serve::ScaleText(2u << 20), "2 MiB");
}

TEST(ServeChart, BarsAndEscapedText) {
  std::vector<serve::ChartBar> bars = {{"01", 1024, 1024}, {kNasty, 0, 0}, {"03", 4096, 0}};
  std::string svg = serve::ChartSvg(kNasty, bars);
  EXPECT_EQ(svg.find("<script"), std::string::npos);
  EXPECT_NE(svg.find("&lt;script&gt;"), std::string::npos);
  EXPECT_EQ(svg.find("\"&amp;\""), std::string::npos);
  // Two rects for the first bar (in and out), one for the third, the
  // background and the two legend squares.
  size_t rects = 0;
  for (size_t at = svg.find("<rect"); at != std::string::npos; at = svg.find("<rect", at + 1)) ++rects;
  EXPECT_EQ(rects, 6u);
  EXPECT_NE(serve::ChartSvg("empty", {}).find("no traffic"), std::string::npos);
}

// A server on 127.0.0.1 with a made-up source, run on a thread of its own.
class Served : public testing::Test {
 protected:
  void Start(const std::string& token = "") {
    serve::Source source;
    source.status = [] { return nlohmann::json::array({{{"connection", "a"}, {"name", kNasty}}}); };
    source.history = [](const std::string& c, serve::Period p, serve::HistoryView* view, std::string* error) {
      if (c != "a") return *error = "no connection " + c, false;
      view->doc = {{"period", int(p)}};
      view->bars = {{"1", 10, 20}};
      view->title = "t";
      return true;
    };
    source.sessions = [](const std::string& c, nlohmann::json* doc, std::string* error) {
      if (c != "a") return *error = "no connection", false;
      *doc = {{"sessions", nlohmann::json::array()}};
      return true;
    };
    serve::AddRoutes(front_, source, token);
    std::string error;
    ASSERT_TRUE(front_.Bind("127.0.0.1", 0, &error)) << error;
    thread_ = std::thread([this] { front_.Run(); });
  }
  void TearDown() override {
    front_.Stop();
    if (thread_.joinable()) thread_.join();
  }
  int Connect() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET, a.sin_port = htons(uint16_t(front_.port()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return fd;
  }
  // The whole answer to `request`.
  std::string Ask(const std::string& request) {
    int fd = Connect();
    size_t sent = 0;
    while (sent < request.size()) {
      ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;  // the server refused and closed early
      sent += size_t(n);
    }
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, size_t(n));
    close(fd);
    return answer;
  }
  static int Status(const std::string& answer) { return answer.size() > 12 ? std::stoi(answer.substr(9, 3)) : 0; }
  static std::string Get(const std::string& target, const std::string& headers = "") {
    return "GET " + target + " HTTP/1.1\r\nHost: x\r\n" + headers + "\r\n";
  }
  serve::Front front_;
  std::thread thread_;
};

TEST_F(Served, RoutesMethodsAndPaths) {
  Start();
  struct Case { std::string request; int status; std::string type; };
  const Case cases[] = {
      {Get("/"), 200, "text/html"},
      {Get("/page.js"), 200, "text/javascript"},
      {Get("/page.css"), 200, "text/css"},
      {Get("/api/status"), 200, "application/json"},
      {Get("/api/history?connection=a&period=days"), 200, "application/json"},
      {Get("/api/history?connection=a&period=weeks"), 400, "application/json"},
      {Get("/api/history?period=days"), 400, "application/json"},
      {Get("/api/history?connection=..%2F..%2Fetc&period=days"), 404, "application/json"},
      {Get("/api/sessions?connection=a"), 200, "application/json"},
      {Get("/api/sessions?connection=b"), 404, "application/json"},
      {Get("/chart.svg?connection=a&period=hours"), 200, "image/svg+xml"},
      {Get("/../../etc/passwd"), 404, ""},
      {Get("/%2e%2e/%2e%2e/etc/passwd"), 404, ""},
      {Get("//etc/passwd"), 404, ""},
      {Get("/page.js/../../../etc/passwd"), 404, ""},
      {Get("/index.html"), 404, ""},
      {"HEAD / HTTP/1.1\r\nHost: x\r\n\r\n", 200, "text/html"},
      {"POST /api/status HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}", 405, ""},
      {"PUT / HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n", 405, ""},
      {"DELETE /api/status HTTP/1.1\r\nHost: x\r\n\r\n", 405, ""},
      {"OPTIONS / HTTP/1.1\r\nHost: x\r\n\r\n", 405, ""},
      {"PATCH / HTTP/1.1\r\nHost: x\r\n\r\n", 405, ""},
      {"BREW / HTTP/1.1\r\nHost: x\r\n\r\n", 400, ""},
      {"GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 5000\r\n\r\n" + std::string(5000, 'x'), 413, ""},
  };
  for (const Case& c : cases) {
    std::string answer = Ask(c.request);
    SCOPED_TRACE(c.request.substr(0, 60));
    EXPECT_EQ(Status(answer), c.status) << answer.substr(0, 200);
    if (!c.type.empty()) {
      EXPECT_NE(answer.find("Content-Type: " + c.type), std::string::npos);
    }
    EXPECT_NE(answer.find("Content-Security-Policy: default-src 'self'; script-src 'self'"), std::string::npos);
    EXPECT_NE(answer.find("X-Content-Type-Options: nosniff"), std::string::npos);
    if (c.status == 405) {
      EXPECT_NE(answer.find("Allow: GET, HEAD"), std::string::npos);
    }
  }
  // The JSON carries the name exactly, and none of its tag characters.
  std::string status = Ask(Get("/api/status"));
  std::string body = status.substr(status.find("\r\n\r\n") + 4);
  EXPECT_EQ(body.find('<'), std::string::npos);
  EXPECT_EQ(nlohmann::json::parse(body)[0]["name"], kNasty);
}

TEST_F(Served, HugeAndSlowRequestsAreRefused) {
  Start();
  struct Case { std::string request; int status; };
  const Case cases[] = {
      {Get("/", "X-Big: " + std::string(100000, 'a') + "\r\n"), 431},
      {"GET / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 413},
      {Get("/", "Content-Length: 0\r\n"), 200},
      {Get("/", [] {
         std::string many;
         for (int i = 0; i < 2000; ++i) many += "X-" + std::to_string(i) + ": 1\r\n";
         return many;
       }()), 431},
      {Get("/" + std::string(20000, 'a')), 431},
      {Get("/", [] {  // just under the limit, in lines of an ordinary length
         std::string many;
         for (int i = 0; i < 90; ++i) many += "X-" + std::to_string(100 + i) + ": " + std::string(150, 'v') + "\r\n";
         return many;
       }()), 200},
  };
  for (const Case& c : cases) EXPECT_EQ(Status(Ask(c.request)), c.status) << c.request.substr(0, 40);
  // A client that never finishes its head holds one worker until the head's
  // deadline, then gets 408; the others are served meanwhile.
  std::vector<int> slow;
  for (int i = 0; i < serve::kWorkers - 1; ++i) {
    slow.push_back(Connect());
    send(slow.back(), "GET / HTTP/1.1\r\n", 16, MSG_NOSIGNAL);
  }
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Status(Ask(Get("/api/status"))), 200);
  std::string answer;
  char buffer[512];
  for (ssize_t n; (n = recv(slow[0], buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, size_t(n));
  EXPECT_EQ(Status(answer), 408) << answer;
  for (int fd : slow) close(fd);
}

TEST_F(Served, ConnectionsBeyondTheWorkersAndTheQueueAreRefused) {
  Start();
  // Clients that never finish their heads: the workers and the queue hold
  // kWorkers + kQueued of them at most, so at least the eight beyond are
  // answered 503 at once (the held ones would get 408 only after the head's
  // deadline).
  std::vector<int> clients;
  for (size_t i = 0; i < serve::kWorkers + serve::kQueued + 8; ++i) {
    clients.push_back(Connect());
    send(clients.back(), "GET / HT", 8, MSG_NOSIGNAL);
  }
  int refused = 0;
  std::vector<bool> answered(clients.size());
  for (int round = 0; round < 1000 && refused < 8; ++round) {
    for (size_t i = 0; i < clients.size(); ++i) {
      pollfd p{clients[i], POLLIN, 0};
      if (answered[i] || poll(&p, 1, 0) != 1) continue;
      answered[i] = true;
      std::string answer;
      char buffer[512];
      for (ssize_t n; (n = recv(clients[i], buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, size_t(n));
      EXPECT_EQ(Status(answer), 503) << answer;
      EXPECT_NE(answer.find("X-Content-Type-Options: nosniff"), std::string::npos);
      refused += Status(answer) == 503;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_GE(refused, 8);
  for (int fd : clients) close(fd);
  // The clients gone, the server answers again (once its workers have let
  // the held connections go).
  int status = 0;
  for (int i = 0; i < 500 && status != 200; ++i) {
    status = Status(Ask(Get("/api/status")));
    if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(status, 200);
}

TEST_F(Served, ManyClientsAtOnce) {
  Start();
  std::atomic<int> good{0};
  std::vector<std::thread> clients;
  for (int t = 0; t < 8; ++t)
    clients.emplace_back([&] {
      for (int i = 0; i < 50; ++i) good += Status(Ask(Get("/api/status"))) == 200;
    });
  for (std::thread& c : clients) c.join();
  EXPECT_EQ(good.load(), 400);
}

TEST_F(Served, TokenFromHeaderCookieOrOnceFromTheAddress) {
  const std::string token = "0123456789abcdef+XYZ==";
  Start(token);
  struct Case { std::string request; int status; };
  const Case cases[] = {
      {Get("/api/status"), 401},
      {Get("/"), 401},
      {Get("/api/status", "Authorization: Bearer " + token + "\r\n"), 200},
      {Get("/api/status", "Authorization: Bearer " + token + "x\r\n"), 401},
      {Get("/api/status", "Cookie: a=b; norvane_token=" + token + "\r\n"), 200},
      {Get("/api/status", "Cookie: norvane_token=0123456789abcdefXYz\r\n"), 401},
      {Get("/?token=wrong"), 401},
      {"POST / HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token + "\r\n\r\n", 405},
  };
  for (const Case& c : cases) {
    std::string answer = Ask(c.request);
    EXPECT_EQ(Status(answer), c.status) << c.request;
    EXPECT_EQ(answer.find(token), std::string::npos) << "the answer shows the token";
  }
  std::string answer = Ask(Get("/?token=" + token));
  EXPECT_EQ(Status(answer), 303);
  EXPECT_NE(answer.find("Location: /\r\n"), std::string::npos);
  EXPECT_NE(answer.find("Set-Cookie: norvane_token=" + token + "; Path=/; HttpOnly; SameSite=Strict"),
            std::string::npos);
}

}  // namespace
