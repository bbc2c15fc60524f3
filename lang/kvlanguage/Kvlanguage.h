// The entry points of the GB/BIG5 conversion library Kvlanguage.so.
//
// The library is loaded by name at run time (the module never links it). It
// converts byte text between code page 936 (GB, simplified Chinese) and code
// page 950 (BIG5, traditional Chinese): the bytes are decoded in the source
// code page, the characters mapped to the other script by the
// simplified/traditional conversion (phrases first, so that a word keeps the
// form a traditional-Chinese reader expects), and encoded in the target code
// page. Bytes that form no character of the source, and characters the
// target lacks, become "?". ASCII is unchanged.
//
// The conversion tables are opened on first use and kept for the process;
// the entry points may be called from any thread (one at a time inside).
#pragma once

#define KVLANGUAGE_EXPORT __attribute__((visibility("default")))

extern "C" {

// Converts length bytes of text. Writes at most outSize bytes of the result
// to out and returns the size of the whole result, so a caller whose buffer
// was too small calls again with one of that size (twice the input plus two
// always suffices). Returns -1 when the conversion tables cannot be opened.
KVLANGUAGE_EXPORT int GBtoBIG5(const char* text, int length, char* out, int outSize);
KVLANGUAGE_EXPORT int BIG5toGB(const char* text, int length, char* out, int outSize);

// One character: the BIG5 code (lead byte * 256 + trail byte) of the GB
// character gbCode, and the GB code of the BIG5 character big5Code; 0 when
// the character has no counterpart or the code is no double-byte character.
KVLANGUAGE_EXPORT unsigned GetBIG5Data(unsigned gbCode);
KVLANGUAGE_EXPORT unsigned GetGBData(unsigned big5Code);

// Writes the character mapping file of an installation ("Language": a
// [BIG5] section with the GB code of every BIG5 position, then a [GB]
// section with the BIG5 code of every GB position, as "$" and four
// upper-case hexadecimal digits, 0000 for none; CR LF line ends) to
// fileName (UTF-8). Returns 0 on success, -1 when the file cannot be
// written or the tables cannot be opened.
KVLANGUAGE_EXPORT int SaveOrder(const char* fileName);

// The function types, for callers that look the entry points up by name.
typedef int (*TKvConvertProc)(const char* text, int length, char* out, int outSize);
typedef unsigned (*TKvCharProc)(unsigned code);
typedef int (*TKvSaveOrderProc)(const char* fileName);

}  // extern "C"
