/*
 * Reads and writes published properties by name through the instance class's property table. The
 * typed Get/Set functions are strict: they raise EPropertyError, or EPropertyConvertError for a
 * value that does not fit. SetPropValue and SetPropValueByPath take ignoreFailures; with it, any
 * failure comes back as a TPropResult status and message, and without it Fail raises. Path access
 * splits a dotted path and walks every segment but the last through object properties or
 * Items_n/Columns_n items. It then applies the last segment as a property, or as line n of a
 * string-list property named Name_n.
 */
#include "platform/component/PropertyAccess.h"

#include <ostream>

#include "platform/core/FloatFormat.h"
#include "platform/core/StringList.h"
#include "platform/component/Collection.h"

namespace platform {

namespace {

// Lets a status print as its enumerator name; "?" covers a value outside the enumerators.
const char* StatusName(TPropStatus s) {
  switch (s) {
    case TPropStatus::psOk: return "psOk";
    case TPropStatus::psNoProperty: return "psNoProperty";
    case TPropStatus::psNotAnObject: return "psNotAnObject";
    case TPropStatus::psBadPath: return "psBadPath";
    case TPropStatus::psIndexOutOfRange: return "psIndexOutOfRange";
    case TPropStatus::psBadValue: return "psBadValue";
    case TPropStatus::psReadOnly: return "psReadOnly";
  }
  return "?";
}

// The single point deciding between raising and returning. psBadValue raises EPropertyConvertError
// and every other status raises EPropertyError; with ignoreFailures the status and message are
// returned instead.
TPropResult Fail(TPropStatus status, const AnsiString& message, bool ignoreFailures) {
  if (!ignoreFailures) {
    if (status == TPropStatus::psBadValue) throw EPropertyConvertError(message);
    throw EPropertyError(message);
  }
  return TPropResult{status, message};
}

AnsiString Quoted(const AnsiString& s) { return "'" + s + "'"; }

// The lookup goes through the instance's class, so inherited properties are found. A missing
// property always raises here, since these helpers have no ignoreFailures.
const TPropInfo& Require(const TPersistent& instance, const AnsiString& name) {
  const TPropInfo* p = GetPropInfo(instance, name);
  if (!p) throw EPropertyError("Property " + name + " does not exist");
  return *p;
}

// ok is computed by the caller from the same property; the lookup is repeated only to name the
// property's actual type in the message.
const TPropInfo& RequireKind(const TPersistent& instance, const AnsiString& name, bool ok) {
  const TPropInfo& p = Require(instance, name);
  if (!ok) throw EPropertyError("Invalid property type: " + name + " is of type " + p.PropType().Name());
  return p;
}

// The kinds stored as an int64 ordinal through GetOrd/SetOrd. Float, string, class and method
// properties use their own accessors.
bool IsOrdinalKind(TTypeKind k) {
  return k == TTypeKind::tkInteger || k == TTypeKind::tkChar || k == TTypeKind::tkEnumeration ||
         k == TTypeKind::tkSet;
}

void CheckWritable(const TPropInfo& p) {
  if (!p.IsWritable()) throw EPropertyError("Property " + p.Name() + " is read-only");
}

// A set value is a bit mask, so with n elements every bit from n up must be clear: for 3 elements,
// 0..7 pass and 8 fails. A shift by 64 or more is undefined, so n >= 64 accepts any mask. A
// negative value cast to unsigned has high bits set and fails otherwise. Other ordinals must lie
// in MinValue..MaxValue.
bool InRange(const TTypeInfo& type, std::int64_t value) {
  if (type.Kind() == TTypeKind::tkSet) {
    const int n = type.ElementType()->EnumCount();
    return n >= 64 || (static_cast<std::uint64_t>(value) >> n) == 0;
  }
  return value >= type.MinValue() && value <= type.MaxValue();
}

// "Name_12" -> ("Name", 12). False when the segment has no "_" followed by
// digits only; an index too large for a line or element is kept as -1.
bool SplitIndexed(const AnsiString& segment, AnsiString& name, long long& index, bool& hasUnderscore) {
  // rfind takes the last underscore, so "My_Name_3" splits into ("My_Name", 3). "Items_" and "_3"
  // fail because the digits or the name are empty.
  const std::string& b = segment.Bytes();
  const std::size_t us = b.rfind('_');
  // Set before any other check, so the caller knows the segment was meant to be indexed even when
  // the split fails.
  hasUnderscore = us != std::string::npos;
  if (!hasUnderscore) return false;
  name = AnsiString::FromBytes(std::string_view(b).substr(0, us));
  const std::string digits = b.substr(us + 1);
  if (digits.empty() || name.IsEmpty()) return false;
  long long n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    // Once n passes 10^9, later digits are still checked but no longer added. An index stays below
    // about 10^10 and cannot overflow long long.
    if (n <= 1000000000LL) n = n * 10 + (c - '0');
  }
  index = n;
  return true;
}

// Walks every segment but the last. On success object is the object the
// last segment applies to.
TPropResult WalkPath(TPersistent& root, const AnsiString& path, TPersistent*& object, AnsiString& last,
                     bool ignoreFailures) {
  // Splits on every dot and keeps empty pieces, so ".Size", "Size." and "Font..Size" are all
  // caught as psBadPath by the check below.
  std::vector<AnsiString> segments;
  const std::string& b = path.Bytes();
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = b.find('.', start);
    segments.push_back(
        AnsiString::FromBytes(std::string_view(b).substr(start, dot == std::string::npos ? std::string::npos : dot - start)));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  for (const AnsiString& s : segments)
    if (s.IsEmpty()) return Fail(TPropStatus::psBadPath, "Invalid property path " + Quoted(path), ignoreFailures);

  TPersistent* current = &root;
  for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
    const AnsiString& segment = segments[i];
    AnsiString name;
    long long index = 0;
    bool hasUnderscore = false;
    const bool indexed = SplitIndexed(segment, name, index, hasUnderscore);
    // Any segment with an underscore before the last one is read as an item index only. It must be
    // Items_n or Columns_n with a valid index, so a property whose own name contains an underscore
    // can only be the last segment.
    if (hasUnderscore) {
      if (!indexed || !(SameText(name, "Items") || SameText(name, "Columns")))
        return Fail(TPropStatus::psBadPath, "Invalid property path " + Quoted(path) + " at " + Quoted(segment),
                    ignoreFailures);
      const TPropInfo* p = GetPropInfo(*current, name);
      // The property must be of class kind and hold a TIndexedItems. A null object or an object of
      // another class gives psNotAnObject.
      auto* items = p && p->Kind() == TTypeKind::tkClass ? dynamic_cast<TIndexedItems*>(p->GetObject(*current)) : nullptr;
      if (!items)
        return Fail(TPropStatus::psNotAnObject, name + " of " + current->ClassName() + " is not a list of items",
                    ignoreFailures);
      // The index has digits only, so it is never negative and only the upper bound is checked:
      // with 3 items, Items_2 is the last that passes and Items_3 fails.
      if (index >= items->ItemCount())
        return Fail(TPropStatus::psIndexOutOfRange,
                    "Index " + IntToStr(index) + " of " + name + " is out of range (" + IntToStr(items->ItemCount()) +
                        " items)",
                    ignoreFailures);
      // The cast to int is in range because index is below ItemCount.
      current = items->ItemAt(static_cast<int>(index));
      if (!current) return Fail(TPropStatus::psNotAnObject, "No item at " + Quoted(segment), ignoreFailures);
      continue;
    }
    const TPropInfo* p = GetPropInfo(*current, segment);
    if (!p)
      return Fail(TPropStatus::psNoProperty,
                  "Property " + segment + " does not exist in " + AnsiString(current->ClassName()), ignoreFailures);
    // A non-class property, a null object and an object that is no TPersistent all end here as
    // psNotAnObject.
    auto* next = p->Kind() == TTypeKind::tkClass ? dynamic_cast<TPersistent*>(p->GetObject(*current)) : nullptr;
    if (!next)
      return Fail(TPropStatus::psNotAnObject, "Property " + segment + " does not hold an object", ignoreFailures);
    current = next;
  }
  // The last segment is handed back unresolved so the caller can try it as a property first and as
  // an indexed line second. For example, "Font.Size" leaves object as the Font and last as "Size".
  object = current;
  last = segments.back();
  return TPropResult();
}

// Line n of the string-list property named by "Name_n"; list is null when
// the segment is no such form.
TStringList* IndexedLines(TPersistent& object, const AnsiString& segment, long long& line) {
  AnsiString name;
  bool hasUnderscore = false;
  if (!SplitIndexed(segment, name, line, hasUnderscore)) return nullptr;
  const TPropInfo* p = GetPropInfo(object, name);
  if (!p || !p->PropType().IsStringList()) return nullptr;
  return dynamic_cast<TStringList*>(p->GetObject(object));
}

}  // namespace

std::ostream& operator<<(std::ostream& os, TPropStatus status) { return os << StatusName(status); }

// The message is appended only when there is one, so a plain success prints as "psOk".
std::ostream& operator<<(std::ostream& os, const TPropResult& result) {
  os << result.Status;
  if (!result.Message.IsEmpty()) os << " (" << result.Message << ")";
  return os;
}

// Every accessor in this file reaches properties through this lookup, so all of them see inherited
// properties.
const TPropInfo* GetPropInfo(const TPersistent& instance, const AnsiString& name) {
  return instance.ClassType().FindProperty(name);
}

bool IsPublishedProp(const TPersistent& instance, const AnsiString& name) {
  return GetPropInfo(instance, name) != nullptr;
}

TTypeKind PropType(const TPersistent& instance, const AnsiString& name) { return Require(instance, name).Kind(); }

const TTypeInfo& PropTypeInfo(const TPersistent& instance, const AnsiString& name) {
  return Require(instance, name).PropType();
}

std::int64_t GetOrdProp(const TPersistent& instance, const AnsiString& name) {
  const TPropInfo& p = Require(instance, name);
  RequireKind(instance, name, IsOrdinalKind(p.Kind()));
  return p.GetOrd(instance);
}

// Checks run in order: kind, then writability, then range. Unlike the text setters, this one
// rejects an out-of-range ordinal or a set mask with bits beyond its elements before storing it.
void SetOrdProp(TPersistent& instance, const AnsiString& name, std::int64_t value) {
  const TPropInfo& p = Require(instance, name);
  RequireKind(instance, name, IsOrdinalKind(p.Kind()));
  CheckWritable(p);
  if (!InRange(p.PropType(), value))
    throw EPropertyConvertError("Invalid property value " + IntToStr(value) + " for " + name);
  p.SetOrd(instance, value);
}

AnsiString GetEnumProp(const TPersistent& instance, const AnsiString& name) {
  const TPropInfo& p = Require(instance, name);
  RequireKind(instance, name, p.Kind() == TTypeKind::tkEnumeration);
  return p.PropType().OrdinalToText(p.GetOrd(instance));
}

void SetEnumProp(TPersistent& instance, const AnsiString& name, const AnsiString& identifier) {
  const TPropInfo& p = Require(instance, name);
  RequireKind(instance, name, p.Kind() == TTypeKind::tkEnumeration);
  CheckWritable(p);
  // The identifier is trimmed first, so " alRight " matches; a negative result means no element of
  // that name.
  const std::int64_t v = p.PropType().EnumValue(Trim(identifier));
  if (v < 0) throw EPropertyConvertError("Invalid property value " + Quoted(identifier) + " for " + name);
  p.SetOrd(instance, v);
}

AnsiString GetSetProp(const TPersistent& instance, const AnsiString& name) {
  const TPropInfo& p = Require(instance, name);
  RequireKind(instance, name, p.Kind() == TTypeKind::tkSet);
  return p.PropType().OrdinalToText(p.GetOrd(instance));
}

// Parsing and the writability check are left to the text setter, called with ignoreFailures false
// so every failure raises.
void SetSetProp(TPersistent& instance, const AnsiString& name, const AnsiString& text) {
  const TPropInfo& p = Require(instance, name);
  RequireKind(instance, name, p.Kind() == TTypeKind::tkSet);
  SetPropValue(instance, p, text, false);
}

AnsiString GetStrProp(const TPersistent& instance, const AnsiString& name) {
  const TPropInfo& p = Require(instance, name);
  RequireKind(instance, name, p.Kind() == TTypeKind::tkString);
  return p.GetStr(instance);
}

void SetStrProp(TPersistent& instance, const AnsiString& name, const AnsiString& value) {
  const TPropInfo& p = Require(instance, name);
  RequireKind(instance, name, p.Kind() == TTypeKind::tkString);
  CheckWritable(p);
  p.SetStr(instance, value);
}

double GetFloatProp(const TPersistent& instance, const AnsiString& name) {
  const TPropInfo& p = Require(instance, name);
  RequireKind(instance, name, p.Kind() == TTypeKind::tkFloat);
  return p.GetFloat(instance);
}

void SetFloatProp(TPersistent& instance, const AnsiString& name, double value) {
  const TPropInfo& p = Require(instance, name);
  RequireKind(instance, name, p.Kind() == TTypeKind::tkFloat);
  CheckWritable(p);
  p.SetFloat(instance, value);
}

TObject* GetObjectProp(const TPersistent& instance, const AnsiString& name) {
  const TPropInfo& p = Require(instance, name);
  RequireKind(instance, name, p.Kind() == TTypeKind::tkClass);
  return p.GetObject(instance);
}

void SetObjectProp(TPersistent& instance, const AnsiString& name, TObject* value) {
  const TPropInfo& p = Require(instance, name);
  RequireKind(instance, name, p.Kind() == TTypeKind::tkClass);
  CheckWritable(p);
  // SetObject reports false when the object does not fit the property's class, and the message
  // then names the class expected.
  if (!p.SetObject(instance, value))
    throw EPropertyConvertError("Invalid property value: " + name + " takes a " + p.PropType().Name());
}

TMethod GetMethodProp(const TPersistent& instance, const AnsiString& name) {
  const TPropInfo& p = Require(instance, name);
  RequireKind(instance, name, p.Kind() == TTypeKind::tkMethod);
  return p.GetMethod(instance);
}

void SetMethodProp(TPersistent& instance, const AnsiString& name, const TMethod& value) {
  const TPropInfo& p = Require(instance, name);
  RequireKind(instance, name, p.Kind() == TTypeKind::tkMethod);
  CheckWritable(p);
  // SetMethod reports false when the handler does not match the event type.
  if (!p.SetMethod(instance, value))
    throw EPropertyConvertError("Invalid property value: the handler does not fit " + name + " (" +
                                p.PropType().Name() + ")");
}

// Never raises for an unknown name; it returns psNoProperty instead. Ordinals go through
// OrdinalToText, so enumerations and sets read as their identifiers. Class and method properties
// give psBadValue.
TPropResult GetPropValue(const TPersistent& instance, const AnsiString& name, AnsiString& text) {
  const TPropInfo* p = GetPropInfo(instance, name);
  if (!p) return TPropResult{TPropStatus::psNoProperty, "Property " + name + " does not exist"};
  switch (p->Kind()) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
    case TTypeKind::tkEnumeration:
    case TTypeKind::tkSet:
      text = p->PropType().OrdinalToText(p->GetOrd(instance));
      return TPropResult();
    case TTypeKind::tkFloat:
      text = FloatToStr(p->GetFloat(instance));
      return TPropResult();
    case TTypeKind::tkString:
      text = p->GetStr(instance);
      return TPropResult();
    case TTypeKind::tkClass:
    case TTypeKind::tkMethod:
      break;
  }
  return TPropResult{TPropStatus::psBadValue, "Property " + name + " has no text form"};
}

// Resolves the name, then shares the per-kind conversion with the TPropInfo overload.
TPropResult SetPropValue(TPersistent& instance, const AnsiString& name, const AnsiString& text, bool ignoreFailures) {
  const TPropInfo* p = GetPropInfo(instance, name);
  if (!p)
    return Fail(TPropStatus::psNoProperty,
                "Property " + name + " does not exist in " + AnsiString(instance.ClassName()), ignoreFailures);
  return SetPropValue(instance, *p, text, ignoreFailures);
}

TPropResult SetPropValue(TPersistent& instance, const TPropInfo& p, const AnsiString& text, bool ignoreFailures) {
  const AnsiString invalid = "Invalid property value " + Quoted(text) + " for " + p.Name();
  try {
    switch (p.Kind()) {
      case TTypeKind::tkInteger:
      case TTypeKind::tkChar:
      case TTypeKind::tkEnumeration:
      case TTypeKind::tkSet: {
        std::int64_t v = 0;
        // The text is parsed before writability is checked, so a bad text on a read-only property
        // reports psBadValue rather than psReadOnly.
        if (!p.PropType().OrdinalFromText(text, v)) return Fail(TPropStatus::psBadValue, invalid, ignoreFailures);
        if (!p.IsWritable())
          return Fail(TPropStatus::psReadOnly, "Property " + p.Name() + " is read-only", ignoreFailures);
        p.SetOrd(instance, v);
        return TPropResult();
      }
      case TTypeKind::tkFloat: {
        double v = 0;
        if (!TryStrToFloat(text, v)) return Fail(TPropStatus::psBadValue, invalid, ignoreFailures);
        if (!p.IsWritable())
          return Fail(TPropStatus::psReadOnly, "Property " + p.Name() + " is read-only", ignoreFailures);
        p.SetFloat(instance, v);
        return TPropResult();
      }
      // A string is stored as given, with no parsing, so only writability can refuse it.
      case TTypeKind::tkString:
        if (!p.IsWritable())
          return Fail(TPropStatus::psReadOnly, "Property " + p.Name() + " is read-only", ignoreFailures);
        p.SetStr(instance, text);
        return TPropResult();
      case TTypeKind::tkClass:
      case TTypeKind::tkMethod:
        break;
    }
    // Reached only for class and method properties, which have no text form.
    return Fail(TPropStatus::psBadValue, "Property " + p.Name() + " cannot be set from text", ignoreFailures);
  } catch (const Exception& e) {
    // Without ignoreFailures nothing is caught here: Fail's own errors and
    // the setter's reach the caller as they are.
    if (!ignoreFailures) throw;
    // With ignoreFailures, any exception a setter raises becomes psBadValue carrying its message,
    // whatever its class.
    return TPropResult{TPropStatus::psBadValue, e.Message()};
  }
}

TPropResult GetPropValueByPath(const TPersistent& root, const AnsiString& path, AnsiString& text) {
  TPersistent* object = nullptr;
  AnsiString last;
  // Reading walks the same way as writing; nothing is changed.
  TPropResult walked = WalkPath(const_cast<TPersistent&>(root), path, object, last, true);
  // Walking always ignores failures here, so a bad path returns its status rather than raising.
  if (!walked) return walked;
  // A real property of that name wins over the line form: "Lines_2" is read as a property when one
  // is so named.
  if (GetPropInfo(*object, last)) return GetPropValue(*object, last, text);
  long long line = 0;
  if (TStringList* lines = IndexedLines(*object, last, line)) {
    // Reading never grows the list; a line at or past Count gives psIndexOutOfRange.
    if (line >= lines->Count())
      return TPropResult{TPropStatus::psIndexOutOfRange, "Line " + IntToStr(line) + " does not exist"};
    text = (*lines)[static_cast<int>(line)];
    return TPropResult();
  }
  return TPropResult{TPropStatus::psNoProperty,
                     "Property " + last + " does not exist in " + AnsiString(object->ClassName())};
}

TPropResult SetPropValueByPath(TPersistent& root, const AnsiString& path, const AnsiString& text,
                               bool ignoreFailures) {
  TPersistent* object = nullptr;
  AnsiString last;
  TPropResult walked = WalkPath(root, path, object, last, ignoreFailures);
  if (!walked) return walked;
  if (const TPropInfo* p = GetPropInfo(*object, last)) return SetPropValue(*object, *p, text, ignoreFailures);
  long long line = 0;
  if (TStringList* lines = IndexedLines(*object, last, line)) {
    if (line > kMaxLineIndex)
      return Fail(TPropStatus::psIndexOutOfRange, "Line " + IntToStr(line) + " is beyond the last line allowed",
                  ignoreFailures);
    while (lines->Count() <= line) lines->Add(AnsiString());
    lines->SetString(static_cast<int>(line), text);
    return TPropResult();
  }
  // The last segment is neither a property nor a Name_n line of a string list.
  return Fail(TPropStatus::psNoProperty, "Property " + last + " does not exist in " + AnsiString(object->ClassName()),
              ignoreFailures);
}

}  // namespace platform
