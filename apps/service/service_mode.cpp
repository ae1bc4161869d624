#include "apps/service/service_mode.h"

#include <cstdlib>

namespace kalvex {

namespace {

bool IsSetAndNotEmpty(const EnvironmentLookup& environment, const std::string& name) {
  const auto value = environment(name);
  return value && !value->empty();
}

}  // namespace

EnvironmentLookup ProcessEnvironment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  };
}

bool IsRunningAsService(const EnvironmentLookup& environment) {
  return IsSetAndNotEmpty(environment, kServiceMarker);
}

bool HasDisplay(const EnvironmentLookup& environment) {
  return IsSetAndNotEmpty(environment, "DISPLAY") || IsSetAndNotEmpty(environment, "WAYLAND_DISPLAY");
}

}  // namespace kalvex
