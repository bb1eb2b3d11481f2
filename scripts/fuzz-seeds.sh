#!/bin/sh
# Fills a fuzzing corpus folder with EDF files of the sample cards.
#   scripts/fuzz-seeds.sh CORPUS_DIR [CARDS_DIR]
# CORPUS_DIR belongs in a build folder, never in the repository. CARDS_DIR
# defaults to $PELLUMOR_CARDS, else ../shared/cards beside the repository.
# Files above 64 KiB are cut to their first 64 KiB (header and first
# records), which keeps the fuzzer fast.
set -eu
corpus=${1:?usage: fuzz-seeds.sh CORPUS_DIR [CARDS_DIR]}
repo=$(cd "$(dirname "$0")/.." && pwd)
cards=${2:-${PELLUMOR_CARDS:-$repo/../shared/cards}}
if [ ! -d "$cards" ]; then
  echo "fuzz-seeds: no cards folder at $cards" >&2
  exit 1
fi
abs=$(realpath -m "$corpus")
case $abs/ in
  "$repo"/build*/*) ;;
  "$repo"/*) echo "fuzz-seeds: the corpus must lie in a build folder, not in the sources" >&2; exit 1 ;;
esac
mkdir -p "$corpus"
n=0
find "$cards" -type f \( -name '*.edf' -o -name '*.EDF' -o -name 'Identification.*' \) | sort | while read -r f; do
  n=$((n + 1))
  head -c 65536 "$f" > "$corpus/seed-$(printf %04d "$n")-$(basename "$f")"
done
echo "fuzz-seeds: $(ls "$corpus" | wc -l) files in $corpus"
