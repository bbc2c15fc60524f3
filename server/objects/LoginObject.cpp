/*
 * Carries out both ends of a challenge-response login. On the server, Challenge looks up the
 * user's verifier and returns salt, rounds and a fresh nonce; Answer then checks the proof against
 * the stored hash, counts failures and lockouts in the context, and opens a session whose token it
 * returns. Answer must follow Challenge on the same object, and each challenge serves a single
 * answer. LogInOverWire is the client side: it derives the key from the password and sends only
 * the proof.
 */
#include "server/objects/LoginObject.h"

#include "platform/core/Variant.h"
#include "server/core/PasswordHash.h"
#include "server/objects/ServerSession.h"

namespace server {

LoginObject::LoginObject(std::shared_ptr<ServerContext> context, std::string user, std::string address)
    : context_(std::move(context)), user_(std::move(user)), address_(std::move(address)) {}

const platform::DispatchTable<LoginObject>& LoginObject::AutomationMembers() {
  static const auto table = platform::DispatchTable<LoginObject>("Corvane.Login")
                                .Method("Challenge", &LoginObject::Challenge)
                                .Method("Answer", &LoginObject::Answer);
  return table;
}

platform::Variant LoginObject::Challenge() {
  // The verifier found here is kept for Answer, so a change to the stored password between the two
  // calls is not seen.
  verifier_ = context_->WithSystem([&](storage::Connection& db) { return UserVerifier(db, user_); });
  challenge_ = RandomHex(32);
  // An unknown user gets a salt all the same, stable and not computable
  // without the server's secret, so the answer tells nothing.
  PasswordVerifier shown = verifier_ ? *verifier_ : PasswordVerifier{context_->StandInSalt(user_), kPasswordRounds, {}};
  return platform::VarArrayOf({platform::Variant(platform::AnsiString(shown.salt.c_str())), shown.rounds,
                               platform::Variant(platform::AnsiString(challenge_.c_str()))});
}

platform::AnsiString LoginObject::Answer(const platform::AnsiString& proof) {
  // The challenge is used up before any check, so a repeated Answer without a new Challenge finds
  // it empty and is refused, even when the lockout throws first.
  std::string challenge = std::move(challenge_);
  challenge_.clear();
  // The lockout is checked before the proof, so a locked user and address pair is refused even
  // with the right password, and this refusal is not counted as a failure.
  if (context_->LoginLocked(user_, address_)) throw EServerRefusal(kLoginLockedOut);
  // An unknown user, a missing challenge and a wrong proof all end in the same kLoginRefused.
  if (challenge.empty() || !verifier_ || !SameSecret(proof.Bytes(), ChallengeProof(verifier_->hash, challenge))) {
    context_->LoginFailed(user_, address_);
    throw EServerRefusal(kLoginRefused);
  }
  context_->LoginSucceeded(user_, address_);
  std::string token = context_->WithSystem([&](storage::Connection& db) { return OpenSession(db, user_); });
  return platform::AnsiString(token.c_str());
}

std::string LogInOverWire(const platform::Variant& loginObject, std::string_view password) {
  platform::Variant challenge = platform::OleCall(loginObject, "Challenge");
  std::string salt = challenge[0].AsString().Bytes();
  int rounds = challenge[1].AsInteger();
  std::string nonce = challenge[2].AsString().Bytes();
  // The client derives the key with the server's salt and rounds and then proves it against the
  // nonce, so the password itself is never sent.
  std::string proof = ChallengeProof(DeriveKey(password, salt, rounds), nonce);
  return platform::OleCall(loginObject, "Answer", {platform::Variant(platform::AnsiString(proof.c_str()))})
      .AsString()
      .Bytes();
}

}  // namespace server
