// kivod's MQTT output: the module's state every interval (retained), each
// event and each ended trip's figures in the order they happened (QoS 1, kept
// in a bounded queue while the broker is away), kivod's availability with
// "offline" as the last will, and Home Assistant discovery.
//
// One thread of its own drives libmosquitto, connects and reconnects with
// backoff; the record loop only leaves copies under a lock and wakes it.
#ifndef KIVO_MQTTPUBLISHER_H
#define KIVO_MQTTPUBLISHER_H

#include "ModuleStatus.h"
#include "MqttOutbox.h"
#include "MqttSettings.h"
#include "RecordObserver.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

struct mosquitto;

namespace kivo {

class MqttPublisher : public RecordObserver {
public:
    // Nothing, with the error, when the TLS files cannot be read.
    static std::unique_ptr<MqttPublisher> start(const MqttSettings& settings, std::string& error);
    // Delivers what waits for a moment, says "offline" and disconnects.
    ~MqttPublisher() override;

    void polled(const ModuleStatus& status, const ModuleSample& sample) override;
    void recorded(const Event& event) override;
    void tripEnded(const Trip& trip) override;
    std::string statusText() const override;

private:
    MqttPublisher(const MqttSettings& settings, mosquitto* client, int wake);
    void add(MqttRecord record);
    void wakeWorker();
    void run();
    // Waits until untilMs for the broker or the record loop, then lets the
    // client read, write and keep the connection alive.
    void turn(int64_t untilMs);
    void connect(int64_t nowMs);
    void dropConnection(int64_t nowMs, const std::string& why);
    void onConnected(int64_t nowMs);
    void publishDue(int64_t nowMs);
    void publishNextRecord();
    int publish(const std::string& topic, const std::string& payload, int qos, bool retain, int* mid = nullptr);
    void finish();
    void trouble(const std::string& text);
    std::string reason(int rc);

    const MqttSettings settings_;
    mosquitto* const client_;
    const int wake_; // an eventfd: the record loop left something, or stop

    std::mutex mutex_; // guards the fields up to the worker's own
    MqttOutbox outbox_;
    std::optional<ModuleStatus> status_;
    bool stopping_ = false;
    bool saidDropping_ = false; // this outage
    std::atomic<bool> online_ = false;
    const std::string onlineText_;
    const std::string offlineText_;

    // The worker's own; libmosquitto's callbacks run on it too.
    bool socket_ = false;        // a connection is open or being opened
    bool justConnected_ = false; // the broker has just accepted it
    bool connected_ = false;
    int64_t attemptMs_ = 0; // when the open connection was begun
    int64_t connectedMs_ = 0;
    int64_t retryAtMs_ = 0;
    int64_t nextStateMs_ = 0;
    int failures_ = 0;           // attempts since the backoff began
    std::set<std::string> said_; // troubles told in the journal this outage
    std::string lastError_;      // the client's own words for the last failure
    std::optional<int> offlineMid_;
    std::thread worker_;
};

} // namespace kivo

#endif
