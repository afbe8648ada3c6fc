// The addresses this computer can be reached at, for the player who hosts
// to tell the one who joins.
#pragma once

#include <string>
#include <vector>

// The IPv4 addresses of the network interfaces that are up, loopback left
// out ("192.168.1.5"); empty when there are none or they cannot be read.
std::vector<std::string> local_ipv4_addresses();
