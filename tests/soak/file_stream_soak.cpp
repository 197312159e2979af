/*
 * Runs many movies' file streams from one loop and keeps its own record of what must come back.
 * Route sends each request and queues the reply it should get; ReadReplies compares what arrives
 * with the front of that queue and moves the streams on from open to written to closed. Run
 * alternates a step of each movie with a pump of the message queue, and at the end balances the
 * counts in figures_, which all movies share. Destroy settles the streams and replies of a movie
 * whose context goes early.
 */
#include "tests/soak/file_stream_soak.h"

#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <span>

#include "bridge/bridge_context.h"
#include "bridge/invoke_xml.h"
#include "filestream/file_stream_service.h"
#include "platform/win32/handles.h"
#include "platform/win32/paths.h"
#include "platform/win32/user.h"
#include "router/call_router.h"

namespace {

using Strings = std::vector<std::u16string>;

// Widens unit by unit, which holds only for ASCII such as the keys and counts built here.
std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t unit : text) out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  return out;
}

struct Stream {
  size_t id = 0;
  std::u16string key;
  std::string hostPath;
  std::string expected;  // the bytes the file must hold: its first content and every write
  // Drawn when the stream is opened; the close is dispatched in the step that finds it at 0.
  size_t writesLeft = 0;
  bool open = false;     // its open has replied
  bool closing = false;  // its close is dispatched
};

struct Movie {
  std::unique_ptr<BridgeContext> context;
  std::vector<Stream> streams;          // not yet closed
  std::deque<Strings> expectedReplies;  // one per dispatched action, in dispatch order
};

class Soak {
 public:
  explicit Soak(const SoakSettings& settings) : settings_(settings), random_(settings.seed) {}

  SoakFigures Run() {
    // Taken before the first context exists, so that the difference at the end belongs to this run
    // alone.
    figures_.handlesAtStart = nubo::win32::LiveHandleCount();
    movies_.resize(settings_.movies);
    for (Movie& movie : movies_) NewContext(movie);
    size_t idleRounds = 0;
    while (!Finished()) {
      // Both counts only grow, so an equal sum after the round means that nothing was dispatched
      // and nothing replied.
      const size_t before = figures_.replies + figures_.actionsDispatched;
      for (Movie& movie : movies_) Step(movie);
      Pump();
      idleRounds = figures_.replies + figures_.actionsDispatched == before ? idleRounds + 1 : 0;
      // The first 100 idle rounds just yield; later ones sleep 1 ms, so the limit of 60000 below
      // takes about a minute or more of silence.
      if (idleRounds > 0) Sleep(idleRounds > 100 ? 1 : 0);
      if (idleRounds > 60000) {
        Fault("no progress: replies stopped coming");
        break;
      }
    }
    for (Movie& movie : movies_) Destroy(movie);
    // Notices still in the queue must be counted before the totals are compared.
    Pump();
    figures_.handlesAtEnd = nubo::win32::LiveHandleCount();
    // One notice may cover several actions, so fewer notices than actions is normal and only more
    // is a fault.
    if (figures_.notices > figures_.actionsDispatched) {
      Fault(std::to_string(figures_.actionsDispatched) + " actions dispatched, " + std::to_string(figures_.notices) +
            " notices");
    }
    // With 10 dispatched, 8 replies and 2 released balance. A mismatched reply counts as a reply
    // while its expectation stays queued to be released, so it upsets this sum too.
    if (figures_.replies + figures_.released != figures_.actionsDispatched) Fault("an action had no reply nor release");
    if (figures_.handlesAtEnd != figures_.handlesAtStart + figures_.handlesOpenForGood) {
      Fault(std::to_string(figures_.handlesAtEnd - figures_.handlesAtStart) + " handles still open, " +
            std::to_string(figures_.handlesOpenForGood) + " by design");
    }
    return figures_;
  }

 private:
  // Streams dropped by Destroy stay in streamsOpened, so they are not replaced by new ones.
  bool Finished() const {
    if (figures_.streamsOpened < settings_.streams) return false;
    for (const Movie& movie : movies_) {
      if (!movie.streams.empty() || !movie.expectedReplies.empty()) return false;
    }
    return true;
  }

  void Fault(std::string what) {
    // The cap keeps a run that goes wrong early from filling memory; one entry is enough to fail
    // it.
    if (figures_.faults.size() < 50) figures_.faults.push_back(std::move(what));
  }

  void NewContext(Movie& movie) {
    movie.context = std::make_unique<BridgeContext>();
    ++figures_.servicesCreated;  // made by the first file call routed below
  }

  // The immediate "true" only says that the request was taken; the result comes later through
  // pendingCalls. The expected reply is the action's name followed by the given values, such as
  // FileStreamClose, s7, true.
  void Route(Movie& movie, const std::u16string& name, const Strings& arguments, Strings reply) {
    const std::u16string answer = CallRouter::Route(BuildInvokeXml(name, arguments), *movie.context);
    if (answer != u"true") Fault("dispatch of " + Narrow(name) + " answered " + Narrow(answer));
    reply.insert(reply.begin(), name);
    movie.expectedReplies.push_back(std::move(reply));
    ++figures_.actionsDispatched;
  }

  void Step(Movie& movie) {
    ReadReplies(movie);
    if (movie.streams.size() < settings_.maxOpenPerMovie && figures_.streamsOpened < settings_.streams) {
      OpenStream(movie);
    }
    for (Stream& stream : movie.streams) {
      if (!stream.open || stream.closing) continue;
      // Dispatches one to three writes without waiting for replies, and the close may follow in
      // the same step, so the result depends on actions running in dispatch order.
      for (size_t n = 1 + random_() % 3; n > 0 && stream.writesLeft > 0; --n, --stream.writesLeft) Write(movie, stream);
      if (stream.writesLeft == 0) {
        Route(movie, u"FileStreamClose", {stream.key}, {stream.key, u"true"});
        stream.closing = true;
      }
    }
    // A setting of 0 turns this off, and testing it first avoids a remainder by zero.
    if (settings_.destroyOneIn && random_() % settings_.destroyOneIn == 0) {
      Destroy(movie);
      NewContext(movie);
    }
  }

  void OpenStream(Movie& movie) {
    Stream stream;
    stream.id = figures_.streamsOpened++;
    stream.key = Ascii("s" + std::to_string(stream.id));
    stream.hostPath = settings_.folder + "/s" + std::to_string(stream.id) + ".bin";
    // With 12 writes per stream this draws 0 to 24, so some streams are closed without a single
    // write.
    stream.writesLeft = random_() % (2 * settings_.writesPerStream + 1);
    const bool append = random_() % 3 == 0;
    if (append) {
      stream.expected = "head" + std::to_string(stream.id);
      // The temporary stream closes the file at the end of this statement, so the head is in place
      // before the open is dispatched.
      std::ofstream(stream.hostPath, std::ios::binary) << stream.expected;
    }
    Route(movie, u"FileStreamOpenAsync",
          {stream.key, nubo::win32::WindowsPathFromHost(stream.hostPath), append ? u"append" : u"write"},
          {stream.key, u"true"});
    movie.streams.push_back(std::move(stream));
  }

  void Write(Movie& movie, Stream& stream) {
    static const char kDigits[] = "0123456789abcdef0123456789ABCDEF";
    const size_t count = random_() % 48;
    std::u16string hex;
    std::string bytes;
    for (size_t i = 0; i < count; ++i) {
      const unsigned byte = random_() % 256;
      // Picks the lower or upper case half of kDigits: byte 0xAB becomes "ab" with 0 and "AB" with
      // 16.
      const unsigned upper = random_() % 2 ? 16 : 0;
      hex.push_back(kDigits[upper + byte / 16]);
      hex.push_back(kDigits[upper + byte % 16]);
      bytes.push_back(static_cast<char>(byte));
    }
    // For a last byte 0xAB the text ends in "A" and the file must hold 0xA0; the byte count stays
    // the same. An empty text has no digit to drop.
    if (count > 0 && random_() % 8 == 0) {
      hex.pop_back();  // odd length: the missing digit counts as 0
      bytes.back() = static_cast<char>(static_cast<unsigned char>(bytes.back()) & 0xF0);
    }
    stream.expected += bytes;
    ++figures_.writes;
    figures_.bytesDispatched += bytes.size();
    // An empty write writes nothing and reports a failure.
    Route(movie, u"FileStreamWriteBytes", {stream.key, hex},
          {stream.key, bytes.empty() ? u"" : u"true", Ascii(std::to_string(bytes.size()))});
  }

  void ReadReplies(Movie& movie) {
    std::deque<Strings>& replies = movie.context->pendingCalls;
    while (!replies.empty()) {
      Strings reply = std::move(replies.front());
      replies.pop_front();
      ++figures_.replies;
      // Replies must match in content and in order. On a mismatch the expectation stays at the
      // front, so one lost reply makes the following ones faults as well.
      if (movie.expectedReplies.empty() || reply != movie.expectedReplies.front()) {
        Fault("unexpected reply " + Narrow(reply[0]) + " " + (reply.size() > 1 ? Narrow(reply[1]) : ""));
        continue;
      }
      movie.expectedReplies.pop_front();
      Stream* stream = Find(movie, reply[1]);
      if (!stream) continue;
      if (reply[0] == u"FileStreamOpenAsync") {
        stream->open = true;
      } else if (reply[0] == u"FileStreamWriteBytes") {
        // The match above guarantees the fourth element, the byte count; an empty write adds 0.
        figures_.bytesAcknowledged += std::stoul(Narrow(reply[3]));
      } else if (reply[0] == u"FileStreamClose") {
        ++figures_.streamsClosed;
        Verify(*stream);
        // Turns the pointer back into an index. The erase invalidates it, so Verify has to come
        // first.
        movie.streams.erase(movie.streams.begin() + (stream - movie.streams.data()));
      }
    }
  }

  // The pointer is good only until movie.streams next grows or shrinks.
  Stream* Find(Movie& movie, const std::u16string& key) {
    for (Stream& stream : movie.streams) {
      if (stream.key == key) return &stream;
    }
    Fault("reply for an unknown stream " + Narrow(key));
    return nullptr;
  }

  void Verify(const Stream& stream) {
    std::ifstream in(stream.hostPath, std::ios::binary);
    // A file that cannot be opened reads as empty, and is reported if any bytes were expected.
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (content != stream.expected) {
      Fault("s" + std::to_string(stream.id) + " holds " + std::to_string(content.size()) + " bytes, not the " +
            std::to_string(stream.expected.size()) + " written");
    }
    ++figures_.filesVerified;
  }

  // Destroys the movie's context with whatever is still queued: the worker runs it all first, so
  // each file then holds every write dispatched for it; the actions not yet replied to are
  // released without a reply.
  void Destroy(Movie& movie) {
    // Replies already delivered must be taken first, or they would be counted as released.
    ReadReplies(movie);
    std::vector<HANDLE> open;
    if (movie.context->fileStreams) {
      // The handles are copied out now because the service's table is out of reach once the
      // context is reset.
      for (const auto& [key, handle] : FileStreamService::Of(*movie.context)->streams) open.push_back(handle);
    }
    if (!movie.expectedReplies.empty()) ++figures_.destroyedWithQueuedActions;
    figures_.released += movie.expectedReplies.size();
    // Each open whose reply has not come keeps its file open until the process ends.
    for (const Strings& reply : movie.expectedReplies) {
      if (reply[0] == u"FileStreamOpenAsync") ++figures_.handlesOpenForGood;
    }
    movie.expectedReplies.clear();
    // Must come before the handles are closed and the files checked, since queued writes still run
    // here.
    movie.context.reset();
    ++figures_.servicesDestroyed;
    for (HANDLE handle : open) CloseLeftOpen(handle);
    for (const Stream& stream : movie.streams) Verify(stream);
    movie.streams.clear();
  }

  void CloseLeftOpen(HANDLE handle) {
    if (handle && handle != INVALID_HANDLE_VALUE && CloseHandle(handle)) ++figures_.handlesLeftOpenByDesign;
  }

  void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_FILE_ACTION_DONE) ++figures_.notices;
      if (!DispatchFileStreamMessage(msg)) DispatchMessageW(&msg);
    }
  }

  const SoakSettings settings_;
  // One generator serves all movies, and the draws in a step depend on which replies have come, so
  // the same seed need not repeat a run exactly.
  std::mt19937 random_;
  std::vector<Movie> movies_;
  SoakFigures figures_;
};

}  // namespace

SoakFigures RunFileStreamSoak(const SoakSettings& settings) { return Soak(settings).Run(); }
