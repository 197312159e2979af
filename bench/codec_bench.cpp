// The bridge's small figures: taking a request apart (ours beside pugixml on the same UTF-16 text),
// routing a small call to the host callback (beside the parse alone), and decoding 64 KiB payloads.
// Before measuring, each pair is checked to produce the same strings or bytes.
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/payload.h"
#include "bridge/bridge_context.h"
#include "bridge/invoke_xml.h"
#include "filestream/hex_bytes.h"
#include "router/call_router.h"

namespace {

using Strings16 = std::vector<std::u16string>;

// Built on the first call, which main's check makes before any measuring, so no timed loop pays
// for it.
const std::u16string& SmallRequest() {
  static const std::u16string text = [] {
    const std::u16string arguments[] = {u"800", u"600", u"top"};
    return BuildInvokeXml(u"Resize", arguments);
  }();
  return text;
}

// One 128 KiB argument: the hex text of a 64 KiB payload.
const std::u16string& LargeRequest() {
  static const std::u16string text = [] {
    const std::u16string arguments[] = {bench::HexText<std::u16string>(bench::PayloadBytes(0, 64 * bench::kKiB))};
    return BuildInvokeXml(u"FileStreamWriteBytes", arguments);
  }();
  return text;
}

// Owns its strings, so the measured time includes copying the name and arguments out of the
// request.
struct Parsed16 {
  std::u16string name;
  Strings16 arguments;
};

// Name and arguments come from two separate calls, each given the whole request.
Parsed16 ParseOurs(const std::u16string& request) {
  Parsed16 out;
  out.name = ParseInvokeName(request);
  ParseInvokeArguments(request, out.arguments);
  return out;
}

// pugixml works in UTF-8 char text in its default build, hence the narrow strings.
struct Parsed8 {
  std::string name;
  std::vector<std::string> arguments;
};

// What a caller of pugixml does for the same result: load the UTF-16 buffer, take the first
// attribute of the root and the text of each child of <arguments>.
void ParsePugi(pugi::xml_document& document, const std::u16string& request, Parsed8& out) {
  // The length is in bytes, two for each UTF-16 unit. parse_minimal switches escape handling off,
  // so parse_escapes is added back to expand character references. load_buffer parses a copy,
  // which leaves the shared request text unchanged for the next iteration.
  document.load_buffer(request.data(), request.size() * sizeof(char16_t), pugi::parse_minimal | pugi::parse_escapes,
                       pugi::encoding_utf16_le);
  pugi::xml_node invoke = document.first_child();
  out.name = invoke.first_attribute().value();
  for (pugi::xml_node argument : invoke.child("arguments").children())
    out.arguments.emplace_back(argument.child_value());
}

bool SameText(const std::u16string& wide, const std::string& narrow) {
  // The benchmark texts are ASCII, so unit-by-unit comparison is exact.
  if (wide.size() != narrow.size()) return false;
  for (size_t i = 0; i < wide.size(); ++i) {
    // Where char is signed, a value from 0x80 up would turn negative without the cast and never
    // equal the wide unit.
    if (wide[i] != static_cast<unsigned char>(narrow[i])) return false;
  }
  return true;
}

// Takes one request apart both ways and compares the name, the number of arguments and then each
// argument. The counts are compared first, because the loop indexes both lists by our size.
bool SameParse(const std::u16string& request) {
  Parsed16 ours = ParseOurs(request);
  pugi::xml_document document;
  Parsed8 theirs;
  ParsePugi(document, request, theirs);
  if (!SameText(ours.name, theirs.name) || ours.arguments.size() != theirs.arguments.size()) return false;
  for (size_t i = 0; i < ours.arguments.size(); ++i) {
    if (!SameText(ours.arguments[i], theirs.arguments[i])) return false;
  }
  // Two empty argument lists would agree without proving anything, so at least one argument is
  // required.
  return !ours.arguments.empty();
}

// Called after the timed loop, when iterations() is the full count. Bytes are those of the UTF-16
// request, so 100 units count as 200 bytes an iteration.
void SetRequestCounters(benchmark::State& state, const std::u16string& request) {
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(request.size() * sizeof(char16_t)));
}

void ParseOursBench(benchmark::State& state, const std::u16string& request) {
  for (auto _ : state) {
    // Made and destroyed inside the loop, so allocating and freeing the strings is part of the
    // figure, as it is for pugixml.
    Parsed16 parsed = ParseOurs(request);
    // Keeps the compiler from removing the parse because nothing reads its result.
    benchmark::DoNotOptimize(parsed);
  }
  SetRequestCounters(state, request);
}

void ParsePugiBench(benchmark::State& state, const std::u16string& request) {
  // Reused across iterations, since each load resets the document; only the extracted strings are
  // new each time.
  pugi::xml_document document;
  for (auto _ : state) {
    Parsed8 parsed;
    ParsePugi(document, request, parsed);
    benchmark::DoNotOptimize(parsed);
  }
  SetRequestCounters(state, request);
}

void ParseSmallOurs(benchmark::State& state) { ParseOursBench(state, SmallRequest()); }
void ParseSmallPugi(benchmark::State& state) { ParsePugiBench(state, SmallRequest()); }
void ParseLargeOurs(benchmark::State& state) { ParseOursBench(state, LargeRequest()); }
void ParseLargePugi(benchmark::State& state) { ParsePugiBench(state, LargeRequest()); }

// The host callback for RouteSmall. userData must point to an int64_t, which goes up by one for
// each call that gets this far.
bool CountCall(void* userData, ExternalCall& call) {
  ++*static_cast<int64_t*>(userData);
  return !call.name.empty();
}

void RouteSmall(benchmark::State& state) {
  BridgeContext context;
  int64_t served = 0;
  context.hostCallback = &CountCall;
  context.hostUserData = &served;
  for (auto _ : state) {
    std::u16string answer = CallRouter::Route(SmallRequest(), context);
    benchmark::DoNotOptimize(answer);
  }
  // The count must match the iterations exactly; a route that stopped before the callback would
  // otherwise yield a figure for less work.
  if (served != static_cast<int64_t>(state.iterations())) state.SkipWithError("a call missed the host callback");
  SetRequestCounters(state, SmallRequest());
}

// Four distinct payloads in turn, as the write path sends them.
void DecodeHex64K(benchmark::State& state) {
  // The hex texts are made before the loop, so only decoding is timed.
  std::vector<std::u16string> texts;
  for (size_t i = 0; i < 4; ++i)
    texts.push_back(bench::HexText<std::u16string>(bench::PayloadBytes(i, 64 * bench::kKiB)));
  size_t next = 0;
  for (auto _ : state) {
    std::vector<BYTE> bytes = decodeHexBytes(texts[next]);
    benchmark::DoNotOptimize(bytes.data());
    // With four texts the index runs 0, 1, 2, 3 and then 0 again.
    next = (next + 1) % texts.size();
  }
  state.SetItemsProcessed(state.iterations());
  // Counts the decoded payload, not the hex text, which has two characters for each byte.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(64 * bench::kKiB));
}

// Checks the same four payloads that DecodeHex64K measures, so each text in the timed loop is
// known to decode correctly.
bool DecodesPayloads() {
  for (size_t i = 0; i < 4; ++i) {
    const std::vector<uint8_t> bytes = bench::PayloadBytes(i, 64 * bench::kKiB);
    const std::vector<BYTE> decoded = decodeHexBytes(bench::HexText<std::u16string>(bytes));
    // The sizes are compared first because std::equal reads as many elements from decoded as bytes
    // holds.
    if (decoded.size() != bytes.size() || !std::equal(bytes.begin(), bytes.end(), decoded.begin())) return false;
  }
  return true;
}

}  // namespace

// Names run from operation to input to implementation, so a benchmark filter such as parse/small
// picks both sides of one comparison.
BENCHMARK(ParseSmallOurs)->Name("parse/small/ours");
BENCHMARK(ParseSmallPugi)->Name("parse/small/pugixml");
BENCHMARK(ParseLargeOurs)->Name("parse/large/ours");
BENCHMARK(ParseLargePugi)->Name("parse/large/pugixml");
BENCHMARK(RouteSmall)->Name("route/small/ours");
BENCHMARK(DecodeHex64K)->Name("decode/64KiB/ours");

// Runs the equality checks before the library starts; a mismatch ends the program with 1 and no
// figures, since times for different results could not be compared.
int main(int argc, char** argv) {
  if (!SameParse(SmallRequest()) || !SameParse(LargeRequest())) {
    std::fprintf(stderr, "the bridge and pugixml take the benchmark requests apart differently\n");
    return 1;
  }
  if (!DecodesPayloads()) {
    std::fprintf(stderr, "decodeHexBytes does not give back the payload bytes\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  // Initialize takes the flags it knows out of argv, so whatever is left over is reported as an
  // error.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
