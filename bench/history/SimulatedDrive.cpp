#include "SimulatedDrive.h"

namespace kivo {
namespace {

// An ignition cycle every two hours: 90 minutes on, 30 off.
constexpr int64_t kCycleSeconds = 2 * 3600;
constexpr int64_t kOnSeconds = 90 * 60;

} // namespace

SimulatedDrive::SimulatedDrive(HistoryWriter& writer, const Instant& start) : writer_(writer), now_(start) {}

double SimulatedDrive::noise(double spread)
{
    seed_ = seed_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return spread * (static_cast<double>(seed_ >> 40) / static_cast<double>(1ULL << 24) - 0.5);
}

void SimulatedDrive::run(int64_t seconds)
{
    for (int64_t i = 0; i < seconds; ++i, ++second_) {
        const int64_t inCycle = second_ % kCycleSeconds;
        const bool on = inCycle < kOnSeconds;
        if (inCycle == 0 || inCycle == kOnSeconds) {
            Event event;
            event.kind = on ? EventKind::IgnitionOn : EventKind::IgnitionOff;
            event.sample.at = now_;
            event.detail = on ? "IGN_GOOD on" : "IGN_GOOD off";
            writer_.addEvent(event);
            if (on)
                trip_ = Trip{};
            trip_.ending = on ? TripEnd::Open : TripEnd::Clean;
            if (on)
                trip_.start = now_;
            trip_.end = now_;
            trip_.durationMs = now_.monoMs - trip_.start.monoMs;
            writer_.updateTrip(trip_);
        }
        ModuleSample sample;
        sample.at = now_;
        sample.connection = 1;
        sample.mode = 0;
        sample.state = on ? 7 : 1;
        sample.outputFlags = on ? 0x0011 : 0x0000;
        sample.inputFlags = 0x0101;
        // Readings as the module gives them: whole mV, mA, mW, m°C.
        const auto milli = [](double value) { return static_cast<double>(static_cast<int64_t>(value * 1000)) / 1000; };
        sample.vin = milli((on ? 13.8 : 12.4) + noise(0.2));
        sample.iin = milli(on ? 2.5 + noise(0.8) : 0.01);
        sample.vout = milli(on ? 12.0 + noise(0.05) : 0.0);
        sample.iout = milli(on ? 2.2 + noise(0.8) : 0.0);
        sample.pout = milli(sample.vout * sample.iout);
        sample.vign = milli(on ? sample.vin - 0.1 : 0.0);
        sample.vthump = 0.0;
        sample.temperature = milli(35.0 + noise(4.0));
        writer_.addSample(sample);
        now_.wallMs += 1000;
        now_.monoMs += 1000;
        if (now_.monoMs % 10000 == 0)
            writer_.commit();
        if (now_.monoMs % 60000 == 0)
            writer_.maintain(now_);
    }
}

} // namespace kivo
