// A module whose functions carry its name, and a keyin handler.
#pragma once

int passOpen_begin(int model);
void cmd_kestraline_pass_open(const char* unparsed);
const char* passOpen_describe(
    int model);
