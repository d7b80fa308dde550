#!/usr/bin/env bash
# Builds one fuzz target with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, then runs it for SECONDS in one process.
# usage: fuzz/build_and_run.sh TARGET SECONDS
#   TARGET: clean_and_shift | replace_by_pattern | change_case
#           | exchange_response | script_splitter | literal_binding | create_database
# Binaries and logs go to fuzz/out/, the growing corpus to fuzz/corpus-TARGET/
# (seeded from fuzz/seeds/TARGET/). The last lines of the log give the runs.
# Installs clang and its libFuzzer run time when they are missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
target=${1:?usage: $0 TARGET SECONDS}
seconds=${2:?usage: $0 TARGET SECONDS}

qt=()
dict=()
case "$target" in
  clean_and_shift) sources=(output/clean_and_shift.cpp) ;;
  replace_by_pattern) sources=(textproc/pattern_engine.cpp common/text.cpp)
    dict=(-dict="$here/pattern.dict") ;;
  change_case) sources=(viewer/case_change.cpp) ;;
  exchange_response) sources=(service/exchange_protocol.cpp common/codec.cpp common/text.cpp)
    qt=(-fPIC $(pkg-config --cflags --libs Qt6Core)); dict=(-dict="$here/exchange.dict") ;;
  script_splitter) sources=(store/script_splitter.cpp store/sql_words.cpp common/text.cpp)
    dict=(-dict="$here/sql.dict") ;;
  literal_binding) sources=(store/literal_binding.cpp store/sql_words.cpp store/value.cpp
                            common/date.cpp common/text.cpp)
    dict=(-dict="$here/sql.dict") ;;
  create_database) sources=(store/create_database_statement.cpp store/sql_words.cpp common/text.cpp)
    dict=(-dict="$here/sql.dict") ;;
  *) echo "unknown target: $target" >&2; exit 2 ;;
esac

# clang with the libFuzzer and sanitizer runtimes (Debian: clang, libclang-rt-dev);
# installed when a tiny fuzz target does not build.
fuzzer_toolchain_works() {
  local probe
  probe=$(mktemp -d)
  printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
    'extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }' > "$probe/probe.cpp"
  command -v clang++ >/dev/null &&
    clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" 2>/dev/null
  local ok=$?
  rm -rf "$probe"
  return $ok
}
if ! fuzzer_toolchain_works; then
  echo "Installing: clang libclang-rt-dev"
  SUDO=""
  [[ $(id -u) -eq 0 ]] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends clang libclang-rt-dev
  fuzzer_toolchain_works || { echo "clang cannot build libFuzzer targets" >&2; exit 1; }
fi

mkdir -p "$here/out" "$here/corpus-$target"
binary="$here/out/${target}_fuzzer"
(cd "$root" && clang++ -std=c++20 -O1 -g -I"$root" \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  "fuzz/${target}_fuzzer.cpp" "${sources[@]}" "${qt[@]}" -o "$binary")

seeds=()
[[ -d "$here/seeds/$target" ]] && seeds=("$here/seeds/$target")

log="$here/out/$target.log"
cd "$here/out"
"$binary" "$here/corpus-$target" "${seeds[@]}" "${dict[@]}" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  2>&1 | tee "$log" | grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss|==|SUMMARY)' || true
grep -q '^Done' "$log" || { echo "fuzzer stopped early, see $log" >&2; exit 1; }
