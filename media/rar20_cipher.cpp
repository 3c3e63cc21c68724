// RAR 2.0 cipher: key set-up from the password, block encryption and decryption.
#include "rar20_cipher.h"

#include <string.h>

#include "crc32.h"

namespace {

// The format's fixed starting permutation; the password shuffles a copy of it.
const uint8_t kInitialSubstTable[256] = {
    215, 19,  149, 35,  73,  197, 192, 205, 249, 28,  16,  119, 48,  221, 2,   42,
    232, 1,   177, 233, 14,  88,  219, 25,  223, 195, 244, 90,  87,  239, 153, 137,
    255, 199, 147, 70,  92,  66,  246, 13,  216, 40,  62,  29,  217, 230, 86,  6,
    71,  24,  171, 196, 101, 113, 218, 123, 93,  91,  163, 178, 202, 67,  44,  235,
    107, 250, 75,  234, 49,  167, 125, 211, 83,  114, 157, 144, 32,  193, 143, 36,
    158, 124, 247, 187, 89,  214, 141, 47,  121, 228, 61,  130, 213, 194, 174, 251,
    97,  110, 54,  229, 115, 57,  152, 94,  105, 243, 212, 55,  209, 245, 63,  11,
    164, 200, 31,  156, 81,  176, 227, 21,  76,  99,  139, 188, 127, 17,  248, 51,
    207, 120, 189, 210, 8,   226, 41,  72,  183, 203, 135, 165, 166, 60,  98,  7,
    122, 38,  155, 170, 69,  172, 252, 238, 39,  134, 59,  128, 236, 27,  240, 80,
    131, 3,   85,  206, 145, 79,  154, 142, 159, 220, 201, 133, 74,  64,  20,  129,
    224, 185, 138, 103, 173, 182, 43,  34,  254, 82,  198, 151, 231, 180, 58,  10,
    118, 26,  102, 12,  50,  132, 22,  191, 136, 111, 162, 179, 45,  4,   148, 108,
    161, 56,  78,  126, 242, 222, 15,  175, 146, 23,  33,  241, 181, 190, 77,  225,
    0,   46,  169, 186, 68,  95,  237, 65,  53,  208, 253, 168, 9,   18,  100, 52,
    116, 184, 160, 96,  109, 37,  30,  106, 140, 104, 150, 5,   204, 117, 112, 84};

const uint32_t kInitialKey[4] = {0xD3A3B879u, 0x3F6D12F7u, 0x7515A235u, 0xA4E7F123u};
const int kRounds = 32;
const size_t kMaxPassword = 127;

// bits must be 1 to 31, since 0 would shift by 32, which is undefined; the rounds use 11 and 17.
uint32_t RotateLeft(uint32_t value, int bits) { return (value << bits) | (value >> (32 - bits)); }

// Replaces each byte through the table but leaves it in its own position within the word.
uint32_t SubstituteWord(const Rar20Cipher& cipher, uint32_t value) {
  return uint32_t(cipher.SubstTable[value & 0xFF]) |
         (uint32_t(cipher.SubstTable[(value >> 8) & 0xFF]) << 8) |
         (uint32_t(cipher.SubstTable[(value >> 16) & 0xFF]) << 16) |
         (uint32_t(cipher.SubstTable[value >> 24]) << 24);
}

// Reads the low byte first whatever the host's byte order or the pointer's alignment: 01 02 03 04
// loads as 0x04030201.
uint32_t LoadWord(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) |
         (uint32_t(bytes[3]) << 24);
}

void StoreWord(uint8_t* bytes, uint32_t value) {
  bytes[0] = uint8_t(value);
  bytes[1] = uint8_t(value >> 8);
  bytes[2] = uint8_t(value >> 16);
  bytes[3] = uint8_t(value >> 24);
}

// Both directions feed the ciphertext into the key words, which keeps them in step.
void UpdateKeys(Rar20Cipher& cipher, const uint8_t ciphertext[16]) {
  const uint32_t* crc = Crc32Table();
  for (int i = 0; i < 16; i += 4) {
    for (int k = 0; k < 4; ++k) {
      // Key word k takes every fourth byte, so Key[0] is changed by bytes 0, 4, 8 and 12.
      cipher.Key[k] ^= crc[ciphertext[i + k]];
    }
  }
}

// The rounds are the same in both directions; decryption runs them in reverse order.
void TransformBlock(Rar20Cipher& cipher, uint8_t block[16], bool decrypt) {
  uint32_t a = LoadWord(block) ^ cipher.Key[0];
  uint32_t b = LoadWord(block + 4) ^ cipher.Key[1];
  uint32_t c = LoadWord(block + 8) ^ cipher.Key[2];
  uint32_t d = LoadWord(block + 12) ^ cipher.Key[3];
  for (int step = 0; step < kRounds; ++step) {
    // The four key words take turns; encryption starts with Key[0], decryption with 31 & 3 = 3.
    const uint32_t key = cipher.Key[(decrypt ? kRounds - 1 - step : step) & 3];
    // Both new words need the old c and d, so nothing is assigned until both are ready. The old c
    // and d move on unchanged into a and b, so decryption can compute the same terms and XOR them
    // away.
    const uint32_t newC = a ^ SubstituteWord(cipher, (c + RotateLeft(d, 11)) ^ key);
    const uint32_t newD = b ^ SubstituteWord(cipher, (d ^ RotateLeft(c, 17)) + key);
    a = c;
    b = d;
    c = newC;
    d = newD;
  }
  // The halves are stored swapped, c and d first. Decryption then loads them where its first round
  // undoes the last encryption round, without a separate inverse round.
  StoreWord(block, c ^ cipher.Key[0]);
  StoreWord(block + 4, d ^ cipher.Key[1]);
  StoreWord(block + 8, a ^ cipher.Key[2]);
  StoreWord(block + 12, b ^ cipher.Key[3]);
}

}  // namespace

void SetRar20Key(Rar20Cipher& cipher, const char* password) {
  const uint32_t* crc = Crc32Table();
  // The key set-up reads pairs of bytes, so keep one terminating zero after the password.
  uint8_t psw[kMaxPassword + 1 + 16] = {};
  // Bytes past the 127th are ignored. An empty password skips both loops below and leaves the
  // initial key and table as they are.
  const size_t length = strnlen(password, kMaxPassword);
  memcpy(psw, password, length);
  memcpy(cipher.Key, kInitialKey, sizeof(cipher.Key));
  memcpy(cipher.SubstTable, kInitialSubstTable, sizeof(cipher.SubstTable));
  for (uint32_t j = 0; j < 256; ++j) {
    for (size_t i = 0; i < length; i += 2) {
      // The mask wraps the index into the CRC table: byte 65 with j = 66 gives -1, which becomes
      // 255.
      uint32_t n1 = crc[(psw[i] - j) & 0xFF] & 0xFF;
      const uint32_t n2 = crc[(psw[i + 1] + j) & 0xFF] & 0xFF;
      // Walks n1 upwards, modulo 256, until it meets n2; equal values swap nothing. From 254 to 1
      // it visits 254, 255 and 0. Swapping alone keeps the table a permutation.
      for (uint32_t k = 1; n1 != n2; n1 = (n1 + 1) & 0xFF, ++k) {
        const uint32_t other = (n1 + i + k) & 0xFF;
        const uint8_t swapped = cipher.SubstTable[n1];
        cipher.SubstTable[n1] = cipher.SubstTable[other];
        cipher.SubstTable[other] = swapped;
      }
    }
  }
  // Runs only after the shuffle, because the rounds read the table. The encrypted password is
  // discarded; what counts is the key update after each block. A 20-byte password takes two
  // blocks, the second padded with 12 zeros.
  for (size_t i = 0; i < length; i += 16) {
    EncryptRar20Block(cipher, psw + i);
  }
}

void EncryptRar20Block(Rar20Cipher& cipher, uint8_t block[16]) {
  TransformBlock(cipher, block, false);
  // The block now holds the ciphertext, which the next block's keys depend on.
  UpdateKeys(cipher, block);
}

void DecryptRar20Block(Rar20Cipher& cipher, uint8_t block[16]) {
  uint8_t ciphertext[16];
  // The transform overwrites the block, so the ciphertext is saved for the key update, which must
  // wait until this block has used the old keys.
  memcpy(ciphertext, block, 16);
  TransformBlock(cipher, block, true);
  UpdateKeys(cipher, ciphertext);
}
