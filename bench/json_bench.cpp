// The session file's text, written at every counter save of a session: the
// writer of the hosts (into a reused buffer) against the JSON library's
// public ways, each with the heap allocations it makes a write. The
// library's serializer, reached only through operator<< or dump(), makes
// its output adapter and indent buffer anew at every write.
#include <benchmark/benchmark.h>

#include <ostream>
#include <streambuf>
#include <string>

#include <nlohmann/json.hpp>

#include "alloc_count.h"
#include "host/figures/session_file.h"

namespace {

figures::SessionFile Session() {
  figures::SessionFile s;
  s.pid = 4242;
  s.name = "GPRS";
  s.start = "2027-01-01T02:00:00";
  s.saved = "2027-01-01T03:00:00";
  s.inBytes = 123456789;
  s.outBytes = 98765;
  s.seconds = 3600;
  s.cents = 250;
  return s;
}

void ReportAllocations(benchmark::State& state, uint64_t before) {
  state.counters["allocs/iter"] =
      benchmark::Counter(double(HeapAllocations() - before), benchmark::Counter::kAvgIterations);
}

// Appends what a stream writes to a reused string.
struct AppendBuffer : std::streambuf {
  std::string* out = nullptr;
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) out->push_back(char(c));
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    out->append(s, size_t(n));
    return n;
  }
};

void BM_SessionFileWriter(benchmark::State& state) {
  figures::SessionFile s = Session();
  std::string text;
  figures::SessionFileTextInto(s, &text);
  const uint64_t before = HeapAllocations();
  for (auto _ : state) {
    ++s.inBytes;
    figures::SessionFileTextInto(s, &text);
    benchmark::DoNotOptimize(text.data());
  }
  ReportAllocations(state, before);
}
BENCHMARK(BM_SessionFileWriter);

// The library's document kept and updated in place, written through
// operator<< into the same reused buffer.
void BM_SessionFileLibraryStream(benchmark::State& state) {
  figures::SessionFile s = Session();
  nlohmann::json doc = {{"format", 1},          {"pid", s.pid},           {"name", s.name},
                        {"start", s.start},     {"saved", s.saved},       {"in_bytes", s.inBytes},
                        {"out_bytes", s.outBytes}, {"seconds", s.seconds}, {"cents", s.cents}};
  std::string text;
  text.reserve(1024);
  AppendBuffer buffer;
  buffer.out = &text;
  std::ostream out(&buffer);
  const uint64_t before = HeapAllocations();
  for (auto _ : state) {
    ++s.inBytes;
    doc["in_bytes"] = s.inBytes;
    doc["saved"].get_ref<std::string&>().assign(s.saved);
    text.clear();
    out << doc;
    benchmark::DoNotOptimize(text.data());
  }
  ReportAllocations(state, before);
}
BENCHMARK(BM_SessionFileLibraryStream);

// A document made at every write, as the library's examples do.
void BM_SessionFileLibraryDocument(benchmark::State& state) {
  figures::SessionFile s = Session();
  const uint64_t before = HeapAllocations();
  for (auto _ : state) {
    ++s.inBytes;
    std::string text = figures::SessionFileText(s);
    benchmark::DoNotOptimize(text.data());
  }
  ReportAllocations(state, before);
}
BENCHMARK(BM_SessionFileLibraryDocument);

}  // namespace

BENCHMARK_MAIN();
