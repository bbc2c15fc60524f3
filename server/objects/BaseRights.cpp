/*
 * Evaluates base-data rights. BASE_LIMITED policy texts are parsed into per-table limits, and a
 * program's "<prefix>BASE" setting becomes a BaseCheck that answers, per reference value, whether
 * the named base row is permitted. BaseCheck::Of reads the session's program definition and rights
 * record once. Permits then reads the base row on the session's connection and caches the answer
 * per reference. BaseKeyText builds the padded key text the module uses.
 */
#include "server/objects/BaseRights.h"

#include "server/company/CompanyText.h"

namespace server {

namespace {


// Each piece is trimmed and empty pieces are kept, e.g. "a;;b" gives "a", "", "b"; an empty text
// gives one empty piece.
std::vector<std::string> Split(std::string_view text, std::string_view separators) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t at = text.find_first_of(separators, start);
    out.push_back(company::TrimBlanks(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start)));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return out;
}

}  // namespace

std::optional<std::vector<BaseLimit>> ParseBaseLimits(std::string_view text) {
  std::vector<BaseLimit> limits;
  for (const std::string& entry : Split(text, ";\r\n")) {
    if (entry.empty()) continue;
    std::size_t eq = entry.find('='), dot = entry.find('.');
    // The dot must precede the '=': "CMSMV.MV004=D03" parses, while an entry without a dot,
    // without '=' or with its dot after the '=' invalidates the whole text.
    if (eq == std::string::npos || dot == std::string::npos || dot > eq) return std::nullopt;
    BaseLimit limit{company::UpperAscii(company::TrimBlanks(entry.substr(0, dot))),
                    company::UpperAscii(company::TrimBlanks(entry.substr(dot + 1, eq - dot - 1))),
                    {}};
    if (limit.table.empty() || limit.column.empty()) return std::nullopt;
    // Values are trimmed, empty ones are dropped and case is kept, e.g. "D03, ,D09" gives {D03,
    // D09}.
    for (const std::string& v : Split(std::string_view(entry).substr(eq + 1), ","))
      if (!v.empty()) limit.values.insert(v);
    for (BaseLimit& known : limits)
      if (known.table == limit.table) return std::nullopt;  // one entry per table
    limits.push_back(std::move(limit));
  }
  return limits;
}

std::string SettingsPrefix(std::string_view prefix) {
  std::string p = company::UpperAscii(company::TrimBlanks(prefix));
  // "m11" becomes "M11_" and "M11_" stays the same; any text that already holds an underscore gets
  // nothing appended.
  if (p.find('_') == std::string::npos) p += "_";
  return p;
}

std::optional<BaseCheck> BaseCheck::Of(ServerSession& session, std::string prefix) {
  std::string reference = session.Definition().Value(SettingsPrefix(prefix) + "BASE");
  std::size_t colon = reference.find(':');
  // Without a BASE setting, or with no colon in it, the rows are not limited.
  if (reference.empty() || colon == std::string::npos) return std::nullopt;
  BaseCheck check;
  check.session_ = &session;
  check.column_ = company::UpperAscii(company::TrimBlanks(reference.substr(0, colon)));
  check.baseTable_ = company::UpperAscii(company::TrimBlanks(reference.substr(colon + 1)));
  std::optional<std::vector<BaseLimit>> limits = ParseBaseLimits(session.Rights().baseLimited);
  // A parsed policy without an entry for the base table leaves the rows unlimited. An unparsable
  // policy leaves limit_ empty but still returns a check, and its Permits refuses every reference.
  if (limits) {
    bool limited = false;
    for (BaseLimit& l : *limits)
      if (l.table == check.baseTable_) {
        check.limit_ = std::move(l);
        limited = true;
      }
    if (!limited) return std::nullopt;
  }
  // baseKey_ becomes the first key column in catalogue order; with no such table or key it stays
  // empty and Permits refuses everything.
  if (const storage::TableDef* base = session.Context().CompanyCatalogue().FindTable(check.baseTable_))
    for (const storage::ColumnDef& c : base->columns)
      if (c.key && check.baseKey_.empty()) check.baseKey_ = c.name;
  // A limit on a column the base table does not have permits nothing.
  const storage::TableDef* base = session.Context().CompanyCatalogue().FindTable(check.baseTable_);
  if (check.limit_ && (!base || !base->FindColumn(check.limit_->column))) check.limit_.reset();
  return check;
}

bool BaseCheck::Permits(const std::string& reference) {
  // No limit or no base key means refusal, not permission.
  if (!limit_ || baseKey_.empty()) return false;
  auto known = known_.find(reference);
  if (known != known_.end()) return known->second;
  // The table and column names come from the setting and the policy; only the reference is bound
  // as a parameter, after trimming.
  auto r = session_->Db().Execute("SELECT " + limit_->column + " FROM " + baseTable_ + " WHERE " + baseKey_ + " = ?",
                                  {company::TrimBlanks(reference)});
  // Only a Text value can match, so a NULL or non-text column value refuses. The cache is keyed by
  // the untrimmed reference.
  bool permitted = !r.rows.empty() && r.rows[0][0].Type() == storage::ValueType::Text &&
                   limit_->values.count(company::TrimBlanks(r.rows[0][0].AsText())) > 0;
  known_[reference] = permitted;
  return permitted;
}

// Only Text columns found in the table are padded, up to their size as measured by DbLength, e.g.
// "E01" in a size-10 column gets seven blanks. Longer values are kept whole, and values beyond the
// key's length are ignored.
std::string BaseKeyText(const storage::TableDef& table, const std::vector<std::string>& key,
                        const std::vector<std::string>& values) {
  std::string text;
  for (std::size_t i = 0; i < key.size() && i < values.size(); ++i) {
    std::string v = values[i];
    const storage::ColumnDef* c = table.FindColumn(key[i]);
    if (c && c->type == storage::ColumnType::Text) {
      std::size_t length = company::DbLength(v);
      if (length < static_cast<std::size_t>(c->size)) v.append(static_cast<std::size_t>(c->size) - length, ' ');
    }
    text += (i ? "-" : "") + v;
  }
  return text;
}

}  // namespace server
