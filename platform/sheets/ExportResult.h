#pragma once
// What writing an export gives back and is told on the way: the format, the progress and
// the outcome (ExportWriter.h writes).

#include <QString>

#include <functional>

namespace plat {

enum class ExportFormat { Xlsx, Csv };

// Told every few thousand rows how many were written of how many; false cancels.
using ExportProgress = std::function<bool(int done, int total)>;

struct ExportResult {
    bool ok = false;
    bool cancelled = false;
    // For the operator, when neither ok nor cancelled: the file and the reason in Chinese
    // ("无法写入文件 “…”：磁盘已满"), never the system's own text.
    QString error;
    int rows = 0; // rows written (the title row not counted)
};

} // namespace plat
