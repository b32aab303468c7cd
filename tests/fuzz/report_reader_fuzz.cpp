// libFuzzer target for the saved-report reader: any bytes at all must give a
// report or a one-line refusal, within the fuzzer's memory and time limits;
// a report it accepts must compare with itself and, written again, read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "scanner/json_report.hpp"
#include "scanner/report_compare.hpp"
#include "scanner/report_reader.hpp"

// GCC traces floating-point comparisons too; libFuzzer has no use for them.
extern "C" void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" void __sanitizer_cov_trace_cmpd(double, double) {}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tidewell;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto report = parse_report(text);
    if (!report) {
        if (report.error().empty() || report.error().find('\n') != std::string::npos) std::abort();
        return 0;
    }
    const ReportChanges changes = compare_reports(*report, *report);
    if (changes.logical_bytes.amount() != 0) std::abort();
    // What the writer writes, the reader reads.
    if (!parse_report(render_report(*report))) std::abort();
    return 0;
}
