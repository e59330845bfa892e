// The events and trips on their way to the MQTT broker, oldest first and at
// most a given number: when it is full the oldest one waiting goes, and is
// counted. One at a time is with the client; the next is handed out only once
// the broker has acknowledged it, so they arrive in the order they happened,
// across reconnects too (the client sends the one it holds again itself).
#ifndef KIVO_MQTTOUTBOX_H
#define KIVO_MQTTOUTBOX_H

#include "HistoryRecords.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <variant>

namespace kivo {

using MqttRecord = std::variant<Event, Trip>;

class MqttOutbox {
public:
    explicit MqttOutbox(size_t capacity) : capacity_(capacity) {}

    // Adds at the end; false when that dropped the oldest one waiting.
    bool push(MqttRecord record);

    struct Handout {
        MqttRecord record;
        int64_t droppedBefore = 0; // dropped since the one handed out before
    };
    // The next one for the client, or nothing while the client holds one or
    // none waits. handed() or refused() must follow.
    std::optional<Handout> take();
    // The client took it as message mid.
    void handed(int mid);
    // The client would not take it: it is lost, the next may go.
    void refused();
    // The broker acknowledged message mid; true when that was ours.
    bool acknowledged(int mid);

    size_t waiting() const { return waiting_.size(); }
    bool holding() const { return held_; }

private:
    size_t capacity_;
    std::deque<MqttRecord> waiting_;
    int64_t dropped_ = 0;
    bool held_ = false;          // taken and not yet acknowledged
    std::optional<int> heldMid_; // its message id, once handed
};

} // namespace kivo

#endif
