/*
 * Builds the shared server context from the parsed options, copies storage, identity, session,
 * object and relay settings into it, registers the company services by name, and creates the
 * system schema through the context before handing it out, so every caller gets a context whose
 * system tables exist.
 */
#include "server/appserver/ServerSetup.h"

#include "server/company/CompanyCatalogue.h"
#include "server/core/SystemData.h"
#include "server/validator/Counter.h"
#include "server/validator/Validator.h"

namespace server {

std::shared_ptr<ServerContext> MakeServerContext(const AppServerOptions& options) {
  // The catalogue is a static of its library; the pointer only observes it.
  auto catalogue = std::shared_ptr<const storage::Catalogue>(&company::CompanyCatalogue(), [](const auto*) {});
  ServerSettings settings{options.storage, catalogue, options.allowTestIdentity};
  settings.maxObjectsPerSession = static_cast<std::size_t>(options.maxObjectsPerSession);
  settings.sessions.idle = options.sessionIdle;
  settings.sessions.maxAge = options.sessionMaxAge;
  settings.jobPageBase = options.jobPageBase;
  // Each name maps to a factory that builds its object around the given company session, moving
  // the session pointer into it.
  settings.companyServices = {
      {"Com_Validator",
       [](company::CompanySessionPtr s) { return platform::AutoObjectPtr(std::make_shared<validator::Validator>(std::move(s))); }},
      {"Com_Counter",
       [](company::CompanySessionPtr s) { return platform::AutoObjectPtr(std::make_shared<validator::Counter>(std::move(s))); }},
  };
  auto context = std::make_shared<ServerContext>(std::move(settings));
  // The lambda's return value 0 is not used; only the schema creation matters here.
  context->WithSystem([](storage::Connection& db) {
    CreateSystemSchema(db);
    return 0;
  });
  return context;
}

}  // namespace server
