// The compound document container of binary office files: a file of
// 512-byte sectors holding one named stream, with its sector allocation
// table (and the table's extension for streams over about 7 MB) and a
// directory of a root entry and the stream.
//
// The stream is written in one pass: the caller knows its size before
// writing and hands the bytes over in pieces through a sink, so that a
// large stream never has to be held in memory. A stream shorter than
// 4096 bytes is padded with zeros up to that size, so that it always lives
// in the regular sectors (a container without the small-stream area).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Writes the container with the one stream streamName (at most 31 UTF-16
// characters) to out, which is positioned at the start of an empty file.
// fill is called once and must write exactly streamSize bytes through the
// writer it is given; it answers false to abandon the file. False on any
// write failure or an abandoned stream (the file is then incomplete and
// the caller removes it).
using CompoundStreamWriter = std::function<bool(std::string_view bytes)>;
bool WriteCompoundFile(std::FILE* out, std::u16string_view streamName, std::uint64_t streamSize,
                       const std::function<bool(const CompoundStreamWriter& write)>& fill);

// The padded size a stream takes in the container (at least 4096).
std::uint64_t CompoundStreamSize(std::uint64_t streamSize);

}  // namespace platform
