// Placement commands: what every "place ..." command of the host does with the data points that
// follow it.  Each starts a primitive command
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
//   place dialogtext  (the same)
//   place cell        every data point places the active cell (ac=NAME, found in the file's cell
//                     libraries) there, at the active scale and angle
//   place point       every data point places a point (a line of length 0)
//   place block       two opposite corners: a rectangular shape
//   place circle      the centre, then a point on the circle: an ellipse of equal axes
//   place ellipse     the centre, the end of the primary axis, then a point whose distance from
//                     that axis is the secondary radius
//   place arc         the centre, the start point (radius and start angle), then a point whose
//                     direction ends the arc, counter-clockwise
//   place dimension   two points: a size dimension between them
//   place note        the leader's start, then the text location: a note dimension
//   place hatch       data points collect the vertices of an area; a reset writes a closed shape
//   place crosshatch  hatched at the active pattern spacing and angle (pd=, pa=; the cross
//   place pattern     hatch again at 90 degrees more), or patterned with the active pattern cell
//                     at its scale (ap=, ps=)
// Closed elements (shapes, blocks, circles, ellipses, hatched areas) take the active fill, fill
// colour and area mode (a hole).  Dimensions and notes take the dimension level and line style
// when set, the active dimension style, and the dimension text size, colours, font and
// justification as settings over their style's.  A reset completes what was collected and the
// placement starts again; it stays current until another placement command or the default
// command (hostActive_startDefaultCommand) takes over.
//
// Messages (hostMsg_error; nothing is written):
//   Level "<name>" not found                  the active level is not in the model's file
//   Line style "<name>" not found / Font "<name>" not found / Text style "<name>" not found
//   No text to place: give it with string=TEXT
//   No active cell: give it with ac=NAME       (and the cell library's message for a cell not found)
//   Dimension style "<name>" not found
//   No pattern spacing: give it with pd=V / No pattern cell: give it with ap=NAME
//   A block needs two opposite corners that differ in x and y
//   An ellipse needs a radius greater than 0 / An arc needs a radius greater than 0
//   and the write's own error.
// Status messages (hostMsg_status): "Element placed at file position N".
#pragma once

#include <string>

// Starts the placement primitive of a placement command ("place line", ...); other commands
// end any placement primitive.
void hostPlace_begin(const std::string& placementCommand);
// Ends the placement primitive and forgets the points (new session, tests).
void hostPlace_reset();
