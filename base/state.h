// SPDX-License-Identifier: MIT
// The few values the whole program shares: the credentials in force and the addresses.
#pragma once

#include <QString>

namespace inkturn {

// Credentials in force; after start-up only the front end's credential refresh writes them.
extern QString appid;
extern QString appseceret;
// Translation endpoint.
extern QString base_url;
// Download address; the version gate is its only writer after start-up.
extern QString newUrl;

// True while the shared default pair signs the requests.
bool defaultPairInForce();

} // namespace inkturn
