// The web page's routes.
#include "host/serve/routes.h"

#include "host/serve/page_assets.h"
#include "host/serve/token.h"
#include "host/serve/web_text.h"

namespace serve {
namespace {

constexpr const char* kJsonType = "application/json; charset=utf-8";
// The page's icon: three bars.
constexpr const char* kIcon =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\"><rect width=\"16\" height=\"16\" rx=\"3\" "
    "fill=\"#1f4e79\"/><rect x=\"3\" y=\"8\" width=\"2.5\" height=\"5\" fill=\"#fff\"/><rect x=\"6.75\" y=\"5\" "
    "width=\"2.5\" height=\"8\" fill=\"#fff\"/><rect x=\"10.5\" y=\"3\" width=\"2.5\" height=\"10\" fill=\"#e08a1e\"/></svg>";

void SendJson(httplib::Response& res, const nlohmann::json& doc, int status = 200) {
  res.status = status;
  res.set_content(SafeJson(doc), kJsonType);
}

void SendError(httplib::Response& res, int status, const std::string& message) {
  SendJson(res, {{"error", message}}, status);
}

// The connection and period a history or chart request names; false after
// answering 400.
bool HistoryArguments(const httplib::Request& req, httplib::Response& res, std::string* connection, Period* period) {
  *connection = req.get_param_value("connection");
  if (connection->empty()) {
    SendError(res, 400, "connection= is missing");
    return false;
  }
  if (!ParsePeriod(req.get_param_value("period"), period)) {
    SendError(res, 400, "period= must be hours, days or months");
    return false;
  }
  return true;
}

// The token check; true when the request may go on, else the answer is set.
bool Admitted(const httplib::Request& req, httplib::Response& res, const std::string& token) {
  if (token.empty()) return true;
  std::string fromAddress;
  if (QueryValue(req.target, "token", &fromAddress)) {
    if (!SameToken(fromAddress, token)) {
      SendError(res, 401, "wrong token");
      return false;
    }
    // The address with the token is used once: the cookie carries it from
    // now on, and the token leaves the address bar and the history.
    res.status = 303;
    res.set_header("Location", req.path);
    res.set_header("Set-Cookie", std::string(kTokenCookie) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict");
    return false;
  }
  std::string given = BearerToken(req.get_header_value("Authorization"));
  if (given.empty()) given = CookieValue(req.get_header_value("Cookie"), kTokenCookie);
  if (SameToken(given, token)) return true;
  SendError(res, 401, "this server needs its token: open the address with ?token=TOKEN once, or send "
                      "Authorization: Bearer TOKEN");
  return false;
}

void AddAssets(httplib::Server& server) {
  server.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(kPageHtml, "text/html; charset=utf-8");
  });
  server.Get("/page.js", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(kPageJs, "text/javascript; charset=utf-8");
  });
  server.Get("/page.css", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(kPageCss, "text/css; charset=utf-8");
  });
  server.Get("/icon.svg", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(kIcon, "image/svg+xml");
  });
}

void AddApi(httplib::Server& server, const Source& source) {
  server.Get("/api/status", [source](const httplib::Request&, httplib::Response& res) {
    SendJson(res, source.status());
  });
  server.Get("/api/history", [source](const httplib::Request& req, httplib::Response& res) {
    std::string connection, error;
    Period period;
    HistoryView view;
    if (!HistoryArguments(req, res, &connection, &period)) return;
    if (!source.history(connection, period, &view, &error)) return SendError(res, 404, error);
    SendJson(res, view.doc);
  });
  server.Get("/api/sessions", [source](const httplib::Request& req, httplib::Response& res) {
    std::string connection = req.get_param_value("connection"), error;
    nlohmann::json doc;
    if (connection.empty()) return SendError(res, 400, "connection= is missing");
    if (!source.sessions(connection, &doc, &error)) return SendError(res, 404, error);
    SendJson(res, doc);
  });
  server.Get("/chart.svg", [source](const httplib::Request& req, httplib::Response& res) {
    std::string connection, error;
    Period period;
    HistoryView view;
    if (!HistoryArguments(req, res, &connection, &period)) return;
    if (!source.history(connection, period, &view, &error)) return SendError(res, 404, error);
    res.set_content(ChartSvg(view.title, view.bars), "image/svg+xml; charset=utf-8");
  });
}

}  // namespace

httplib::Headers SecurityHeaders() {
  return {
      {"Content-Security-Policy",
       "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
       "object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
      {"X-Content-Type-Options", "nosniff"},
      {"Referrer-Policy", "no-referrer"},
      {"X-Frame-Options", "DENY"},
      {"Cache-Control", "no-store"},
  };
}

bool ParsePeriod(const std::string& text, Period* period) {
  if (text == "hours") *period = Period::kHours;
  else if (text == "days") *period = Period::kDays;
  else if (text == "months") *period = Period::kMonths;
  else return false;
  return true;
}

void AddRoutes(httplib::Server& server, const Source& source, const std::string& token) {
  server.set_default_headers(SecurityHeaders());
  server.set_pre_routing_handler([token](const httplib::Request& req, httplib::Response& res) {
    if (req.method != "GET" && req.method != "HEAD") {
      res.set_header("Allow", "GET, HEAD");
      SendError(res, 405, "this server only reads: GET and HEAD");
      return httplib::Server::HandlerResponse::Handled;
    }
    // No route reads a body: one sent along is refused, not left unread.
    if (req.has_header("Transfer-Encoding") ||
        (req.has_header("Content-Length") && req.get_header_value("Content-Length") != "0")) {
      SendError(res, 413, "this server takes no request body");
      return httplib::Server::HandlerResponse::Handled;
    }
    return Admitted(req, res, token) ? httplib::Server::HandlerResponse::Unhandled
                                     : httplib::Server::HandlerResponse::Handled;
  });
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) SendError(res, res.status, res.status == 404 ? "no such page" : "bad request");
  });
  AddAssets(server);
  AddApi(server, source);
}

}  // namespace serve
