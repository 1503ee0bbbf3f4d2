// The MQTT client of norvane-today (libmosquitto): its network thread keeps
// the connection to the broker, reconnecting after a broker restart with a
// growing delay (1 s to 15 s), and a publisher thread of ours sends what
// the meter hands it. At each connection it publishes "online" on the
// availability topic (whose last will is "offline"), then, once a state has
// been handed (it names the currency), the discovery configurations and the
// latest state, all retained; after that each new
// state, the latest one only: states handed while the previous one is not
// yet with the broker (a slow broker) are folded into the newest, so the
// memory a slow or absent broker costs is one state.
#pragma once

#include <cstddef>
#include <string>

#include "host/mqtt/auth_file.h"
#include "host/mqtt/broker_url.h"

namespace mqtt {

struct ClientSetup {
  BrokerUrl broker;
  Credentials credentials;
  std::string connection;  // the metered connection's name: its topics and device
};

// Starts the threads; the first connection is tried in the background, so
// this never waits for the network. False with a reason when the library
// cannot make a client. One client a process.
bool StartClient(const ClientSetup& setup, std::string* error);

// Hands the latest state (a JSON object, at most kStateBytes with its
// terminator) and the currency label its money is in. A copy under a lock
// that the publisher holds only to copy it back: it never waits for the
// network and never allocates. Ignored when no client runs.
void HandState(const char* state, size_t length, const char* currency);

// Publishes "offline" when connected, disconnects and ends the threads.
void StopClient();

}  // namespace mqtt
