// The path operators of configuration values: "$(OP (ARG, ...))" and "${OP (ARG, ...)}".  This
// module owns their syntax and what each computes from its arguments; it holds no state and
// knows no variable: the caller (hostCfg) gives the value of a name through a callback.
//
// An argument is a variable name (its expanded value; an undefined one counts as empty), a
// nested operator "OP (ARG, ...)", a "quoted text" (in which $(NAME) references are expanded),
// or a $(NAME) / $(OP (...)) reference.  Blanks around arguments are ignored.  Operator names are
// read without regard to case.  Paths may use '/' or '\'; results keep the separators the value
// was written with.  A device is a letter and a colon at the start ("C:"); on paths without one
// it is empty.  For "C:/a/b/c.txt":
//   dev "C:"   dir "/a/b/"   devdir "C:/a/b/"   parentdir "/a/"   parentdevdir "C:/a/"
//   basename "c"   filename "c.txt"   ext ".txt"   noext "C:/a/b/c"
//   firstdirpiece "a"   lastdirpiece "b"
// A value that ends with a separator is a folder without a file name: dir of "/a/b/" is "/a/b/".
//   first (LIST)            the part before the first ';' (all of it when there is none)
//   concat (A, B, ...)      the arguments joined as they are
//   build (A, B, ...)       a path from pieces: one separator between two pieces (added when
//                           neither has one there; never doubled), none after a device, and
//                           none before a piece that is an extension (".txt")
// Every operator but concat and build takes exactly one argument; those take one or more.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Gives the expanded value of a variable name (false with *error set to stop the expansion), or
// of a text holding $(...) references when isText is true.
using HostCfgOpsResolve = std::function<bool(const std::string& nameOrText, bool isText,
                                             std::string* value, std::string* error)>;

// Whether text[pos] starts an operator expression: "$(" or "${", blanks, a word, blanks, '('.
bool hostCfgOps_startsAt(const std::string& text, size_t pos);
// Evaluates the operator expression at text[pos] (hostCfgOps_startsAt is true there): on success
// *value is its result and *end is one past its closing bracket.  On a syntax error (unknown
// operator, wrong argument count, unclosed parenthesis or quote, stray text) or a failure of
// resolve, false with *error saying why.  With resolve empty only the syntax is checked and
// every name counts as empty.
bool hostCfgOps_evaluate(const std::string& text, size_t pos, const HostCfgOpsResolve& resolve,
                         std::string* value, size_t* end, std::string* error);
