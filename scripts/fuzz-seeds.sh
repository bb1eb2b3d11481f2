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
# A small cache file in the cache's own form, for the cache reader.
cat > "$corpus/seed-cache.json" <<'JSON'
{"days":{"2024-03-01":{"sig":"0a1b","sum":{"date":"2024-03-01","sessions":2,"hours":7.5,"counts":{"H":1,"OA":3},"ahi":0.53,"idx":{"AI":0.4},"stats":{"leak":{"med":1.5,"p95":9,"max":20,"min":0,"mean":2.25,"n":100}},"csrMin":0,"source":"detail","str":{"x":1},"statSrc":{"leak":"curve"},"curveStats":{"leak":{"med":1,"p95":2,"max":3,"min":0,"mean":1,"n":5}},"checks":["c"],"firstOn":1709330400,"lastOff":1709360400}}},"headers":{"DATALOG/20240301/20240301_220000_PLD.edf":{"z":4096,"m":1709330400123456789,"s":1709330400000,"d":3600.5}},"ver":"v"}
JSON
# A small upload form for the form reader (its first byte picks the piece
# size; the boundary is the target's own).
printf '\x05--b0undary\r\nContent-Disposition: form-data; name="path:DATALOG/x.edf"; filename="x.edf"\r\nContent-Type: application/octet-stream\r\n\r\n0123456789\r\n--b0undary\r\nContent-Disposition: form-data; name="note"\r\n\r\nhello\r\n--b0undary--\r\n' > "$corpus/seed-form.txt"
# A request head with a small body, for the head scanner (its first byte
# picks the piece size).
printf '\x03POST /api/profiles/save HTTP/1.1\r\nHost: 127.0.0.1:52480\r\nContent-Type: application/json\r\nContent-Length: 17\r\n\r\n{"name":"Chunky"}' > "$corpus/seed-head.txt"
# One export of each oximeter layout for the CSV reader (first byte: piece
# size).
printf '\x07Time,Oxygen Level,Pulse Rate,Motion\n22:35:18 Nov 06 2026,96,61,0\n22:35:22 16/07/2026,--,--,3\n' > "$corpus/seed-oxi-ring.csv"
printf '\x03\xef\xbb\xbfTime,SpO2(%%),Pulse Rate(bpm),Motion\r\n"10:35:18PM Nov 6, 2026",255,65535,0\r\n"12:00:01 AM Nov 7, 2026",93,71,0\r\n' > "$corpus/seed-oxi-desktop.csv"
printf '\x10Date;Time;SpO2(%%);PR(bpm)\n2026-11-06;22:00:00;95;62\n2026-11-06;21:59:59;90;80\n' > "$corpus/seed-oxi-generic.csv"
echo "fuzz-seeds: $(ls "$corpus" | wc -l) files in $corpus"
