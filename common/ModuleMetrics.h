// The live state in the Prometheus text exposition format: what kivoctl
// metrics prints for node_exporter's textfile collector and the live part
// of kivod's /metrics.
#pragma once

#include "ModuleStatus.h"

#include <string>

std::string MetricsText(const ModuleStatus& status);
