# Sourced by the tools that break the sources on purpose: a copy of the
# tracked files in $work, configured and with the program built in
# $work/build, removed when the tool ends; $here is the tree copied.
here=$(cd "$(dirname "${BASH_SOURCE[1]}")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$here" && git ls-files -z | xargs -0 cp --parents -t "$work") || exit 1
cmake -S "$work" -B "$work/build" -DGXSHPFIX_TESTS=OFF > /dev/null || exit 1
cmake --build "$work/build" --parallel "$(nproc)" --target gxshpfix > /dev/null || { echo "the copy does not build"; exit 1; }
