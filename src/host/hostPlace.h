// Placement commands: what "place line", "place linestring", "place smartline", "place shape"
// and "place text" do with the data points that follow them.  Each starts a primitive command
// (hostPick) that writes new elements into the active model with the session's active
// parameters (hostActive): level, colour, weight, line style and its scale, class and graphic
// group; texts also take the font, text size, line spacing, text style, text colour override
// and the active angle; cells the active cell, scale and angle.  This module owns only the
// points collected so far.
//
//   place line        every data point after the first ends a line, which the next one starts
//                     from; a reset starts again
//   place linestring  data points collect vertices; a reset writes them (a line for two,
//   place smartline   a line string for more) and starts again
//   place shape       data points collect vertices; a reset writes a closed shape (three or more)
//   place text        every data point places the active text string (string=TEXT) there
//   place cell        every data point places the active cell (ac=NAME, found in the file's cell
//                     libraries) there, at the active scale and angle
// A reset completes what was collected and the placement starts again; it stays current until
// another placement command or the default command (hostActive_startDefaultCommand) takes over.
// The other placement commands (dimensions, curves, hatching, notes) only become the active
// placement command: their data points go to the default command.
//
// Messages (hostMsg_error; nothing is written):
//   Level "<name>" not found                  the active level is not in the model's file
//   Line style "<name>" not found / Font "<name>" not found / Text style "<name>" not found
//   No text to place: give it with string=TEXT
//   No active cell: give it with ac=NAME       (and the cell library's message for a cell not found)
//   and the write's own error.
// Status messages (hostMsg_status): "Element placed at file position N".
#pragma once

#include <string>

// Starts the placement primitive of a placement command ("place line", ...); other commands
// end any placement primitive.
void hostPlace_begin(const std::string& placementCommand);
// Ends the placement primitive and forgets the points (new session, tests).
void hostPlace_reset();
