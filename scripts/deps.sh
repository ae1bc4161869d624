#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and runs with.
# This is the one dependency list; run.sh and test.sh both call it.
# Packages already present are left alone, so a second call costs nothing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev sqlite3
  libpq-dev postgresql-15 postgresql-client-15
  libssl-dev openssl
  libicu-dev
  qt6-base-dev qt6-translations-l10n fonts-dejavu-core
  libboost1.81-dev libcpp-httplib-dev nlohmann-json3-dev
  xvfb xauth
  lld
  locales
  poppler-utils
  python3
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
