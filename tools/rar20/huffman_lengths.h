// Code lengths of a length-limited Huffman code and the canonical codes for them, assigned in
// the order the RAR 2.0 decoder rebuilds them (by length, then by symbol).
#pragma once

#include <stdint.h>

const uint32_t kMaxCodeLength = 15;

// Fills lengths[0..count) from the symbol frequencies. Every code has at least two symbols
// (unused ones are added as needed), so each table is a complete prefix code.
void BuildCodeLengths(const uint32_t* frequencies, uint32_t count, uint8_t* lengths);

// Canonical code of every symbol with a non-zero length (right-aligned in its length).
void AssignCanonicalCodes(const uint8_t* lengths, uint32_t count, uint16_t* codes);
