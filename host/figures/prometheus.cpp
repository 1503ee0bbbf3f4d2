// The Prometheus text format of the figures, and its atomic file.
#include "host/figures/prometheus.h"

#include "host/common/connections.h"
#include "host/figures/append_text.h"
#include "host/figures/whole_file.h"

namespace figures {
namespace {

// Appends a label value with backslash, double quote and line feed escaped.
void AppendEscaped(const std::string& value, std::string* out) {
  for (char c : value) {
    if (c == '\\') out->append("\\\\");
    else if (c == '"') out->append("\\\"");
    else if (c == '\n') out->append("\\n");
    else out->push_back(c);
  }
}

enum Kind { kNoKind = -1, kMoneyKind, kTrafficKind };

// Each family once, its samples for every connection in turn, appended to
// the caller's text.
class Writer {
 public:
  explicit Writer(std::string* text) : text_(*text) {}
  void Family(const char* name, const char* type, const char* help, const char* more = "") {
    name_ = name;
    text_.append("# HELP ").append(name).append(" ").append(help).append(more);
    text_.append("\n# TYPE ").append(name).append(" ").append(type).append("\n");
  }
  // The samples that follow are connection `f`'s.
  void For(const Figures& f) { f_ = &f; }
  // One sample: the connection's labels, then period, currency and kind
  // where given (-1, false, kNoKind: none).
  void Sample(int period, bool currency, int kind, double value) {
    text_.append(name_).append("{connection=\"");
    AppendEscaped(f_->connection, &text_);
    text_.append("\",interface=\"");
    AppendEscaped(f_->interface, &text_);
    text_.push_back('"');
    if (period >= 0) text_.append(",period=\"").append(PeriodName(period)).push_back('"');
    if (currency) {
      text_.append(",currency=\"");
      AppendEscaped(f_->currency, &text_);
      text_.push_back('"');
    }
    if (kind != kNoKind) text_.append(",kind=\"").append(kind == kMoneyKind ? "money" : "traffic").push_back('"');
    AppendFormat(&text_, "} %.17g\n", value);
  }

 private:
  std::string& text_;
  const char* name_ = "";
  const Figures* f_ = nullptr;
};

// Day and month as gauges (they restart each period), the total as a counter.
void WriteTraffic(Writer& w, const Figures* all, size_t count) {
  struct Measure {
    const char* gauge;
    const char* counter;
    const char* help;
    bool money;
    double (*value)(const PeriodFigures&);
  };
  static const Measure kMeasures[] = {
      {"norvane_received_bytes", "norvane_received_bytes_total", "Bytes received (whole kilobytes).", false,
       [](const PeriodFigures& p) { return double(p.inKB) * 1024; }},
      {"norvane_sent_bytes", "norvane_sent_bytes_total", "Bytes sent (whole kilobytes).", false,
       [](const PeriodFigures& p) { return double(p.outKB) * 1024; }},
      {"norvane_connected_seconds", "norvane_connected_seconds_total", "Connection time.", false,
       [](const PeriodFigures& p) { return double(p.seconds); }},
      {"norvane_cost", "norvane_cost_total", "Money spent, in currency units.", true,
       [](const PeriodFigures& p) { return double(p.cents) / 100; }},
  };
  for (const Measure& m : kMeasures) {
    w.Family(m.gauge, "gauge", m.help, " This day or month.");
    for (size_t i = 0; i < count; ++i) {
      w.For(all[i]);
      for (int p : {kDay, kMonth}) w.Sample(p, m.money, kNoKind, m.value(all[i].periods[p]));
    }
    w.Family(m.counter, "counter", m.help, " In total.");
    for (size_t i = 0; i < count; ++i) {
      w.For(all[i]);
      w.Sample(-1, m.money, kNoKind, m.value(all[i].periods[kTotal]));
    }
  }
}

void WriteLimits(Writer& w, const Figures* all, size_t count) {
  struct Family {
    const char* name;
    const char* help;
    double (*value)(const LimitFigures&);
  };
  static const Family kFamilies[] = {
      {"norvane_limit", "The limit: money in currency units, traffic in bytes.",
       [](const LimitFigures& l) { return l.money ? l.stored / 100.0 : double(l.stored); }},
      {"norvane_limit_used_ratio", "How much of the limit is used (1 = all).",
       [](const LimitFigures& l) { return l.fraction; }},
      {"norvane_limit_reached", "1 while the limit is reached.",
       [](const LimitFigures& l) { return l.reached ? 1.0 : 0.0; }},
  };
  for (const Family& family : kFamilies) {
    w.Family(family.name, "gauge", family.help);
    for (size_t i = 0; i < count; ++i) {
      w.For(all[i]);
      for (int p = kDay; p < kPeriodCount; ++p) {
        const LimitFigures& l = all[i].limits[p];
        if (l.set) w.Sample(p, false, l.money ? kMoneyKind : kTrafficKind, family.value(l));
      }
    }
  }
}

}  // namespace

std::string PrometheusText(const Figures& f) {
  std::string text;
  PrometheusTextInto(&f, 1, &text);
  return text;
}

std::string PrometheusText(const std::vector<Figures>& all) {
  std::string text;
  PrometheusTextInto(all.data(), all.size(), &text);
  return text;
}

void PrometheusTextInto(const Figures* all, size_t count, std::string* text) {
  text->clear();
  Writer w(text);
  WriteTraffic(w, all, count);
  WriteLimits(w, all, count);
  w.Family("norvane_connected", "gauge", "1 while a session is being accounted.");
  for (size_t i = 0; i < count; ++i) {
    w.For(all[i]);
    w.Sample(-1, false, kNoKind, all[i].running ? 1 : 0);
  }
}

std::string MetricsFileName(const std::string& name) {
  return name.empty() || name == today::kDefaultConnection ? "norvane.prom" : "norvane-" + name + ".prom";
}

bool WritePrometheusFile(const std::string& dir, const std::string& file, const std::string& text,
                         std::string* error) {
  static ReplacedFile replaced;
  static std::string temp, path;  // reused: a write costs no heap
  temp.assign(dir).append("/.").append(file).append(".tmp");
  path.assign(dir).append("/").append(file);
  return replaced.Write(temp, path, text, error);
}

}  // namespace figures
