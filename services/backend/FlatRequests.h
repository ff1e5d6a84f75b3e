// The backend's busiest requests (logins, user data) read from the parser's events into
// their typed values, without a tree: the same fields, kinds and refusals as their
// tree-based reading in protocol/.
#pragma once

#include "protocol/BackendMessages.h"
#include "services/common/JsonApi.h"

namespace vn::server {

bool readFlat(const FlatObject& o, protocol::backend::LoginWithCustomIdRequest& out);
bool readFlat(const FlatObject& o, protocol::backend::LoginWithSocialRequest& out);
bool readFlat(const FlatObject& o, protocol::backend::GetUserDataRequest& out);
bool readFlat(const FlatObject& o, protocol::backend::UpdateUserDataRequest& out);

}  // namespace vn::server
