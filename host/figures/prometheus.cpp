// The Prometheus text format of the figures, and its atomic file.
#include "host/figures/prometheus.h"

#include <cstdio>
#include <cstring>

#include "host/figures/whole_file.h"

namespace figures {
namespace {

// A label value with backslash, double quote and line feed escaped.
std::string Escaped(const std::string& value) {
  std::string out;
  for (char c : value) {
    // Each input character is looked at once, so an added backslash is not escaped again: a"b
    // becomes a\"b.
    if (c == '\\') out += "\\\\";
    else if (c == '"') out += "\\\"";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

// Collects the text in the order of the calls. Family sets the name that the following Sample
// calls use, so it must come before them, and the samples of one family must directly follow their
// header.
class Writer {
 public:
  // The interface label ends without a comma, so labels handed to Sample must be empty or begin
  // with one.
  explicit Writer(const Figures& f) : iface_("interface=\"" + Escaped(f.interface) + "\"") {}
  void Family(const char* name, const char* type, const char* help) {
    name_ = name;
    // The help text goes in unescaped and must hold no line feed or backslash.
    text_ += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
  }
  void Sample(const std::string& labels, double value) {
    char number[40];
    // Seventeen significant digits are enough to read back the same double.
    std::snprintf(number, sizeof number, "%.17g", value);
    text_ += name_ + "{" + iface_ + labels + "} " + number + "\n";
  }
  // Moves the text out, so it must be the last call on a Writer.
  std::string Take() { return std::move(text_); }

 private:
  std::string iface_, name_, text_;
};

std::string PeriodLabel(int p) { return std::string(",period=\"") + PeriodName(p) + "\""; }

// Day and month as gauges (they restart each period), the total as a counter.
void WriteTraffic(Writer& w, const Figures& f) {
  struct Measure {
    const char* gauge;
    const char* counter;
    const char* help;
    double (*value)(const PeriodFigures&);
  };
  // The conversion to double comes before the arithmetic, so large counts cannot overflow an
  // integer: 3 KB gives 3072, 1234 cents give 12.34.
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
  std::string currency = ",currency=\"" + Escaped(f.currency) + "\"";
  for (const Measure& m : kMeasures) {
    // Found by name: renaming this gauge in the table alone would drop the currency label from
    // both cost families.
    bool money = std::strcmp(m.gauge, "norvane_cost") == 0;
    w.Family(m.gauge, "gauge", (std::string(m.help) + " This day or month.").c_str());
    for (int p : {kDay, kMonth}) w.Sample(PeriodLabel(p) + (money ? currency : ""), m.value(f.periods[p]));
    w.Family(m.counter, "counter", (std::string(m.help) + " In total.").c_str());
    w.Sample(money ? currency : "", m.value(f.periods[kTotal]));
  }
}

void WriteLimits(Writer& w, const Figures& f) {
  auto labels = [](int p, const LimitFigures& l) {
    return PeriodLabel(p) + ",kind=\"" + (l.money ? "money" : "traffic") + "\"";
  };
  w.Family("norvane_limit", "gauge", "The limit: money in currency units, traffic in bytes.");
  // One loop per family, as each family's samples must stay together under its header. An unset
  // limit gets no sample. The stored value is cents for money, so 500 is written as 5, and bytes
  // for traffic.
  for (int p = kDay; p < kPeriodCount; ++p)
    if (f.limits[p].set)
      w.Sample(labels(p, f.limits[p]), f.limits[p].money ? f.limits[p].stored / 100.0 : double(f.limits[p].stored));
  w.Family("norvane_limit_used_ratio", "gauge", "How much of the limit is used (1 = all).");
  for (int p = kDay; p < kPeriodCount; ++p)
    if (f.limits[p].set) w.Sample(labels(p, f.limits[p]), f.limits[p].fraction);
  w.Family("norvane_limit_reached", "gauge", "1 while the limit is reached.");
  for (int p = kDay; p < kPeriodCount; ++p)
    if (f.limits[p].set) w.Sample(labels(p, f.limits[p]), f.limits[p].reached ? 1 : 0);
}

}  // namespace

std::string PrometheusText(const Figures& f) {
  Writer w(f);
  WriteTraffic(w, f);
  WriteLimits(w, f);
  w.Family("norvane_connected", "gauge", "1 while a session is being accounted.");
  w.Sample("", f.running ? 1 : 0);
  return w.Take();
}

bool WritePrometheusFile(const std::string& dir, const std::string& text, std::string* error) {
  // Static, because the object keeps its open files between calls to exchange them at the next
  // write. The temporary sits in the same folder, since a rename cannot cross file systems, and
  // its name does not end in .prom, so the textfile collector passes over it.
  static ReplacedFile file;
  return file.Write(dir + "/.norvane.prom.tmp", dir + "/norvane.prom", text, error);
}

}  // namespace figures
