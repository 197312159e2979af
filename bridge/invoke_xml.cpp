// The invoke codec is a delimiter scanner, not an XML parser. It looks only at double quotes, at
// the texts "<arguments>" and "</arguments>", and at '<' and '>':
//   name      = the text between the first two double quotes;
//   arguments = starting at the '>' that ends "<arguments>", each pass takes the text between the
//               next '>' and the following '<', then skips to the '>' after that '<'; the passes
//               stop at the character just before "</arguments>" or when a delimiter runs out.
// Element names are never looked at, so every argument is a string. What the scanner cuts out is
// reference-decoded, and what BuildInvokeXml puts in is escaped, as the player does on its side.
// Every scan is one forward pass, so the whole parse is linear in the request; the search for
// "</arguments>" runs along with the passes instead of over the whole text first. The text of an
// argument is found and checked for a '&' in one pass and copied once (a long one a block at a
// time, each block copied right after it is scanned); from a request the caller gives up, a long
// argument is not copied at all but keeps the request's storage.
#include "bridge/invoke_xml.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#endif

#include "bridge/text_scan.h"
#include "bridge/xml_text.h"

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

size_t FindChar(std::u16string_view text, char16_t c, size_t from) {
  if (from >= text.size()) return kNone;
  const char16_t* end = text.data() + text.size();
  const char16_t* found = bridge_scan::FindUnit(text.data() + from, end, c);
  return found == end ? kNone : static_cast<size_t>(found - text.data());
}

size_t FindText(std::u16string_view text, const std::u16string_view word, size_t from) {
  if (from >= text.size()) return kNone;
  const char16_t* end = text.data() + text.size();
  const char16_t* found = bridge_scan::FindWord(text.data() + from, end, word.data(), word.size());
  return found == end ? kNone : static_cast<size_t>(found - text.data());
}

// text[begin, end) with its references decoded. Without a '&' in it, nearly every argument, the
// text is copied once as it stands.
std::u16string Decoded(std::u16string_view text, size_t begin, size_t end, bool mayHoldReference) {
  const char16_t* first = text.data() + begin;
  const char16_t* last = text.data() + end;
  if (!mayHoldReference) return std::u16string(first, last);
  std::u16string out;
  out.reserve(end - begin);
  AppendXmlDecoded(out, first, last);
  return out;
}

bool HoldsAmpersand(std::u16string_view text, size_t begin, size_t end) {
  const char16_t* last = text.data() + end;
  return bridge_scan::FindUnit(text.data() + begin, last, u'&') != last;
}

// The first '<' at or after from (the end of an argument's text), in one pass that also tells
// whether the text before it holds a '&'.
size_t FindArgumentEnd(std::u16string_view text, size_t from, bool* ampersand) {
  *ampersand = false;
  if (from >= text.size()) return kNone;
  const char16_t* end = text.data() + text.size();
  const char16_t* p = bridge_scan::FindEitherUnit(text.data() + from, end, u'<', u'&');
  if (p != end && *p == u'&') {
    *ampersand = true;
    p = bridge_scan::FindUnit(p + 1, end, u'<');
  }
  return p == end ? kNone : static_cast<size_t>(p - text.data());
}

// The first '<' or '&' in [p, end), or end: a long stretch, 64 units a step on a processor with
// 32-byte vectors (chosen once, at the first call); the block with the hit, and the rest, as
// FindEitherUnit finds them.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define NUBO_SCAN_WIDE 1
__attribute__((target("avx2"))) inline __m256i StopsWide(const char16_t* at) {
  const __m256i units = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  return _mm256_or_si256(_mm256_cmpeq_epi16(units, _mm256_set1_epi16(u'<')),
                         _mm256_cmpeq_epi16(units, _mm256_set1_epi16(u'&')));
}

__attribute__((target("avx2"))) const char16_t* FindArgumentStopWide(const char16_t* p, const char16_t* end) {
  for (; end - p >= 64; p += 64) {
    const __m256i any = _mm256_or_si256(_mm256_or_si256(StopsWide(p), StopsWide(p + 16)),
                                        _mm256_or_si256(StopsWide(p + 32), StopsWide(p + 48)));
    if (!_mm256_testz_si256(any, any)) break;
  }
  return bridge_scan::FindEitherUnit(p, end, u'<', u'&');
}
#endif

const char16_t* FindArgumentStopNarrow(const char16_t* p, const char16_t* end) {
  return bridge_scan::FindEitherUnit(p, end, u'<', u'&');
}

const char16_t* FindArgumentStop(const char16_t* p, const char16_t* end) {
  using Find = const char16_t* (*)(const char16_t*, const char16_t*);
#if defined(NUBO_SCAN_WIDE)
  static const Find find = bridge_scan::HasWideVectors() ? &FindArgumentStopWide : &FindArgumentStopNarrow;
#else
  static const Find find = &FindArgumentStopNarrow;
#endif
  return find(p, end);
}

// [from, last) to `to`, past the cache: a long argument is on its way to another thread (the hex
// of a file write, which the file worker decodes) and is not read here again. Written through the
// cache, each of its lines would first be fetched for ownership, often from the cache of the core
// that read the last one in the same memory; streamed, it goes to memory with no fetch at all.
// Answers the end of what it wrote; FinishStreaming makes the writes visible before the text is
// handed on.
#if defined(__SSE2__)
char16_t* StreamUnits(char16_t* to, const char16_t* from, const char16_t* last) {
  for (; from != last && reinterpret_cast<uintptr_t>(to) % 16 != 0; ++from, ++to) *to = *from;
  for (; last - from >= 8; from += 8, to += 8) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
  }
  for (; from != last; ++from, ++to) *to = *from;
  return to;
}
void FinishStreaming() { _mm_sfence(); }
#else
char16_t* StreamUnits(char16_t* to, const char16_t* from, const char16_t* last) {
  std::memcpy(to, from, static_cast<size_t>(last - from) * sizeof(char16_t));
  return to + (last - from);
}
void FinishStreaming() {}
#endif

// The text of the argument at begin into out, references decoded; the place of the '<' that ends
// it, or kNone when none does (out then holds nothing of use). Most arguments end within the first
// block and are copied as Decoded copies them. A longer one is copied a block at a time, each block
// right after it is scanned, while it is still in the cache, into storage that is not filled first:
// the hex of a large file write costs one pass over memory, not a scan and then a copy.
size_t CopyArgument(std::u16string_view text, size_t begin, std::u16string& out) {
  constexpr size_t kBlock = 4096;
  const char16_t* data = text.data();
  const char16_t* end = data + text.size();
  const char16_t* first = data + std::min(begin, text.size());
  const auto blockEnd = [end](const char16_t* p) { return static_cast<size_t>(end - p) > kBlock ? p + kBlock : end; };
  const char16_t* stop = blockEnd(first);
  const char16_t* hit = bridge_scan::FindEitherUnit(first, stop, u'<', u'&');
  if (hit == stop && stop != end) {
    // All the rest of the request at most; [p, stop) is scanned and hit is its first stop, or stop.
    out.resize_and_overwrite(static_cast<size_t>(end - first), [&](char16_t* to, size_t) {
      char16_t* at = to;
      for (const char16_t* p = first;;) {
        at = StreamUnits(at, p, hit);
        if (hit != stop || stop == end) break;
        p = stop;
        stop = blockEnd(p);
        hit = FindArgumentStop(p, stop);
      }
      FinishStreaming();
      return static_cast<size_t>(at - to);
    });
    if (hit != end && *hit == u'<') return static_cast<size_t>(hit - data);
    out.clear();  // a reference to decode, or no end: read again from the start
  }
  const bool ampersand = hit != end && *hit == u'&';
  const char16_t* last = ampersand ? bridge_scan::FindUnit(hit + 1, end, u'<') : hit;
  if (last == end) return kNone;
  if (ampersand) {
    out.reserve(static_cast<size_t>(last - first));
    AppendXmlDecoded(out, first, last);
  } else {
    out.assign(first, last);
  }
  return static_cast<size_t>(last - data);
}

// Whether "</arguments>" begins at or before a position, found lazily: the scan asks for each
// stretch it has passed, and what lies between an argument's '>' and '<' holds no '<', so no
// "</arguments>" begins there and that stretch is never searched. Together the searches cover the
// text once, up to where the scan stops.
class ArgumentsEnd {
 public:
  explicit ArgumentsEnd(std::u16string_view text) : text_(text) {}

  // Searches every place up to and including last that is not searched yet.
  void SearchTo(size_t last) {
    if (found_ || last < clear_ || clear_ >= text_.size()) return;
    const size_t stop = last + kWord.size() < text_.size() ? last + kWord.size() : text_.size();
    const char16_t* end = text_.data() + stop;
    found_ = bridge_scan::FindWord(text_.data() + clear_, end, kWord.data(), kWord.size()) != end;
    clear_ = last + 1;
  }
  // The places before `position` hold no '<'.
  void SkipTo(size_t position) {
    if (position > clear_) clear_ = position;
  }
  bool found() const { return found_; }

 private:
  static constexpr std::u16string_view kWord = u"</arguments>";
  std::u16string_view text_;
  size_t clear_ = 0;  // no "</arguments>" begins before this place
  bool found_ = false;
};

}  // namespace

std::u16string ParseInvokeName(std::u16string_view request) {
  size_t q1 = FindChar(request, u'"', 0);
  if (q1 == kNone) return std::u16string();
  size_t q2 = FindChar(request, u'"', q1 + 1);
  if (q2 == kNone || q2 <= q1 + 1) return std::u16string();
  return Decoded(request, q1 + 1, q2, HoldsAmpersand(request, q1 + 1, q2));
}

namespace {

// The scanning rules: calls take(begin) for the text of each argument in order, which reads it and
// answers where it ends (the '<' after it), or kNone when nothing ends it.
template <typename Take>
void ScanArguments(std::u16string_view request, Take&& take) {
  size_t a = FindText(request, u"<arguments>", 0);
  if (a == kNone) return;
  size_t b = FindChar(request, u'>', a + 1);
  if (b == kNone) return;
  // The passes go on while no "</arguments>" begins at or before b + 1, that is while b is before
  // the character just before the first "</arguments>" (a text without one sets no limit).
  ArgumentsEnd limit(request);
  limit.SearchTo(b + 1);
  while (!limit.found()) {
    size_t d = FindChar(request, u'>', b + 1);
    if (d == kNone) return;
    limit.SearchTo(d);
    size_t e = take(d + 1);
    if (e == kNone) return;
    limit.SkipTo(e);
    b = FindChar(request, u'>', e + 1);
    if (b == kNone) return;
    limit.SearchTo(b + 1);
  }
}

// Most calls carry a few arguments: room for them at the first one, in one allocation.
void MakeRoom(std::vector<std::u16string>& arguments, bool& first) {
  if (!first) return;
  arguments.reserve(arguments.size() + 4);
  first = false;
}

// An argument this long takes over the storage of a request given up instead of being copied.
constexpr size_t kTakeOverLength = 4096;

}  // namespace

void ParseInvokeArguments(std::u16string_view request, std::vector<std::u16string>& arguments) {
  bool first = true;
  ScanArguments(request, [&](size_t begin) {
    std::u16string text;
    const size_t end = CopyArgument(request, begin, text);
    if (end == kNone) return kNone;
    MakeRoom(arguments, first);
    arguments.push_back(std::move(text));
    return end;
  });
}

void ParseInvokeArguments(std::u16string&& request, std::vector<std::u16string>& arguments) {
  // The other arguments are copied while the text is whole; the long one gets its place in the
  // list and, after the scan, the request's own storage cut down to its text.
  bool first = true;
  size_t taken = kNone, takenBegin = 0, takenEnd = 0;
  ScanArguments(request, [&](size_t begin) {
    bool ampersand = false;
    const size_t end = FindArgumentEnd(request, begin, &ampersand);
    if (end == kNone) return kNone;
    MakeRoom(arguments, first);
    if (taken == kNone && !ampersand && end - begin >= kTakeOverLength) {
      taken = arguments.size();
      takenBegin = begin;
      takenEnd = end;
      arguments.emplace_back();
      return end;
    }
    arguments.push_back(Decoded(request, begin, end, ampersand));
    return end;
  });
  if (taken == kNone) return;
  request.resize(takenEnd);
  request.erase(0, takenBegin);
  arguments[taken] = std::move(request);
}

std::u16string BuildInvokeXml(const std::u16string& name, std::span<const std::u16string> arguments) {
  static constexpr std::u16string_view kHead = u"<invoke name=\"";
  static constexpr std::u16string_view kMiddle = u"\" returntype=\"xml\"><arguments>";
  static constexpr std::u16string_view kOpen = u"<string>";
  static constexpr std::u16string_view kClose = u"</string>";
  static constexpr std::u16string_view kTail = u"</arguments></invoke>";
  size_t length = kHead.size() + name.size() + kMiddle.size() + kTail.size();
  for (const std::u16string& argument : arguments) length += kOpen.size() + argument.size() + kClose.size();
  std::u16string out;
  out.reserve(length);  // exact unless something needs escaping
  out.append(kHead);
  AppendXmlEscaped(out, name, true);
  out.append(kMiddle);
  for (const std::u16string& argument : arguments) {
    out.append(kOpen);
    AppendXmlEscaped(out, argument, false);
    out.append(kClose);
  }
  out.append(kTail);
  return out;
}
