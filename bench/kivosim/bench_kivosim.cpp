// One refresh of the live readings as the link makes it: from the embedded
// module in the same process, and over the socket from a kivosim process
// (the round trip the socket back end adds). Run: build/bench/bench_kivosim
#include "protocol/FrameCodec.h"
#include "protocol/Protocol.h"
#include "sim/SimTransport.h"
#include "transport/SocketTransport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const std::vector<uint8_t> kReadLive = kivo::FrameCodec::encode(kivo::Frame{kivo::protocol::kReadLive, {}});

void BM_EmbeddedRefresh(benchmark::State& state) {
    kivo::SimOptions options;
    options.steady = true;
    kivo::SimTransport transport(options);
    int64_t now = 0;
    for (auto _ : state) benchmark::DoNotOptimize(transport.exchange(kReadLive, now += 10));
}
BENCHMARK(BM_EmbeddedRefresh);

void BM_SocketRefresh(benchmark::State& state) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bench-kivosim-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string socket = (folder / "module.sock").string();
    const std::string kivosim =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "../bin/kivosim").string();
    const pid_t service = fork();
    if (service == 0) {
        execl(kivosim.c_str(), "kivosim", "--steady", "--socket", socket.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int i = 0; i < 100 && !kivo::SocketTransport::serviceAnswers(socket); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    {
        kivo::SocketTransport transport(socket, false);
        for (auto _ : state) {
            if (!transport.exchange(kReadLive, 0)) state.SkipWithError("no answer from kivosim");
        }
    }
    kill(service, SIGTERM);
    waitpid(service, nullptr, 0);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SocketRefresh)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
