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
# The tables of a small cache file (one day with every kind of field, one
# header): the cache target seals its input as such tables besides taking
# it as a whole file.
printf '\001\000\000\000\012\000\000\000\062\060\062\064\055\060\063\055\060\061\004\000\000\000\060\141\061\142\001\012\000\000\000\062\060\062\064\055\060\063\055\060\061\002\000\000\000\000\000\000\000\000\000\036\100\002\000\000\000\001\000\000\000\110\001\000\000\000\002\000\000\000\117\101\003\000\000\000\366\050\134\217\302\365\340\077\001\000\000\000\002\000\000\000\101\111\232\231\231\231\231\231\331\077\001\000\000\000\004\000\000\000\154\145\141\153\000\000\000\000\000\000\370\077\000\000\000\000\000\000\042\100\000\000\000\000\000\000\064\100\000\000\000\000\000\000\000\000\000\000\000\000\000\000\002\100\144\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\006\000\000\000\144\145\164\141\151\154\001\000\000\000\001\000\000\000\170\000\000\000\000\000\000\360\077\007\000\000\000\101\165\164\157\123\145\164\340\117\342\145\000\000\000\000\020\305\342\145\000\000\000\000\001\001\000\000\000\004\000\000\000\154\145\141\153\005\000\000\000\143\165\162\166\145\001\000\000\000\004\000\000\000\154\145\141\153\000\000\000\000\000\000\360\077\000\000\000\000\000\000\000\100\000\000\000\000\000\000\010\100\000\000\000\000\000\000\000\000\000\000\000\000\000\000\360\077\005\000\000\000\000\000\000\000\002\000\000\000\005\000\000\000\165\163\141\147\145\000\000\000\000\000\000\340\077\000\000\000\000\000\000\370\077\000\000\000\000\000\000\000\000\010\000\000\000\156\157\105\166\145\156\164\163\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\063\063\063\063\063\063\343\077\000\001\000\000\000\050\000\000\000\104\101\124\101\114\117\107\057\062\060\062\064\060\063\060\061\057\062\060\062\064\060\063\060\061\137\062\062\060\060\060\060\137\120\114\104\056\145\144\146\000\020\000\000\000\000\000\000\025\215\042\107\361\302\270\027\000\003\010\374\215\001\000\000\000\000\000\000\000\041\254\100' > "$corpus/seed-cache.bin"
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
