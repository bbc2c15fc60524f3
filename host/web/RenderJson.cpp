/*
 * Turns the platform's render snapshots, change sets and values into the compact JSON text
 * messages sent to the browser, and parses the browser's JSON input messages into a BrowserInput.
 * Outgoing nodes are built top-down: NodeJson calls PropsJson, which converts each property with
 * ToJson. PropsJson then lets the NodeExtras maps swap a data grid's View.* properties for one
 * structured "View" object and add picture strips by property name. Incoming messages are checked
 * against the kKinds table, then each field is range-checked per kind. Any missing, mistyped or
 * out-of-range field rejects the whole message with an error text.
 */
#include "host/web/RenderJson.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace hostweb {

using nlohmann::json;
using platform::TRenderValueKind;

namespace {

// Texts the platform could not convert are sent with U+FFFD rather than
// failing the whole message.
std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// The hash is sent as its 16-digit hex text, so the browser gets a string and never a 64-bit
// number it might round.
json PictureJson(const PictureRef& p) {
  return json{{"pic", HashText(p.Hash)}, {"w", p.Width}, {"h", p.Height}, {"count", p.Count}};
}

json ToJson(const platform::RenderValue& v) {
  switch (v.Kind) {
    case TRenderValueKind::Text:
      // The code page travels with the UTF-8 text so the browser can tell which byte encoding the
      // value came from.
      return json{{"text", v.Utf8}, {"cp", v.CodePage}};
    case TRenderValueKind::Integer: {
      const std::string text = v.Text.ToUtf8();
      // Integers whose text is just their decimal form collapse to a bare number, e.g. 5 with text
      // "5" gives 5. Any other text, such as an identifier, gives {"int": n, "name": text},
      // keeping both.
      if (text == std::to_string(v.Integer)) return v.Integer;
      return json{{"int", v.Integer}, {"name", text}};
    }
    case TRenderValueKind::Boolean:
      return v.Integer != 0;
    case TRenderValueKind::Color: {
      json out{{"name", v.Text.ToUtf8()}};
      // The cast keeps only the low 32 bits, so a negative Integer becomes a large unsigned value
      // and falls into the null branch below.
      const auto bgr = static_cast<std::uint32_t>(v.Integer);
      if (bgr > 0xFFFFFF) {
        out["rgb"] = nullptr;  // clNone, clDefault: the renderer's choice
      } else {
        char hex[8];
        // The low byte is printed first as red, then green, then blue, so 0x0000FF gives "#ff0000"
        // and 0xFF0000 gives "#0000ff". Seven characters plus the terminator fill the 8-byte
        // buffer exactly.
        std::snprintf(hex, sizeof hex, "#%02x%02x%02x", bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
        out["rgb"] = hex;
      }
      return out;
    }
    case TRenderValueKind::Float:
      // The float is sent as its text, not as a JSON number, so no digits are lost or reformatted
      // on the way.
      return json{{"float", v.Text.ToUtf8()}};
    case TRenderValueKind::Reference:
      return json{{"ref", static_cast<std::uint64_t>(v.Integer)}};
  }
  // Reached only for a Kind value outside the listed cases; the value is then sent as null.
  return nullptr;
}

std::string RgbText(platform::TColor color) { return platform::TDBGridView::ColorText(color).ToUtf8(); }

// Brush and font colour are always written; each style key appears only when that style is set, so
// an absent key means false.
void AddLook(json& out, const platform::TDBGridView::CellLook& look) {
  out["brush"] = RgbText(look.Brush);
  out["color"] = RgbText(look.FontColor);
  const struct {
    platform::TFontStyle Style;
    const char* Name;
  } styles[] = {{platform::fsBold, "bold"},
                {platform::fsItalic, "italic"},
                {platform::fsUnderline, "underline"},
                {platform::fsStrikeOut, "strikeout"}};
  for (const auto& s : styles)
    if (look.Style.Contains(s.Style)) out[s.Name] = true;
}

json GridJson(const platform::TDBGridView::Data& d) {
  json columns = json::array();
  for (const auto& c : d.Columns) {
    json column{{"title", c.Title.ToUtf8()}, {"width", c.Width}, {"image", c.Image}};
    AddLook(column, c.Look);
    columns.push_back(std::move(column));
  }
  json rows = json::array();
  for (const auto& r : d.Rows) {
    json cells = json::array();
    for (const auto& c : r.Cells) {
      json cell{{"text", c.Text.ToUtf8()}};
      AddLook(cell, c.Look);
      // A cell only counts as a check-box cell when Check is non-empty. Its state is true only for
      // "1"; any other non-empty text gives false.
      if (!c.Check.IsEmpty()) {
        cell["check"] = c.Check == "1";
        cell["picture"] = c.Picture.ToUtf8();
      }
      cells.push_back(std::move(cell));
    }
    rows.push_back(json{{"selected", r.Selected}, {"cells", std::move(cells)}});
  }
  json blank = json::array();
  // Each blank-row colour goes out as text, in the order of d.BlankRows.
  for (platform::TColor color : d.BlankRows) blank.push_back(RgbText(color));
  return json{{"top", d.TopRow},         {"left", d.LeftCol},        {"rowCount", d.RowCount},
              {"visibleRows", d.VisibleRows}, {"current", d.CurrentRow}, {"col", d.Col},
              {"editor", d.EditorMode},  {"editText", d.EditText.ToUtf8()}, {"columns", std::move(columns)},
              {"rows", std::move(rows)}, {"blank", std::move(blank)}};
}

// Properties are copied in the map's order, except for the skipped View.* entries. Pictures are
// written last, so a picture overwrites a plain property of the same name.
json PropsJson(std::uint64_t id, const platform::RenderProperties& props, const NodeExtras& extras) {
  json out = json::object();
  auto grid = extras.Grids.find(id);
  for (const auto& [name, value] : props) {
    // The View.* text properties are dropped only when a structured grid state for this id is
    // present; otherwise they pass through unchanged.
    if (grid != extras.Grids.end() && name.starts_with("View.")) continue;
    out[name] = ToJson(value);
  }
  if (grid != extras.Grids.end()) out["View"] = GridJson(grid->second);
  if (auto it = extras.Pictures.find(id); it != extras.Pictures.end())
    for (const auto& [name, ref] : it->second) out[name] = PictureJson(ref);
  return out;
}

json NodeJson(const platform::RenderNode& node, const NodeExtras& extras) {
  // Both lookups are optional. A node with no owner entry gets owner 0, and one with no class
  // chain gets a one-element array holding its own class name.
  auto owner = extras.Owners.find(node.InstanceId);
  auto classes = extras.Classes.find(node.InstanceId);
  return json{{"id", node.InstanceId},
              {"class", node.ClassName.ToUtf8()},
              {"classes", classes == extras.Classes.end() ? json::array({node.ClassName.ToUtf8()})
                                                         : json(classes->second)},
              {"name", node.Name.ToUtf8()},
              {"parent", node.ParentId},
              {"owner", owner == extras.Owners.end() ? 0 : owner->second},
              {"props", PropsJson(node.InstanceId, node.Properties, extras)}};
}

}  // namespace

// The zero-padded format always yields 16 digits, e.g. 0xAB gives "00000000000000ab". The 17-byte
// buffer leaves room for the terminator.
std::string HashText(std::uint64_t hash) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return hex;
}

std::string ValueJson(const platform::RenderValue& value) { return Dump(ToJson(value)); }

// The nodes keep the snapshot's order, so the browser receives them in that same order.
std::string SnapshotMessage(const platform::FormSnapshot& snapshot, const NodeExtras& extras) {
  json nodes = json::array();
  for (const auto& node : snapshot.Nodes) nodes.push_back(NodeJson(node, extras));
  return Dump(json{{"type", "form"}, {"form", snapshot.FormId}, {"nodes", std::move(nodes)}});
}

// "destroyed" is the list of ids as given. "changed" entries carry only the properties in the set
// plus any extras for that id, so an entry with no properties can still carry picture changes.
std::string ChangesMessage(const platform::ChangeSet& changes, const NodeExtras& extras) {
  json changed = json::array();
  for (const auto& c : changes.Changed)
    changed.push_back(json{{"id", c.InstanceId}, {"props", PropsJson(c.InstanceId, c.Properties, extras)}});
  json created = json::array();
  for (const auto& node : changes.Created) created.push_back(NodeJson(node, extras));
  return Dump(json{{"type", "changes"},
                   {"form", changes.FormId},
                   {"changed", std::move(changed)},
                   {"created", std::move(created)},
                   {"destroyed", changes.Destroyed}});
}

std::string FormMessage(const char* type, std::uint64_t formId) { return Dump(json{{"type", type}, {"form", formId}}); }

// The cursor is sent as the given text; 0 for modal or active is passed through unchanged.
std::string ScreenMessage(std::uint64_t modalId, std::uint64_t activeId, const std::string& cursor) {
  return Dump(json{{"type", "screen"}, {"modal", modalId}, {"active", activeId}, {"cursor", cursor}});
}

std::string SimpleMessage(const char* type) { return Dump(json{{"type", type}}); }

std::string OpenMessage(const std::string& url, const std::string& view, const std::string& name) {
  return Dump(json{{"type", "open"}, {"url", url}, {"view", view}, {"name", name}});
}

namespace {

struct Kind {
  const char* Name;
  BrowserInputKind Value;
  // Kinds with a target field must carry it as a whole number, so a "click" with no "id" is
  // rejected before its own fields are read.
  const char* TargetField;  // nullptr: none
};

constexpr Kind kKinds[] = {
    {"hello", BrowserInputKind::Hello, nullptr},  {"key", BrowserInputKind::Key, "form"},
    {"keyup", BrowserInputKind::KeyUp, "form"},   {"char", BrowserInputKind::Char, "form"},
    {"click", BrowserInputKind::Click, "id"},     {"focus", BrowserInputKind::Focus, "id"},
    {"close", BrowserInputKind::Close, "id"},     {"text", BrowserInputKind::Text, "id"},
    {"page", BrowserInputKind::Page, "id"},       {"menu", BrowserInputKind::Menu, "id"},
    {"gridclick", BrowserInputKind::GridClick, "id"}, {"scroll", BrowserInputKind::Scroll, "id"},
    {"select", BrowserInputKind::Select, "id"},   {"cell", BrowserInputKind::Cell, "id"},
    {"hscroll", BrowserInputKind::ScrollCols, "id"}, {"bounds", BrowserInputKind::Bounds, "id"},
    {"hover", BrowserInputKind::Hover, "id"},     {"celltext", BrowserInputKind::CellText, "id"},
    {"itemtext", BrowserInputKind::ItemText, "id"}, {"check", BrowserInputKind::Check, "id"},
};

// On failure out may already hold the out-of-range value; callers use it only after true.
bool IntField(const json& j, const char* name, long long low, long long high, long long& out, std::string& error) {
  auto it = j.find(name);
  // Only JSON integers pass, so 3.0 or "3" is reported as not a whole number.
  if (it == j.end() || !it->is_number_integer()) {
    error = std::string("the field \"") + name + "\" is missing or not a whole number";
    return false;
  }
  out = it->get<long long>();
  if (out < low || out > high) {
    error = std::string("the field \"") + name + "\" is out of range";
    return false;
  }
  return true;
}

// A missing field or a non-boolean value, such as 1 or "true", reads as false instead of being an
// error.
bool BoolField(const json& j, const char* name) {
  auto it = j.find(name);
  return it != j.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

std::optional<BrowserInput> ParseBrowserInput(std::string_view message, std::string& error) {
  // Parsing without exceptions marks bad input as discarded, so malformed text comes back as an
  // error string and never throws.
  const json j = json::parse(message, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = "the message is not a JSON object";
    return std::nullopt;
  }
  auto t = j.find("t");
  if (t == j.end() || !t->is_string()) {
    error = "the message has no kind";
    return std::nullopt;
  }
  const std::string name = t->get<std::string>();
  const Kind* kind = nullptr;
  // The table is searched linearly; the kind names are distinct, so at most one entry matches.
  for (const Kind& k : kKinds)
    if (name == k.Name) kind = &k;
  if (!kind) {
    error = "unknown message kind \"" + name + "\"";
    return std::nullopt;
  }
  BrowserInput in;
  in.Kind = kind->Value;
  long long n = 0;
  if (kind->TargetField) {
    // Targets must lie in 1..2^53, so an id of 0 is rejected; 2^53 is the largest whole number a
    // JavaScript number holds exactly.
    if (!IntField(j, kind->TargetField, 1, (1LL << 53), n, error)) return std::nullopt;
    in.Target = static_cast<std::uint64_t>(n);
  }
  switch (in.Kind) {
    case BrowserInputKind::Hello:
      // Width and height are capped at 100000, well inside int, so the casts below cannot
      // overflow.
      if (!IntField(j, "width", 1, 100000, n, error)) return std::nullopt;
      in.Width = static_cast<int>(n);
      if (!IntField(j, "height", 1, 100000, n, error)) return std::nullopt;
      in.Height = static_cast<int>(n);
      break;
    case BrowserInputKind::Key:
    case BrowserInputKind::KeyUp:
      if (!IntField(j, "vk", 1, 254, n, error)) return std::nullopt;
      in.Key = static_cast<int>(n);
      in.Shift = BoolField(j, "shift");
      in.Ctrl = BoolField(j, "ctrl");
      in.Alt = BoolField(j, "alt");
      break;
    case BrowserInputKind::Char:
    case BrowserInputKind::Text:
    case BrowserInputKind::CellText:
    case BrowserInputKind::ItemText: {
      auto text = j.find("text");
      if (text == j.end() || !text->is_string()) {
        error = "the field \"text\" is missing";
        return std::nullopt;
      }
      in.Text = text->get<std::string>();
      // Only "char" must carry text; "text", "celltext" and "itemtext" may send an empty string,
      // e.g. to clear a field.
      if (in.Kind == BrowserInputKind::Char && in.Text.empty()) {
        error = "the field \"text\" is empty";
        return std::nullopt;
      }
      if (in.Kind == BrowserInputKind::CellText) {
        // Column and row are capped at 2^30 so they still fit in an int.
        if (!IntField(j, "col", 0, 1LL << 30, n, error)) return std::nullopt;
        in.X = static_cast<int>(n);
        if (!IntField(j, "row", 0, 1LL << 30, n, error)) return std::nullopt;
        in.Y = static_cast<int>(n);
      }
      if (in.Kind == BrowserInputKind::ItemText) {
        if (!IntField(j, "index", 0, 1LL << 30, n, error)) return std::nullopt;
        in.Index = static_cast<int>(n);
      }
      break;
    }
    case BrowserInputKind::Page:
      if (!IntField(j, "index", 0, 100000, n, error)) return std::nullopt;
      in.Index = static_cast<int>(n);
      break;
    case BrowserInputKind::GridClick:
      if (!IntField(j, "x", -100000, 100000, n, error)) return std::nullopt;
      in.X = static_cast<int>(n);
      if (!IntField(j, "y", -100000, 100000, n, error)) return std::nullopt;
      in.Y = static_cast<int>(n);
      in.Shift = BoolField(j, "shift");
      in.Ctrl = BoolField(j, "ctrl");
      in.Alt = BoolField(j, "alt");
      in.Double = BoolField(j, "double");
      break;
    case BrowserInputKind::Select:
      if (!IntField(j, "index", 0, 1LL << 30, n, error)) return std::nullopt;
      in.Index = static_cast<int>(n);
      in.Shift = BoolField(j, "shift");
      in.Ctrl = BoolField(j, "ctrl");
      in.Double = BoolField(j, "double");
      break;
    case BrowserInputKind::Check:
      if (!IntField(j, "index", 0, 1LL << 30, n, error)) return std::nullopt;
      in.Index = static_cast<int>(n);
      break;
    case BrowserInputKind::Scroll:
      if (!IntField(j, "top", 0, 1LL << 30, n, error)) return std::nullopt;
      // The first row is stored in Index, the same field a page or item index uses.
      in.Index = static_cast<int>(n);
      break;
    case BrowserInputKind::ScrollCols:
      if (!IntField(j, "left", 0, 1LL << 30, n, error)) return std::nullopt;
      in.Index = static_cast<int>(n);
      break;
    case BrowserInputKind::Bounds:
      // Whole numbers in a sane range only; the host fits them to the screen.
      if (!IntField(j, "left", -100000, 100000, n, error)) return std::nullopt;
      in.X = static_cast<int>(n);
      if (!IntField(j, "top", -100000, 100000, n, error)) return std::nullopt;
      in.Y = static_cast<int>(n);
      // Unlike the corner, width and height may not be negative, but 0 is allowed.
      if (!IntField(j, "width", 0, 100000, n, error)) return std::nullopt;
      in.Width = static_cast<int>(n);
      if (!IntField(j, "height", 0, 100000, n, error)) return std::nullopt;
      in.Height = static_cast<int>(n);
      break;
    case BrowserInputKind::Cell:
      if (!IntField(j, "col", 0, 1LL << 30, n, error)) return std::nullopt;
      in.X = static_cast<int>(n);
      if (!IntField(j, "row", 0, 1LL << 30, n, error)) return std::nullopt;
      in.Y = static_cast<int>(n);
      in.Double = BoolField(j, "double");
      break;
    // Click, Focus, Close, Menu and Hover need nothing beyond the target already read.
    default:
      break;
  }
  return in;
}

}  // namespace hostweb
