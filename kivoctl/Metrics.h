// The live state in the Prometheus text exposition format, for
// node_exporter's textfile collector.
#pragma once

#include "StatusReport.h"

#include <string>

std::string MetricsText(const ModuleStatus& status);
