// SPDX-License-Identifier: MIT
// One HTTP exchange with the stand-in's server over a socket pair: the whole of its parsing and
// answering, without the network's ports and time.
#pragma once

#include "standin/httpserver.h"

#include <string>

// Sends the request and returns everything the server wrote until it closed the connection.
std::string serveOnce(standin::HttpServer &server, const std::string &request);

// Stops the fuzzing with a message when a property does not hold.
void require(bool holds, const char *property);
