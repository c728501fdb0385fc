// The host's own command keyins other than the active parameters (hostActive): data points and
// resets, views and their level display, session switches, files and the platform.  This module
// turns their texts into calls of the modules that own each thing; it keeps no state.
//
// Keyins answered (words without regard to case; views are numbered 1-8):
//   xy=X,Y[,Z] | reset            a data point in the current view / a reset (hostPick)
//   on=L[,L...] | of=L[,L...]     levels to turn on / off in the views selected next (selview
//                                 or a data point); L a level name (quotes allowed), else a level
//                                 code, else a level id; "*" every level of the file
//   selview N|all                 selects a view, or all of them (applying a pending on= / of=)
//   view on N | view off N        opens / closes a view
//   fit [N|all]                   fits the view (the current one when none is given) to the
//                                 active model; "all" fits every open view
//   zoom X1,Y1,X2,Y2              the current view shows that area (master units)
//   set levelcreation on|off      the level-creation switch (hostLevel)
//   set locate V                  the locate tolerance in master units (hostPick)
//   set decimals N                the active model's working-unit decimal places, 0-8
//   set celllibrary on|off        marks the session's design file as a cell library or not
//   colortable attach FILE        reads a colour-table file into the active model's file
//   colortable write FILE         writes the active model's colour table to a file
//   saveas FILE                   a copy of the design file under a new name; the session moves to it
//   host info                     prints the host's version, the design-file format, the login
//                                 and computer names to standard output, one "name: value" a line
//
// Errors go through hostMsg_error and the keyin returns HOST_ERROR having changed nothing:
//   Missing value in keyin "<words>"
//   Invalid view "<text>": expected 1-8 or all     (and likewise for each value)
//   Level "<L>" not found
//   No design file is open
//   and the owning module's message for a file that cannot be read or written.
#pragma once

#include <string>

// Answers one of the keyins above; *recognised says whether the text is one of them (when it is
// not, nothing is shown and HOST_ERROR is returned).
int hostCmdKeyin_run(const std::string& text, bool* recognised);
