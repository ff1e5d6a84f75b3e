#!/usr/bin/env bash
# The relay benchmark over N vornelle-server nodes on one private Redis:
#   RELAY_BENCH=/path/to/relay-bench bench/relay_nodes/run.sh NODES ROOMS RATE [WINDOW] [SECONDS]
# RELAY_BENCH is a copy of the shared relay benchmark with its npm packages installed
# (`npm ci` there). Clients connect to the nodes in turn and follow the service to their
# room's node (vornelle-nodes.js); the load generator's results go to $OUT/results.jsonl.
# Everything runs on loopback and stops by itself: the nodes and Redis under `timeout`.
set -euo pipefail
nodes=${1:?nodes} rooms=${2:?rooms} rate=${3:?rate per client} window=${4:-0} seconds=${5:-15}
here=$(cd "$(dirname "$0")/../.." && pwd)
bench=${RELAY_BENCH:?set RELAY_BENCH to the relay benchmark with node_modules}
server=${VN_SERVER:-$here/build/release/services/vornelle-server}
threads=${THREADS:-4}
first_port=${FIRST_PORT:-7800}
redis_port=${REDIS_PORT:-7899}
out=${OUT:-/tmp/vn-relay-nodes/$(date +%Y%m%d-%H%M%S)-n$nodes-r$rooms-x$rate-w$window}
[ -x "$server" ] || { echo "build vornelle-server first (cmake --build --preset release)"; exit 1; }
mkdir -p "$out"
limit=$((seconds + 180))
ulimit -n "$(ulimit -Hn)"

pids=()
stop() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; wait 2>/dev/null || true; }
trap stop EXIT INT TERM
mkfifo "$out/redis.fifo"
timeout "$limit" redis-server --port "$redis_port" --bind 127.0.0.1 --save "" --appendonly no \
  >"$out/redis.fifo" &
pids+=($!)
exec {redis_fd}<"$out/redis.fifo"
while IFS= read -r -t 30 -u "$redis_fd" line; do
  echo "$line" >>"$out/redis.log"
  case $line in *"Ready to accept connections"*) break ;; esac
done
cat <&"$redis_fd" >>"$out/redis.log" &
head -c 32 /dev/urandom >"$out/server.secret"
urls=()
for i in $(seq 1 "$nodes"); do
  dir=$out/node-$i
  mkdir -p "$dir"
  install -m 600 "$out/server.secret" "$dir/server.secret"
  port=$((first_port + i - 1))
  mkfifo "$out/node-$i.fifo"
  timeout "$limit" "$server" --listen "127.0.0.1:$port" --data-dir "$dir" --threads "$threads" \
    --connections-per-address 0 --redis "redis://127.0.0.1:$redis_port" \
    >"$out/node-$i.fifo" 2>"$out/node-$i.log" &
  pids+=($!)
  # The node's first line says it listens (Redis answered by then too).
  exec {fd}<"$out/node-$i.fifo"
  IFS= read -r -t 60 -u "$fd" line || { echo "node $i did not start: see $out/node-$i.log"; exit 1; }
  echo "node $i: $line"
  cat <&"$fd" >/dev/null &
  urls+=("ws://127.0.0.1:$port/realtime")
done
cp "$here/bench/relay_nodes/vornelle-nodes.js" "$bench/adapters/vornelle-nodes.js"
VORNELLE_DATA_DIR=$out/node-1 VORNELLE_NODE_URLS=$(IFS=,; echo "${urls[*]}") \
  timeout "$limit" node "$bench/load.js" --adapter vornelle-nodes --url "${urls[0]}" \
  --rooms "$rooms" --rate "$rate" --window "$window" --seconds "$seconds" --warmup 4 \
  --label "nodes-$nodes" --json "$out/results.jsonl" ${WORKERS:+--workers "$WORKERS"} \
  2> >(grep -v '^$' >"$out/load.err") | tee "$out/load.out"
