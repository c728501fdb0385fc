// Checksums and digests of the foundation library.
//
// pqMath_calcCRC32 is the reflected CRC-32 used by the settings file, the feature tables, the
// dictionary files and the element checksums of watermarks.  pqMath_calcSHA1 is the block
// digest of watermark records: it pads a message as SHA-1 does and runs the SHA-1 compression
// over the padded blocks, but (unless chained) every block starts again from the SHA-1 initial
// values, so for messages longer than 55 bytes only the last padded block counts.  Digests
// already stored in design files were made that way, so the behaviour must not change.
//
// The module keeps no state: the initial values are constants and every call works on its own
// copy.  Callers own every buffer they pass.
#pragma once

#include <cstddef>
#include <cstdint>

// Number of 32-bit words of a block digest.
constexpr int PQMATH_SHA1_WORDS = 5;

// CRC-32 of ISO 3309 / IEEE 802.3 (polynomial 0xEDB88320, reflected, inverted in and out),
// continued from crc: start with 0; passing a previous result continues the same CRC, so a chain
// of calls equals one call over the concatenated bytes.  With no byte pointer the result is 0.
uint32_t pqMath_calcCRC32(uint32_t crc, const void* bytes, size_t length);

// Block digest of length bytes into state[0..4].  With chain false every 64-byte block of the
// padded message is compressed from the SHA-1 initial values, and state receives the result of
// the last block: for messages of at most 55 bytes this is exactly SHA-1.  With chain true each
// block continues from the previous one, which gives standard SHA-1 of the whole message.  The
// words hold the digest in SHA-1 order: printing them as "%08x" one after the other gives the
// usual hexadecimal form.  The incoming contents of state are not used.
// Returns HOST_SUCCESS, or HOST_ERROR when state is missing, or bytes is missing while length
// is not 0 (state is then left unchanged).
int pqMath_calcSHA1(uint32_t state[PQMATH_SHA1_WORDS], const void* bytes, size_t length, bool chain);
