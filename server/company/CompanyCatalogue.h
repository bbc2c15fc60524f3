// CompanyCatalogue: the tables of a company database.
//
// One company database holds everything the program module may read with
// statements it builds itself (the sandbox confines those to the session's
// company): the base data (companies, departments, positions, grades,
// education levels, employees), the personnel change slip (PALTE with its
// detail PALTZ), the company's program records, its record in the company
// list and the names of its users (never their credentials, which stay in
// the system database), system parameters, sign-off settings and routes,
// common phrases, per-user settings and saved query schemes, the sign-off
// job queue and the smaller tables the module's framework reads (colours, formulas, links,
// number formats, currencies, attachments, print formats).
//
// Text sizes are bytes of code page 936, as the module's packets declare
// them. Every text column is NOT NULL with '' as its default.
#pragma once

#include <string_view>

#include "server/storage/Catalogue.h"

namespace company {

const storage::Catalogue& CompanyCatalogue();

// The columns every document and base-data table carries, in order:
// COMPANY, CREATOR, USR_GROUP, CREATE_DATE, MODIFIER, MODI_DATE, FLAG.
bool IsSystemColumn(std::string_view column);

// The row version of every table that has FLAG: the number of saves of the
// row, written by the server alone and never wrapping. FLAG is the counter
// the module sees (modulo 1000); the server compares both, so a copy held
// across a multiple of 1,000 saves is still stale. It travels in packets as
// a hidden, read-only field and comes back in a delta's original values.
inline constexpr const char* kRowVersionColumn = "ROW_VERSION";

// The saved query schemes of the query form (DOCUS): one row per scheme
// name (NCONDITION, at most 20 bytes), user (CREATOR) and program
// (PROGRAMME), with the scheme text (VCONDITION), the page it was saved
// from (ACTIVE_PAGE 0..2) and the day of saving (CREATE_DATE, YYYYMMDD).
// Written only by the server's scheme calls. Declared at version 1; the
// company catalogue adds it at version 3.
inline constexpr const char* kSchemeTable = "DOCUS";
inline constexpr int kSchemeNameBytes = 20;
storage::TableDef SchemeTable();

}  // namespace company
