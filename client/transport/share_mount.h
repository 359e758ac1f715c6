// The exchange folders of a server on another PC: the server names them as network shares
// ("\\HOST\VOKIN"); on this PC a share is reached where it is mounted,
// <ShareMount>/SHARE/rest, ShareMount being the client setting (Message\Client), /mnt/HOST
// when it is empty. A path that is no network path is kept as it is.
//
// Thread: any.
#pragma once

#include <string>
#include <string_view>

namespace vok::client {

// uncPath with '\' or '/' separators; shareMount the setting (may be empty).
std::string localPathOfShare(std::string_view uncPath, std::string_view shareMount);

}  // namespace vok::client
