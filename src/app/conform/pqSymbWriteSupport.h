// What the writers of a feature onto an element share: showing a message when the options allow
// it (and noting that one was shown), formatting message texts, and getting the id of the
// feature's level, creating it with the user's consent when the model lacks it.
#pragma once

#include <cstdint>
#include <string>

#include "app/conform/pqSymbWrite.h"
#include "app/log/errorMsg.h"

struct HostModelRef;

// Shows the text (box kind given) when options->showMessages; sets options->messageShown.
void pqSymbWriteSupport_message(PQSYMB_WRITEOPTIONS* options, const char* id, ErrorMsgBox box, const std::string& text);
// The id of the level named; a missing level is created when options allow it, the host allows
// it and the user agrees.  HOST_ERROR when the level cannot be had (the reason was shown).
int pqSymbWriteSupport_level(HostModelRef* model, const char* levelName, PQSYMB_WRITEOPTIONS* options, uint32_t* levelId);
