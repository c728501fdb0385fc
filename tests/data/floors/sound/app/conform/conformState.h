// A given name (listed in cmake/givenNames.txt) in a module of its family.
#pragma once

int conformState_reset();
int conform_start(int model);
