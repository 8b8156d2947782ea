#pragma once

// One-shot SHA-1 (FIPS 180-1) of length bytes of data (none when length is
// 0 or less, or data is null) into digest, most significant byte of each word first. Named
// apart from the crypto library's SHA1, whose arguments come in another order.
void Sha1(unsigned char digest[20], const char* data, int length);
