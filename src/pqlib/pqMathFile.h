// Checksums of files, and the hash logs that trace element checksums: the CRC-32 of a whole file
// and of the lines of a text file between a head and a tail, and opening and closing a hash log
// in a given folder.  The callers decide when hash logs are written (debug logging); this module
// keeps nothing between calls and owns no file beyond the call, except the hash log handle it
// returns, which the caller closes with pqMath_closeHashLog.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The CRC-32 of a file's bytes, continued from crc and read in blocks of 2048 bytes.  PQLIB_ERROR
// (and *out untouched) when the file cannot be opened or read.
int pqMath_calcCRCFromFile(uint32_t crc, const std::string& path, uint32_t* out);

// The CRC-32 continued from crc over the lines of a text file: with n the number of newline
// characters, when skipHead + skipTail < n, every line numbered from 1 whose number is greater
// than skipHead and less than n - skipTail enters with all its characters (its line end
// included); otherwise crc is returned unchanged.  0xFFFFFFFF when the file cannot be opened.
uint32_t pqMath_calcCRCFromTextFileExt(uint32_t crc, const std::string& path, int skipHead, int skipTail);

// Opens the hash log "NAME1_NAME2.log" in folder, for writing from its start; characters that
// cannot stand in a file name (separators, control characters, ':' '*' '?' '"' '<' '>' '|') are
// written as '_'.  Null when it cannot be opened.
FILE* pqMath_openHashLog(const std::string& folder, const std::string& name1, const std::string& name2);
// Closes a hash log and clears the handle; nothing happens for a null handle.
void pqMath_closeHashLog(FILE** log);
