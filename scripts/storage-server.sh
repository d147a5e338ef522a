# Sourced by demo.sh and bench.sh.
#
# start_storage_server PROGRAM ROOT CA-DIR PORT LOG: starts the storage server
# in the background on 127.0.0.1:PORT with the certificate from CA-DIR (as
# made by make-test-ca.sh), its output in LOG, and sets server_pid. Returns
# once it listens, or false when it does not within ten seconds.
start_storage_server() {
  local program=$1 root=$2 ca=$3 port=$4 log=$5
  "$program" --root "$root" --cert "$ca/server.pem" --key "$ca/server.key" --port "$port" >"$log" 2>&1 &
  server_pid=$!
  for _ in $(seq 1 100); do
    grep -q '^listening: ' "$log" && return 0
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q '^listening: ' "$log"
}
