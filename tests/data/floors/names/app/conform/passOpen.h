// A module whose header declares a function of another module's name.
#pragma once

int passOpen_begin(int model);
int conform_open(int model);
