// SPDX-License-Identifier: MIT
#include "base/state.h"

#include "base/settings.h"

namespace inkturn {

QString appid;
QString appseceret;
QString base_url;
QString newUrl;

bool defaultPairInForce()
{
    // Only the id is compared; appseceret plays no part in the answer.
    return appid == default_appid();
}

} // namespace inkturn
