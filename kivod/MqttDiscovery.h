// Home Assistant's MQTT discovery for one kivod: a device "Kivo <node>" with
// a sensor for each reading (unit, device class, state class), the state
// machine's state and the module's connection, all read from the state
// topic and tied to kivod's availability topic.
#ifndef KIVO_MQTTDISCOVERY_H
#define KIVO_MQTTDISCOVERY_H

#include "MqttSettings.h"

#include <string>
#include <vector>

namespace kivo {

struct MqttMessage {
    std::string topic;
    std::string payload;
};

// Retained configuration messages under settings.discoveryPrefix; none when
// it is empty.
std::vector<MqttMessage> discoveryMessages(const MqttSettings& settings);

} // namespace kivo

#endif
