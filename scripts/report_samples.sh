#!/usr/bin/env bash
# Makes the sample reports in docs/reports: builds the sample tool, which
# fills a realistic month of three employees into a fresh embedded database
# and writes the four reports as PDFs, then renders each first page as PNG
# with pdftoppm (poppler-utils).
#
#   scripts/report_samples.sh                 # configures and builds build/release
#   scripts/report_samples.sh build/debug     # uses that configured build folder (Debug or Release)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"

if [ $# -ge 1 ]; then
  build="$(cd "$1" && pwd)"
else
  build="$root/build/release"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALVEX_BUILD_TESTS=ON >/dev/null
fi
cmake --build "$build" --target selfdesk_report_samples

out="$root/docs/reports"
mkdir -p "$out"
"$build/tests/bin/selfdesk_report_samples" "$out"
for pdf in "$out"/*.pdf; do
  pdftoppm -png -r 80 -f 1 -l 1 -singlefile "$pdf" "${pdf%.pdf}"
done
