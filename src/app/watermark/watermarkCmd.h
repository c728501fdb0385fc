// The WATERMARK and TOOLS keyins of watermarks: sign, certify markers, find, read, verify, show
// changes, view flags, update, remove, remove the invalidation, block and unblock invalidation,
// and the watermarking toolbox.  This module owns the handlers and what they tell the user; the
// work is done by the other watermark modules.  The current watermark is watermarkRead's.
#pragma once

#include <cstdint>

#include "app/watermark/watermarkInfo.h"

struct HostModelRef;

#include <string>

void cmd_kestraline_watermark_sign(const std::string& unparsed);
void cmd_kestraline_watermark_updateall(const std::string& unparsed);
void cmd_kestraline_watermark_readwatermark(const std::string& unparsed);
void cmd_kestraline_watermark_findfirst(const std::string& unparsed);
void cmd_kestraline_watermark_findnext(const std::string& unparsed);
void cmd_kestraline_watermark_showchanges(const std::string& unparsed);
void cmd_kestraline_watermark_viewflags(const std::string& unparsed);
void cmd_kestraline_watermark_removeall(const std::string& unparsed);
void cmd_kestraline_watermark_removeinvalidation(const std::string& unparsed);
void cmd_kestraline_watermark_blockinvalidation(const std::string& unparsed);
void cmd_kestraline_watermark_unblockinvalidation(const std::string& unparsed);
void cmd_kestraline_watermark_placecertifymarker(const std::string& unparsed);
void cmd_kestraline_watermark_placesignaturemarker(const std::string& unparsed);
void cmd_kestraline_tools_findvalidwatermarks(const std::string& unparsed);
void cmd_kestraline_tools_verifywatermark(const std::string& unparsed);
void cmd_kestraline_dialog_watermarking(const std::string& unparsed);

// Verifies the current watermark collecting the elements changed since it was placed, shows them
// and offers to select them.
void watermark_showChanges();
// Whether the watermarking toolbox is open.
bool watermarkCmd_toolboxOpen();

// The active model, or null after "ERROR: No design file is open." is shown.
HostModelRef* watermarkCmd_activeModel();

// The current watermark, or the first of the active model when there is none.
bool watermarkCmd_currentOrFirst(HostModelRef* model, uint32_t* pos, WatermarkInfo* info);
