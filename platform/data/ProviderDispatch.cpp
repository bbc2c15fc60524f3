/*
 * Serves the provider automation members by looking up a named connection and converting between
 * the wire Variants and the provider types. Each entry remembers the metadata of its provider's
 * last opening, so AS_GetNextPacket can fill in metadata a connection leaves out; AS_GetRecords
 * must therefore come before any next packet that carries rows.
 */
#include "platform/data/ProviderDispatch.h"

#include <algorithm>
#include <string>

#include "platform/core/Variant.h"
#include "platform/data/DatabaseError.h"
#include "platform/data/Delta.h"
#include "platform/data/ReconcileAnswer.h"

namespace platform {

namespace {

// Must list the same names as the table in AutomationMembers; IsProviderMember checks only this
// list.
constexpr std::string_view kMembers[] = {"AS_GetRecords", "AS_GetNextPacket", "AS_ApplyUpdates",
                                         "AS_GetRecordCount", "AS_GetProviderNames"};

}  // namespace

const DispatchTable<TProviderDispatch>& TProviderDispatch::AutomationMembers() {
  static const auto table = DispatchTable<TProviderDispatch>("TProviderDispatch")
                                .Method("AS_GetRecords", &TProviderDispatch::AS_GetRecords)
                                .Method("AS_GetNextPacket", &TProviderDispatch::AS_GetNextPacket)
                                .Method("AS_ApplyUpdates", &TProviderDispatch::AS_ApplyUpdates)
                                .Method("AS_GetRecordCount", &TProviderDispatch::AS_GetRecordCount)
                                .Method("AS_GetProviderNames", &TProviderDispatch::AS_GetProviderNames);
  return table;
}

bool TProviderDispatch::IsProviderMember(std::string_view member) {
  return std::any_of(std::begin(kMembers), std::end(kMembers),
                     [member](std::string_view name) { return SameMemberName(name, member); });
}

void TProviderDispatch::AddProvider(const AnsiString& name, IProviderConnection& connection) {
  for (Entry& e : providers_) {
    if (SameText(e.name, name)) {
      // Re-adding a name keeps the entry's place in the list but forgets its last opening, so it
      // must be opened again before next packets with rows.
      e = Entry{name, &connection, {}, false};
      return;
    }
  }
  providers_.push_back(Entry{name, &connection, {}, false});
}

TProviderDispatch::Entry& TProviderDispatch::Find(const AnsiString& provider) {
  for (Entry& e : providers_)
    if (SameText(e.name, provider)) return e;
  throw EDatabaseError("Provider '" + provider + "' not found");
}

Variant TProviderDispatch::AS_GetRecords(const AnsiString& provider, const Variant& request) {
  Entry& e = Find(provider);
  // The connection gets the name as registered, not as the caller spelled it.
  DataPacket packet = e.connection->OpenProvider(e.name, ProviderRequestFromVariant(request));
  e.fields = packet.fields;
  e.opened = true;
  return ToVariant(packet);
}

Variant TProviderDispatch::AS_GetNextPacket(const AnsiString& provider, const Variant& request) {
  Entry& e = Find(provider);
  DataPacket packet = e.connection->NextPacket(e.name, ProviderRequestFromVariant(request));
  if (packet.fields.empty()) {
    // A packet with neither metadata nor rows from an unopened provider passes through with empty
    // metadata.
    if (!e.opened && !packet.rows.empty())
      throw EDataPacketError("A next packet of provider '" + e.name + "' was asked for before it was opened");
    packet.fields = e.fields;
  }
  return ToVariant(packet);
}

Variant TProviderDispatch::AS_ApplyUpdates(const AnsiString& provider, const Variant& delta, int maxErrors) {
  Entry& e = Find(provider);
  // The provider is looked up first, so an unknown name is reported before a bad limit; e.g. -2
  // raises "MaxErrors must be -1 or more, not -2".
  if (maxErrors < -1) throw EDatabaseError("MaxErrors must be -1 or more, not " + AnsiString::FromBytes(std::to_string(maxErrors)));
  return ToVariant(e.connection->ApplyDelta(e.name, DeltaFromVariant(delta), maxErrors));
}

int TProviderDispatch::AS_GetRecordCount(const AnsiString& provider) {
  Entry& e = Find(provider);
  return e.connection->RecordCount(e.name);
}

Variant TProviderDispatch::AS_GetProviderNames() {
  std::vector<Variant> names;
  names.reserve(providers_.size());
  // Names come out in the order added, with the spelling of the latest AddProvider for each.
  for (const Entry& e : providers_) names.emplace_back(e.name);
  return VarArrayOf(names);
}

}  // namespace platform
