#pragma once

// Running CRC-32 (IEEE 802.3, zlib, zip) without the final inversion: the
// value after the last update is the complement of the standard CRC-32, and
// updates over several buffers chain into one value.

#include <cstdint>

// The diagnostic tool exports the table by name (the libraries keep it local
// through their version scripts).
extern __attribute__((visibility("default"))) const uint32_t crc32tab[256];

// Sets the running value to 0xFFFFFFFF; returns it (as -1).
int Crc32Init(uint32_t* crc);
// Takes length bytes of data into the running value, stores and returns it;
// a length of 0 or less, or null data, leaves it unchanged.
uint32_t Crc32Update(const unsigned char* data, int length, uint32_t* crc);
