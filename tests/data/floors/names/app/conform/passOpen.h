// A module whose header declares a function of another module's name, and one of its family's
// prefix that is not a given name.
#pragma once

int passOpen_begin(int model);
int conform_open(int model);
int pass_close(int model);
