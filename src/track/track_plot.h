// Track plotting, one dot per idle pass, the play file's turn when nothing is left to plot, key
// C, and the track files named on the command line with "@".
#pragma once

namespace zevez {

struct program;

// Key C: empties the track and redraws the view without dots.
void clear_track(program& p);
// Idle task: plots the next track point, or gives the play file its turn. Gives true when it
// plotted a point or read a play line.
bool draw_track_step(program& p);
// Reads a track file at start-up; a file that cannot be opened changes nothing.
void load_track_file(program& p, const char* file_name);

}  // namespace zevez
