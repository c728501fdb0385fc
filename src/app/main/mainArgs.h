// The application's argument vector: which mode the host loaded it in, the startup job, the
// batch log, the certify flag, and a design file to open.
#pragma once

// Reads the argument vector into mainMode and gMainState (see mainArgs.cpp for the rules).
void main_parseArguments(int argc, char** argv);
