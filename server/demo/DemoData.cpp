/*
 * Writes the demo installation: a company database filled with generated employees, change slips
 * and reference data, plus the system records for its users, programs, rights and messages.
 * MakeEmployees and WriteSlips use fixed-seed generators, so equal options always give equal data.
 * The Writer checks every row against the company catalogue and adds the system columns.
 * SeedCompany replaces the demo tables in one transaction. SeedSystem rewrites the system records,
 * and KeepDemo chooses between a full seed and a system-only refresh, depending on whether the
 * company row exists.
 */
#include "server/demo/DemoData.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string_view>
#include <tuple>

#include "platform/core/Exceptions.h"
#include "server/company/CompanyCatalogue.h"
#include "server/company/CompanyText.h"
#include "server/core/SystemData.h"
#include "server/demo/DemoNames.h"
#include "server/demo/MessageTexts.h"

namespace demo {

// The voucher formats' texts (formats/*.txt, compiled in).
extern const std::string_view kFormat_VORN21_standard;
extern const std::string_view kFormat_VORN21_simple;
extern const std::string_view kFormat_BASE01_standard;

namespace {

using storage::Value;
namespace chr = std::chrono;

// The personnel change slip program. Its rights, settings, sign-off route and formats are keyed by
// this code.
constexpr const char* kProgram = "VORN21";
constexpr const char* kTestProgram = "TestPrg";
// The positions program (module Base01C.so): a base-data window on CMSMJ
// built on the framework's base program form.
constexpr const char* kPositionsProgram = "BASE01";
// Sixteen characters: the date without separators, then the time.
constexpr const char* kCreatedOn = "2025010208:00:00";  // the form of the server's stamps

// Views UTF-8 literals as plain char text for the storage.
std::string U(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// A small generator with the same sequence everywhere (the standard
// distributions are not portable).
class Random {
 public:
  // The multiplier spreads small seeds such as 1 and 2 apart; the +1 keeps seed 0 from starting at
  // state 0.
  explicit Random(unsigned seed) : state_(seed * 2654435761u + 1) {}
  unsigned Next() {
    // A 64-bit linear congruential step. Only the high bits are returned, because the low bits of
    // such a generator repeat quickly.
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<unsigned>(state_ >> 33);
  }
  // n must be positive. The result lies in [0, n).
  int Below(int n) { return static_cast<int>(Next() % static_cast<unsigned>(n)); }
  // Inclusive at both ends: Between(1, 3) returns 1, 2 or 3.
  int Between(int low, int high) { return low + Below(high - low + 1); }
  bool Chance(int percent) { return Below(100) < percent; }

 private:
  std::uint64_t state_;
};

chr::sys_days Day(int y, unsigned m, unsigned d) { return chr::sys_days(chr::year(y) / m / d); }

// Dates are stored as YYYYMMDD, so 30 November 2025 becomes "20251130".
std::string Text(chr::sys_days day) {
  chr::year_month_day ymd(day);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d%02u%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()));
  return buffer;
}

chr::sys_days AddYears(chr::sys_days day, int years) {
  chr::year_month_day ymd(day);
  chr::year_month_day moved = (ymd.year() + chr::years(years)) / ymd.month() / ymd.day();
  // An invalid moved date can only be 29 February in a year that is not a leap year, so it falls
  // back to the month's last day: 2024-02-29 plus one year gives 2025-02-28.
  if (!moved.ok()) moved = moved.year() / moved.month() / chr::last;  // 29 February
  return chr::sys_days(moved);
}

chr::sys_days RandomDay(Random& r, chr::sys_days from, chr::sys_days to) {
  // Inclusive range. When `to` is not after `from`, the result is `from`.
  int span = static_cast<int>((to - from).count());
  return from + chr::days(span <= 0 ? 0 : r.Between(0, span));
}

// Writes rows into one table of the catalogue. Column names are checked
// against the catalogue, texts against their size in code-page bytes, and
// the system columns are stamped when the row leaves them out.
class Writer {
 public:
  Writer(storage::Connection& db, const std::string& companyId) : db_(db), companyId_(companyId) {}

  // Throws platform::Exception for an unknown table or column, or for a text longer than the
  // column holds in code-page bytes. Multi-byte UTF-8 text can therefore pass its character count
  // and still be refused.
  void Insert(const char* table, std::vector<std::pair<const char*, Value>> values) {
    const storage::TableDef* def = company::CompanyCatalogue().FindTable(table);
    if (!def) throw platform::Exception(std::string("demo data: no table ") + table);
    // Tables with a FLAG column carry the system columns. Each stamp is added only when the caller
    // did not give that column, so a slip's CREATOR "clerk" overrides "admin".
    if (def->FindColumn("FLAG")) {
      auto given = [&](const char* c) {
        for (const auto& v : values)
          if (company::SameText(v.first, c)) return true;
        return false;
      };
      const std::pair<const char*, Value> stamps[] = {{"COMPANY", companyId_}, {"CREATOR", "admin"},
                                                       {"USR_GROUP", "G01"},   {"CREATE_DATE", kCreatedOn},
                                                       {"MODIFIER", ""},      {"MODI_DATE", ""},
                                                       {"FLAG", 1.0}};
      for (const auto& s : stamps)
        if (!given(s.first)) values.push_back(s);
    }
    std::string sql = "INSERT INTO " + def->name + " (";
    std::string marks;
    std::vector<Value> params;
    for (const auto& [name, value] : values) {
      const storage::ColumnDef* column = def->FindColumn(name);
      if (!column) throw platform::Exception("demo data: " + def->name + " has no column " + name);
      if (column->type == storage::ColumnType::Text && value.Type() == storage::ValueType::Text &&
          company::DbLength(value.AsText()) > static_cast<std::size_t>(column->size))
        throw platform::Exception("demo data: " + def->name + "." + column->name + " cannot hold \"" + value.AsText() + "\"");
      sql += (params.empty() ? "" : ", ") + column->name;
      marks += params.empty() ? "?" : ", ?";
      params.push_back(value);
    }
    // For example, two values in table T give "INSERT INTO T (A, B) VALUES (?, ?)", with column
    // names spelled as the catalogue spells them.
    db_.Execute(sql + ") VALUES (" + marks + ")", params);
  }

 private:
  storage::Connection& db_;
  std::string companyId_;
};

struct Employee {
  std::string code, name, companyCode, dept, position, grade;
  std::string payType, fullAttendance, payMethod, overtime;
  chr::sys_days hired, born;
  std::string resigned, retired, education, sex;
};

// A random code from a list, which must not be empty.
std::string Pick(Random& r, std::span<const CodeName> list) { return list[static_cast<std::size_t>(r.Below(static_cast<int>(list.size())))].code; }

std::string NameOf(std::span<const CodeName> list, const std::string& code) {
  for (const auto& item : list)
    if (code == item.code) return U(item.name);
  return {};
}

int IndexOf(std::span<const CodeName> list, const std::string& code) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (code == list[i].code) return static_cast<int>(i);
  return 0;
}

// The employees follow from options.seed alone; the fixed "today" keeps resignations and
// retirements the same on every run. Codes run E00001, E00002 and so on.
std::vector<Employee> MakeEmployees(const DemoOptions& options) {
  Random r(options.seed);
  const chr::sys_days today = Day(2025, 11, 30);
  // Positions by share of the work force, from the top (J01) down.
  const int shares[] = {0, 0, 5, 5, 8, 10, 15, 15, 12, 30};
  std::vector<Employee> staff;
  std::set<std::string> names;
  // Each entry of `shares` is a position's percentage of the staff. They add up to 100 and are
  // accumulated against a roll from 0 to 99.
  for (int i = 1; i <= options.employees; ++i) {
    Employee e;
    char code[16];
    std::snprintf(code, sizeof code, "E%05d", i);
    e.code = code;
    // A surname plus one or two given-name parts, redrawn until the name is new. Once 20000 names
    // are taken, a duplicate is accepted so that the loop ends.
    do {
      e.name = U(DemoSurnames()[static_cast<std::size_t>(r.Below(static_cast<int>(DemoSurnames().size())))]);
      int parts = r.Chance(70) ? 2 : 1;
      for (int p = 0; p < parts; ++p)
        e.name += U(DemoGivenNameParts()[static_cast<std::size_t>(r.Below(static_cast<int>(DemoGivenNameParts().size())))]);
    } while (!names.insert(e.name).second && names.size() < 20000);
    // Half the employees belong to C01; the others draw from the whole company list, which may
    // also yield C01.
    e.companyCode = r.Chance(50) ? "C01" : Pick(r, DemoCompanies());
    int position;
    // Employee 1 holds the top position and employees 2 and 3 the next one, all in D01. Positions
    // 0 and 1 have zero shares, so no one else gets them.
    if (i == 1) {
      position = 0;
      e.dept = "D01";
    } else if (i <= 3) {
      position = 1;
      e.dept = "D01";
    } else {
      // Example: a roll of 12 passes the running sums 0, 0, 5 and 10 and stops at 18, giving
      // position 4.
      int roll = r.Below(100), sum = 0;
      position = 9;
      for (int p = 0; p < 10; ++p)
        if (roll < (sum += shares[p])) {
          position = p;
          break;
        }
      // Other employees draw any department except the first in the list.
      e.dept = DemoDepartments()[static_cast<std::size_t>(r.Between(1, static_cast<int>(DemoDepartments().size()) - 1))].code;
    }
    e.position = DemoPositions()[static_cast<std::size_t>(position)].code;
    // The grade lies within one step of the position, clamped to 0..9. Position 9 with +1 stays at
    // grade 9.
    int grade = std::min(9, std::max(0, position + r.Between(-1, 1)));
    e.grade = DemoGrades()[static_cast<std::size_t>(grade)].code;
    e.payType = position == 9 && r.Chance(70) ? "2" : "1";
    e.fullAttendance = position <= 3 ? "N" : "Y";
    e.payMethod = r.Chance(10) ? "2" : "1";
    e.overtime = position <= 4 ? "N" : "Y";
    e.hired = RandomDay(r, Day(1995, 1, 3), Day(2025, 6, 30));
    // Those in the top three positions were 30 to 45 years old when hired, the others 20 to 38,
    // with up to 364 extra days.
    e.born = AddYears(e.hired, position <= 2 ? -r.Between(30, 45) : -r.Between(20, 38)) - chr::days(r.Below(365));
    // About 8% resign, 180 to 2500 days after hiring, but only when that day is before "today".
    if (r.Chance(8)) {
      chr::sys_days left = e.hired + chr::days(r.Between(180, 2500));
      if (left < today) e.resigned = Text(left);
    }
    // Someone who did not resign and turned 60 by "today" is marked retired on their 60th
    // birthday.
    chr::sys_days sixty = AddYears(e.born, 60);
    if (e.resigned.empty() && sixty <= today) e.retired = Text(sixty);
    int education = position <= 2 ? r.Between(0, 2) : position <= 6 ? r.Between(1, 3) : r.Between(2, 5);
    e.education = DemoEducation()[static_cast<std::size_t>(education)].code;
    e.sex = r.Chance(50) ? "M" : "F";
    staff.push_back(std::move(e));
  }
  return staff;
}

// Tables the demo replaces (the others keep what users wrote).
const char* const kDemoTables[] = {"KVTMB", "KVTMA", "ADMMB", "ADMSY", "TAXMA", "CMSME", "CMSMJ", "PALMH",
                                   "PALMI", "CMSMV", "CMSMF", "PALTE", "PALTZ", "ADMMQ", "ADMMR", "ADMMS", "ADMMT", "ADMPH",
                                   "WARRANT"};

// Its own seed, options.seed + 7, so the slips draw a separate sequence from the employees.
void WriteSlips(Writer& w, const std::vector<Employee>& staff, const DemoOptions& options) {
  Random r(options.seed + 7);
  const chr::sys_days today = Day(2025, 11, 30);
  const chr::sys_days approvedBefore = Day(2025, 10, 1);
  // Change item codes are 1-based: "0003" selects entry 2 of DemoChangeItems.
  auto item = [](const char* code) { return U(DemoChangeItems()[static_cast<std::size_t>(std::stoi(code) - 1)].name); };
  const char8_t* payNames[] = {u8"月薪", u8"日薪"};

  for (std::size_t i = 0; i < staff.size(); ++i) {
    const Employee& e = staff[i];
    std::string base = e.resigned.empty() ? Text(today) : e.resigned;
    // A resignation is an approved slip on the day it took effect.
    if (!e.resigned.empty()) {
      w.Insert("PALTE", {{"TE001", e.code}, {"TE002", e.resigned}, {"TE003", "0003"}, {"TE004", ""},
                         {"TE005", e.resigned}, {"TE007", item("0003")}, {"TE010", "Y"}, {"TE011", e.resigned},
                         {"TE012", "approver"}, {"TE013", "N"}, {"TE006", U(DemoPhrases()[3])}});
    }
    // Only employees at index 2, 7, 12 and so on get a change slip.
    if (i % 5 != 2) continue;
    // A change may be dated from one year after hiring up to today, or up to the day before the
    // resignation.
    chr::sys_days from = e.hired + chr::days(365);
    chr::sys_days to = e.resigned.empty() ? today : chr::sys_days(chr::year_month_day(
                                                        chr::year(std::stoi(base.substr(0, 4))) /
                                                        static_cast<unsigned>(std::stoi(base.substr(4, 2))) /
                                                        static_cast<unsigned>(std::stoi(base.substr(6, 2))))) - chr::days(1);
    if (from >= to) continue;
    // About a quarter are still waiting for approval, dated in the last weeks.
    bool approved = !r.Chance(25) || to < approvedBefore;
    // Approved slips are dated before 1 October and pending ones from then on. A change that must
    // end before 1 October is always approved.
    chr::sys_days day = approved ? RandomDay(r, from, std::min(to, approvedBefore - chr::days(1)))
                                 : RandomDay(r, std::max(from, approvedBefore), to);
    if (day < from) continue;
    std::string date = Text(day);
    const char* codes[] = {"0002", "0004", "0005", "0006"};
    std::string code = codes[r.Below(4)];
    std::string current, other, currentName, otherName;
    // Picks a different code from the list as the other value; the list needs at least two codes,
    // or the loop never ends.
    auto choose = [&](std::span<const CodeName> list, const std::string& now) {
      current = now;
      do other = Pick(r, list);
      while (other == now);
      currentName = NameOf(list, current);
      otherName = NameOf(list, other);
    };
    if (code == "0002") choose(DemoDepartments(), e.dept);
    else if (code == "0004") choose(DemoPositions(), e.position);
    else if (code == "0005") choose(DemoGrades(), e.grade);
    else {
      // Pay type swaps between "1" and "2"; payNames holds their names in that order.
      current = e.payType;
      other = current == "1" ? "2" : "1";
      currentName = U(payNames[current == "1" ? 0 : 1]);
      otherName = U(payNames[current == "1" ? 1 : 0]);
    }
    // An approved slip led to the employee's present value; a pending one
    // proposes a new value.
    const std::string& before = approved ? other : current;
    // An approved slip moved the employee from `other` to the present value; a pending one
    // proposes moving from the present value to `other`.
    const std::string& after = approved ? current : other;
    // CREATOR "clerk" makes these slips the clerk's own under the clerk's record-level rights.
    w.Insert("PALTE", {{"TE001", e.code}, {"TE002", date}, {"TE003", code}, {"TE004", before},
                       {"TE005", after}, {"TE007", item(code.c_str())},
                       {"TE008", approved ? otherName : currentName}, {"TE009", approved ? currentName : otherName},
                       {"TE006", U(DemoPhrases()[static_cast<std::size_t>(r.Below(3))])},
                       {"TE010", approved ? "Y" : "N"}, {"TE011", date}, {"TE012", approved ? "approver" : ""},
                       {"TE013", "N"}, {"CREATOR", "clerk"}});
  }
}

}  // namespace

const std::vector<DemoUser>& DemoUsers() {
  // POWER_DATA, fields numbered from 0: field 2 "Y" makes the rights follow
  // the creator of a record; field 3 holds the program rights by 1-based
  // character (2 edit, 3 delete, 4 confirm, 5 cancel confirm, 6 print,
  // 7/8 field groups Y or R(ead-only), 9 add, 10 sign-off, 12 void);
  // fields 4 and 5 the rights on records of the user's groups and of
  // everybody else (2 edit, 3 delete, 4 confirm, 5 cancel, 7 void).
  static const std::vector<DemoUser> users = {
      {"admin", "admin", U(u8"系统管理员"), "G01", "0,0,N,YYYYYYYYYYYY,YYYYYYY,YYYYYYY",
       "administrator: every right on every slip"},
      {"clerk", "clerk", U(u8"人事专员"), "G01", "0,0,Y,YYYNNYYYYYYN,YNNNNNN,YNNNNNN",
       "clerk: enters and changes slips, only their own"},
      {"approver", "approver", U(u8"人事经理"), "G02", "0,0,N,YNNYYYYYNYYY,YNNYYYY,YNNYYYY",
       "approver: approves, cancels approval and voids slips"},
      {"viewer", "viewer", U(u8"查询人员"), "G03", "0,0,N,YNNNNYRRNNNN,YNNNNNN,YNNNNNN",
       "read-only: looks at slips and prints them"},
      {"clerk2", "clerk2", U(u8"人事助理"), "G01", "0,0,Y,YYNNNYYYYYYN,YNNNNNN,YNNNNNN",
       "restricted clerk: enters and changes own slips of employees of D03 and D09 only", "CMSMV.MV004=D03,D09"},
  };
  // Each user's password equals the user id. Only clerk2 carries a base limit, restricting the
  // employees to departments D03 and D09.
  return users;
}

// The slip program's settings, one NAME=VALUE line per element.
const std::vector<std::string>& SlipProgramSettings() {
  static const std::vector<std::string> lines = {
      "M11_TABLE=PALTE",
      "M11_KEY=TE001,TE002,TE003",
      "M11_SELECT=SELECT PALTE.*, A.MV002 AS TE001C, B.MA002 AS TE012C, A.MV012 AS TE002C, A.MV011 AS TE003C "
      "FROM PALTE LEFT JOIN CMSMV A ON A.MV001=PALTE.TE001 LEFT JOIN KVTMA B ON B.MA001=PALTE.TE012",
      "M11_BASE=TE001:CMSMV",
      "D11_TABLE=PALTZ",
      "D11_KEY=",
      "D11_SELECT=SELECT PALTZ.* FROM PALTZ",
      "MAX_RECORD=40",
      "SIGNOFF_STATUS_FIELD=TE013",
      "SIGNOFF_REJECTED_VALUE=2",
  };
  return lines;
}

namespace {

// The positions program's settings and rights. Packets of six positions, so
// that the ten demo positions come in two packets.
const std::vector<std::string>& PositionsProgramSettings() {
  // MAX_RECORD=6 makes up the packets of six positions.
  static const std::vector<std::string> lines = {
      "M11_TABLE=CMSMJ",
      "M11_KEY=MJ001",
      "M11_SELECT=SELECT CMSMJ.* FROM CMSMJ",
      "MAX_RECORD=6",
  };
  return lines;
}

// POWER_DATA of the positions program by user: the administrator may do
// everything; the clerk's rights follow the creator (own positions: add,
// change, delete; positions of the clerk's group: change only; others:
// nothing); the approver adds and changes but deletes nothing; the viewer
// only looks and prints.
std::string PositionsPowerData(const std::string& userId) {
  // Users other than admin, clerk and approver, which here are viewer and clerk2, get the last
  // line: query and print only.
  if (userId == "admin") return "0,0,N,YYYYYYYYYYYY,YYYYYYY,YYYYYYY";
  if (userId == "clerk") return "0,0,Y,YYYNNYNNYNNN,YYNNNNN,YNNNNNN";
  if (userId == "approver") return "0,0,N,YYNNNYNNYNNN,YNNNNNN,YNNNNNN";
  return "0,0,N,YNNNNYNNNNNN,YNNNNNN,YNNNNNN";
}

}  // namespace

// Creates the company database when missing and brings its schema up to date, then writes all demo
// rows in one write transaction.
void SeedCompany(storage::Connection& db, const DemoOptions& options) {
  if (!db.CompanyExists(options.database)) db.CreateCompany(options.database);
  db.ApplySchema(company::CompanyCatalogue(), options.database);
  db.UseCompany(options.database);
  // The employees are generated before the transaction begins.
  std::vector<Employee> staff = MakeEmployees(options);
  const std::string& co = options.companyId;

  storage::Transaction t = db.Begin(storage::TransactionMode::Write);
  // Only the demo tables are emptied; rows in the company's other tables stay.
  for (const char* table : kDemoTables) db.Execute(std::string("DELETE FROM ") + table);
  Writer w(db, co);

  // The company row whose presence KeepDemo checks.
  w.Insert("KVTMB", {{"MB001", co}, {"MB002", U(u8"科文示范股份有限公司")}, {"MB003", U(u8"科文示范")},
                     {"MB004", options.database}});
  for (const auto& u : DemoUsers()) w.Insert("KVTMA", {{"MA001", u.userId}, {"MA002", u.userName}, {"MA003", u.group}});
  w.Insert("ADMMB", {{"MB001", kProgram}, {"MB002", U(u8"人事异动单")}, {"MB003", kProgram}, {"MB004", ""}, {"MB005", ""},
                     {"MB006", ""}, {"MB007", "PALTE01"}, {"MB008", kProgram}, {"MB009", "N"}, {"MB010", ""},
                     {"MB011", "Personnel Change Slip"}, {"MB012", "HR"}, {"MB013", "2.3.1.0"}});
  w.Insert("ADMMB", {{"MB001", kPositionsProgram}, {"MB002", U(u8"职务资料维护")}, {"MB003", kPositionsProgram}, {"MB004", ""},
                     {"MB005", ""}, {"MB006", ""}, {"MB007", ""}, {"MB008", ""}, {"MB009", "N"}, {"MB010", ""},
                     {"MB011", "Positions"}, {"MB012", "CMS"}, {"MB013", "1.0.0.0"}});

  // The programs' voucher formats: key (holding the print identifier),
  // caption, layout text.
  const std::tuple<const char*, const char8_t*, std::string_view> formats[] = {
      {"VORN21_01", u8"标准格式", kFormat_VORN21_standard},
      {"VORN21_02", u8"简易格式", kFormat_VORN21_simple},
      {"BASE01_01", u8"标准格式", kFormat_BASE01_standard},
  };
  // Each format's key holds the print identifier; NT003 holds the compiled-in layout text.
  for (const auto& [key, caption, layout] : formats)
    w.Insert("WARRANT", {{"NT001", key}, {"NT002", U(caption)}, {"NT003", std::string(layout)}});

  const std::pair<const char*, const char*> parameters[] = {
      {"SYS001", "1"},   {"SYS002", "/"},   {"SYS003", "RMB"}, {"SYS024", "0"},   {"SYS025", "0"},
      {"SYS053", "1"},   {"SYS054", "1"},   {"SYS055", "1"},   {"SYS056", "1"},   {"SYS060", "N"},
      {"SYS068", "3"},   {"SYS150", "Y"},   {"SYS151", "500"}, {"SYS174", "N"}};
  for (const auto& [name, value] : parameters) w.Insert("ADMSY", {{"SY001", name}, {"SY002", value}});
  w.Insert("ADMSY", {{"SY001", "KVT002"}, {"SY002", U(u8"科文示范")}});

  for (const auto& c : DemoCompanies()) w.Insert("TAXMA", {{"MA001", c.code}, {"MA002", U(c.name)}});
  for (const auto& d : DemoDepartments()) w.Insert("CMSME", {{"ME001", d.code}, {"ME002", U(d.name)}, {"ME003", "C01"}});
  for (const auto& p : DemoPositions()) w.Insert("CMSMJ", {{"MJ001", p.code}, {"MJ002", U(p.name)}});
  for (const auto& g : DemoGrades()) w.Insert("PALMH", {{"MH001", g.code}, {"MH002", U(g.name)}});
  for (const auto& e : DemoEducation()) w.Insert("PALMI", {{"MI001", e.code}, {"MI002", U(e.name)}});
  // One row of digit settings per currency position, so it covers three currencies.
  const int digits[][4] = {{4, 2, 4, 2}, {4, 2, 4, 2}, {4, 2, 4, 2}};
  for (std::size_t i = 0; i < DemoCurrencies().size(); ++i) {
    const auto& c = DemoCurrencies()[i];
    w.Insert("CMSMF", {{"MF001", c.code}, {"MF002", U(c.name)}, {"MF003", digits[i][0]}, {"MF004", digits[i][1]},
                       {"MF005", digits[i][2]}, {"MF006", digits[i][3]}});
  }
  for (const auto& e : staff)
    w.Insert("CMSMV", {{"MV001", e.code},          {"MV002", e.name},      {"MV003", e.companyCode},
                       {"MV004", e.dept},          {"MV005", e.position},  {"MV006", e.grade},
                       {"MV007", e.payType},       {"MV008", e.fullAttendance}, {"MV009", e.payMethod},
                       {"MV010", e.overtime},      {"MV011", Text(e.hired)}, {"MV012", e.resigned},
                       {"MV013", e.retired},       {"MV014", e.education}, {"MV017", e.sex},
                       {"MV018", Text(e.born)}});
  // Slips are written after the employees they refer to.
  WriteSlips(w, staff, options);

  // Sign-off: the slip program's form and its fields, and the route.
  w.Insert("ADMMQ", {{"MQ001", kProgram}, {"MQ002", "****"}, {"MQ003", "N"}, {"MQ004", "PALTE01"},
                     {"MQ005", U(u8"人事异动签核")}, {"MQ006", "N"}, {"MQ007", "N"}, {"MQ008", "N"}});
  const std::pair<const char*, const char8_t*> formFields[] = {
      {"TE001", u8"员工编号"}, {"TE002", u8"异动日期"}, {"TE003", u8"异动项目"}, {"TE004", u8"异动前"}, {"TE005", u8"异动后"}};
  int order = 1;
  for (const auto& [field, label] : formFields) {
    char seq[8];
    std::snprintf(seq, sizeof seq, "%04d", order++);
    w.Insert("ADMMR", {{"MR001", kProgram}, {"MR002", "****"}, {"MR011", seq}, {"MR003", field},
                       {"MR004", U(label)}, {"MR005", "PALTE"}});
  }
  // The routes: every slip goes to the role of the personnel managers (the
  // approver); the slips of the first employee (the slip's document type is
  // its first key field, the employee) go to the approver and then to the
  // administrator.
  w.Insert("ADMMT", {{"MT001", "HRMGR"}, {"MT002", "approver"}, {"MT003", U(u8"人事经理")}});
  // Step 1 for every document type ("****") goes to role HRMGR, which ADMMT maps to the approver.
  w.Insert("ADMMS", {{"MS001", kProgram}, {"MS002", "****"}, {"MS003", 1}, {"MS004", "@HRMGR"},
                     {"MS005", U(u8"人事经理审核")}});
  // The first employee's slips get a two-step route: the approver first, then admin.
  if (!staff.empty()) {
    w.Insert("ADMMS", {{"MS001", kProgram}, {"MS002", staff.front().code}, {"MS003", 1}, {"MS004", "approver"},
                       {"MS005", U(u8"人事经理审核")}});
    w.Insert("ADMMS", {{"MS001", kProgram}, {"MS002", staff.front().code}, {"MS003", 2}, {"MS004", "admin"},
                       {"MS005", U(u8"总经理核准")}});
  }

  // Phrases are numbered from 1 in list order.
  int phrase = 1;
  for (const char8_t* p : DemoPhrases()) w.Insert("ADMPH", {{"PH001", ""}, {"PH002", phrase++}, {"PH003", U(p)}});
  // Nothing is committed until every row above is written.
  t.Commit();
}

// Writes the system database. Per the SystemData header, each call replaces an existing record of
// the same key, so running this again rewrites the same records.
void SeedSystem(storage::Connection& db, const DemoOptions& options) {
  server::CreateSystemSchema(db);
  server::AddCompany(db, options.companyId, options.database, U(u8"科文示范股份有限公司"));
  for (const auto& u : DemoUsers()) {
    server::AddUser(db, u.userId, u.password, u.userName, u.group);
    server::GrantCompany(db, u.userId, options.database);
    // GROUP_LIST holds the user's group in single quotes, the form GrantsOnRow matches.
    server::StoreRights(db, u.userId, kProgram, {u.powerData, "", "'" + u.group + "'", u.baseLimited});
  }
  server::StoreProgram(db, kProgram, U(u8"人事异动单"), SlipProgramSettings());
  server::StoreProgram(db, kPositionsProgram, U(u8"职务资料维护"), PositionsProgramSettings());
  for (const auto& u : DemoUsers())
    server::StoreRights(db, u.userId, kPositionsProgram, {PositionsPowerData(u.userId), "", "'" + u.group + "'", ""});
  // The host's test program (module TestPrgC.so): the administrator may
  // open it, to try the host before every program is installed.
  server::StoreProgram(db, kTestProgram, U(u8"测试程序"), {});
  // Only admin gets rights on the test program.
  for (const auto& u : DemoUsers())
    if (u.userId == "admin") server::StoreRights(db, u.userId, kTestProgram, {u.powerData, "", "'" + u.group + "'", ""});
  server::StoreMessages(db, ShippedMessageTexts());
}

// The company database first, then the system records that refer to it.
void SeedDemo(storage::Connection& db, const DemoOptions& options) {
  SeedCompany(db, options);
  SeedSystem(db, options);
}

// Returns true when it seeded the full demo, and false when the company row already existed and
// only the system records were rewritten.
bool KeepDemo(storage::Connection& db, const DemoOptions& options) {
  bool present = false;
  if (db.CompanyExists(options.database)) {
    // The company's schema is brought up to date before its data is read.
    db.ApplySchema(company::CompanyCatalogue(), options.database);
    db.UseCompany(options.database);
    // The demo counts as present when KVTMB holds the row for options.companyId. A company
    // database without that row is seeded again.
    present = !db.Execute("SELECT MB001 FROM KVTMB WHERE MB001 = ?", {options.companyId}).rows.empty();
  }
  if (!present) {
    SeedDemo(db, options);
    return true;
  }
  // An existing demo keeps its company data; only users, rights, programs and messages are written
  // again.
  SeedSystem(db, options);
  return false;
}

}  // namespace demo
