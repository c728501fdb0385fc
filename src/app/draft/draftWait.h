// The drafting wait command: what happens after each element placed for the feature being
// drafted, and on a reset.  A feature's key-in text sets it up with the "KESTRALINE DraftCmd"
// keyins below while the feature is activated; activating a feature starts it afresh.  This
// module owns the one wait-command record; it lives while the feature it was set up for is being
// drafted.
//
//   DraftCmd OnReset KEYIN            on a reset, KEYIN, rewritten for the feature as its own
//   DraftCmd PostPlace KEYIN          keyins are (drawing scale, quoting); after each element
//                                     placed, the same
//   DraftCmd OnResetCmd KEYIN         on a reset / after each element / both: KEYIN as it stands
//   DraftCmd PostPlaceCmd KEYIN
//   DraftCmd PostPlaceOrResetCmd KEYIN
//   DraftCmd OnResetRestart           on a reset / after each element / both: the feature is
//   DraftCmd PostPlaceRestart         activated again (its settings and placement restored)
//   DraftCmd PostPlaceOrResetRestart
//   DraftCmd String CASE N            each text placed: 0 as typed, 1 upper case, 2 lower case,
//                                     3 first letter of each word in upper case
//   DraftCmd String MATCH PATTERN     each text placed must match PATTERN (the wildcard level of
//   DraftCmd String REGEX 0|1         the configuration; with REGEX 1 a regular expression); a
//                                     text that does not is named in a warning
//   DraftCmd String OFFSET DX DY      each text placed is moved by DX, DY (master units, at the
//                                     drawing scale)
//   DraftCmd String ORIGIN N          each text placed takes justification N (0-14)
//   DraftCmd String SUGGEST TEXT      the text to place is asked for, TEXT proposed (question
//                                     id draft.string); the answer becomes the active text
//   DraftCmd PlaceText [TEXT]         text placement starts, with TEXT as the text to place
// Several KEYIN actions of one kind run in the order given.  Actions run after the element-
// written hook or the reset has returned (they are queued), so they never run inside a
// placement.
//
// Messages: "No feature is being drafted" (a DraftCmd keyin given with nothing activated),
// "Missing keyin in \"DraftCmd X\"", "Invalid value \"V\" in \"DraftCmd X\": expected ...",
// "Text \"T\" placed for feature 'F' does not match \"P\"".
#pragma once

#include <cstdint>
#include <string>

struct HostElmDescr;
struct HostModelRef;

// Starts the wait command afresh for the feature about to be activated (its keyins fill it).
void draftWait_begin(uint32_t featureId);
// Forgets the wait command.
void draftWait_clear();
// Whether a wait command is set up for the feature being drafted.
bool draftWait_isActive();

// The element-written hook's wait step, for an element appended while drafting (after the
// drafting check).  log (may be null) receives the task-log lines.
void draftWait_elementAppended(HostModelRef* model, uint32_t filePos, const HostElmDescr* descr, std::string* log);
// A reset was given while drafting: the reset actions are queued.
void draftWait_reset();

void cmd_kestraline_draftcmd_onreset(const std::string& unparsed);
void cmd_kestraline_draftcmd_onresetcmd(const std::string& unparsed);
void cmd_kestraline_draftcmd_onresetrestart(const std::string& unparsed);
void cmd_kestraline_draftcmd_postplace(const std::string& unparsed);
void cmd_kestraline_draftcmd_postplacecmd(const std::string& unparsed);
void cmd_kestraline_draftcmd_postplacerestart(const std::string& unparsed);
void cmd_kestraline_draftcmd_postplaceorresetcmd(const std::string& unparsed);
void cmd_kestraline_draftcmd_postplaceorresetrestart(const std::string& unparsed);
void cmd_kestraline_draftcmd_string_case(const std::string& unparsed);
void cmd_kestraline_draftcmd_string_match(const std::string& unparsed);
void cmd_kestraline_draftcmd_string_offset(const std::string& unparsed);
void cmd_kestraline_draftcmd_string_origin(const std::string& unparsed);
void cmd_kestraline_draftcmd_string_regex(const std::string& unparsed);
void cmd_kestraline_draftcmd_string_suggest(const std::string& unparsed);
void cmd_kestraline_draftcmd_placetext(const std::string& unparsed);
