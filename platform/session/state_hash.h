// The state hash: one number for the whole game state, to tell whether two runs are the same.
//
// For: `--hash-every N` in both front ends and the replay's drift check. It covers every scene
// object (name, active flag, local position, rotation and scale; the template library excluded,
// nothing there runs), every component on them (its type, its enabled flag and every field the
// meta registry knows for it, in registration order) and every setting of the save. Floats count
// by their bits, so the hash is only equal for identical runs (the same build, seed, scene, save
// and input).
// Not for: the frame path: reading fields goes through meta::Value and allocates; only runs that
// ask for hashes pay for them.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace cb {

class World;
class SettingsStore;
class Recorder;

uint64_t StateHash(const World& world, const SettingsStore& store);

// The hash lines of a run: every `every` frames (0: never) a JSON line
// {"t": frame / fps, "frame": frame, "hash": "0123456789abcdef"} on `out`, and the same hash into
// the recording when one is made.
class HashLines {
 public:
  HashLines(int every, int fps, std::ostream& out, Recorder* recorder)
      : every_(every), fps_(fps), out_(&out), recorder_(recorder) {}
  // At the start of frame `frame` (after `frame` frames have run): prints when due.
  void Frame(uint64_t frame, const World& world, const SettingsStore& store);

 private:
  int every_;
  int fps_;
  std::ostream* out_;
  Recorder* recorder_;
};

}  // namespace cb
