// The one translation unit that uses msgpack-cxx (without its Boost parts).
#define MSGPACK_NO_BOOST 1
#include <msgpack.hpp>

#include "platform/wire/WireCodec.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

#include "platform/core/CodePage.h"
#include "platform/core/Exceptions.h"
#include "platform/core/VarArray.h"
#include "platform/wire/WireErrors.h"

namespace platform {

namespace {

// Ext type codes of the value encoding (see WireCodec.h).
enum Ext : std::int8_t {
  // Each code tags the payload of a MessagePack ext value. Encoder::Value and Decoder::ExtValue
  // switch on the same codes, so a code can change only on both sides at once. kExtRawText is also
  // accepted where a message field holds text.
  kExtEmpty = 1,
  kExtInteger = 2,
  kExtCurrency = 3,
  kExtDate = 4,
  kExtWide = 5,
  kExtRawText = 6,
  kExtError = 7,
  kExtObject = 8,
};

// Object appends a class name only when it is at most this many bytes and ASCII. ExtValue rejects
// object payloads longer than the 8 handle bytes plus this bound.
constexpr std::size_t kMaxClassNameBytes = 255;

// Decimal text of a number, used only to build error messages.
AnsiString Num(std::uint64_t n) { return AnsiString(std::to_string(n).c_str()); }

// Gives every decoding failure the same "Malformed wire message:" prefix that Guarded puts on
// other exceptions, so callers see one kind of protocol error.
[[noreturn]] void Malformed(const AnsiString& what) { throw EWireProtocolError("Malformed wire message: " + what); }

// Writes the low `bytes` bytes of v, most significant first, and drops any higher bytes. For
// example, v = 0x0102 with bytes = 4 gives 00 00 01 02.
void PutBig(char* out, std::uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) {
    out[i] = static_cast<char>(v & 0xFF);
    v >>= 8;
  }
}

// Inverse of PutBig: folds `bytes` bytes into v, most significant first. Reading 8 bytes gives
// back the exact 64-bit value that PutBig wrote.
std::uint64_t GetBig(const char* in, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(in[i]);
  return v;
}

// Tests eight bytes per step by copying them into a word and masking the top bit of every byte.
// The mask is the same in each byte, so host byte order does not matter, and memcpy avoids an
// unaligned read. An empty view counts as ASCII.
bool IsAscii(std::string_view s) {
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, s.data() + i, sizeof word);
    if (word & 0x8080808080808080ULL) return false;
  }
  for (; i < s.size(); ++i)
    if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
  return true;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view s) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  // cont checks the index against the end first, so a sequence cut short by the end of the text
  // fails instead of reading past it.
  auto cont = [&](std::size_t k) { return k < n && (at(k) & 0xC0) == 0x80; };
  while (i < n) {
    unsigned char b = at(i);
    if (b < 0x80) {
      ++i;
    } else if (b >= 0xC2 && b <= 0xDF) {
      if (!cont(i + 1)) return false;
      i += 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      if (!cont(i + 1) || !cont(i + 2)) return false;
      unsigned char b1 = at(i + 1);
      if (b == 0xE0 && b1 < 0xA0) return false;   // overlong
      if (b == 0xED && b1 >= 0xA0) return false;  // surrogate
      i += 3;
    } else if (b >= 0xF0 && b <= 0xF4) {
      if (!cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return false;
      unsigned char b1 = at(i + 1);
      if (b == 0xF0 && b1 < 0x90) return false;   // overlong
      if (b == 0xF4 && b1 >= 0x90) return false;  // above U+10FFFF
      i += 4;
    } else {
      return false;
    }
  }
  return true;
}

// Used only to name the type in range errors of typed integers; any other code is reported as
// "integer".
const char* KindName(TVarType type) {
  switch (type) {
    case varSmallint: return "Smallint";
    case varByte: return "Byte";
    case varWord: return "Word";
    case varLongWord: return "LongWord";
    case varInt64: return "Int64";
    default: return "integer";
  }
}

// Encoding -------------------------------------------------------------------

struct StringSink {
  std::string* out;
  // The msgpack packer needs a buffer with write(const char*, size_t). This one appends to the
  // caller's string, so all packing lands directly in the output.
  void write(const char* p, std::size_t n) { out->append(p, n); }
};

// Writes MessagePack into the string it was given and keeps references to that string and to the
// codec, so it must not outlive either. With a null object map, any object value throws.
class Encoder {
 public:
  Encoder(const WireCodec& codec, WireObjectMap* objects, std::string& out)
      : codec_(codec), objects_(objects), sink_{&out}, pk_(sink_) {}

  // Deref makes a by-reference argument send the value it refers to. The array flag is tested
  // before the switch because an array's type is varArray combined with its element type. depth
  // counts array nesting only.
  void Value(const Variant& value, int depth = 0) {
    const Variant& v = value.Deref();
    const TVarType type = v.Type();
    if (type & varArray) {
      Array(v, depth + 1);
      return;
    }
    switch (type) {
      case varEmpty: pk_.pack_ext(0, kExtEmpty); return;
      case varNull: pk_.pack_nil(); return;
      case varBoolean: v.AsBool() ? pk_.pack_true() : pk_.pack_false(); return;
      // A plain Integer is packed as a bare MessagePack integer. Decoder::Value turns bare
      // integers within the 32-bit range back into Integer. The other integer kinds use
      // kExtInteger so that their exact type survives.
      case varInteger: pk_.pack_int64(v.AsInt64()); return;
      case varSmallint:
      case varByte:
      case varWord:
      case varLongWord:
      case varInt64: {
        // Payload of 9 bytes: the low byte of the type code, then the value as 64-bit two's
        // complement, big-endian. For example, Word 513 is followed by 00 00 00 00 00 00 02 01,
        // and Smallint -1 by eight FF bytes.
        char data[9];
        data[0] = static_cast<char>(type);
        PutBig(data + 1, static_cast<std::uint64_t>(v.AsInt64()), 8);
        Ext(kExtInteger, data, sizeof data);
        return;
      }
      // A Single is read as a double and narrowed back, then written as a 4-byte float so it
      // decodes as FLOAT32 and becomes a Single again.
      case varSingle: Float32(static_cast<float>(v.AsDouble())); return;
      case varDouble: Float64(v.AsDouble()); return;
      case varCurrency: {
        char data[8];
        // Currency is sent as its scaled 64-bit integer, so no rounding happens on the wire.
        PutBig(data, static_cast<std::uint64_t>(v.AsCurrency().scaled), 8);
        Ext(kExtCurrency, data, sizeof data);
        return;
      }
      case varDate: {
        // The double's bit pattern is sent as it is, so the decoder restores exactly the same date
        // value.
        double d = v.AsDateTime();
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        char data[8];
        PutBig(data, bits, 8);
        Ext(kExtDate, data, sizeof data);
        return;
      }
      case varString: Text(v.AsString()); return;
      case varOleStr: {
        // Wide text travels as UTF-8 under its own ext code, so the receiver can tell it apart
        // from a String, which arrives as str or raw text.
        std::string utf8 = WideToUtf8(v.AsWide());
        Ext(kExtWide, utf8.data(), utf8.size());
        return;
      }
      case varError: {
        char data[4];
        // The error code is sent as its 32 bits; ExtValue reads them back as signed.
        PutBig(data, static_cast<std::uint32_t>(v.AsError()), 4);
        Ext(kExtError, data, sizeof data);
        return;
      }
      case varDispatch: Object(v.AsDispatch()); return;
      default:
        // Other types fail with EWireError. Guarded lets that error through unchanged, so it
        // surfaces as a value the sender cannot send.
        throw EWireError("A value of type " + VarTypeAsText(type) + " cannot be sent over the wire");
    }
  }

  // Byte text: UTF-8 when it converts both ways, else its raw bytes tagged
  // with the code page.
  void Text(const AnsiString& text) {
    // ASCII bytes go out unchanged as str. Other bytes are converted through the codec's code page
    // and sent as UTF-8 only if conversion loses nothing and converting back gives the same bytes,
    // so a receiver on the same code page recovers them exactly. Otherwise the ext payload is a
    // 4-byte big-endian code page followed by the original bytes.
    const std::string& bytes = text.Bytes();
    if (IsAscii(bytes)) {
      Str(bytes);
      return;
    }
    const unsigned cp = codec_.CodePage();
    bool lossy = false;
    WideString wide = ToWide(bytes, cp, &lossy);
    if (!lossy && FromWide(wide, cp) == bytes) {
      Str(WideToUtf8(wide));
      return;
    }
    std::string data(4, '\0');
    PutBig(data.data(), cp, 4);
    data += bytes;
    Ext(kExtRawText, data.data(), data.size());
  }

  // A binary header with the length, then the bytes themselves. Encode uses it for the Hello
  // credential, and Array uses it for byte arrays.
  void Bin(std::string_view bytes) {
    pk_.pack_bin(static_cast<std::uint32_t>(bytes.size()));
    pk_.pack_bin_body(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  }

  // Unsigned, Signed and ArrayHeader let Encode write message fields; the packer picks the
  // smallest MessagePack form for each integer.
  void Unsigned(std::uint64_t n) { pk_.pack_uint64(n); }
  void Signed(std::int64_t n) { pk_.pack_int64(n); }
  void ArrayHeader(std::size_t n) { pk_.pack_array(static_cast<std::uint32_t>(n)); }

 private:
  void Str(std::string_view s) {
    pk_.pack_str(static_cast<std::uint32_t>(s.size()));
    pk_.pack_str_body(s.data(), static_cast<std::uint32_t>(s.size()));
  }

  // Floats are written here rather than by the packer, which packs a float
  // with a whole-number value as an integer: a Double stays a Double.
  void Float32(float f) { Float(static_cast<char>(0xCA), f); }
  // 0xCA and 0xCB are the MessagePack format bytes for float32 and float64. They are written
  // straight to the sink, past the packer.
  void Float64(double d) { Float(static_cast<char>(0xCB), d); }
  // Bits is a 32-bit word for float and a 64-bit word otherwise. memcpy takes the exact bit
  // pattern, so one tag byte plus 4 or 8 big-endian bytes are written.
  template <typename T>
  void Float(char tag, T value) {
    using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
    Bits bits;
    std::memcpy(&bits, &value, sizeof bits);
    char data[1 + sizeof bits];
    data[0] = tag;
    PutBig(data + 1, bits, static_cast<int>(sizeof bits));
    sink_.write(data, sizeof data);
  }

  // Ext header with the payload length and type code, then the payload.
  void Ext(std::int8_t type, const char* data, std::size_t n) {
    pk_.pack_ext(n, type);
    pk_.pack_ext_body(data, static_cast<std::uint32_t>(n));
  }

  // The payload is the 8-byte handle that the map gives for the object. The class name is appended
  // only when it is ASCII and within kMaxClassNameBytes; otherwise the handle goes alone and the
  // receiver reads an empty name.
  void Object(const AutoObjectPtr& object) {
    if (!objects_)
      throw EWireError("The object of class " + object->AutoClassName() + " cannot be sent without a connection");
    WireObjectRef ref = objects_->HandleOf(object);
    std::string data(8, '\0');
    PutBig(data.data(), ref.handle, 8);
    if (ref.className.Length() <= kMaxClassNameBytes && IsAscii(ref.className.Bytes())) data += ref.className.Bytes();
    Ext(kExtObject, data.data(), data.size());
  }

  // The top-level array arrives with depth 1, and each nested array counts one more. With
  // maxArrayDepth 2, an array inside an array inside an array reaches depth 3 and throws.
  void Array(const Variant& v, int depth) {
    if (depth > codec_.Limits().maxArrayDepth)
      throw EWireError("Arrays nested deeper than " + Num(codec_.Limits().maxArrayDepth) +
                       " levels cannot be sent over the wire");
    const TVarType elementType = v.Type() & varTypeMask;
    const int dims = VarArrayDimCount(v);
    if (dims > codec_.Limits().maxDimensions)
      throw EWireError("Arrays of more than " + Num(codec_.Limits().maxDimensions) +
                       " dimensions cannot be sent over the wire");
    // A one-dimensional byte array starting at 0 is sent as bare bin, which Decoder::Value always
    // turns back into such a byte array. Any other byte array keeps its bounds and carries a bin
    // as its element part.
    if (elementType == varByte && dims == 1 && VarArrayLowBound(v, 1) == 0) {
      Bin(VarArrayBytes(v));
      return;
    }
    // Three parts: the element type, the low and high bound of each dimension in one flat list,
    // and the elements. For example, a Variant array [1..2, 0..2] becomes [type, [1, 2, 0, 2], six
    // values].
    ArrayHeader(3);
    Unsigned(elementType);
    ArrayHeader(static_cast<std::size_t>(dims) * 2);
    for (int d = 1; d <= dims; ++d) {
      Signed(VarArrayLowBound(v, d));
      Signed(VarArrayHighBound(v, d));
    }
    if (elementType == varByte) {
      Bin(VarArrayBytes(v));
      return;
    }
    std::span<const Variant> items = VarArrayElements(v);
    ArrayHeader(items.size());
    // Elements are written in the order of VarArrayElements. They are passed the same depth, so a
    // nested array inside a Variant element is counted one level deeper by Value.
    for (const Variant& item : items) Value(item, depth);
  }

  const WireCodec& codec_;
  WireObjectMap* objects_;
  // sink_ must be declared before pk_: members are built in declaration order, and pk_ is built
  // around a reference to sink_.
  StringSink sink_;
  msgpack::packer<StringSink> pk_;
};

// About the encoded size of a value, so that the output grows once.
std::size_t SizeHint(const Variant& value) {
  const Variant& v = value.Deref();
  const TVarType type = v.Type();
  if (type & varArray) {
    // For byte arrays, the raw byte count plus room for headers and bounds; other arrays add up
    // the hints of their elements.
    if ((type & varTypeMask) == varByte) return VarArrayBytes(v).size() + 16;
    std::size_t n = 16;
    for (const Variant& item : VarArrayElements(v)) n += SizeHint(item);
    return n;
  }
  switch (type) {
    case varString: return v.AsString().Length() * 3 / 2 + 8;  // two GBK bytes are three UTF-8 bytes
    // A UTF-16 unit becomes at most 3 UTF-8 bytes.
    case varOleStr: return v.AsWide().size() * 3 + 8;
    // A rough size for scalars; a low estimate only costs the string another growth step.
    default: return 10;
  }
}

// Decoding -------------------------------------------------------------------

// The first pass: checks nesting and claimed sizes before anything is
// allocated for them.
struct Scan : msgpack::null_visitor {
  // Parse sets this to the smaller of the message size and maxValues. Every element takes at least
  // one byte, so a 10-byte message claiming an array of 1000 fails here before unpack allocates
  // anything for it.
  std::size_t budget = 0;  // elements the containers may still claim
  int depth = 0;
  int maxDepth = 0;
  const char* failure = nullptr;

  // Keeps the first reason only; returning false stops msgpack::parse.
  bool Fail(const char* why) {
    if (!failure) failure = why;
    return false;
  }
  bool start_array(std::uint32_t n) {
    // depth counts every array, including the message array and its lists, so it is checked
    // against the maxDepth that Parse derives.
    if (++depth > maxDepth) return Fail("nested too deeply");
    if (n > budget) return Fail("an array claims more elements than the message can hold");
    budget -= n;
    return true;
  }
  bool end_array() {
    --depth;
    return true;
  }
  // Maps are rejected wherever they appear.
  bool start_map(std::uint32_t) { return Fail("a map is no part of the protocol"); }
  // Parse reports the recorded reason in preference to the generic "not MessagePack".
  void parse_error(std::size_t, std::size_t) { Fail("not MessagePack"); }
  void insufficient_bytes(std::size_t, std::size_t) { Fail("truncated"); }
};

// Returning true makes unpacked str, bin and ext objects point into the input bytes instead of
// copying them. The bytes must therefore stay alive while objects of the handle are read, as they
// do inside DecodeValue and Decode.
bool ReferenceAll(msgpack::type::object_type, std::size_t, void*) { return true; }

// One Decoder serves one message: unrepresentable_ collects the first such value across all values
// read from it.
class Decoder {
 public:
  Decoder(const WireCodec& codec, WireObjectMap* objects) : codec_(codec), objects_(objects) {}

  // Parses the bytes after the checks of the first pass.
  msgpack::object_handle Parse(std::string_view bytes) {
    // Steps run in this order: size limit, empty check, the scanning pass, a check for trailing
    // bytes, and only then unpack. Unpack runs with per-container limits equal to the byte count,
    // no maps at all, and the same depth limit.
    const WireLimits& limits = codec_.Limits();
    if (bytes.size() > limits.maxFrameBytes)
      Malformed(Num(bytes.size()) + " bytes exceed the limit of " + Num(limits.maxFrameBytes) + " bytes");
    if (bytes.empty()) Malformed("empty");
    Scan scan;
    // For example, a 100-byte message with maxValues 1000 may claim 100 elements in total. With
    // maxArrayDepth 4, maxDepth is 11.
    scan.budget = std::min(bytes.size(), limits.maxValues);
    // A message array, an argument list, two levels per value array and a
    // bounds list.
    scan.maxDepth = 2 * limits.maxArrayDepth + 3;
    std::size_t off = 0;
    bool parsed = msgpack::parse(bytes.data(), bytes.size(), off, scan);
    if (scan.failure) Malformed(scan.failure);
    if (!parsed) Malformed("not MessagePack");
    // A body holds exactly one message; msgpack::parse stops after the first object, so anything
    // left over is rejected.
    if (off != bytes.size()) Malformed(Num(bytes.size() - off) + " bytes after the end of the message");
    msgpack::unpack_limit limit(bytes.size(), 0, bytes.size(), bytes.size(), bytes.size(),
                                static_cast<std::size_t>(scan.maxDepth));
    // The second pass starts again from the beginning with its own offset.
    std::size_t offset = 0;
    return msgpack::unpack(bytes.data(), bytes.size(), offset, &ReferenceAll, nullptr, limit);
  }

  // Unsigned values up to the 32-bit maximum become Integer, and up to the 64-bit maximum become
  // Int64. Larger ones, such as 2^63, become Null and record the first reason. DecodeValue then
  // throws EWireError, while Decode hands the reason on in the message.
  Variant Value(const msgpack::object& o, int depth = 0) {
    using msgpack::type::object_type;
    switch (o.type) {
      case object_type::NIL: return Null();
      case object_type::BOOLEAN: return Variant(o.via.boolean);
      case object_type::POSITIVE_INTEGER:
        if (o.via.u64 <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
          return Variant(static_cast<int>(o.via.u64));
        if (o.via.u64 <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
          return Variant(static_cast<long long>(o.via.u64));
        // Well-formed, but no Variant holds it: the call fails, not the
        // connection.
        if (unrepresentable_.IsEmpty())
          unrepresentable_ = "The integer " + Num(o.via.u64) + " is beyond the range of a 64-bit integer";
        return Null();
      case object_type::NEGATIVE_INTEGER:
        // For example, -5 becomes Integer and -3000000000 becomes Int64. A NEGATIVE_INTEGER always
        // fits in int64.
        if (o.via.i64 >= std::numeric_limits<std::int32_t>::min()) return Variant(static_cast<int>(o.via.i64));
        return Variant(static_cast<long long>(o.via.i64));
      // msgpack keeps FLOAT32 values in f64, so the value is narrowed back to a Single.
      case object_type::FLOAT32: return Variant(static_cast<float>(o.via.f64));
      case object_type::FLOAT64: return Variant(o.via.f64);
      case object_type::STR: return Variant(StrText(o));
      // Every bin becomes a byte array, matching the bare-bin form that the encoder uses.
      case object_type::BIN: return VarByteArrayOf(std::string_view(o.via.bin.ptr, o.via.bin.size));
      case object_type::ARRAY: return Array(o, depth + 1);
      case object_type::EXT: return ExtValue(o);
      // Only MAP is left here, and Scan has already rejected maps.
      default: Malformed("a map is no value");
    }
  }

  // A text field: a String value (str or raw bytes).
  AnsiString Text(const msgpack::object& o, const char* what) {
    // Message text fields accept str or a raw-text ext. Malformed does not return, so no return is
    // needed after it.
    if (o.type == msgpack::type::STR) return StrText(o);
    if (o.type == msgpack::type::EXT && o.via.ext.type() == kExtRawText) return RawText(o);
    Malformed(AnsiString(what) + " is no text");
  }

  // max is inclusive. Any negative encoding is rejected as not unsigned.
  std::uint64_t Unsigned(const msgpack::object& o, std::uint64_t max, const char* what) {
    if (o.type != msgpack::type::POSITIVE_INTEGER) Malformed(AnsiString(what) + " is no unsigned integer");
    if (o.via.u64 > max) Malformed(AnsiString(what) + " is out of range");
    return o.via.u64;
  }

  // A positive encoding is checked against max before the cast, so values above the int64 range
  // cannot wrap into it. Both paths then check the inclusive range.
  std::int64_t Signed(const msgpack::object& o, std::int64_t min, std::int64_t max, const char* what) {
    std::int64_t v = 0;
    if (o.type == msgpack::type::POSITIVE_INTEGER) {
      if (o.via.u64 > static_cast<std::uint64_t>(max)) Malformed(AnsiString(what) + " is out of range");
      v = static_cast<std::int64_t>(o.via.u64);
    } else if (o.type == msgpack::type::NEGATIVE_INTEGER) {
      v = o.via.i64;
    } else {
      Malformed(AnsiString(what) + " is no integer");
    }
    if (v < min || v > max) Malformed(AnsiString(what) + " is out of range");
    return v;
  }

  // The returned array refers into the unpacked handle and is valid only as long as that handle
  // lives.
  const msgpack::object_array& List(const msgpack::object& o, const char* what) {
    if (o.type != msgpack::type::ARRAY) Malformed(AnsiString(what) + " is no array");
    return o.via.array;
  }

  // Why a value of the message could not be represented; empty when all
  // could.
  const AnsiString& Unrepresentable() const { return unrepresentable_; }

  // Copies the bytes out of the input buffer into a string of their own.
  std::string Bin(const msgpack::object& o, const char* what) {
    if (o.type != msgpack::type::BIN) Malformed(AnsiString(what) + " is no binary");
    return std::string(o.via.bin.ptr, o.via.bin.size);
  }

 private:
  // ASCII is taken byte for byte. Other text must be strict UTF-8; it is then converted through
  // UTF-16 into the codec's code page.
  AnsiString StrText(const msgpack::object& o) {
    std::string_view utf8(o.via.str.ptr, o.via.str.size);
    if (IsAscii(utf8)) return AnsiString::FromBytes(utf8);
    if (!IsValidUtf8(utf8)) Malformed("a text is not valid UTF-8");
    return AnsiString::FromBytes(FromWide(Utf8ToWide(utf8), codec_.CodePage()));
  }

  // The first 4 bytes name the sender's code page. The same page as ours keeps the bytes as they
  // are. CP_ACP and pages refused by IsSupportedCodePage are rejected; others are converted into
  // our page through UTF-16.
  AnsiString RawText(const msgpack::object& o) {
    const msgpack::object_ext& e = o.via.ext;
    if (e.size < 4) Malformed("a raw text has no code page");
    const auto cp = static_cast<unsigned>(GetBig(e.data(), 4));
    std::string_view bytes(e.data() + 4, e.size - 4);
    if (cp == codec_.CodePage()) return AnsiString::FromBytes(bytes);
    if (cp == CP_ACP || !IsSupportedCodePage(cp)) Malformed("a raw text is in the unknown code page " + Num(cp));
    return AnsiString::FromBytes(FromWide(ToWide(bytes, cp), codec_.CodePage()));
  }

  // Fixed-size kinds must match exactly: a payload that is too short or too long is equally
  // malformed.
  void ExpectSize(const msgpack::object_ext& e, std::uint32_t size, const char* kind) {
    if (e.size != size) Malformed(AnsiString("a ") + kind + " value has " + Num(e.size) + " bytes instead of " + Num(size));
  }

  Variant ExtValue(const msgpack::object& o) {
    const msgpack::object_ext& e = o.via.ext;
    switch (e.type()) {
      case kExtEmpty: ExpectSize(e, 0, "Empty"); return Variant();
      case kExtInteger: {
        ExpectSize(e, 9, "typed integer");
        const auto type = static_cast<TVarType>(static_cast<unsigned char>(e.data()[0]));
        // Reading all 8 bytes and casting restores the two's complement value; for example, eight
        // FF bytes give -1.
        const auto v = static_cast<std::int64_t>(GetBig(e.data() + 1, 8));
        // The typed range check: Byte 300 or Smallint 40000 is rejected, not truncated. Int64
        // needs no check.
        auto check = [&](std::int64_t lo, std::int64_t hi) {
          if (v < lo || v > hi) Malformed(AnsiString("a ") + KindName(type) + " value is out of range");
        };
        switch (type) {
          case varSmallint: check(-32768, 32767); return Variant(static_cast<short>(v));
          case varByte: check(0, 255); return Variant(static_cast<unsigned char>(v));
          case varWord: check(0, 65535); return Variant(static_cast<unsigned short>(v));
          case varLongWord: check(0, 0xFFFFFFFFLL); return Variant(static_cast<unsigned>(v));
          case varInt64: return Variant(static_cast<long long>(v));
          default: break;
        }
        // This also catches the Integer code, because the encoder never wraps a plain Integer in
        // this ext.
        Malformed("a typed integer has the unknown type code " + Num(type));
      }
      case kExtCurrency:
        ExpectSize(e, 8, "Currency");
        // The scaled integer is restored exactly; no floating-point arithmetic is involved.
        return Variant(Currency::FromScaled(static_cast<std::int64_t>(GetBig(e.data(), 8))));
      case kExtDate: {
        ExpectSize(e, 8, "Date");
        std::uint64_t bits = GetBig(e.data(), 8);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        // The bits are restored exactly as the encoder took them from the double.
        return Variant::FromDateTime(TDateTime(d));
      }
      case kExtWide: {
        std::string_view utf8(e.data(), e.size);
        if (!IsValidUtf8(utf8)) Malformed("a wide text is not valid UTF-8");
        return Variant(Utf8ToWide(utf8));
      }
      case kExtRawText: return Variant(RawText(o));
      case kExtError:
        ExpectSize(e, 4, "Error");
        // Casting through uint32 to int32 brings back negative codes; for example, FF FF FF FF
        // gives -1.
        return Variant::FromError(static_cast<std::int32_t>(static_cast<std::uint32_t>(GetBig(e.data(), 4))));
      case kExtObject: {
        // The payload is the 8-byte handle plus an optional ASCII class name of up to
        // kMaxClassNameBytes. A null map or a handle the map does not resolve is a protocol error
        // here, while the encoder raises EWireError for a null map.
        if (e.size < 8 || e.size > 8 + kMaxClassNameBytes) Malformed("an object reference has a wrong size");
        WireObjectRef ref;
        ref.handle = GetBig(e.data(), 8);
        std::string_view name(e.data() + 8, e.size - 8);
        if (!IsAscii(name)) Malformed("the class name of an object reference is not ASCII");
        ref.className = AnsiString::FromBytes(name);
        if (!objects_) Malformed("an object reference arrived where none can be");
        AutoObjectPtr object = objects_->ObjectOf(ref);
        if (!object) Malformed("the object handle " + Num(ref.handle) + " is unknown");
        return Variant(std::move(object));
      }
      default: Malformed("the value kind " + Num(static_cast<std::uint8_t>(e.type())) + " is unknown");
    }
  }

  // depth is counted as in the encoder. The checks run in order: three parts, an element type
  // within 16 bits that VarArray accepts, a non-empty even bounds list, at most maxDimensions
  // pairs, and a bin for byte elements or a list for all others.
  Variant Array(const msgpack::object& o, int depth) {
    const WireLimits& limits = codec_.Limits();
    if (depth > limits.maxArrayDepth) Malformed("arrays are nested deeper than " + Num(limits.maxArrayDepth) + " levels");
    const msgpack::object_array& a = o.via.array;
    if (a.size != 3) Malformed("an array value has " + Num(a.size) + " parts instead of 3");
    const auto elementType = static_cast<TVarType>(Unsigned(a.ptr[0], 0xFFFF, "the element type of an array"));
    if (!VarArray::IsArrayElementType(elementType))
      Malformed("the element type " + Num(elementType) + " of an array is no array element type");
    const msgpack::object_array& bounds = List(a.ptr[1], "the bounds of an array");
    if (bounds.size == 0 || bounds.size % 2 != 0)
      Malformed("the bounds of an array are " + Num(bounds.size) + " numbers, not low and high pairs");
    if (bounds.size / 2 > static_cast<std::uint32_t>(limits.maxDimensions))
      Malformed("an array has more than " + Num(limits.maxDimensions) + " dimensions");

    const msgpack::object& items = a.ptr[2];
    std::uint64_t count = 0;
    if (elementType == varByte) {
      if (items.type != msgpack::type::BIN) Malformed("the elements of a byte array are no binary");
      count = items.via.bin.size;
    } else {
      count = List(items, "the elements of an array").size;
    }

    std::vector<int> lowHigh;
    lowHigh.reserve(bounds.size);
    // Every element is in the message, so a product above the count there
    // is only noted, never computed.
    std::uint64_t product = 1;
    bool empty = false;
    bool above = false;
    // Each bound must fit an int. high may be low - 1, which means an empty dimension. The
    // difference is taken in int64, so it cannot overflow.
    for (std::uint32_t i = 0; i < bounds.size; i += 2) {
      const auto low = Signed(bounds.ptr[i], std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                              "a low bound");
      const auto high = Signed(bounds.ptr[i + 1], std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                               "a high bound");
      if (high < low - 1) Malformed("an array's high bound is below its low bound");
      const auto n = static_cast<std::uint64_t>(high - low + 1);
      if (n == 0) empty = true;
      else if (product > count / n) above = true;
      else product *= n;
      lowHigh.push_back(static_cast<int>(low));
      lowHigh.push_back(static_cast<int>(high));
    }
    // With any empty dimension, the element count must be zero whatever the other dimensions say.
    // Otherwise the product must equal the count exactly.
    if (empty ? count != 0 : (above || product != count))
      Malformed("an array's bounds do not match its " + Num(count) + " elements");

    Variant array = VarArrayCreate(lowHigh, elementType);
    if (elementType == varByte) {
      // The memcpy is skipped for zero bytes, where the locked span may have no storage.
      std::span<std::uint8_t> bytes = VarArrayLock(array);
      if (count) std::memcpy(bytes.data(), items.via.bin.ptr, count);
      return array;
    }
    // list.size equals count, which equals the product of the bounds, so the loop fills every
    // slot. A typed array accepts only elements that decode to its exact type; for example, an
    // Integer array holding a number beyond the 32-bit range is rejected.
    std::span<Variant> target = VarArrayElements(array);
    const msgpack::object_array& list = items.via.array;
    for (std::uint32_t i = 0; i < list.size; ++i) {
      Variant item = Value(list.ptr[i], depth);
      if (elementType != varVariant && item.Type() != elementType)
        Malformed("an array of " + VarTypeAsText(elementType) + " holds a value of type " + VarTypeAsText(item.Type()));
      target[i] = std::move(item);
    }
    return array;
  }

  const WireCodec& codec_;
  WireObjectMap* objects_;
  // The first reason a value could not be represented; read by the caller after all values are
  // decoded.
  AnsiString unrepresentable_;
};

// Decode limits the code to 2 before calling, so the default stands for 2 only.
InvokeKind KindOf(std::uint64_t n) {
  switch (n) {
    case 0: return InvokeKind::Method;
    case 1: return InvokeKind::PropertyGet;
    default: return InvokeKind::PropertyPut;
  }
}

std::uint64_t CodeOf(InvokeKind kind) {
  switch (kind) {
    case InvokeKind::Method: return 0;
    case InvokeKind::PropertyGet: return 1;
    case InvokeKind::PropertyPut: return 2;
  }
  // Reached only for a kind outside the three listed.
  return 0;
}

// Each message kind has an exact part count; more parts are as wrong as fewer.
void ExpectParts(const msgpack::object_array& a, std::uint32_t n, const char* kind) {
  if (a.size != n)
    Malformed(AnsiString("a ") + kind + " message has " + Num(a.size) + " parts instead of " + Num(n));
}

// Turns any failure while decoding into EWireProtocolError with the usual prefix. EWireError, and
// whatever derives from it, passes unchanged. Running out of memory gets a fixed text because its
// own text is of no use.
template <class F>
auto Guarded(F&& run) -> decltype(run()) {
  try {
    return run();
  } catch (const EWireError&) {
    throw;
  } catch (const Exception& e) {
    throw EWireProtocolError("Malformed wire message: " + e.Message());
  } catch (const std::bad_alloc&) {
    throw EWireProtocolError("Malformed wire message: too large to decode");
  } catch (const std::exception& e) {
    throw EWireProtocolError("Malformed wire message: " + AnsiString(e.what()));
  }
}

}  // namespace

// A code page of 0 means the process's code page.
WireCodec::WireCodec(unsigned codePage, WireLimits limits)
    : codePage_(codePage ? codePage : ProcessCodePage()), limits_(limits) {}

// Encodes one value without a frame-size check or a reserve.
std::string WireCodec::EncodeValue(const Variant& value, WireObjectMap* objects) const {
  std::string out;
  Encoder(*this, objects, out).Value(value);
  return out;
}

// Parse applies the frame limits to a single value too. An unrepresentable value becomes
// EWireError, not a protocol error.
Variant WireCodec::DecodeValue(std::string_view bytes, WireObjectMap* objects) const {
  return Guarded([&] {
    Decoder decoder(*this, objects);
    msgpack::object_handle handle = decoder.Parse(bytes);
    Variant value = decoder.Value(handle.get());
    if (!decoder.Unrepresentable().IsEmpty()) throw EWireError(decoder.Unrepresentable());
    return value;
  });
}

std::string WireCodec::Encode(const WireMessage& message, WireObjectMap* objects) const {
  std::string out;
  // The hint starts at 64 for the fixed fields. The reserve is capped at maxFrameBytes + 1, since
  // a larger message is refused after encoding anyway.
  std::size_t hint = 64;
  if (auto* call = std::get_if<WireCall>(&message)) {
    for (const Variant& arg : call->args) hint += SizeHint(arg);
  } else if (auto* result = std::get_if<WireResult>(&message)) {
    hint += SizeHint(result->result);
    for (const Variant& value : result->byRefValues) hint += SizeHint(value);
  }
  out.reserve(std::min(hint, limits_.maxFrameBytes + 1));
  Encoder e(*this, objects, out);
  // Every message is an array whose first element is the kind code. Decode reads the same parts in
  // the same order.
  std::visit(
      [&](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, WireHello>) {
          e.ArrayHeader(4);
          e.Unsigned(static_cast<std::uint64_t>(WireMessageKind::Hello));
          e.Unsigned(m.version);
          e.Unsigned(m.codePage);
          e.Bin(m.credential);
        } else if constexpr (std::is_same_v<M, WireWelcome>) {
          e.ArrayHeader(4);
          e.Unsigned(static_cast<std::uint64_t>(WireMessageKind::Welcome));
          e.Unsigned(m.version);
          e.Unsigned(m.codePage);
          e.Unsigned(m.maxFrameBytes);
        } else if constexpr (std::is_same_v<M, WireRefused>) {
          e.ArrayHeader(2);
          e.Unsigned(static_cast<std::uint64_t>(WireMessageKind::Refused));
          e.Text(m.message);
        } else if constexpr (std::is_same_v<M, WireCall>) {
          e.ArrayHeader(7);
          e.Unsigned(static_cast<std::uint64_t>(WireMessageKind::Call));
          e.Unsigned(m.request);
          e.Unsigned(m.object);
          e.Text(m.member);
          e.Unsigned(CodeOf(m.kind));
          e.ArrayHeader(m.args.size());
          for (const Variant& arg : m.args) e.Value(arg);
          e.ArrayHeader(m.byRef.size());
          // byRef lists argument positions; the arguments themselves were already sent through
          // Value, which dereferences them.
          for (std::uint32_t position : m.byRef) e.Unsigned(position);
        } else if constexpr (std::is_same_v<M, WireResult>) {
          e.ArrayHeader(4);
          e.Unsigned(static_cast<std::uint64_t>(WireMessageKind::Result));
          e.Unsigned(m.request);
          e.Value(m.result);
          e.ArrayHeader(m.byRefValues.size());
          for (const Variant& value : m.byRefValues) e.Value(value);
        } else if constexpr (std::is_same_v<M, WireFault>) {
          e.ArrayHeader(6);
          e.Unsigned(static_cast<std::uint64_t>(WireMessageKind::Fault));
          e.Unsigned(m.request);
          e.Text(m.className);
          e.Text(m.message);
          e.Text(m.source);
          e.Signed(m.code);
        } else if constexpr (std::is_same_v<M, WireRelease>) {
          e.ArrayHeader(3);
          e.Unsigned(static_cast<std::uint64_t>(WireMessageKind::Release));
          e.Unsigned(m.object);
          e.Unsigned(m.count);
        }
      },
      message);
  // The limit is checked only after the whole message is built.
  if (out.size() > limits_.maxFrameBytes)
    throw EWireError("A message of " + Num(out.size()) + " bytes exceeds the frame limit of " +
                     Num(limits_.maxFrameBytes) + " bytes");
  return out;
}

WireMessage WireCodec::Decode(std::string_view body, WireObjectMap* objects) const {
  return Guarded([&]() -> WireMessage {
    Decoder d(*this, objects);
    msgpack::object_handle handle = d.Parse(body);
    const msgpack::object_array& a = d.List(handle.get(), "a message");
    if (a.size == 0) Malformed("a message has no kind");
    // The kind must fit a byte; codes the switch does not handle fall through to the error at the
    // end.
    const auto kind = d.Unsigned(a.ptr[0], 255, "the message kind");
    switch (static_cast<WireMessageKind>(kind)) {
      case WireMessageKind::Hello: {
        if (a.size < 2) Malformed("a Hello message has no version");
        WireHello m;
        m.version = static_cast<std::uint32_t>(d.Unsigned(a.ptr[1], 0xFFFFFFFFu, "the protocol version"));
        // A Hello of another version returns with only its version read, before the part count is
        // checked, so a peer with a different layout can still be refused for its version.
        if (m.version != kWireProtocolVersion) return m;  // refused for its version alone
        ExpectParts(a, 4, "Hello");
        m.codePage = static_cast<std::uint32_t>(d.Unsigned(a.ptr[2], 0xFFFFFFFFu, "the code page"));
        m.credential = d.Bin(a.ptr[3], "the credential");
        return m;
      }
      case WireMessageKind::Welcome: {
        ExpectParts(a, 4, "Welcome");
        WireWelcome m;
        m.version = static_cast<std::uint32_t>(d.Unsigned(a.ptr[1], 0xFFFFFFFFu, "the protocol version"));
        m.codePage = static_cast<std::uint32_t>(d.Unsigned(a.ptr[2], 0xFFFFFFFFu, "the code page"));
        m.maxFrameBytes = d.Unsigned(a.ptr[3], ~std::uint64_t{0}, "the frame limit");
        return m;
      }
      case WireMessageKind::Refused: {
        ExpectParts(a, 2, "Refused");
        return WireRefused{d.Text(a.ptr[1], "the refusal")};
      }
      case WireMessageKind::Call: {
        ExpectParts(a, 7, "Call");
        WireCall m;
        m.request = d.Unsigned(a.ptr[1], ~std::uint64_t{0}, "the request number");
        m.object = d.Unsigned(a.ptr[2], ~std::uint64_t{0}, "the object handle");
        m.member = d.Text(a.ptr[3], "the member name");
        // Only 0, 1 and 2 pass, so KindOf never sees another value.
        m.kind = KindOf(d.Unsigned(a.ptr[4], 2, "the invoke kind"));
        const msgpack::object_array& args = d.List(a.ptr[5], "the arguments");
        m.args.reserve(args.size);
        for (std::uint32_t i = 0; i < args.size; ++i) m.args.push_back(d.Value(args.ptr[i]));
        const msgpack::object_array& byRef = d.List(a.ptr[6], "the by-reference positions");
        m.byRef.reserve(byRef.size);
        for (std::uint32_t i = 0; i < byRef.size; ++i) {
          // The bound is the last argument index. With no arguments the bound is 0, and the check
          // below rejects any position. Positions must rise strictly: [0, 2] passes, while [2, 2]
          // and [2, 0] fail.
          auto position = static_cast<std::uint32_t>(
              d.Unsigned(byRef.ptr[i], args.size ? args.size - 1 : 0, "a by-reference position"));
          if (args.size == 0 || (!m.byRef.empty() && position <= m.byRef.back()))
            Malformed("the by-reference positions are not ascending positions of arguments");
          m.byRef.push_back(position);
        }
        // The reason travels with the call, so only this call fails and the connection stays
        // usable.
        m.unrepresentable = d.Unrepresentable();
        return m;
      }
      case WireMessageKind::Result: {
        ExpectParts(a, 4, "Result");
        WireResult m;
        m.request = d.Unsigned(a.ptr[1], ~std::uint64_t{0}, "the request number");
        m.result = d.Value(a.ptr[2]);
        const msgpack::object_array& values = d.List(a.ptr[3], "the by-reference values");
        m.byRefValues.reserve(values.size);
        for (std::uint32_t i = 0; i < values.size; ++i) m.byRefValues.push_back(d.Value(values.ptr[i]));
        // As for a call, the reason is passed on so that only this result fails.
        m.unrepresentable = d.Unrepresentable();
        return m;
      }
      case WireMessageKind::Fault: {
        ExpectParts(a, 6, "Fault");
        WireFault m;
        m.request = d.Unsigned(a.ptr[1], ~std::uint64_t{0}, "the request number");
        m.className = d.Text(a.ptr[2], "the class name of an error");
        m.message = d.Text(a.ptr[3], "the text of an error");
        m.source = d.Text(a.ptr[4], "the source of an error");
        m.code = static_cast<std::int32_t>(d.Signed(a.ptr[5], std::numeric_limits<std::int32_t>::min(),
                                                    std::numeric_limits<std::int32_t>::max(), "an error code"));
        return m;
      }
      case WireMessageKind::Release: {
        ExpectParts(a, 3, "Release");
        WireRelease m;
        m.object = d.Unsigned(a.ptr[1], ~std::uint64_t{0}, "the object handle");
        m.count = d.Unsigned(a.ptr[2], ~std::uint64_t{0}, "the release count");
        // A release must give back at least one reference.
        if (m.count == 0) Malformed("a release count is zero");
        return m;
      }
    }
    // Reached for kind codes within a byte that the switch does not handle.
    Malformed("the message kind " + Num(kind) + " is unknown");
  });
}

}  // namespace platform
