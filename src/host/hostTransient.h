// Transient display elements: elements shown for the session over a model without being written
// to its file (a watermark's signature shown over a drawing, a preview).  Nothing is drawn; each
// transient is recorded with its model so that the session and the tests can see what would
// show.  This module owns the records; each holds a copy of its element.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/hostElmdscr.h"

struct HostModelRef;
struct HostDgnFile;

struct HostTransient {
    int id = 0;
    HostModelRef* model = nullptr;
    HostElmDescr element;
};

// Records a transient over a model; *id gets its number (from 1).  The element's records are
// checked; HOST_ERROR naming what is wrong when they are damaged or there is no model.
int hostTransient_add(HostModelRef* model, const HostElmDescr& element, int* id, std::string* err);
// Removes one; HOST_ERROR when there is none with that number.
int hostTransient_remove(int id);
const std::vector<HostTransient>& hostTransient_list();
// Drops the transients of one model's file (it is closing), or all of them with null.
void hostTransient_clear(HostDgnFile* file);

