// A module whose functions carry its name, a keyin handler, and a function whose prefix is the
// start of the module's name (a family of modules sharing one prefix: pass_ in passOpen).
#pragma once

int passOpen_begin(int model);
void cmd_kestraline_pass_open(const char* unparsed);
const char* pass_describe(
    int model);
