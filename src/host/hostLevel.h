// Levels of a design file: id, name, code, description, by-level colour, weight and style, and
// whether the level is displayed.  This module owns the level table.  Changing it calls the
// level-changed callbacks and tells the element-written callbacks of the active model with a
// level-table element (type 96).  It also owns the session's level-creation switch: while it is
// off, hostLevel_create refuses every new level (a write that needs a level the file does not
// have then fails with that message), and the application asks hostLevel_creationAllowed before
// offering to create one.  Lookups are answered from one reading of the table, kept with the open file
// while its content is unchanged, so that asking for the levels of thousands of features costs
// no query each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HostDgnFile;

struct HostLevelInfo {
    uint32_t id = 0;  // 0 on create: the next free id
    std::string name;
    uint32_t code = 0;
    std::string description;
    uint32_t colour = 0;
    uint32_t weight = 0;
    uint32_t style = 0;
    bool displayed = true;
};

// The level-creation switch (on at the start of a session; "set levelcreation on|off").
bool hostLevel_creationAllowed();
void hostLevel_setCreationAllowed(bool allowed);
// The message of a refused creation: "Level 'NAME' was not created: level creation is switched off".
std::string hostLevel_creationRefusedText(const std::string& name);

// Creates a level; its id is set in info.  Names are unique without regard to case.  Refused
// while level creation is switched off.
int hostLevel_create(HostDgnFile* file, HostLevelInfo& info, std::string* err);
// Changes a level (found by info.id).
int hostLevel_update(HostDgnFile* file, const HostLevelInfo& info, std::string* err);
int hostLevel_byId(HostDgnFile* file, uint32_t id, HostLevelInfo& out);
int hostLevel_byName(HostDgnFile* file, const std::string& name, HostLevelInfo& out);
std::vector<HostLevelInfo> hostLevel_list(HostDgnFile* file);
