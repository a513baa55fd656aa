# Sourced by the run scripts: start_coupler_sim BUILD MODEL TAG starts coupler-sim in the
# given model on a pseudo-terminal with the tag image TAG, sets $port to the terminal's
# path, and stops coupler-sim when the calling script exits.
start_coupler_sim() {
  local build=$1 model=$2 tag=$3
  coupler_pathfile=$(mktemp)
  coupler_pid=""
  trap '[ -n "$coupler_pid" ] && kill "$coupler_pid" 2>/dev/null && wait "$coupler_pid" 2>/dev/null; rm -f "$coupler_pathfile"' EXIT
  "$build/sim/coupler-sim" --model "$model" --pace --tag "$tag" --ignore-stdin >"$coupler_pathfile" &
  coupler_pid=$!
  for _ in $(seq 100); do
    [ -s "$coupler_pathfile" ] && break
    sleep 0.05
  done
  port=$(head -n1 "$coupler_pathfile")
  if [ -z "$port" ]; then
    echo "coupler-sim did not start"
    exit 1
  fi
}
