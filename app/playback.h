#pragma once
// Playing the track as the tracker panel does: the pack's music file found and loaded, played on
// the sound output, and the timeline started from row 0; stopping ends both.
#include <string>

#include "app/startup.h"

namespace terra {

struct Ui;

// Where the track's music file is: the name the pack stores, looked up beside the pack, then in
// the program folder. Only the name's last part counts (after the last '/' or '\'), so a name
// saved with the folders of another machine is still found beside the pack. Returns the path, or
// an empty string with why in `why` (empty too when the pack names no music).
std::string FindMusicFile(const char* musicName, const std::string& packPath, const std::string& programFolder,
                          std::string& why);

// Starts the track: the music (when the pack names one, loaded again only when its file changed)
// on the default output when `audible`, then playback from row 0 on the renderer's clock. No
// music file, a file that is not a module or no sound output: the track plays silently with the
// music's position at 0, and each such reason is shown through ui once. Returns false when the
// track could not start (out of memory; shown through ui).
bool StartTrack(Application& app, Ui& ui, bool audible = true);
void StopTrack(Application& app);

}  // namespace terra
