// The host's scale definitions: the named drawing scales a workspace offers, read from the file
// that MS_CUSTOMSCALEDEF names, and the host's own standard scales.  A definition file is UTF-8
// text, one scale a line:
//
//     NAME;RATIO[;UNITSYSTEMS]
//
// NAME is the scale's name ("1:100", "Detail"), or "_[SYSTEM]_" for the name of the host's
// standard scale of that ratio.  RATIO is the scale factor as a number ("100", "0.5") or as
// "A:B" (B / A: "1:100" is 100).  UNITSYSTEMS, when given, lists the unit systems the line
// applies to ("metric", "english", "general", separated by blanks or commas); a line without it
// applies to every system.  Blank lines and lines starting with '#' are skipped.
//
// Nothing is kept between calls; the file is read whole on each call.
#pragma once

#include <string>
#include <vector>

struct HostModelRef;

struct HostScaleDef {
    std::string name;   // as shown ("1:100")
    double factor = 1;  // the scale factor (100 for 1:100)
    std::string factorText;  // the ratio as written in the file, or the factor as "%g" for "A:B"
};

// The unit system of a master unit name: "metric" (m, mm, cm, km, um), "english" (ft, in, mi,
// yd, and their long names), else "general".  Case is ignored.
std::string hostScaleDef_unitSystem(const std::string& masterUnit);

// The host's standard scales (name and factor), in increasing factor.
const std::vector<HostScaleDef>& hostScaleDef_standard();

// Reads a definition file and keeps the lines that apply to the unit system (every line when
// unitSystem is empty), in file order.  HOST_ERROR with *err naming the file (and the line and
// what is wrong with it) when the file cannot be read or a line is malformed: a missing or
// non-positive ratio, or an empty name; nothing is returned then.  A "_[SYSTEM]_" line whose
// ratio is not a standard scale is dropped.
int hostScaleDef_read(const std::string& path, const std::string& unitSystem, std::vector<HostScaleDef>& out,
                      std::string* err);

// The definitions for a model: the file named by MS_CUSTOMSCALEDEF (expanded) read for the unit
// system of the model's master unit.  HOST_ERROR, with *err saying why, when the variable is not
// defined or the file cannot be used.
int hostScaleDef_readForModel(HostModelRef* model, std::vector<HostScaleDef>& out, std::string* err);
