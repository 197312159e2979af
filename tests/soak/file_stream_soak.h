// Many movies' file streams at once, through the whole road of the bridge: each request is built
// as the control would send it and routed; each reply is read where the movie would get it.
//
// Model: every movie keeps a few streams going at a time. A stream is opened (write on a new
// file, or append to a file that already holds some bytes), written to only once its open has
// replied, with several writes dispatched back to back, and then closed. Now and then a movie's
// whole context, and with it its service, is destroyed while actions are still queued, and a new
// one takes its place. The soak then checks, for every stream, that its file holds exactly the
// bytes of every write dispatched for it; for every action, that it got exactly one reply or, its
// service being gone, was released; and at the end that every handle the run opened is closed
// again. Handles the design leaves open (the streams of a destroyed service) are closed by the
// soak itself, standing in for the end of the process; those of opens whose service went before
// their reply cannot be reached, and are counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SoakSettings {
  size_t movies = 8;
  size_t streams = 3000;        // streams opened in all
  size_t writesPerStream = 12;  // on average; 0 to twice this many
  size_t maxOpenPerMovie = 4;
  unsigned destroyOneIn = 150;  // a movie's context is destroyed about once in this many steps
  uint32_t seed = 1;
  std::string folder;  // host folder for the files; must exist and be empty
};

struct SoakFigures {
  size_t servicesCreated = 0;
  size_t servicesDestroyed = 0;
  size_t destroyedWithQueuedActions = 0;
  size_t streamsOpened = 0;
  size_t streamsClosed = 0;  // closes that replied
  size_t writes = 0;
  size_t bytesDispatched = 0;
  size_t bytesAcknowledged = 0;
  size_t filesVerified = 0;
  size_t actionsDispatched = 0;
  size_t notices = 0;  // one per batch of finished actions
  size_t replies = 0;
  size_t released = 0;                 // actions of a service already gone, without a reply
  size_t handlesLeftOpenByDesign = 0;  // streams of a destroyed service, closed by the soak
  size_t handlesOpenForGood = 0;       // opens whose service went before their reply
  size_t handlesAtStart = 0;
  size_t handlesAtEnd = 0;
  std::vector<std::string> faults;  // each thing lost or wrong, as found
};

SoakFigures RunFileStreamSoak(const SoakSettings& settings);
