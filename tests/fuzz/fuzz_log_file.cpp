// A CSV data log opened for a chart: any bytes are either refused with one
// line that names the file, or give rows within the cap whose chart and
// export work; never a crash or an endless read.
#include "ChartExport.h"
#include "LogChartSource.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace kivo;
    static const std::string folder = [] {
        char name[] = "/tmp/fuzz-log-file-XXXXXX";
        return std::string(mkdtemp(name) ? name : "/tmp");
    }();
    // A kivoconf name, so that the start from the name is tried too.
    const std::string path = folder + "/kivolog-20260601-120000.csv";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        std::abort();
    std::string error;
    const auto source = LogChartSource::open(path, error);
    ::unlink(path.c_str());
    if (!source) {
        if (error.rfind(path + ": ", 0) != 0 || error.find('\n') != std::string::npos)
            std::abort();
        return 0;
    }
    if (const auto span = source->extent()) {
        const ChartColumns chart = source->chart(span->fromMs, span->toMs + 1, 64);
        if (chart.rows < 0 || chart.stateStart.size() != 65)
            std::abort();
        chartCsv(source->rows(span->fromMs, span->toMs + 1, HistoryStep::Raw), HistoryStep::Raw, false);
    }
    return 0;
}
