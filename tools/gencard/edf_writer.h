// A small EDF / EDF+ writer for the card generator. It writes files laid out
// the way the devices write them: a 256-byte header, 256 bytes per signal,
// then fixed-size data records of little-endian 16-bit values, each record
// closed by a "Crc16" signal holding the CRC-16 of the record's other bytes.
// Annotation files (EDF+D) hold one time-stamped annotation list per record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "walltime.h"

namespace plm::gencard {

struct EdfSignal {
  std::string label;
  std::string dim;  // physical dimension, raw bytes
  double physMin = 0, physMax = 0;
  int digMin = 0, digMax = 0;
  int samples = 1;       // per data record
  int physDecimals = 2;  // decimals of the printed physical limits (0 for switches)
};

// The value that marks a missing sample: below the digital minimum, so that
// a reader turns it into "no value". The devices use -1 for ranges that start
// at 0 or above.
int16_t missingValue(const EdfSignal& s);

// Physical value to stored value, rounded to the nearest step and clamped to
// the digital range; NaN gives missingValue.
int16_t toDigital(const EdfSignal& s, double physical);
// Stored value back to the physical value (what a reader will see).
double toPhysical(const EdfSignal& s, int16_t digital);

// Header field text of a number: at most 8 characters, `decimals` places
// when they fit, fewer otherwise. Never depends on the C locale.
std::string edfNumber(double v, int decimals);

struct EdfHeader {
  std::string patient;    // the devices write "X X X X" and two hex words
  std::string recording;  // "Startdate DD-MMM-YYYY X X X SRN=..."
  WallTime start = 0;
  std::string reserved = "EDF";  // "EDF+D" for annotation files
  double recDuration = 60;
  int recDurationDecimals = 2;
  int crcDecimals = 0;  // how the Crc16 limits are printed (device style)
};

// A signal file: every signal's digital samples, numRecords × samples each.
struct EdfSignalFile {
  EdfHeader header;
  std::vector<EdfSignal> signals;
  std::vector<std::vector<int16_t>> data;  // one vector per signal
  int64_t numRecords = 0;
};

// Encodes a signal file with the trailing Crc16 signal. When the header's
// patient field is empty it becomes "X X X X" and two hex words derived from
// the content, as on the cards.
std::string encodeSignalFile(const EdfSignalFile& f);

// One EDF+ annotation: onset in seconds after the file start, duration in
// seconds (written as an integer, as the devices do), text.
struct EdfAnnotation {
  int64_t onset = 0;
  int64_t duration = 0;
  std::string text;
};

// Encodes an annotation file: one record per annotation, each with the
// record's time-keeping list "+0" followed by the annotation. The signal's
// samples per record is the device's usual record size in 16-bit words; it
// grows for all records when an annotation does not fit.
std::string encodeAnnotationFile(const EdfHeader& header, const EdfSignal& annotationSignal,
                                 const std::vector<EdfAnnotation>& annotations);

// "Startdate 11-FEB-2025", the start of the devices' recording field.
std::string startdateText(WallTime t);

// The header text alone (used by tests and by encodeSignalFile).
std::string encodeHeader(const EdfHeader& h, const std::vector<EdfSignal>& signals,
                         int64_t numRecords);

}  // namespace plm::gencard
