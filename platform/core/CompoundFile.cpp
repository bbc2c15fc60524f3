/*
 * Writes a container holding one stream, its sectors in file order: the 512-byte header, the
 * stream from sector 0 with zero padding, the allocation table sectors, the table's extension
 * sectors, and one directory sector. WriteCompoundFile first settles how many table and extension
 * sectors are needed, because the header must name them before any stream byte goes out. It then
 * passes the caller's bytes straight to the file through a counting sink. Every sector id follows
 * from those counts alone, so the table is generated after the stream without seeking back.
 */
#include "CompoundFile.h"

#include <cassert>
#include <vector>

namespace platform {

namespace {

constexpr std::uint32_t kSectorSize = 512;
constexpr std::uint32_t kIdsPerSector = kSectorSize / 4;
constexpr std::uint32_t kHeaderDifatSlots = 109;
// Values from kDifSect upward are markers, not sector ids; the size check in WriteCompoundFile
// keeps every real id below them.
constexpr std::uint32_t kFreeSect = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFatSect = 0xFFFFFFFD;
constexpr std::uint32_t kDifSect = 0xFFFFFFFC;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::uint64_t kMiniStreamCutoff = 4096;

void Put16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// One 128-byte directory entry.
std::string DirectoryEntry(std::u16string_view name, std::uint8_t type, std::uint32_t child,
                           std::uint32_t start, std::uint64_t size) {
  std::string entry;
  entry.reserve(128);
  // The name fills 32 UTF-16 units with zeros after it, so a name of at most 31 characters always
  // ends in a zero unit.
  for (std::size_t i = 0; i < 32; ++i) Put16(entry, i < name.size() ? name[i] : 0);
  // The length is in bytes and counts the terminator: "Root Entry" has 10 units, giving 22; an
  // empty name gives 0.
  Put16(entry, name.empty() ? 0 : static_cast<std::uint16_t>((name.size() + 1) * 2));
  entry.push_back(static_cast<char>(type));
  entry.push_back(static_cast<char>(type == 0 ? 0 : 1));  // colour: black
  Put32(entry, kNoStream);                                  // left sibling
  Put32(entry, kNoStream);                                  // right sibling
  Put32(entry, child);
  entry.append(16, '\0');  // class id
  Put32(entry, 0);         // state bits
  entry.append(16, '\0');  // creation and modification times
  Put32(entry, start);
  Put32(entry, static_cast<std::uint32_t>(size));
  Put32(entry, static_cast<std::uint32_t>(size >> 32));
  assert(entry.size() == 128);
  return entry;
}

}  // namespace

std::uint64_t CompoundStreamSize(std::uint64_t streamSize) {
  return streamSize < kMiniStreamCutoff ? kMiniStreamCutoff : streamSize;
}

bool WriteCompoundFile(std::FILE* out, std::u16string_view streamName, std::uint64_t streamSize,
                       const std::function<bool(const CompoundStreamWriter& write)>& fill) {
  assert(streamName.size() <= 31);
  const std::uint64_t padded = CompoundStreamSize(streamSize);
  // A 100-byte stream is padded to 4096 bytes and takes 8 sectors; a 1,000,000-byte stream keeps
  // its size and takes 1954.
  const std::uint64_t streamSectors = CeilDiv(padded, kSectorSize);
  // The allocation table covers itself, its extension and the directory:
  // grow the counts until they cover everything.
  std::uint64_t fatSectors = 1, difatSectors = 0;
  // More table sectors can push the total past a multiple of 128, so the counts are recomputed
  // until they stop changing. For 1954 stream sectors: one table sector gives a total of 1956,
  // which needs 16; with 16 the total is 1971, which still needs 16, so the loop stops.
  for (;;) {
    const std::uint64_t total = streamSectors + fatSectors + difatSectors + 1;
    const std::uint64_t needFat = CeilDiv(total, kIdsPerSector);
    const std::uint64_t needDifat =
        needFat > kHeaderDifatSlots ? CeilDiv(needFat - kHeaderDifatSlots, kIdsPerSector - 1) : 0;
    if (needFat == fatSectors && needDifat == difatSectors) break;
    fatSectors = needFat;
    difatSectors = needDifat;
  }
  // Every id, up to the directory sector's, must stay below the marker values.
  if (streamSectors + fatSectors + difatSectors + 1 >= kDifSect) return false;
  const auto firstFat = static_cast<std::uint32_t>(streamSectors);
  const auto firstDifat = static_cast<std::uint32_t>(firstFat + fatSectors);
  const auto dirSector = static_cast<std::uint32_t>(firstDifat + difatSectors);

  std::string header;
  header.reserve(kSectorSize);
  header.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  header.append(16, '\0');
  Put16(header, 0x003E);  // minor version
  Put16(header, 0x0003);  // major version: 512-byte sectors
  Put16(header, 0xFFFE);  // little-endian
  Put16(header, 9);       // sector shift
  Put16(header, 6);       // mini sector shift
  header.append(6, '\0');
  Put32(header, 0);  // directory sectors (0 in version 3)
  Put32(header, static_cast<std::uint32_t>(fatSectors));
  Put32(header, dirSector);
  Put32(header, 0);  // transaction signature
  Put32(header, static_cast<std::uint32_t>(kMiniStreamCutoff));
  Put32(header, kEndOfChain);  // no small-stream table
  Put32(header, 0);
  Put32(header, difatSectors ? firstDifat : kEndOfChain);
  Put32(header, static_cast<std::uint32_t>(difatSectors));
  for (std::uint32_t i = 0; i < kHeaderDifatSlots; ++i)
    Put32(header, i < fatSectors ? firstFat + i : kFreeSect);
  assert(header.size() == kSectorSize);

  auto writeAll = [out](std::string_view bytes) {
    // An empty piece succeeds without calling fwrite; this happens when the stream exactly fills
    // its last sector and the padding is empty.
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  };
  if (!writeAll(header)) return false;

  std::uint64_t written = 0;
  bool overrun = false;
  const CompoundStreamWriter sink = [&](std::string_view bytes) {
    // Bytes beyond streamSize never reach the file, and the flag makes the whole call fail even if
    // fill ignores the false answer.
    if (written + bytes.size() > streamSize) {
      overrun = true;
      return false;
    }
    written += bytes.size();
    return writeAll(bytes);
  };
  if (!fill(sink) || overrun || written != streamSize) return false;
  // Padding is measured from the unpadded size, so a 100-byte stream gets 3996 zero bytes and
  // reaches the 4096 bytes recorded in the directory.
  const std::uint64_t padding = streamSectors * kSectorSize - streamSize;
  if (!writeAll(std::string(padding, '\0'))) return false;

  // The allocation table, written sector by sector.
  std::string sector;
  std::uint64_t id = 0;
  const std::uint64_t totalIds = fatSectors * kIdsPerSector;
  for (std::uint64_t s = 0; s < fatSectors; ++s) {
    sector.clear();
    for (std::uint32_t k = 0; k < kIdsPerSector; ++k, ++id) {
      std::uint32_t next;
      // For the 100-byte stream: ids 0 to 7 chain to one another, 8 is marked as a table sector, 9
      // (the directory) ends its own chain, and 10 to 127 are free.
      if (id < streamSectors) next = id + 1 == streamSectors ? kEndOfChain : static_cast<std::uint32_t>(id + 1);
      else if (id < firstDifat) next = kFatSect;
      else if (id < dirSector) next = kDifSect;
      else if (id == dirSector) next = kEndOfChain;
      else next = kFreeSect;
      Put32(sector, next);
    }
    if (!writeAll(sector)) return false;
  }
  assert(id == totalIds);
  (void)totalIds;

  // The table's extension: the ids of the table sectors past the header's 109.
  std::uint64_t fatId = kHeaderDifatSlots;
  for (std::uint64_t s = 0; s < difatSectors; ++s) {
    sector.clear();
    for (std::uint32_t k = 0; k + 1 < kIdsPerSector; ++k, ++fatId)
      Put32(sector, fatId < fatSectors ? firstFat + static_cast<std::uint32_t>(fatId) : kFreeSect);
    Put32(sector, s + 1 < difatSectors ? firstDifat + static_cast<std::uint32_t>(s + 1) : kEndOfChain);
    if (!writeAll(sector)) return false;
  }

  sector.clear();
  // The root's child is directory entry 1, the stream. Its start is end-of-chain because there is
  // no small-stream area.
  sector += DirectoryEntry(u"Root Entry", 5, 1, kEndOfChain, 0);
  sector += DirectoryEntry(streamName, 2, kNoStream, 0, padded);
  // Two unused entries fill the directory sector up to 4 × 128 bytes.
  sector += DirectoryEntry({}, 0, kNoStream, 0, 0);
  sector += DirectoryEntry({}, 0, kNoStream, 0, 0);
  if (!writeAll(sector)) return false;
  return std::fflush(out) == 0;
}

}  // namespace platform
