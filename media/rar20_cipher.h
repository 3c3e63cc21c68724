// The block cipher of RAR 2.0 archives: 16-byte blocks, 32 rounds over a password-shuffled
// substitution table, with the key words updated from each ciphertext block.
#pragma once

#include <stdint.h>

struct Rar20Cipher {
  uint32_t Key[4];
  uint8_t SubstTable[256];
};

// Keys the cipher from a zero-terminated password (at most 127 bytes are used).
void SetRar20Key(Rar20Cipher& cipher, const char* password);

// Encrypts or decrypts one 16-byte block in place; blocks must be fed in stream order.
void EncryptRar20Block(Rar20Cipher& cipher, uint8_t block[16]);
void DecryptRar20Block(Rar20Cipher& cipher, uint8_t block[16]);
