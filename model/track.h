#pragma once
// The timeline track: rows of one command and four byte parameters, and the name of the music
// file shown in the tracker panel's "sound" box. The block holds eight tracks; the player and
// the tracker panel use track 0, the others are kept so that a pack round-trips unchanged.
#include <cstdint>

namespace terra {

constexpr int kTrackCount = 8;
constexpr int kTrackRows = 1000;
constexpr int kMusicNameBytes = 100;

enum TrackCommand : uint8_t {
  kTrackEmpty = 0, kTrackSetScn, kTrackSetCam, kTrackSldCam, kTrackSldMat, kTrackSldScn,
  kTrackSldObj, kTrackSetSpd, kTrackStopObj, kTrackStopMat, kTrackCamITp, kTrackMatITp,
  kTrackCamCap, kTrackPAnim,
};

struct TrackRow {
  uint8_t command = 0;
  uint8_t p1 = 0, p2 = 0, p3 = 0, p4 = 0;
  bool operator==(const TrackRow&) const = default;
};
static_assert(sizeof(TrackRow) == 5, "a track row is 5 bytes, stored as they are in packs");

struct TrackTable {
  TrackRow tracks[kTrackCount][kTrackRows];
  char musicName[kMusicNameBytes] = {};  // NUL-terminated, zero-padded
  bool operator==(const TrackTable&) const = default;
};
static_assert(sizeof(TrackTable::tracks) == 40'000, "the track block is 40,000 bytes");

}  // namespace terra
