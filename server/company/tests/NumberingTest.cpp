/*
 * Checks company::NextNumber against one set of stored PALTZ rows on each storage engine. Every
 * case runs inside its own write transaction, which is rolled back, so the cases only read the
 * shared rows and none sees another's writes. Each case gives the table, number column, key
 * filter, prefix, least digit count and field size, and then the expected next number or none.
 */
#include "server/company/Numbering.h"

#include <gtest/gtest.h>

#include <optional>

#include "server/company/CompanyCatalogue.h"
#include "server/storage/Transaction.h"
#include "testing/TestStore.h"

namespace {

using storage::Engine;

class Numbering : public ::testing::TestWithParam<Engine> {};

// The width and range rules both callers rely on: the validator pads to
// the field after a date, the provider keeps the width it finds.
TEST_P(Numbering, NextNumberByTheStoredNumbers) {
  auto store = storage::testing::TestStore::Create(GetParam());
  // An engine without a test store is skipped, not failed.
  if (!store) GTEST_SKIP() << "CORVANE_PG_URL is not set";
  auto db = store->Open();
  db->CreateCompany("acme");
  db->ApplySchema(company::CompanyCatalogue(), "acme");
  db->UseCompany("acme");
  // Key 0001 mixes dated numbers with "7" and "A9". Key 0002 holds one five-digit number. Key 0003
  // holds "999", which has no successor within three characters.
  db->Execute("INSERT INTO PALTZ (TZ001, TZ002, TZ003) VALUES ('0001', '20250101007', '1'), "
              "('0001', '20250102001', '1'), ('0001', '7', '1'), ('0001', 'A9', '1'), ('0002', '00042', '1'), "
              "('0003', '999', '1')");
  struct Case {
    const char* name;
    const char* key;
    const char* prefix;
    std::size_t minDigits;
    std::size_t fieldSize;
    std::optional<std::string> next;
  } cases[] = {
      {"the stored width wins over fewer digits", "0002", "", 1, 11, "00043"},
      {"the asked width wins over narrower numbers", "0002", "", 7, 11, "0000043"},
      {"only numbers after the date count", "0001", "20250101", 3, 11, "20250101008"},
      {"a new date starts at 1", "0001", "20250103", 3, 11, "20250103001"},
      {"texts that are no numbers are passed over", "0001", "", 1, 11, "20250102002"},
      {"no stored number", "0009", "", 4, 4, "0001"},
      {"no further number fits", "0003", "", 1, 3, std::nullopt},
      {"no limit without a field size", "0003", "", 1, 0, "1000"},
  };
  for (const Case& c : cases) {
    storage::Transaction t = db->Begin(storage::TransactionMode::Write);
    company::NumberingRequest request{"PALTZ", "TZ002", {{"TZ001", storage::Value(c.key)}}, c.prefix,
                                      c.minDigits, c.fieldSize};
    EXPECT_EQ(company::NextNumber(*db, request), c.next) << c.name;
    // Rolling back keeps the rows unchanged for the next case.
    t.Rollback();
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, Numbering, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const auto& info) { return std::string(storage::EngineName(info.param)); });

}  // namespace
