/*
 * Parses UTF-8 text with pugixml and then applies checks the parser lets pass: references are
 * checked on the raw text, and the tree must have exactly one top-level element, no top-level
 * text, a declaration only at the very start and unique attribute names per element. Any failure
 * empties the document through Fail and stores the reason with a line and column. XmlDocument
 * forwards each call to its XmlDocumentImpl. CreateElement parks new elements under a lazily made
 * holder element, which DocumentElement and Serialize skip.
 */
#include "XmlDocument.h"

#include <unordered_set>
#include <utility>

#include "Exceptions.h"
#include "Paths.h"
#include "XmlDocumentImpl.h"
#include "XmlEncoding.h"

namespace platform {

namespace detail {

namespace {

// Comments, processing instructions and the declaration are kept; text
// nodes of white space only are dropped; the fragment option keeps text at
// the top level so that it can be refused below instead of being lost.
constexpr unsigned kParseOptions = pugi::parse_full | pugi::parse_fragment;

// True when prefix occurs at offset at; a prefix longer than the rest of text compares unequal.
bool StartsWith(std::string_view text, std::size_t at, std::string_view prefix) {
  return text.compare(at, prefix.size(), prefix) == 0;
}

// Every byte from 0x80 up is accepted, so a UTF-8 multibyte character passes as a name character
// without being decoded.
bool IsNameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

bool IsNameChar(unsigned char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The parser passes undefined entity references and bare "&" through as
// text; a standard parser refuses them. Checked on the raw text, skipping
// comments, CDATA sections, processing instructions and the document type.
bool CheckReferences(std::string_view text, std::size_t& errorAt, std::string& message) {
  std::size_t i = 0;
  // Moves i past the next occurrence of end, or to the end of text when there is none, so an
  // unclosed comment or section ends the scan without an error here.
  auto skipTo = [&](std::string_view end) {
    std::size_t j = text.find(end, i);
    i = j == std::string_view::npos ? text.size() : j + end.size();
  };
  while (i < text.size()) {
    char c = text[i];
    if (c == '<') {
      if (StartsWith(text, i, "<!--")) {
        i += 4;
        skipTo("-->");
      } else if (StartsWith(text, i, "<![CDATA[")) {
        i += 9;
        skipTo("]]>");
      } else if (StartsWith(text, i, "<?")) {
        i += 2;
        skipTo("?>");
      } else if (StartsWith(text, i, "<!")) {
        // A document type: up to its ">" outside quotes and the internal subset.
        int depth = 0;
        char quote = 0;
        for (++i; i < text.size(); ++i) {
          char d = text[i];
          if (quote) {
            if (d == quote) quote = 0;
          } else if (d == '"' || d == '\'') {
            quote = d;
          } else if (d == '[') {
            ++depth;
          } else if (d == ']') {
            --depth;
          } else if (d == '>' && depth <= 0) {
            ++i;
            break;
          }
        }
      } else {
        // A tag: only the "<" is skipped, so references inside its attribute values are still
        // checked.
        ++i;
      }
      continue;
    }
    if (c != '&') {
      ++i;
      continue;
    }
    // ref is the text between "&" and the next ";" anywhere after it; with no ";" ref is empty and
    // the reference counts as malformed.
    std::size_t semicolon = text.find(';', i);
    std::string_view ref = text.substr(i + 1, semicolon == std::string_view::npos ? 0 : semicolon - i - 1);
    bool valid = false;
    if (semicolon != std::string_view::npos && !ref.empty()) {
      if (ref[0] == '#') {
        // Only a lowercase "x" marks a hexadecimal reference; "&#X41;" leaves the digits "X41" and
        // fails.
        bool hex = ref.size() > 1 && ref[1] == 'x';
        std::string_view digits = ref.substr(hex ? 2 : 1);
        valid = !digits.empty();
        for (char d : digits)
          valid = valid && ((d >= '0' && d <= '9') ||
                            (hex && ((d >= 'a' && d <= 'f') || (d >= 'A' && d <= 'F'))));
      } else if (ref == "amp" || ref == "lt" || ref == "gt" || ref == "quot" || ref == "apos") {
        valid = true;
      } else if (IsXmlName(ref)) {
        errorAt = i;
        message = "Reference to undefined entity '" + std::string(ref) + "'.";
        return false;
      }
    }
    if (!valid) {
      errorAt = i;
      message = "A character or entity reference is malformed (a bare \"&\" must be written \"&amp;\").";
      return false;
    }
    // The scan resumes after the ";".
    i = semicolon + 1;
  }
  return true;
}

std::string Position(std::string_view text, std::size_t offset) {
  if (offset > text.size()) offset = text.size();
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      ++column;
    }
  }
  return " (line " + std::to_string(line) + ", column " + std::to_string(column) + ")";
}

std::string PositionOf(std::string_view text, const pugi::xml_node& node) {
  // offset_debug gives -1 when the node's offset is unknown; the message then has no position.
  std::ptrdiff_t offset = node.offset_debug();
  return offset >= 0 ? Position(text, static_cast<std::size_t>(offset)) : std::string();
}

// The next node of a depth-first walk below root, without recursion.
pugi::xml_node NextInWalk(const pugi::xml_node& root, pugi::xml_node node) {
  // Children first, then the next sibling, else the next sibling of the nearest ancestor below
  // root; null once the walk climbs back to root.
  if (node.first_child()) return node.first_child();
  while (node && node != root) {
    if (node.next_sibling()) return node.next_sibling();
    node = node.parent();
  }
  return {};
}

}  // namespace

bool IsXmlName(std::string_view utf8) {
  // An empty text is no name.
  if (utf8.empty() || !IsNameStart(static_cast<unsigned char>(utf8[0]))) return false;
  for (char c : utf8)
    if (!IsNameChar(static_cast<unsigned char>(c))) return false;
  return true;
}

void XmlDocumentImpl::Clear() {
  // The holder belonged to the old tree, so its handle is dropped along with it.
  doc.reset();
  holder_ = pugi::xml_node();
  reason = AnsiString();
}

void XmlDocumentImpl::Fail(const std::string& message) {
  // Unlike Clear, this keeps the message, so a failed load leaves an empty document with a reason.
  doc.reset();
  holder_ = pugi::xml_node();
  reason = AnsiString::FromUtf8(message);
}

bool XmlDocumentImpl::Parse(std::string_view text) {
  Clear();
  // The byte-order mark is removed first, so error offsets and the "<?xml" test refer to the text
  // after it.
  if (StartsWith(text, 0, "\xEF\xBB\xBF")) text.remove_prefix(3);

  std::size_t errorAt = 0;
  std::string message;
  // References are checked before the parse because the parser would accept undefined ones as
  // text.
  if (!CheckReferences(text, errorAt, message)) {
    Fail(message + Position(text, errorAt));
    return false;
  }

  pugi::xml_parse_result result = doc.load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_utf8);
  if (!result) {
    // result.offset is where the parser stopped.
    Fail(std::string(result.description()) + Position(text, static_cast<std::size_t>(result.offset)));
    return false;
  }

  // What the fragment option lets through at the top level.
  int elements = 0;
  // Only the direct children of the document node are checked here.
  for (pugi::xml_node child : doc.children()) {
    switch (child.type()) {
      case pugi::node_element:
        if (++elements > 1) {
          Fail("Only one top level element is allowed in an XML document." + PositionOf(text, child));
          return false;
        }
        break;
      case pugi::node_pcdata:
      case pugi::node_cdata:
        Fail("Text is not allowed at the top level of the document." + PositionOf(text, child));
        return false;
      default:
        break;
    }
  }
  if (elements == 0) {
    Fail("XML document must have a top level element.");
    return false;
  }

  // Declarations only at the very start; attribute names unique per element.
  std::unordered_set<std::string_view> names;
  for (pugi::xml_node node = doc.first_child(); node; node = NextInWalk(doc, node)) {
    // The declaration must be the first node and the text must begin with "<?xml" itself, so white
    // space or a comment before it fails the load.
    if (node.type() == pugi::node_declaration &&
        (node != doc.first_child() || !StartsWith(text, 0, "<?xml"))) {
      Fail("The XML declaration is allowed only at the start of the document." + PositionOf(text, node));
      return false;
    }
    if (node.type() != pugi::node_element || !node.first_attribute()) continue;
    // names holds views into the attribute names of the tree; it is cleared for each element.
    names.clear();
    for (pugi::xml_attribute attr : node.attributes()) {
      if (!names.insert(attr.name()).second) {
        Fail("Duplicate attribute '" + std::string(attr.name()) + "'." + PositionOf(text, node));
        return false;
      }
    }
  }
  return true;
}

pugi::xml_node XmlDocumentImpl::Holder() {
  // The holder is made on first use as an element appended to the document node.
  if (!holder_) {
    holder_ = doc.append_child(pugi::node_element);
    holder_.set_name("created");
  }
  return holder_;
}

void XmlDocumentImpl::ReleaseHolderIfEmpty() {
  // Removing the holder once it is empty keeps it from existing while nothing waits in it.
  if (holder_ && !holder_.first_child()) {
    doc.remove_child(holder_);
    holder_ = pugi::xml_node();
  }
}

pugi::xml_node XmlDocumentImpl::WaitingRoot(pugi::xml_node node) const {
  if (!holder_) return {};
  // Climbs from node while remembering the node below; when the holder is reached, that node is
  // the holder's child containing the start node.
  for (pugi::xml_node previous = node; node; previous = node, node = node.parent())
    if (node == holder_) return previous;
  return {};
}

pugi::xml_node XmlDocumentImpl::DocumentElement() const {
  for (pugi::xml_node child : doc.children())
    if (child.type() == pugi::node_element && child != holder_) return child;
  return {};
}

std::string XmlDocumentImpl::Serialize() const {
  std::string out;
  StringWriter writer(out);
  for (pugi::xml_node child : doc.children())
    if (child != holder_) child.print(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return out;
}

}  // namespace detail

XmlDocument::XmlDocument() : impl_(std::make_unique<detail::XmlDocumentImpl>()) {}
XmlDocument::~XmlDocument() = default;

XmlDocument::XmlDocument(XmlDocument&& other)
    : impl_(std::exchange(other.impl_, std::make_unique<detail::XmlDocumentImpl>())) {}

XmlDocument& XmlDocument::operator=(XmlDocument&& other) {
  if (this != &other) impl_ = std::exchange(other.impl_, std::make_unique<detail::XmlDocumentImpl>());
  return *this;
}

bool XmlDocument::LoadXml(const AnsiString& text) { return impl_->Parse(text.ToUtf8()); }

bool XmlDocument::LoadXml(const WideString& text) { return impl_->Parse(WideToUtf8(text)); }

bool XmlDocument::Load(const AnsiString& fileName) {
  std::string bytes;
  // Read and decoding failures go through Fail too, so the document is emptied and the reason is
  // set just as for a parse failure.
  if (!ReadFileBytes(fileName, bytes)) {
    impl_->Fail("The file " + fileName.ToUtf8() + " cannot be read.");
    return false;
  }
  std::string utf8, reason;
  if (!xml::DecodeDocumentBytes(bytes, utf8, reason)) {
    impl_->Fail(reason);
    return false;
  }
  return impl_->Parse(utf8);
}

const AnsiString& XmlDocument::ParseErrorReason() const { return impl_->reason; }

AnsiString XmlDocument::Xml() const { return AnsiString::FromUtf8(impl_->Serialize()); }

WideString XmlDocument::XmlW() const { return Utf8ToWide(impl_->Serialize()); }

void XmlDocument::Save(const AnsiString& fileName) const {
  std::string bytes, reason;
  // The encoding is taken from the declaration in the serialized text.
  if (!xml::EncodeDocumentText(impl_->Serialize(), bytes, reason))
    throw EXmlError(AnsiString::FromUtf8(reason));
  if (!WriteFileBytes(fileName, bytes)) throw EXmlError("The file " + fileName + " cannot be written.");
}

XmlNode XmlDocument::DocumentNode() const { return XmlNode(impl_.get(), impl_->doc.internal_object()); }

XmlNode XmlDocument::DocumentElement() const {
  return XmlNode(impl_.get(), impl_->DocumentElement().internal_object());
}

XmlNode XmlDocument::CreateElement(const AnsiString& name) { return CreateElement(name.ToWide()); }

XmlNode XmlDocument::CreateElement(const WideString& name) {
  std::string utf8 = WideToUtf8(name);
  // The name is checked before Holder is called, so an invalid name never creates an empty holder.
  if (!detail::IsXmlName(utf8)) throw EXmlError("\"" + AnsiString::FromWide(name) + "\" is not a valid element name.");
  pugi::xml_node element = impl_->Holder().append_child(utf8.c_str());
  return XmlNode(impl_.get(), element.internal_object());
}

}  // namespace platform
