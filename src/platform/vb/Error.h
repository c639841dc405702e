#pragma once

#include <QString>
#include <exception>
#include <string>

namespace vb {

// Error numbers the program raises and tests for.
enum ErrorNumber : int {
    errInvalidCall = 5,       // invalid procedure call or argument
    errOverflow = 6,
    errSubscript = 9,         // subscript out of range
    errTypeMismatch = 13,
    errFileNotFound = 53,
    errPathFileAccess = 75,   // path/file access error
    errPathNotFound = 76,
    errBadFileNameOrNumber = 52,
    errBadFileMode = 54,
    errFileAlreadyOpen = 55,
    errDeviceIO = 57,          // a read that failed
    errFileExists = 58,
    errDiskFull = 61,          // a write that failed
    errBadRecordNumber = 63,
    errPermissionDenied = 70,
    errCancel = 32755,        // a common dialog was cancelled
    errMissingDll = 453,      // DLL entry point not found
};
constexpr int vbObjectError = -2147221504;

// A raised error, as the program's error handlers see it.
struct Error : std::exception {
    int number = 0;
    QString source;
    QString description;

    Error(int n, QString src = {}, QString desc = {})
        : number(n), source(std::move(src)), description(std::move(desc)),
          what_(QString("%1: %2").arg(n).arg(description).toStdString()) {}
    const char *what() const noexcept override { return what_.c_str(); }

private:
    std::string what_;
};

}  // namespace vb
