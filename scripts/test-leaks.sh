#!/usr/bin/env bash
# The JavaScript suite under Valgrind's leak check, against the add-on in
# build/ (scripts/test.sh builds it): each test file in its own node process,
# all at once. Any block lost that Node itself did not allocate
# (test/js/node.supp) fails the run, and so does a failing test.
set -euo pipefail
cd "$(dirname "$0")/.."
BUSINESS_LEAKS=1 scripts/bootstrap.sh --deps-only
export BUSINESS_NODE=${BUSINESS_NODE:-$PWD/build/binding/business.node}
[ -f "$BUSINESS_NODE" ] || { echo "no add-on at $BUSINESS_NODE: run scripts/test.sh first" >&2; exit 1; }
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

pids=()
for file in test/js/*.test.js; do
  name=$(basename "$file" .test.js)
  valgrind --quiet --leak-check=full --show-leak-kinds=definite,indirect \
    --errors-for-leak-kinds=definite,indirect --error-exitcode=99 --num-callers=40 \
    --suppressions=test/js/node.supp node --test-reporter=tap "$file" >"$logs/$name.log" 2>&1 &
  pids+=("$!:$name")
done

failed=0
for entry in "${pids[@]}"; do
  pid=${entry%%:*}
  name=${entry#*:}
  status=0
  wait "$pid" || status=$?
  summary=$(grep -E '^# (pass|fail) ' "$logs/$name.log" | tr '\n' ' ')
  if [ $status -eq 0 ]; then
    echo "leak check $name: ok, ${summary}"
  else
    failed=1
    echo "leak check $name: FAILED (exit $status), ${summary}"
    cat "$logs/$name.log"
  fi
done
exit $failed
