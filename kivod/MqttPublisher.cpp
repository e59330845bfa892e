#include "MqttPublisher.h"

#include "Journal.h"
#include "MqttDiscovery.h"
#include "RecordJson.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mosquitto.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kivo {
namespace {

constexpr int kKeepAliveSeconds = 30;
constexpr int64_t kFirstRetryMs = 1000;
constexpr int64_t kLongestRetryMs = 60000;
// A broker that does not answer (a dead route) is given up this long after
// the attempt began, rather than after the kernel's two minutes.
constexpr int64_t kConnectTimeoutMs = 20000;
// libmosquitto's keep-alive is judged this often.
constexpr int64_t kTurnMs = 1000;
// At the stop: what still waits may go this long, then "offline" this long.
constexpr int64_t kFlushMs = 500;
constexpr int64_t kOfflineMs = 300;

int64_t monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

std::string say(const MqttSettings& settings, const std::string& text)
{
    return "MQTT " + settings.brokerName() + ": " + text;
}

} // namespace

std::unique_ptr<MqttPublisher> MqttPublisher::start(const MqttSettings& settings, std::string& error)
{
    // libmosquitto only checks that it can open them, and the TLS library
    // says what is wrong at each connection, in its own words.
    const std::pair<const std::string*, TlsFile> files[] = {{&settings.caFile, TlsFile::Authority},
                                                            {&settings.certFile, TlsFile::Certificate},
                                                            {&settings.keyFile, TlsFile::Key}};
    const char* settingNames[] = {"ca-file", "cert-file", "key-file"};
    for (size_t i = 0; i < std::size(files); ++i) {
        if (!files[i].first->empty() && !checkTlsFile(*files[i].first, files[i].second, settingNames[i], error))
            return nullptr;
    }
    static std::once_flag initialised;
    std::call_once(initialised, [] { mosquitto_lib_init(); });
    mosquitto* client = mosquitto_new(("kivod-" + settings.node).c_str(), true, nullptr);
    if (client == nullptr) {
        error = "MQTT: cannot make a client: " + std::string(std::strerror(errno));
        return nullptr;
    }
    if (!settings.caFile.empty()) {
        auto optional = [](const std::string& text) { return text.empty() ? nullptr : text.c_str(); };
        // A key with a passphrase is refused rather than asked for on a terminal.
        const int rc = mosquitto_tls_set(client, settings.caFile.c_str(), nullptr, optional(settings.certFile),
                                         optional(settings.keyFile), [](char*, int, int, void*) { return 0; });
        if (rc != MOSQ_ERR_SUCCESS) {
            error = "MQTT: the TLS files: " + std::string(mosquitto_strerror(rc));
            mosquitto_destroy(client);
            return nullptr;
        }
    }
    if (!settings.user.empty())
        mosquitto_username_pw_set(client, settings.user.c_str(),
                                  settings.password.empty() ? nullptr : settings.password.c_str());
    const std::string availability = settings.topic("availability");
    mosquitto_will_set(client, availability.c_str(), 7, "offline", 1, true);

    const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        error = "MQTT: cannot make an eventfd: " + std::string(std::strerror(errno));
        mosquitto_destroy(client);
        return nullptr;
    }
    std::unique_ptr<MqttPublisher> publisher(new MqttPublisher(settings, client, wake));
    mosquitto_user_data_set(client, publisher.get());
    mosquitto_connect_callback_set(client, [](mosquitto*, void* self, int rc) {
        auto* publisher = static_cast<MqttPublisher*>(self);
        if (rc == 0)
            publisher->justConnected_ = true;
        else
            publisher->lastError_ = mosquitto_connack_string(rc);
    });
    mosquitto_publish_callback_set(client, [](mosquitto*, void* self, int mid) {
        auto* publisher = static_cast<MqttPublisher*>(self);
        if (mid == publisher->offlineMid_) {
            publisher->offlineMid_.reset();
            return;
        }
        std::lock_guard lock(publisher->mutex_);
        publisher->outbox_.acknowledged(mid);
    });
    mosquitto_log_callback_set(client, [](mosquitto*, void* self, int level, const char* text) {
        // Its own words for a failure, as OpenSSL's for a TLS handshake.
        if (level == MOSQ_LOG_ERR)
            static_cast<MqttPublisher*>(self)->lastError_ = text;
    });
    journalLine(Priority::Info, say(settings, "publishing under " + settings.topic("")));
    publisher->worker_ = std::thread(&MqttPublisher::run, publisher.get());
    return publisher;
}

MqttPublisher::MqttPublisher(const MqttSettings& settings, mosquitto* client, int wake)
    : settings_(settings), client_(client), wake_(wake), outbox_(static_cast<size_t>(settings.queue)),
      onlineText_("MQTT to " + settings.brokerName()), offlineText_("MQTT waiting for " + settings.brokerName())
{
}

MqttPublisher::~MqttPublisher()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wakeWorker();
    worker_.join();
    mosquitto_destroy(client_);
    close(wake_);
}

void MqttPublisher::polled(const ModuleStatus& status, const ModuleSample&)
{
    std::lock_guard lock(mutex_);
    status_ = status;
}

std::string MqttPublisher::statusText() const { return online_ ? onlineText_ : offlineText_; }

void MqttPublisher::recorded(const Event& event) { add(event); }

void MqttPublisher::tripEnded(const Trip& trip) { add(trip); }

void MqttPublisher::add(MqttRecord record)
{
    bool firstDrop = false;
    {
        std::lock_guard lock(mutex_);
        if (!outbox_.push(std::move(record)) && !saidDropping_) {
            saidDropping_ = true;
            firstDrop = true;
        }
    }
    if (firstDrop)
        journalLine(Priority::Warning,
                    say(settings_, "the queue for the broker is full (" + std::to_string(settings_.queue) +
                                       "): dropping the oldest events"));
    wakeWorker();
}

void MqttPublisher::wakeWorker()
{
    const uint64_t one = 1;
    // Refused only when the count would pass 2^64 - 2: the worker is awake then.
    [[maybe_unused]] const ssize_t written = write(wake_, &one, sizeof one);
}

void MqttPublisher::run()
{
    // A TLS write to a closed connection raises SIGPIPE in this thread; here
    // it stays pending and the write fails with EPIPE.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                break;
        }
        const int64_t now = monotonicMs();
        if (!socket_ && now >= retryAtMs_)
            connect(now);
        if (socket_ && !connected_ && !justConnected_ && now - attemptMs_ >= kConnectTimeoutMs)
            dropConnection(now, "no answer");
        if (justConnected_)
            onConnected(now);
        if (connected_)
            publishDue(now);
        int64_t until = socket_ ? now + kTurnMs : retryAtMs_;
        if (connected_)
            until = std::min(until, nextStateMs_);
        turn(until);
    }
    finish();
}

void MqttPublisher::turn(int64_t untilMs)
{
    pollfd fds[2] = {{wake_, POLLIN, 0}, {mosquitto_socket(client_), POLLIN, 0}};
    if (mosquitto_want_write(client_))
        fds[1].events |= POLLOUT;
    const int64_t wait = std::max<int64_t>(0, untilMs - monotonicMs());
    poll(fds, socket_ ? 2 : 1, static_cast<int>(wait));
    uint64_t wakes = 0;
    // EAGAIN when nothing came: the wait ended for the broker or the time.
    [[maybe_unused]] const ssize_t taken = read(wake_, &wakes, sizeof wakes);
    if (!socket_)
        return;
    const int rc = mosquitto_loop(client_, 0, 1);
    if (rc != MOSQ_ERR_SUCCESS)
        dropConnection(monotonicMs(), reason(rc));
}

void MqttPublisher::connect(int64_t nowMs)
{
    attemptMs_ = nowMs;
    lastError_.clear();
    const int rc = mosquitto_connect_async(client_, settings_.host.c_str(), settings_.port, kKeepAliveSeconds);
    if (rc == MOSQ_ERR_SUCCESS)
        socket_ = true;
    else
        dropConnection(nowMs, reason(rc));
}

void MqttPublisher::dropConnection(int64_t nowMs, const std::string& why)
{
    if (connected_) {
        journalLine(Priority::Warning, say(settings_, "lost the connection (" + why + "); trying again"));
        // A connection that stood for a while starts the backoff again.
        if (nowMs - connectedMs_ >= kLongestRetryMs)
            failures_ = 0;
    } else {
        trouble("cannot connect: " + why);
    }
    socket_ = false;
    connected_ = false;
    online_ = false;
    justConnected_ = false;
    const int64_t delay = std::min(kLongestRetryMs, kFirstRetryMs << std::min(failures_, 16));
    ++failures_;
    retryAtMs_ = nowMs + delay;
}

void MqttPublisher::onConnected(int64_t nowMs)
{
    justConnected_ = false;
    connected_ = true;
    online_ = true;
    connectedMs_ = nowMs;
    said_.clear();
    {
        std::lock_guard lock(mutex_);
        saidDropping_ = false;
    }
    journalLine(Priority::Notice, say(settings_, "connected"));
    publish(settings_.topic("availability"), "online", 0, true);
    for (const MqttMessage& message : discoveryMessages(settings_))
        publish(message.topic, message.payload, 0, true);
    nextStateMs_ = nowMs;
}

void MqttPublisher::publishDue(int64_t nowMs)
{
    if (nowMs >= nextStateMs_) {
        std::optional<ModuleStatus> status;
        {
            std::lock_guard lock(mutex_);
            status = status_;
        }
        if (status)
            publish(settings_.topic("state"), StatusJson(*status).dump(), 0, true);
        // Before the first poll, the first state as soon as there is one.
        nextStateMs_ = nowMs + (status ? settings_.intervalMs : kTurnMs);
    }
    publishNextRecord();
}

void MqttPublisher::publishNextRecord()
{
    std::optional<MqttOutbox::Handout> out;
    {
        std::lock_guard lock(mutex_);
        out = outbox_.take();
    }
    if (!out)
        return;
    const Trip* trip = std::get_if<Trip>(&out->record);
    nlohmann::ordered_json json = trip ? TripJson(*trip) : EventJson(std::get<Event>(out->record));
    if (out->droppedBefore > 0) {
        json["dropped"] = out->droppedBefore;
        journalLine(Priority::Warning,
                    say(settings_, "dropped while the broker was away: " + std::to_string(out->droppedBefore)));
    }
    // The last trip stays on its topic for whoever subscribes later.
    int mid = 0;
    const int rc = publish(settings_.topic(trip ? "trip" : "event"), json.dump(), 1, trip != nullptr, &mid);
    std::lock_guard lock(mutex_);
    // Without a connection the client keeps it and sends it on the next.
    if (rc == MOSQ_ERR_SUCCESS || rc == MOSQ_ERR_NO_CONN) {
        outbox_.handed(mid);
    } else {
        outbox_.refused();
        journalLine(Priority::Error, say(settings_, "cannot publish a message: " + reason(rc)));
    }
}

int MqttPublisher::publish(const std::string& topic, const std::string& payload, int qos, bool retain, int* mid)
{
    return mosquitto_publish(client_, mid, topic.c_str(), static_cast<int>(payload.size()), payload.data(), qos,
                             retain);
}

void MqttPublisher::finish()
{
    const int64_t flushUntil = monotonicMs() + kFlushMs;
    for (;;) {
        bool pending = false;
        {
            std::lock_guard lock(mutex_);
            pending = outbox_.waiting() > 0 || outbox_.holding();
        }
        if (!connected_ || !pending || monotonicMs() >= flushUntil)
            break;
        publishNextRecord();
        turn(flushUntil);
    }
    if (!connected_)
        return;
    int mid = 0;
    if (publish(settings_.topic("availability"), "offline", 1, true, &mid) == MOSQ_ERR_SUCCESS) {
        offlineMid_ = mid;
        const int64_t offlineUntil = monotonicMs() + kOfflineMs;
        while (connected_ && offlineMid_ && monotonicMs() < offlineUntil)
            turn(offlineUntil);
    }
    mosquitto_disconnect(client_);
}

void MqttPublisher::trouble(const std::string& text)
{
    // Once an outage each, however often it comes back.
    if (said_.insert(text).second)
        journalLine(Priority::Warning, say(settings_, text));
}

std::string MqttPublisher::reason(int rc)
{
    std::string text = lastError_.empty() ? mosquitto_strerror(rc) : lastError_;
    lastError_.clear();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

} // namespace kivo
