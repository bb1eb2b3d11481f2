// The EDF and EDF+ reader. Every recording on a card is an EDF file: the
// daily summary file STR.edf, the session files in DATALOG and the night's
// curves and events. A file is read into an EDFFile with its header fields,
// its signals converted to physical float32 values (NaN where a value is
// missing) and its EDF+ annotations.
//
// The reader is lenient: a damaged or oddly filled file yields as much as can
// be read, and only a header that cannot be interpreted is an error. Every
// error message begins with the file's name.
//
// ReadEDF and ParseEDF keep no shared state (apart from the registration of
// reads in progress, see core/progress.h) and may run on many threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/sourcefs.h"

namespace plm {

struct EDFSignal {
  std::string Label;       // trimmed
  std::string Transducer;  // trimmed
  std::string Dimension;   // the unit, trimmed, raw bytes as stored
  double PhysMin = 0, PhysMax = 0;
  double DigMin = 0, DigMax = 0;
  int Samples = 0;         // samples per data record
  double gain = 0, offset = 0;  // physical = gain * digital + offset
  std::string Invalid;     // empty for a usable signal, else why it is not
  std::vector<float> Data; // all records in order; NaN marks a missing value;
                           // empty for annotation signals
  // Read with EDFSamples::Digital, instead of Data: the stored values of
  // all records in order (empty for annotation and unusable signals).
  std::vector<int16_t> Digital;
};

// How a whole read gives the samples: as physical values (Data), or as
// the stored digital values (Digital), for a reader that needs only how
// often each value came and converts each distinct value once
// (physicalValues).
enum class EDFSamples { Physical, Digital };

struct EDFAnnotation {
  double Onset = 0;      // seconds after EDFFile::Start
  double Duration = -1;  // seconds; -1 when the annotation has none
  std::string Text;      // trimmed
};

struct EDFFile {
  std::string Name;        // the path the file was read under
  std::string Patient;     // trimmed
  std::string Recording;   // trimmed
  // The header's wall-clock date and time taken as UTC.
  std::chrono::sys_seconds Start{};
  std::string Reserved;    // trimmed, not interpreted ("EDF+C", "EDF+D" ...)
  int64_t NumRecords = 0;  // data records actually available
  double RecDuration = 0;  // seconds per data record
  std::vector<EDFSignal> Signals;          // header order
  std::vector<EDFAnnotation> Annotations;  // all annotation signals, record order
  // Set by a whole read when the data area held a different number of
  // records than a negative or larger header count announced.
  bool Truncated = false;

  // For each name in order, the first usable signal (empty Invalid) whose
  // label equals the name regardless of letter case; the first name that
  // finds one wins. nullptr when none does.
  const EDFSignal* Lookup(std::initializer_list<std::string_view> names) const;
  const EDFSignal* Lookup(std::span<const std::string_view> names) const;
  const EDFSignal* Lookup(std::span<const std::string> names) const;
};

// The largest file a whole read accepts.
inline constexpr size_t kMaxEDFBytes = size_t{256} << 20;

// Reads `name` from the view. A whole read loads the file (at most
// kMaxEDFBytes) and decodes every record; headerOnly reads the fixed header
// and the signal headers only and derives the number of records from the
// file size.
Result<EDFFile> ReadEDF(const SourceFS& view, const std::string& name,
                        bool headerOnly = false, EDFSamples samples = EDFSamples::Physical);

// Parses a file already in memory: the whole file, or with headerOnly at
// least its header and signal headers.
Result<EDFFile> ParseEDF(std::string_view name, std::string_view bytes,
                         bool headerOnly = false, EDFSamples samples = EDFSamples::Physical);

// The physical values of digital values of a usable signal, each exactly
// as a whole read converts it: NaN outside the signal's digital range.
void physicalValues(const EDFSignal& s, std::span<const int16_t> digital, float* out);

// True for the annotation signals of EDF+ ("EDF Annotations", also
// "EDF Annotation", regardless of letter case).
bool isAnnotation(const EDFSignal& s);

// A header field's text: trailing NUL bytes removed, then leading and
// trailing white space.
std::string_view field(std::string_view bytes);

// A header field as a number: an empty field is 0; otherwise a decimal
// floating-point number, exponent forms and the words NaN and Inf included.
Result<double> fnum(std::string_view bytes);

// The annotations of one annotation signal's bytes (EDF+ time-stamped
// annotation lists). Time-keeping entries with no text give none.
std::vector<EDFAnnotation> parseTAL(std::string_view bytes);
// The same, appended to `out`.
void appendTAL(std::string_view bytes, std::vector<EDFAnnotation>& out);

}  // namespace plm
