// The live state in the Prometheus text exposition format: what kivoctl
// metrics prints for node_exporter's textfile collector and the live part
// of kivod's /metrics.
#pragma once

#include "ModuleStatus.h"

#include <string>

std::string MetricsText(const ModuleStatus& status);

// The pieces of the format for metrics beyond the live ones (kivod's
// counters): the HELP and TYPE lines of a family, and a sample's value
// rounded to the milli-units the module measures.
void MetricFamily(std::string& text, const char* name, const char* type, const char* help);
std::string MetricValue(double value);
