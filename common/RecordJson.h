// The history's events and trips as JSON objects, one shape for every
// program that gives them out: kivoctl events and trips, and kivod's MQTT
// messages.
#pragma once

#include "HistoryRecords.h"

#include <nlohmann/json.hpp>

// Without an "id": an event gets one only when stored.
nlohmann::ordered_json EventJson(const kivo::Event& event);
nlohmann::ordered_json TripJson(const kivo::Trip& trip);
