/*
 * Serves the saved query schemes of the session's user and program as a provider, and changes them
 * through Insert, Delete and Rename. Each of these calls first passes RequireOwner, so it reaches
 * only the session's own user and connected program. Load only sets loaded_; until then
 * OpenProvider answers the field list with no rows, and afterwards it reads the schemes ordered by
 * name and keeps their count for RecordCount. Insert and Rename check the name, then look up
 * existing rows inside a write transaction under a lock key per database, user and program. Their
 * refusals come back as text, not exceptions.
 */
#include "server/objects/SchemeProvider.h"

#include "platform/data/Delta.h"
#include "platform/data/ReconcileAnswer.h"
#include "server/company/CompanyCatalogue.h"
#include "server/core/DbText.h"
#include "server/core/Sessions.h"
#include "server/storage/Transaction.h"

namespace server {

using platform::DataPacket;
using platform::FieldMeta;

namespace {

const std::string kTable = company::kSchemeTable;

// Strips only spaces and tabs from both ends; for example " ab\t" gives "ab", and an all-blank
// input gives "".
std::string Trim(std::string_view s) {
  std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  std::size_t e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

// Trims the name; the refusal text when it cannot be a scheme name.
std::string NameProblem(std::string& name) {
  name = Trim(name);
  if (name.empty()) return "The scheme name is empty.";
  // Only bytes below 0x20 and 0x7F count as control characters; bytes from 0x80 up, as in
  // multi-byte UTF-8 text, pass.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return "The scheme name holds a control character.";
  if (CodePageLength(name) > static_cast<std::size_t>(company::kSchemeNameBytes))
    return "The scheme name \"" + name + "\" is longer than " + std::to_string(company::kSchemeNameBytes) +
           " characters.";
  return {};
}

std::string Taken(const std::string& name) {
  return "A scheme named \"" + name + "\" exists already; nothing was changed.";
}

std::string Missing(const std::string& name) { return "There is no scheme named \"" + name + "\"."; }

}  // namespace

void SchemeProvider::RequireOwner(const std::string& user, const std::string& program) const {
  session_.RequireConnected();
  session_.RequireUser(user);
  session_.RequireProgram(program);
  // Matching user and program is not enough; the session must also hold a rights record for its
  // program.
  if (!session_.HasRightsRecord())
    throw EServerRefusal("The user " + session_.User().userId + " has no rights for the program " +
                         session_.Program() + ".");
}

std::string SchemeProvider::Load(const std::string& user, const std::string& program) {
  RequireOwner(user, program);
  // The arguments serve only the owner check; OpenProvider later reads the user and program from
  // the session itself.
  loaded_ = true;
  return {};
}

std::string SchemeProvider::Insert(const Scheme& scheme) {
  RequireOwner(scheme.user, scheme.program);
  std::string name = scheme.name;
  if (std::string problem = NameProblem(name); !problem.empty()) return problem;
  int page = -1;
  bool replace = false;
  try {
    // A value that AsInteger or AsBool cannot convert raises platform::Exception, which becomes a
    // refusal text here instead of reaching the caller.
    page = scheme.page.AsInteger();
    replace = scheme.replace.AsBool();
  } catch (const platform::Exception&) {
    return "The page or the replace flag of the scheme is not understood.";
  }
  if (page < 0 || page > 2) return "The page of a scheme is 0, 1 or 2.";
  if (scheme.text.find('\0') != std::string::npos) return "The scheme text holds a NUL character.";

  const std::string& user = session_.User().userId;
  const std::string& program = session_.Program();
  storage::Connection& db = session_.Db();
  storage::Transaction t = db.Begin(storage::TransactionMode::Write);
  // One writer per user and program at a time, so the bound holds.
  db.LockKey("schemes " + session_.Database() + "." + user + "." + program);
  // The lock key names the database, so the same user and program in another company database gets
  // its own lock.
  auto found = db.Execute("SELECT 1 FROM " + kTable + " WHERE NCONDITION = ? AND CREATOR = ? AND PROGRAMME = ?",
                          {name, user, program});
  if (!found.rows.empty()) {
    // With replace false, a taken name is refused before anything is written.
    if (!replace) return Taken(name);
    // Replacing keeps the name, creator and programme, and sets the text, the page and CREATE_DATE
    // to the server's Today().
    db.Execute("UPDATE " + kTable +
                   " SET VCONDITION = ?, ACTIVE_PAGE = ?, CREATE_DATE = ? "
                   "WHERE NCONDITION = ? AND CREATOR = ? AND PROGRAMME = ?",
               {scheme.text, static_cast<std::int64_t>(page), Today(), name, user, program});
  } else {
    auto count = db.Execute("SELECT COUNT(*) FROM " + kTable + " WHERE CREATOR = ? AND PROGRAMME = ?", {user, program});
    // Only new names are counted. With kMaxSchemes at 200 and 200 rows already kept, a new scheme
    // is refused, while replacing a taken name never reaches this check.
    if (count.rows.at(0).at(0).AsInteger() >= kMaxSchemes)
      return "You keep " + std::to_string(kMaxSchemes) + " schemes for this program, as many as the server keeps; " +
             "delete some first.";
    db.Execute("INSERT INTO " + kTable +
                   " (NCONDITION, CREATOR, PROGRAMME, VCONDITION, ACTIVE_PAGE, CREATE_DATE) VALUES (?, ?, ?, ?, ?, ?)",
               {name, user, program, scheme.text, static_cast<std::int64_t>(page), Today()});
  }
  t.Commit();
  return {};
}

std::string SchemeProvider::Delete(const std::string& name, const std::string& user, const std::string& program) {
  RequireOwner(user, program);
  // The name is trimmed but not checked by NameProblem. When affectedRows is zero, no scheme of
  // that name exists for this user and program, and the call answers Missing.
  std::string trimmed = Trim(name);
  auto r = session_.Db().Execute("DELETE FROM " + kTable + " WHERE NCONDITION = ? AND CREATOR = ? AND PROGRAMME = ?",
                                 {trimmed, session_.User().userId, session_.Program()});
  return r.affectedRows ? std::string() : Missing(trimmed);
}

std::string SchemeProvider::Rename(const std::string& oldName, const std::string& oldUser,
                                   const std::string& oldProgram, const std::string& newName,
                                   const std::string& newUser, const std::string& newProgram) {
  // Both triples must be the session's own, so they necessarily name the same user and program.
  RequireOwner(oldUser, oldProgram);
  RequireOwner(newUser, newProgram);
  // Only the old name is trimmed; the new one goes through NameProblem, which trims and checks it.
  std::string from = Trim(oldName), to = newName;
  if (std::string problem = NameProblem(to); !problem.empty()) return problem;
  const std::string& user = session_.User().userId;
  const std::string& program = session_.Program();
  storage::Connection& db = session_.Db();
  storage::Transaction t = db.Begin(storage::TransactionMode::Write);
  db.LockKey("schemes " + session_.Database() + "." + user + "." + program);
  const std::string find = "SELECT 1 FROM " + kTable + " WHERE NCONDITION = ? AND CREATOR = ? AND PROGRAMME = ?";
  // Runs before the same-name shortcut, so renaming a scheme that does not exist to its own name
  // still answers Missing.
  if (db.Execute(find, {from, user, program}).rows.empty()) return Missing(from);
  if (to == from) return {};
  // A new name that another scheme already holds is refused instead of being overwritten.
  if (!db.Execute(find, {to, user, program}).rows.empty()) return Taken(to);
  db.Execute("UPDATE " + kTable + " SET NCONDITION = ? WHERE NCONDITION = ? AND CREATOR = ? AND PROGRAMME = ?",
             {to, from, user, program});
  t.Commit();
  return {};
}

platform::DataPacket SchemeProvider::OpenProvider(const platform::AnsiString&, const platform::ProviderRequest&) {
  session_.RequireConnected();
  DataPacket packet;
  packet.codePage = platform::ProcessCodePage();
  // The field list is answered even before Load. ActivePage is the client's name for ACTIVE_PAGE,
  // and CREATE_DATE travels as eight characters.
  packet.fields = {FieldMeta{"NCONDITION", platform::ftString, company::kSchemeNameBytes, 0, platform::mfKey, {}},
                   FieldMeta{"CREATOR", platform::ftString, 20, 0, platform::mfKey, {}},
                   FieldMeta{"PROGRAMME", platform::ftString, 20, 0, platform::mfKey, {}},
                   FieldMeta{"VCONDITION", platform::ftMemo, 0, 0, 0, {}},
                   FieldMeta{"ActivePage", platform::ftInteger, 0, 0, 0, {}},
                   FieldMeta{"CREATE_DATE", platform::ftString, 8, 0, 0, {}}};
  // Reset on every opening, so RecordCount reports 0 until Load has been called.
  count_ = 0;
  if (!loaded_) return packet;
  auto r = session_.Db().Execute("SELECT NCONDITION, CREATOR, PROGRAMME, VCONDITION, ACTIVE_PAGE, CREATE_DATE FROM " +
                                     kTable + " WHERE CREATOR = ? AND PROGRAMME = ? ORDER BY NCONDITION",
                                 {session_.User().userId, session_.Program()});
  for (const auto& values : r.rows) {
    platform::DataRow row;
    for (std::size_t i = 0; i < values.size(); ++i) {
      // Index 4 is ACTIVE_PAGE in the SELECT order and becomes an integer, with NULL read as 0;
      // the other columns become texts through FromDb, with NULL read as "".
      if (i == 4) row.values.push_back(static_cast<int>(values[i].IsNull() ? 0 : values[i].AsInteger()));
      else row.values.push_back(platform::Variant(FromDb(values[i].IsNull() ? std::string() : values[i].AsText())));
    }
    packet.rows.push_back(std::move(row));
  }
  count_ = static_cast<int>(packet.rows.size());
  return packet;
}

platform::DataPacket SchemeProvider::NextPacket(const platform::AnsiString& provider,
                                                const platform::ProviderRequest& request) {
  // The first packet holds every scheme.
  DataPacket packet = OpenProvider(provider, request);
  // OpenProvider is reused for its field list, which also runs the query again and resets count_;
  // the rows are dropped, so a later packet carries none.
  packet.rows.clear();
  return packet;
}

platform::ReconcileAnswer SchemeProvider::ApplyDelta(const platform::AnsiString&, const platform::Delta&, int) {
  // Always refuses and points the client to the calls that change schemes.
  throw EServerRefusal("Saved schemes are changed through InsertConTable, DeleteConTable and ChangeConName.");
}

}  // namespace server
