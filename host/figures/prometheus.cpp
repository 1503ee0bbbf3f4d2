// The Prometheus text format of the figures, and its atomic file.
#include "host/figures/prometheus.h"

#include <cstdio>
#include <cstring>

#include "host/common/connections.h"
#include "host/figures/whole_file.h"

namespace figures {
namespace {

// A label value with backslash, double quote and line feed escaped.
std::string Escaped(const std::string& value) {
  std::string out;
  for (char c : value) {
    if (c == '\\') out += "\\\\";
    else if (c == '"') out += "\\\"";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

// Each family once, its samples for every connection in turn.
class Writer {
 public:
  void Family(const char* name, const char* type, const char* help) {
    name_ = name;
    text_ += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
  }
  // The samples that follow are connection `f`'s.
  void For(const Figures& f) {
    labels_ = "connection=\"" + Escaped(f.connection) + "\",interface=\"" + Escaped(f.interface) + "\"";
  }
  void Sample(const std::string& labels, double value) {
    char number[40];
    std::snprintf(number, sizeof number, "%.17g", value);
    text_ += name_ + "{" + labels_ + labels + "} " + number + "\n";
  }
  std::string Take() { return std::move(text_); }

 private:
  std::string labels_, name_, text_;
};

std::string PeriodLabel(int p) { return std::string(",period=\"") + PeriodName(p) + "\""; }

// Day and month as gauges (they restart each period), the total as a counter.
void WriteTraffic(Writer& w, const std::vector<Figures>& all) {
  struct Measure {
    const char* gauge;
    const char* counter;
    const char* help;
    double (*value)(const PeriodFigures&);
  };
  static const Measure kMeasures[] = {
      {"norvane_received_bytes", "norvane_received_bytes_total", "Bytes received (whole kilobytes).",
       [](const PeriodFigures& p) { return double(p.inKB) * 1024; }},
      {"norvane_sent_bytes", "norvane_sent_bytes_total", "Bytes sent (whole kilobytes).",
       [](const PeriodFigures& p) { return double(p.outKB) * 1024; }},
      {"norvane_connected_seconds", "norvane_connected_seconds_total", "Connection time.",
       [](const PeriodFigures& p) { return double(p.seconds); }},
      {"norvane_cost", "norvane_cost_total", "Money spent, in currency units.",
       [](const PeriodFigures& p) { return double(p.cents) / 100; }},
  };
  auto currency = [](const Figures& f) { return ",currency=\"" + Escaped(f.currency) + "\""; };
  for (const Measure& m : kMeasures) {
    bool money = std::strcmp(m.gauge, "norvane_cost") == 0;
    w.Family(m.gauge, "gauge", (std::string(m.help) + " This day or month.").c_str());
    for (const Figures& f : all) {
      w.For(f);
      for (int p : {kDay, kMonth}) w.Sample(PeriodLabel(p) + (money ? currency(f) : ""), m.value(f.periods[p]));
    }
    w.Family(m.counter, "counter", (std::string(m.help) + " In total.").c_str());
    for (const Figures& f : all) {
      w.For(f);
      w.Sample(money ? currency(f) : "", m.value(f.periods[kTotal]));
    }
  }
}

void WriteLimits(Writer& w, const std::vector<Figures>& all) {
  auto labels = [](int p, const LimitFigures& l) {
    return PeriodLabel(p) + ",kind=\"" + (l.money ? "money" : "traffic") + "\"";
  };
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
    for (const Figures& f : all) {
      w.For(f);
      for (int p = kDay; p < kPeriodCount; ++p)
        if (f.limits[p].set) w.Sample(labels(p, f.limits[p]), family.value(f.limits[p]));
    }
  }
}

}  // namespace

std::string PrometheusText(const Figures& f) { return PrometheusText(std::vector<Figures>{f}); }

std::string PrometheusText(const std::vector<Figures>& all) {
  Writer w;
  WriteTraffic(w, all);
  WriteLimits(w, all);
  w.Family("norvane_connected", "gauge", "1 while a session is being accounted.");
  for (const Figures& f : all) {
    w.For(f);
    w.Sample("", f.running ? 1 : 0);
  }
  return w.Take();
}

std::string MetricsFileName(const std::string& name) {
  return name.empty() || name == today::kDefaultConnection ? "norvane.prom" : "norvane-" + name + ".prom";
}

bool WritePrometheusFile(const std::string& dir, const std::string& file, const std::string& text,
                         std::string* error) {
  static ReplacedFile replaced;
  return replaced.Write(dir + "/." + file + ".tmp", dir + "/" + file, text, error);
}

}  // namespace figures
