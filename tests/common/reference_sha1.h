#pragma once

// The kit's former SHA-1, word by word after FIPS 180-1: what Sha1 must
// still give for every input.
void ReferenceSha1(unsigned char digest[20], const char* data, int length);
