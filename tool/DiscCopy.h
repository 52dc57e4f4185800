// A damaged disc copied into an image in the order that saves most: the sectors its layout
// needs first, then the blocks of every file in disc order, then (when asked) all the rest.
// A read that fails is split so that only its bad sectors are lost, and the bad ones are tried
// again only once everything good is copied. The map records every sector's state and is
// saved every few seconds, so a stopped copy goes on where it stood.
#pragma once

#include <kelvo/DiscSectors.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "ImageTarget.h"
#include "RescueMap.h"
#include "Session.h"

namespace KelvoTool {

struct CopyOptions {
  int retries = 2;   // tries of a bad sector after the first
  bool all = false;  // every sector, not only those the layout and the files use
  // Sectors one read of the copying pass asks for. A run that fails is then read sector by
  // sector, so a drive wants short runs; an image, whose reads do not fail, long ones.
  uint32_t runSectors = 32;
  std::string mapPath;
  std::string commandLine;  // for the map's comments
};

// A place of the layout and its sectors, as the last walk found them.
struct CopiedPlace {
  Kelvo::DruxUse use;
  std::string name;
  uint32_t bytes;
  std::vector<Kelvo::DruxSectorRun> runs;
  bool whole;
};

class DiscCopy {
 public:
  DiscCopy(Session& session, char drive, ImageTarget* image, RescueMap* map,
           const CopyOptions& options);
  DiscCopy(const DiscCopy&) = delete;  // m_data points into m_buffer
  DiscCopy& operator=(const DiscCopy&) = delete;

  // Copies. False when stopped (Ctrl-C, SIGTERM) or when the image or the map cannot be
  // written; the map is saved either way where it can be.
  bool Run();

  // Whether the disc held a sampler layout (else every sector was copied).
  bool FoundLayout() const { return m_foundLayout; }
  // Whether a write of the image failed, which was told then.
  bool ImageWriteFailed() const { return m_imageFailed; }
  // Whether a map was saved: without one, the image cannot be resumed from.
  bool MapSaved() const { return m_mapSaved; }
  const std::vector<CopiedPlace>& Places() const { return m_places; }
  // Sectors asked of the drive, counting every try.
  uint64_t SectorsRead() const { return m_sectorsRead; }
  // Sectors the copy was after (layout and files, or the whole disc).
  uint32_t Wanted() const;

 private:
  static bool ReadForWalk(void* self, uint32_t sector, uint8_t* out);
  static void Found(void* self, const Kelvo::DruxPlace& place);
  // Walks the layout; answers whether a sector of it turned good since the walk before.
  void Walk();
  // Reads the untried sectors among [first, first + count) in runs; failed runs become
  // non-trimmed.
  bool CopyUntried(uint32_t first, uint32_t count);
  // Reads every wanted sector of `state` on its own, at most `tries` times in all for this run.
  bool ReadOneByOne(SectorState state, int tries, CopyPhase phase);
  // One read from the drive into the image; answers whether it read.
  bool ReadIntoImage(uint32_t first, uint32_t count);
  bool Stopped();
  // The error line of a failed image write or map save, each told once.
  void ImageFailed();
  void MapFailed(int error);
  // Saves the map now, or only when the last save is some seconds old.
  bool Save(bool now);
  void Draw(bool last);

  Session& m_session;
  char m_drive;
  ImageTarget* m_image;
  RescueMap* m_map;
  CopyOptions m_options;
  std::vector<bool> m_wanted;
  std::vector<bool> m_layout;       // sectors a structure of the layout uses
  std::vector<bool> m_fileSectors;  // sectors a file uses, as the last walk found them
  std::vector<uint8_t> m_tries;     // reads of each sector on its own in this run
  std::vector<CopiedPlace> m_places;
  std::vector<uint8_t> m_buffer;
  uint8_t* m_data = nullptr;  // the page-aligned start of m_buffer
  bool m_foundLayout = false;
  bool m_failed = false;
  bool m_imageFailed = false;  // told once
  bool m_mapFailed = false;    // told once
  bool m_mapSaved = false;
  uint64_t m_sectorsRead = 0;
  uint32_t m_position = 0;
  CopyPhase m_phase = CopyPhase::kCopying;
  int m_pass = 1;
  std::chrono::steady_clock::time_point m_start;
  std::chrono::steady_clock::time_point m_lastSave;
  std::chrono::steady_clock::time_point m_lastDraw;
  uint64_t m_goodAtStart = 0;
};

}  // namespace KelvoTool
