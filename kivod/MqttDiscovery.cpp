#include "MqttDiscovery.h"

#include <nlohmann/json.hpp>

namespace kivo {
namespace {

using Json = nlohmann::ordered_json;

struct Entity {
    const char* component; // Home Assistant's platform
    const char* key;       // the last part of its ids and topic
    const char* name;
    const char* value; // a path in the state JSON
    const char* unit;  // nullptr: none, and no device or state class
    const char* deviceClass;
};

// The readings as the main window names them, in its order.
constexpr Entity kEntities[] = {
    {"sensor", "vin", "VIn", "readings.vin", "V", "voltage"},
    {"sensor", "iin", "IIn", "readings.iin", "A", "current"},
    {"sensor", "vout", "VOut", "readings.vout", "V", "voltage"},
    {"sensor", "iout", "IOut", "readings.iout", "A", "current"},
    {"sensor", "vign", "VIgn", "readings.vign", "V", "voltage"},
    {"sensor", "pout", "POut", "readings.pout", "W", "power"},
    {"sensor", "vthump", "VThump", "readings.vthump", "V", "voltage"},
    {"sensor", "temperature", "Temperature", "readings.temperature",
     "\xc2\xb0"
     "C",
     "temperature"},
    {"sensor", "state", "State", "state_name", nullptr, nullptr},
    {"binary_sensor", "module", "Module", "connected", nullptr, "connectivity"},
};

} // namespace

std::vector<MqttMessage> discoveryMessages(const MqttSettings& settings)
{
    std::vector<MqttMessage> messages;
    if (settings.discoveryPrefix.empty())
        return messages;
    const std::string id = "kivo_" + settings.node;
    const std::string state = settings.topic("state");
    Json device;
    device["identifiers"] = Json::array({id});
    device["name"] = "Kivo " + settings.node;
    device["manufacturer"] = "Orvane";
    device["model"] = "Kivo";
    const Json kivod = {{"topic", settings.topic("availability")}};
    // Without a module its readings and state are unavailable rather than
    // empty; the connection itself always has a value.
    const Json module = {{"topic", state}, {"value_template", "{{ 'online' if value_json.connected else 'offline' }}"}};
    for (const Entity& entity : kEntities) {
        const bool binary = std::string(entity.component) == "binary_sensor";
        Json config;
        config["name"] = entity.name;
        config["unique_id"] = id + "_" + entity.key;
        config["state_topic"] = state;
        config["value_template"] = binary ? std::string("{{ 'ON' if value_json.") + entity.value + " else 'OFF' }}"
                                          : std::string("{{ value_json.") + entity.value + " }}";
        if (entity.unit) {
            config["unit_of_measurement"] = entity.unit;
            config["state_class"] = "measurement";
        }
        if (entity.deviceClass)
            config["device_class"] = entity.deviceClass;
        config["availability"] = binary ? Json::array({kivod}) : Json::array({kivod, module});
        config["availability_mode"] = "all";
        config["device"] = device;
        messages.push_back({settings.discoveryPrefix + "/" + entity.component + "/" + id + "/" + entity.key + "/config",
                            config.dump()});
    }
    return messages;
}

} // namespace kivo
