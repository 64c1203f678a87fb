#!/usr/bin/env bash
# Runs examples/fleetcluster.m for real on a cluster of three hosts made on
# this machine: three network namespaces (plus one for the client) joined
# by a bridge that lives in a fifth namespace, so every address (10.77.0.x)
# exists only inside namespaces this script makes and nothing touches the
# machine's own network. Each host namespace has its own host name (a UTS
# namespace) and a hosts file that names all of them (ip netns exec mounts
# /etc/netns/<namespace>/hosts over /etc/hosts), and runs octave-pserver as
# an unprivileged user made for the run (the server refuses root).
#
# The client then, in one Octave session (scripts/clustercheck.m):
#   - runs the fleet serially, then on 1, 2 and 3 hosts, and compares every
#     cluster result with the serial one bit for bit; prints the times;
#   - runs it from files that live on the hosts;
#   - runs it while this script kills every process of one host (its
#     pserver included) part way through: the run must warn naming that
#     host and still give the serial results (its share re-run on the
#     others);
#   - asks for the dead host and an address where nobody answers: the call
#     must end with an error naming both before anything is sent (checked
#     here: no server of a live host got a client process).
# Afterwards no process but the servers may be left in the namespaces.
# Everything the script made (namespaces, the bridge, the user and its
# processes, pid files, the hosts files, the work folder) is removed on
# exit, on failure too. The run is bounded: the client has at most
# $CLUSTER_TIMEOUT seconds (default 240), every wait is bounded.
#
#   scripts/cluster-check.sh [--build DIR] [--figure FILE.png]
#
# --figure also draws the cluster times against the number of hosts from
# this run (scripts/clusterfigure.m) and keeps the numbers beside it (.csv). The fleet has $CLUSTER_SERIES series
# (default 120) of $CLUSTER_SAMPLES samples (default 20000). Needs root (namespaces, useradd);
# CLUSTER_CHECK_OPTIONAL=1 turns "not root" into a skip (make test).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=build
figure=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --figure) figure=$2; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--figure FILE.png]" >&2; exit 2 ;;
  esac
done
case "$build" in /*) ;; *) build="$root/$build" ;; esac
if [ -n "$figure" ]; then
  case "$figure" in /*) ;; *) figure="$PWD/$figure" ;; esac
fi
if [ "$(id -u)" -ne 0 ]; then
  if [ "${CLUSTER_CHECK_OPTIONAL:-0}" = 1 ]; then
    echo "cluster-check: skipped (needs root for network namespaces and the servers' user)"
    exit 0
  fi
  echo "cluster-check: needs root (network namespaces and a user for the servers)" >&2
  exit 1
fi
server=/usr/libexec/octave-pserver
[ -x "$server" ] || server=$(command -v octave-pserver || true)
for need in ip unshare runuser useradd userdel timeout octave-cli; do
  command -v "$need" >/dev/null || { echo "cluster-check: $need is missing" >&2; exit 1; }
done
[ -n "$server" ] && [ -x "$server" ] || { echo "cluster-check: octave-pserver is missing (octave-parallel)" >&2; exit 1; }
[ -f "$build/mex/blendlearn.mex" ] || { echo "cluster-check: no build in $build (make build)" >&2; exit 1; }

tag="dyc$$"
user="$tag"
hosts=(h1 h2 h3)
spaces=("${tag}hub" "${tag}c" "${tag}h1" "${tag}h2" "${tag}h3")
work=""
watcher=""
octave_bin=$(command -v octave-cli)
limit=${CLUSTER_TIMEOUT:-240}

cleanup() {
  set +e
  [ -n "$watcher" ] && kill "$watcher" 2>/dev/null && wait "$watcher" 2>/dev/null
  for ns in "${spaces[@]}"; do
    pids=$(ip netns pids "$ns" 2>/dev/null)
    [ -n "$pids" ] && kill -9 $pids 2>/dev/null
  done
  if id "$user" >/dev/null 2>&1; then
    pids=$(ps -o pid= -u "$user" 2>/dev/null)
    [ -n "$pids" ] && kill -9 $pids 2>/dev/null
    sleep 0.2
    userdel "$user" 2>/dev/null
  fi
  for ns in "${spaces[@]}"; do
    ip netns del "$ns" 2>/dev/null
    rm -rf "/etc/netns/$ns"
  done
  rm -f /tmp/.octave-"$tag"-*.pid
  [ -n "$work" ] && rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Where no network namespace can be made (a chroot whose / is not a mount
# point, a container without the privilege), make test skips the check
# with the reason; make cluster-check fails with it.
if ! why=$(ip netns add "${tag}probe" 2>&1); then
  if [ "${CLUSTER_CHECK_OPTIONAL:-0}" = 1 ]; then
    echo "cluster-check: skipped (no network namespaces here: $why)"
    exit 0
  fi
  echo "cluster-check: cannot make a network namespace: $why" >&2
  exit 1
fi
ip netns del "${tag}probe"

# The namespaces, the bridge in the hub, one veth pair per machine.
for ns in "${spaces[@]}"; do ip netns add "$ns"; done
hub="${tag}hub"
ip -n "$hub" link add br0 type bridge
ip -n "$hub" link set br0 up
hostsfile="127.0.0.1 localhost"$'\n'
i=0
for m in c h1 h2 h3; do
  i=$((i + 1))
  ip link add eth0 netns "${tag}$m" type veth peer name "p$m" netns "$hub"
  ip -n "$hub" link set "p$m" master br0 up
  ip -n "${tag}$m" addr add "10.77.0.$i/24" dev eth0
  ip -n "${tag}$m" link set eth0 up
  ip -n "${tag}$m" link set lo up
  hostsfile+="10.77.0.$i ${tag}-$m"$'\n'
done
# a name whose address no machine holds
hostsfile+="10.77.0.99 ${tag}-gone"$'\n'
for m in c h1 h2 h3; do
  mkdir -p "/etc/netns/${tag}$m"
  printf '%s' "$hostsfile" > "/etc/netns/${tag}$m/hosts"
done

useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
work=$(mktemp -d /tmp/dyad-cluster.XXXXXX)
chown "$user" "$work"
chmod 700 "$work"

# in namespace $1 with host name $2, as the servers' user: the rest
inhost() {
  local ns=$1 name=$2
  shift 2
  ip netns exec "$ns" unshare --uts -- sh -c 'hostname "$0" && exec "$@"' "$name" \
    runuser -u "$user" -- env HOME="$work" "$@"
}

for h in "${hosts[@]}"; do
  inhost "${tag}$h" "${tag}-$h" "$server" --no-auth --octave-binary="$octave_bin" >/dev/null
done
# every server listening (bounded wait)
for h in "${hosts[@]}"; do
  for _ in $(seq 50); do
    ip netns exec "${tag}$h" bash -c 'exec 3<>/dev/tcp/127.0.0.1/12502' 2>/dev/null && break
    sleep 0.1
  done
done
serverpid() { cat "/tmp/.octave-${tag}-$1.pid" 2>/dev/null; }
for h in "${hosts[@]}"; do
  [ -n "$(serverpid "$h")" ] || { echo "cluster-check: the server of $h did not start" >&2; exit 1; }
done

# The fault: once the client says so and host h2's server process for
# the client has used $CLUSTER_FAULT_CPU seconds of CPU (part way through
# its share; default 0.6), every process of host h2 dies.
(
  for _ in $(seq 1200); do
    [ -f "$work/fault" ] && break
    sleep 0.1
  done
  [ -f "$work/fault" ] || exit 0
  tick=$(getconf CLK_TCK)
  want=$(awk -v s="${CLUSTER_FAULT_CPU:-0.6}" -v t="$tick" 'BEGIN { print int(s * t) }')
  for _ in $(seq 600); do
    used=0
    for p in $(ip netns pids "${tag}h2"); do
      [ "$p" = "$(serverpid h2)" ] && continue
      u=$(awk '{ print $14 + $15 }' "/proc/$p/stat" 2>/dev/null || echo 0)
      [ "$u" -gt "$used" ] && used=$u
    done
    [ "$used" -ge "$want" ] && break
    sleep 0.05
  done
  pids=$(ip netns pids "${tag}h2")
  [ -n "$pids" ] && kill -9 $pids
  echo "cluster-check: killed every process of ${tag}-h2 ($(echo $pids)) after $used CPU ticks of its client process"
) &
watcher=$!

set +e
timeout "$limit" ip netns exec "${tag}c" unshare --uts -- sh -c 'hostname "$0" && exec "$@"' "${tag}-c" \
  runuser -u "$user" -- env HOME="$work" "$octave_bin" --norc --no-history --quiet --eval \
  "addpath('$root/scripts'); clustercheck('$build', '$root', '$tag', '$work', ${CLUSTER_SERIES:-120}, ${CLUSTER_SAMPLES:-20000})"
status=$?
set -e
wait "$watcher" 2>/dev/null || true
watcher=""
[ $status -eq 124 ] && echo "cluster-check: the client took more than $limit s" >&2

# Nothing but the servers of h1 and h3 is left running (a server process
# started for the client's last probe may take a moment to end: up to 10 s).
for _ in $(seq 50); do
  left=""
  for h in h1 h3; do
    for p in $(ip netns pids "${tag}$h"); do
      [ "$p" = "$(serverpid "$h")" ] || left+=" $p($(ps -o args= -p "$p" | cut -c1-100))"
    done
  done
  for p in $(ip netns pids "${tag}h2") $(ip netns pids "${tag}c"); do left+=" $p"; done
  [ -z "$left" ] && break
  sleep 0.2
done
if [ -n "$left" ]; then
  echo "cluster-check: FAILED: processes left running after the client:$left" >&2
  status=1
else
  echo "cluster-check: nothing but the servers of h1 and h3 left running"
fi

if [ $status -eq 0 ] && [ -n "$figure" ]; then
  octave-cli --norc --no-history --quiet --eval \
    "addpath('$root/scripts'); clusterfigure('$work/times.csv', '$figure')"
  cp "$work/times.csv" "${figure%.png}.csv"
  echo "cluster-check: figure $figure, its numbers in ${figure%.png}.csv"
fi
if [ $status -eq 0 ]; then
  echo "cluster-check: passed"
else
  echo "cluster-check: FAILED" >&2
fi
exit $status
