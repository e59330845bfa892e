#include "PollScript.h"

#include "protocol/ModuleState.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr uint16_t kIgnGood = 1u << 1;
constexpr uint16_t kEnableOut = 1u << 8;

int StateNumber(const QString& name)
{
    for (int s = 0; s < kivo::ModuleState::kStateCount; ++s) {
        if (name == kivo::ModuleState::kNames[s])
            return s;
    }
    std::fprintf(stderr, "PollScript: no state %s\n", qPrintable(name));
    std::abort();
}

void Flag(uint16_t& word, uint16_t bit, bool on) { word = on ? (word | bit) : (word & ~bit); }

} // namespace

std::vector<kivo::ModuleSample> PollScript(const QStringList& polls)
{
    std::vector<kivo::ModuleSample> samples;
    kivo::ModuleSample s;
    s.connection = 1;
    s.mode = 1;
    s.inputFlags = 0x000f;
    s.vin = 12.6;
    s.temperature = 30.0;
    int64_t wallLeadMs = 1'700'000'000'000;
    for (const QString& poll : polls) {
        const QStringList words = poll.split(' ', Qt::SkipEmptyParts);
        s.at.monoMs = words.at(0).toLongLong();
        s.state = StateNumber(words.at(1));
        bool poutGiven = false;
        for (const QString& word : words.mid(2)) {
            const QString key = word.section('=', 0, 0);
            const QString value = word.section('=', 1);
            if (key == "vin")
                s.vin = value.toDouble();
            else if (key == "iout")
                s.iout = value.toDouble();
            else if (key == "pout")
                s.pout = value.toDouble(), poutGiven = true;
            else if (key == "temp")
                s.temperature = value == "nan" ? NAN : value.toDouble();
            else if (key == "out")
                Flag(s.outputFlags, kEnableOut, value == "1");
            else if (key == "ign")
                Flag(s.outputFlags, kIgnGood, value == "1");
            else if (key == "in")
                s.inputFlags = static_cast<uint16_t>(value.toUInt(nullptr, 16));
            else if (key == "mode")
                s.mode = static_cast<uint8_t>(value.toUInt());
            else if (key == "c")
                s.connection = static_cast<uint8_t>(value.toUInt());
            else if (key == "wall")
                wallLeadMs = value.toLongLong();
            else {
                std::fprintf(stderr, "PollScript: no key %s\n", qPrintable(key));
                std::abort();
            }
        }
        if (!poutGiven)
            s.pout = (s.outputFlags & kEnableOut) ? 12.0 * s.iout : 0.0;
        s.at.wallMs = s.at.monoMs + wallLeadMs;
        samples.push_back(s);
    }
    return samples;
}
