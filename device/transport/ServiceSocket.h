// Where the per-user simulator service listens: $XDG_RUNTIME_DIR/kivo/module.sock.
#ifndef KIVO_SERVICESOCKET_H
#define KIVO_SERVICESOCKET_H

#include <cstdlib>
#include <optional>
#include <string>

namespace kivo {

inline constexpr const char* kServiceFolderName = "kivo";
inline constexpr const char* kServiceSocketName = "module.sock";

// Nothing without XDG_RUNTIME_DIR: there is no safe place to guess.
inline std::optional<std::string> serviceSocketFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/') return std::nullopt;
    return std::string(runtime) + "/" + kServiceFolderName;
}

inline std::optional<std::string> defaultServiceSocket() {
    const std::optional<std::string> folder = serviceSocketFolder();
    if (!folder) return std::nullopt;
    return *folder + "/" + kServiceSocketName;
}

}  // namespace kivo

#endif
