// What the recorder hands its sink, kept for the recorder's tests: every
// sample, event and trip update, and each trip's latest row by its id.
#pragma once

#include "RecordSink.h"

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

struct RecordingSink : kivo::RecordSink {
    std::vector<kivo::ModuleSample> samples;
    std::vector<kivo::Event> events;
    std::vector<kivo::Trip> updates;
    std::map<int64_t, kivo::Trip> trips;

    void addSample(const kivo::ModuleSample& sample) override { samples.push_back(sample); }
    void addEvent(const kivo::Event& event) override { events.push_back(event); }
    void updateTrip(kivo::Trip& trip) override
    {
        if (trip.id == 0)
            trip.id = static_cast<int64_t>(trips.size()) + 1;
        trips[trip.id] = trip;
        updates.push_back(trip);
    }

    // "kind detail@ms" for each event but the recorder's own start, on the monotonic clock.
    QStringList eventTexts() const
    {
        QStringList texts;
        for (const kivo::Event& e : events) {
            if (e.kind == kivo::EventKind::RecorderStart)
                continue;
            QString text = kivo::eventKindName(e.kind);
            if (!e.detail.empty())
                text += " " + QString::fromStdString(e.detail);
            texts << text + "@" + QString::number(e.sample.at.monoMs);
        }
        return texts;
    }

    // "START-END ENDING" for each trip row, in the order they opened.
    QStringList tripTexts() const
    {
        QStringList texts;
        for (const auto& [id, trip] : trips)
            texts << QString("%1-%2 %3").arg(trip.start.monoMs).arg(trip.end.monoMs).arg(kivo::tripEndName(trip.ending));
        return texts;
    }
};
