#pragma once

#include "reports/reportobject.h"

// Captures every report run for the life of the object (tests that use it link
// sorvi_reports).
class RecordingReportSink : public ReportSink {
public:
    RecordingReportSink() { setReportSink(this); }
    ~RecordingReportSink() override { setReportSink(nullptr); }
    void reportRan(const ReportRun& run) override { runs.append(run); }
    QList<ReportRun> runs;
};
