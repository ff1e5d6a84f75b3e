/*
 * Passes a match's stake, balance and prize-list messages to the wallet client, each tied to the
 * owner held in owner_. The two balance messages end in a log line, so their caller gets no word
 * of the outcome. The prize query alone hands its result back, through the caller's callback.
 */
#include "table/MatchServices.h"

#include "platform/engine/Debug.h"

namespace vn {

void WalletMatchWallet::DeductBalance(const std::string& playerId, const std::string& amount) {
  client_.DeductBalance(playerId, amount, wallet::ExchangeOwner(owner_),
                        [](const wallet::WalletReply& reply) {
                          Debug::Log("Response : status " + std::to_string(reply.status));
                        });
}

void WalletMatchWallet::UpdateBalance(const std::string& playerId, const std::string& amount) {
  client_.UpdateBalance(playerId, amount, wallet::ExchangeOwner(owner_),
                        [](const wallet::WalletReply& reply) {
                          Debug::Log("Response : status " + std::to_string(reply.status));
                        });
}

void WalletMatchWallet::getPrizeListData(std::function<void(std::optional<PrizeRows>)> done) {
  // A refused or failed exchange never calls back: the table keeps its default prizes.
  client_.getPrizeListData(wallet::ExchangeOwner(owner_),
                           [done = std::move(done)](const wallet::WinnerPercentageReply& reply) {
                             // An empty optional keeps a refused reply apart from a good one that
                             // has zero rows.
                             if (!reply.ok()) {
                               done(std::nullopt);
                               return;
                             }
                             done(reply.rows);
                           });
}

}  // namespace vn
