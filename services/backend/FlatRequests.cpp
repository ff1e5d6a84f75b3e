/*
 * Fills a typed request by passing each field to a shared reader; where there are several, &&
 * chains them, so the first refusal ends the reading and later fields keep their earlier values.
 */
#include "services/backend/FlatRequests.h"

namespace vn::server {

bool readFlat(const FlatObject& o, protocol::backend::LoginWithCustomIdRequest& out) {
  return readRequiredText(o, "titleId", out.titleId) &&
         readRequiredText(o, "customId", out.customId) &&
         readOptionalBool(o, "createAccount", out.createAccount);
}

bool readFlat(const FlatObject& o, protocol::backend::LoginWithSocialRequest& out) {
  return readRequiredText(o, "titleId", out.titleId) &&
         readRequiredText(o, "accessToken", out.accessToken) &&
         readOptionalBool(o, "createAccount", out.createAccount);
}

bool readFlat(const FlatObject& o, protocol::backend::GetUserDataRequest& out) {
  return readOptionalText(o, "playFabId", out.playFabId);
}

bool readFlat(const FlatObject& o, protocol::backend::UpdateUserDataRequest& out) {
  // If data is refused, keysToRemove and permission are not read, so after false the caller cannot
  // rely on out.
  return readOptionalTextMap(o, "data", out.data) &&
         readOptionalTextList(o, "keysToRemove", out.keysToRemove) &&
         readOptionalText(o, "permission", out.permission);
}

}  // namespace vn::server
