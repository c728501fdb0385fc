// Picks: data points and resets, the primitive command that receives them, and locating the
// element under a point.  There is no screen, so a data point is given as a keyin
// ("xy=X,Y[,Z]", in master units of the active model) and a reset as "reset"; a terminal or
// scripted session gives them like any other keyin.  This module owns the current primitive
// command, the last data point and the locate tolerance.
//
// A data point or a reset passes through the input monitors first (hostEvent), then:
//   - when a view's level display change is pending (on= / of=), the data point selects the
//     current view and applies it, and goes no further (as a click in a view would);
//   - when a primitive command is active, its accept function gets the point (its reset
//     function gets the reset);
//   - otherwise the default command answers: a data point selects the element under it (topmost
//     by file position) and highlights it, or clears the selection when nothing is there; a
//     reset clears the selection.
//
// Locating takes the top-level elements of a model whose geometry passes within the tolerance
// of the point in plan (x and y): lines, line strings, shapes, curves, point strings and
// dimensions by their segments, ellipses and arcs by their curve (2D models), complex elements
// by their components, and the others (texts, shared cells, 3D ellipses and arcs, opaque
// records) by their range.  Invisible and non-graphic elements, and elements on levels that do
// not show in the view, are never found.  When several are found the one with the highest file
// position (drawn last, so on top) wins.
//
// Messages (hostMsg_error; the keyin returns HOST_ERROR and nothing happens):
//   Invalid data point "<text>": expected xy=X,Y or xy=X,Y,Z
//   No design file is open
//   Data point is outside the design plane      (its units of resolution overflow)
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/hostElm.h"

struct HostModelRef;

// Accept gets the point in units of resolution of the active model (what elements are written
// in) and the view (0-7) it was given in.
using HostPrimitiveAccept = std::function<void(const HostPoint& point, int view)>;
using HostPrimitiveReset = std::function<void()>;

// Starts a primitive command, ending the one before (whose reset function is not called).
// Either function may be empty.  name is what hostPick_primitiveName reports ("" is allowed).
void hostPick_startPrimitive(const std::string& name, HostPrimitiveAccept accept, HostPrimitiveReset reset);
// Ends the primitive command; the default command answers data points again.
void hostPick_endPrimitive();
bool hostPick_isPrimitiveActive();
std::string hostPick_primitiveName();

// A data point in master units of the active model, given in a view (0-7).  A reset.  Both as
// described above; HOST_ERROR when no design file is open (a data point) or the view does not
// exist.  A reset needs no design file.
int hostPick_dataPoint(const HostPoint& masterPoint, int view, std::string* err);
int hostPick_resetInput(std::string* err);

// Answers "xy=..." and "reset".  Sets *recognised as hostActive_keyin does.
int hostPick_keyin(const std::string& text, bool* recognised);
// Parses the value of an xy= keyin ("X,Y" or "X,Y,Z", blanks allowed around the numbers).
bool hostPick_parsePoint(const std::string& text, HostPoint* point);

// The last data point given (in units of resolution) and whether there was one.
bool hostPick_lastPoint(HostPoint* point);

// Locates the element under a point (units of resolution) within a tolerance (units of
// resolution, 0 or more) in a model as seen in a view.  *filePos gets its position, 0 when
// nothing is there (HOST_SUCCESS either way); HOST_ERROR for a bad model or view.
int hostPick_locate(HostModelRef* model, const HostPoint& point, double tolerance, int view, uint32_t* filePos,
                    std::string* err);

// The tolerance the default command locates with, in master units (0.5 at the start of a
// session); "set locate V" changes it.
double hostPick_tolerance();
int hostPick_setTolerance(double masterUnits, std::string* err);

// Ends the primitive and forgets the last point and the tolerance (new session, tests).
void hostPick_reset();
